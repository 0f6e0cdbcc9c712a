#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace quorvex::office {

// The office documents the run opens as ZIP containers of XML parts.
enum class ZipOfficeKind { None, Docx, Xlsx, Pptx };

// By the file name's extension in any case; the folder's name plays no part.
ZipOfficeKind zipOfficeKindOf(const QString& path);

// The binary documents that go through the office application.
enum class BinaryOfficeKind { None, Doc, Xls };
BinaryOfficeKind binaryOfficeKindOf(const QString& path);

// The entries that hold a document's text, in the order they are processed, from the archive's
// entry names: a DOCX's word/document.xml, then every word/headerN.xml and then every
// word/footerN.xml by number; an XLSX's xl/sharedStrings.xml; every ppt/slides/slideN.xml of a
// PPTX by number. Only entries that exist are listed.
QStringList textPartsOf(ZipOfficeKind kind, const QStringList& entryNames);

// The entry that shows what a document holds (the file information view).
QString mainPartOf(ZipOfficeKind kind);

// XML that a reader accepts: one root element, tags closed in order, no stray markup.
bool isWellFormedXml(QByteArrayView bytes, QString* errorText = nullptr);

} // namespace quorvex::office
