#pragma once

#include "core/StyledText.h"

#include <QString>
#include <optional>

namespace quorvex {

// The Base64 forms texts are stored in (configuration, history, queue file).

// UTF-8 bytes of the text in Base64, on one line; an empty text gives an empty value.
QString base64_encode_utf8(const QString& text);

// The reverse: the value is trimmed and decoded, the bytes read as UTF-8 (broken sequences
// become U+FFFD). A value that is no valid Base64 gives an empty text.
QString base64_decode_utf8(const QString& value);

// Rich text as one stored field: its RTF document (writeRtf) in Base64, on one line.
QString richedit2base64(const StyledText& text);

// The reverse: the trimmed field decoded and read as RTF; content that is not RTF comes back as
// plain text, a value that is no valid Base64 as an empty text.
StyledText base64ToStyledText(const QString& field);
// The same, but a field that is no valid Base64 gives nothing, so that the caller can say so.
std::optional<StyledText> tryBase64ToStyledText(const QString& field);

} // namespace quorvex
