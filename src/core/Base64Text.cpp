#include "core/Base64Text.h"

#include "core/Rtf.h"

#include <QByteArray>
#include <QStringDecoder>
#include <optional>

namespace quorvex {

namespace {

QString oneLineBase64(const QByteArray& bytes) {
    QByteArray encoded = bytes.toBase64();
    encoded.replace('\r', QByteArray()).replace('\n', QByteArray());
    return QString::fromLatin1(encoded);
}

std::optional<QByteArray> decodeBase64(const QString& value) {
    // Characters outside Latin-1 are no Base64 either; toUtf8 keeps them invalid.
    auto decoded =
        QByteArray::fromBase64Encoding(value.trimmed().toUtf8(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    return std::move(decoded.decoded);
}

} // namespace

QString base64_encode_utf8(const QString& text) {
    return oneLineBase64(text.toUtf8());
}

QString base64_decode_utf8(const QString& value) {
    const auto bytes = decodeBase64(value);
    if (!bytes) return {};
    // A byte-order mark is kept as a character, as it was when the text was encoded.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(*bytes);
}

QString richedit2base64(const StyledText& text) {
    return oneLineBase64(writeRtf(text));
}

StyledText base64ToStyledText(const QString& field) { return tryBase64ToStyledText(field).value_or(StyledText{}); }

std::optional<StyledText> tryBase64ToStyledText(const QString& field) {
    const auto bytes = decodeBase64(field);
    if (!bytes) return std::nullopt;
    return readRtf(*bytes);
}

} // namespace quorvex
