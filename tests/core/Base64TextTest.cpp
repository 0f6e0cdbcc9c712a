/*
 * Checks the base64 helpers that carry text as UTF-8 and styled text as RTF on a single line. The
 * plain pair must round-trip long CRLF text, trim surrounding whitespace and return empty for
 * malformed input. The styled pair encodes a StyledText as base64 of an RTF document and decodes
 * it back with its colours, and it falls back to plain text when the decoded bytes are not RTF.
 */
#include "core/Base64Text.h"

#include "StyledTextPrinter.h"
#include "core/Rtf.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quorvex;

// Empty text gives an empty field. The 300-line text is long enough that any line wrapping in the
// encoder would show.
TEST(Base64Text, EncodesUtf8OnOneLine) {
    EXPECT_EQ(base64_encode_utf8(QString()), QString());
    EXPECT_EQ(base64_encode_utf8(QStringLiteral("\u010D")), QStringLiteral("xI0="));
    EXPECT_EQ(base64_encode_utf8(QStringLiteral("a\r\nb")), QStringLiteral("YQ0KYg=="));

    QString longText;
    for (int i = 0; i < 300; ++i)
        longText += QStringLiteral("P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD\r\n");
    const QString encoded = base64_encode_utf8(longText);
    EXPECT_FALSE(encoded.contains(QLatin1Char('\r')) || encoded.contains(QLatin1Char('\n')));
    EXPECT_EQ(base64_decode_utf8(encoded), longText);
}

// Whitespace at either end is trimmed, but a space inside the value, junk after the padding or a
// non-ASCII character makes the whole value decode to empty text.
TEST(Base64Text, DecodesTrimmedValuesAndRejectsBrokenOnes) {
    const struct {
        QString value;
        QString text;
    } cases[] = {
        {QString(), QString()},
        {QStringLiteral("  xI0=\r\n"), QStringLiteral("\u010D")},
        {QStringLiteral("\txI0="), QStringLiteral("\u010D")},
        {QStringLiteral("77u/YQ=="), QStringLiteral("\uFEFFa")}, // a byte-order mark stays a character
        {QStringLiteral("/2E="), QStringLiteral("\uFFFDa")},     // invalid UTF-8: replaced, not dropped
        {QStringLiteral("xI0=!!"), QString()},
        {QStringLiteral("xI 0="), QString()},
        {QStringLiteral("x\u010D0="), QString()},
    };
    for (const auto& c : cases) {
        // Labels any failure with the input value, since the cases carry no names.
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(base64_decode_utf8(c.value), c.text);
    }
}

// Runs in different colours, with a line break inside and at the end, must come back exactly equal
// after the round trip.
TEST(Base64Text, RichTextFieldKeepsColours) {
    StyledText t;
    t.append(u"ab\n", Rgb{255, 255, 0});
    t.append(u"\u00BB", Rgb{128, 0, 0}, true);
    t.append(QString::fromUtf8("\xC4\x8D\xF0\x9F\x98\x80\n"), Rgb{255, 255, 0});
    const QString field = richedit2base64(t);
    EXPECT_FALSE(field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n')));
    // The field is base64 of an RTF document, and the first bytes after decoding show the RTF
    // header.
    EXPECT_TRUE(QByteArray::fromBase64(field.toLatin1()).startsWith("{\\rtf1"));
    // The whitespace around the field is ignored, as in the plain decoder.
    EXPECT_EQ(base64ToStyledText(QStringLiteral(" ") + field + QStringLiteral("\r\n")), t);
    EXPECT_EQ(base64ToStyledText(richedit2base64(StyledText{})), StyledText{});
}

// A field whose decoded bytes are not RTF becomes plain text, with CRLF turned into LF.
TEST(Base64Text, FieldThatIsNotRtfComesBackAsPlainText) {
    EXPECT_EQ(base64ToStyledText(base64_encode_utf8(QStringLiteral("a\r\n\u010D"))),
              StyledText::plain(QStringLiteral("a\n\u010D")));
    EXPECT_EQ(base64ToStyledText(QString()), StyledText{});
    // A value that is not base64 gives the same empty result as an empty field.
    EXPECT_EQ(base64ToStyledText(QStringLiteral("%%%")), StyledText{});
}
