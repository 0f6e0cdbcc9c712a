/*
 * Supplies the drop-down items and hints for the read and write encodings, switches the items
 * between Czech and English, and maps each choice to a concrete encoding. chooseReadEncoding picks
 * one file's encoding from the choice, the detection tag and any byte-order mark. convertForOutput
 * later re-encodes a changed file with outputTarget's encoding, leaving out the preamble that
 * reading kept.
 */
#include "encoding/EncodingChoices.h"

#include "encoding/EncodingDetection.h"

#include <algorithm>

namespace quorvex::encoding {

QStringList inputEncodingChoiceItems() {
    return {QStringLiteral("autodetekce kódování"), QStringLiteral("načíst v UTF-8 no BOM"),
            QStringLiteral("načíst v ANSI")};
}

QStringList outputEncodingChoiceItems() {
    return {QStringLiteral("kódování nechat"),    QStringLiteral("uložit v ANSI"),
            QStringLiteral("uložit v UTF-8"),     QStringLiteral("uložit v UTF-8 no BOM"),
            QStringLiteral("uložit v UTF-7"),     QStringLiteral("uložit v UTF-16 LE"),
            QStringLiteral("uložit v UTF-16 BE"), QString()};
}

LocalText inputEncodingChoiceHint() {
    return {QStringLiteral("automatická detekce je mírně pomalejší a pro UTF8 bez BOM není 100%"),
            QStringLiteral("Automatic detection is slightly slower and not 100% for UTF8 without BOM")};
}

LocalText outputEncodingChoiceHint() {
    return {QStringLiteral("změní kódování souborů, ve kterých se provede nahrazení"),
            QStringLiteral("Changes the encoding of the files to replace")};
}

QString switchEncodingChoiceItem(const QString& item, bool toEnglish) {
    static const std::pair<QString, QString> pairs[] = {
        {QStringLiteral("načíst v "), QStringLiteral("read as ")},
        {QStringLiteral("autodetekce kódování"), QStringLiteral("encoding - auto")},
        {QStringLiteral("uložit v "), QStringLiteral("save in ")},
        {QStringLiteral("kódování nechat"), QStringLiteral("preserve encoding")},
    };
    QString out = item;
    // The pairs never overlap, so their order does not matter. Example: "uložit v UTF-8" becomes
    // "save in UTF-8" towards English, and the same pair turns it back towards Czech.
    for (const auto& [cs, en] : pairs) {
        if (toEnglish)
            out.replace(cs, en);
        else
            out.replace(en, cs);
    }
    return out;
}

ReadEncoding chooseReadEncoding(int inputChoice, const QString& encodingInTag, QByteArrayView head) {
    // An explicit choice, or a detection tag of Utf8N or Ansi, decides before any byte-order mark
    // is examined, and then no preamble bytes are kept.
    if (inputChoice == InputUtf8NoBom ||
        (inputChoice == InputAutoDetect && encodingInTag == EncodingTag::Utf8N))
        return {&TextEncoding::utf8NoBom(), EncodingTag::Utf8N, 0};
    if (inputChoice == InputAnsi || (inputChoice == InputAutoDetect && encodingInTag == EncodingTag::Ansi))
        return {&TextEncoding::ansi(), EncodingTag::Ansi, 0};

    // A file with a byte-order mark: the mark decides, and its bytes are carried over as they are.
    const QString bom = bomEncodingName(head);
    if (bom == EncodingName::Utf8) return {&TextEncoding::utf8(), EncodingTag::Utf8, 3};
    if (bom == EncodingName::Unicode) return {&TextEncoding::utf16LE(), EncodingTag::Unicode, 2};
    if (bom == EncodingName::UnicodeBE) return {&TextEncoding::utf16BE(), EncodingTag::UnicodeBE, 2};
    // With no recognised mark, which includes any detection tag other than Utf8N and Ansi, the
    // file is read as ANSI with no preamble kept.
    return {&TextEncoding::ansi(), EncodingTag::Ansi, 0};
}

OutputTarget outputTarget(int outputChoice) {
    switch (outputChoice) {
    case OutputAnsi:
        return {&TextEncoding::ansi(), EncodingTag::Ansi};
    case OutputUtf8:
        return {&TextEncoding::utf8(), EncodingTag::Utf8};
    case OutputUtf8NoBom:
        return {&TextEncoding::utf8NoBom(), EncodingTag::Utf8N};
    case OutputUtf7:
        return {&TextEncoding::utf7(), EncodingTag::Utf7};
    case OutputUtf16LE:
        return {&TextEncoding::utf16LE(), EncodingTag::Unicode};
    case OutputUtf16BE:
        return {&TextEncoding::utf16BE(), EncodingTag::UnicodeBE};
    default:
        return {};
    }
}

OutputConversion convertForOutput(QByteArrayView fileBytes, const TextEncoding& origin, int preambleSize,
                                  int outputChoice, const QString& readTag) {
    OutputConversion result;
    const OutputTarget target = outputTarget(outputChoice);
    // A matching tag means the file is already in the target form. Example: a file read with tag
    // Utf8 under OutputUtf8 gives Unchanged with empty bytes.
    if (!target.encoding || target.tag == readTag) return result;

    // The clamp keeps the slice in range when the preamble size exceeds the data. Example: a
    // 1-byte file with preambleSize 3 skips 1 byte and decodes an empty slice.
    const qsizetype skip = std::clamp<qsizetype>(preambleSize, 0, fileBytes.size());
    const std::optional<QString> text = origin.decode(fileBytes.sliced(skip));
    if (!text) {
        // Only a strict UTF-8 source can fail here (bytes copied unchanged behind a first hit);
        // converting would have to drop or mangle them, so the file stays as it is.
        result.status = OutputConversion::Failed;
        return result;
    }
    result.status = OutputConversion::Converted;
    // The source's mark was left out by the skip, so the result carries only the target encoding's
    // preamble, never both marks.
    result.bytes = target.encoding->GetPreamble() + target.encoding->encode(*text);
    result.tag = target.tag;
    return result;
}

} // namespace quorvex::encoding
