#pragma once

#include "core/LocalText.h"
#include "encoding/TextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace quorvex::encoding {

// How files are read (drop-down `combo_kodovani_in`, key "kodovani_in").
enum InputEncodingChoice { InputAutoDetect = 0, InputUtf8NoBom = 1, InputAnsi = 2 };

// How changed files are written (drop-down `kodovani`, key "kodovani_out"). The list has an
// eighth, empty entry that converts nothing, like OutputKeep.
enum OutputEncodingChoice {
    OutputKeep = 0,
    OutputAnsi = 1,
    OutputUtf8 = 2,
    OutputUtf8NoBom = 3,
    OutputUtf7 = 4,
    OutputUtf16LE = 5,
    OutputUtf16BE = 6,
};

// The items of the two drop-downs in Czech, as the window fills them.
QStringList inputEncodingChoiceItems();
QStringList outputEncodingChoiceItems();

// The hints of the two drop-downs.
LocalText inputEncodingChoiceHint();
LocalText outputEncodingChoiceHint();

// What the language switch does to one item of either list: towards English "načíst v " becomes
// "read as ", "autodetekce kódování" "encoding - auto", "uložit v " "save in ", "kódování nechat"
// "preserve encoding"; towards Czech the other way round. Other text stays.
QString switchEncodingChoiceItem(const QString& item, bool toEnglish);

// The encoding, tag and kept preamble a replacement run reads one file with.
struct ReadEncoding {
    const TextEncoding* encoding = nullptr;
    QString tag;          // an EncodingTag value
    int preambleSize = 0; // bytes at the start copied unchanged, not decoded
};

// inputChoice: 0 detect, 1 UTF-8 without BOM, 2 ANSI. encodingInTag: the run tag of the file's
// detection (used with choice 0). head: the file's first bytes (at least the first 100 when the
// file has that many), examined for a byte-order mark when the tag does not decide.
ReadEncoding chooseReadEncoding(int inputChoice, const QString& encodingInTag, QByteArrayView head);

// The encoding and tag an output choice converts to; encoding is null for "kódování nechat",
// the empty eighth entry and anything out of range (no conversion).
struct OutputTarget {
    const TextEncoding* encoding = nullptr;
    QString tag;
};
OutputTarget outputTarget(int outputChoice);

struct OutputConversion {
    enum Status {
        Unchanged, // nothing to convert: keep the bytes as they are
        Converted, // bytes hold the new file content, tag its output tag
        Failed,    // the bytes could not be decoded in the reading encoding: keep the file as it is
    };
    Status status = Unchanged;
    QByteArray bytes;
    QString tag;
};

// The conversion of a changed file to the output choice: only when the choice's tag differs
// from the tag the file was read with. The first preambleSize bytes (the source's byte-order
// mark) are left out, the rest is decoded with `origin` and written as the target's preamble
// followed by the encoded text.
OutputConversion convertForOutput(QByteArrayView fileBytes, const TextEncoding& origin, int preambleSize,
                                  int outputChoice, const QString& readTag);

} // namespace quorvex::encoding
