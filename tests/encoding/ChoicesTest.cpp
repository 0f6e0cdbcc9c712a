#include "encoding/EncodingChoices.h"
#include "encoding/EncodingDetection.h"
#include "support/EnvScope.h"

#include <gtest/gtest.h>

using namespace quorvex::encoding;

namespace {
QByteArray b(const char* s, qsizetype n = -1) {
    return n < 0 ? QByteArray(s) : QByteArray(s, n);
}

struct AnsiScope : quorvex::test::EnvScope {
    AnsiScope() : EnvScope("QUORVEX_ANSI_CODEPAGE", "windows-1250") {}
};
} // namespace

TEST(EncodingChoices, ItemsAndLanguageSwitch) {
    const QStringList in = inputEncodingChoiceItems();
    const QStringList out = outputEncodingChoiceItems();
    ASSERT_EQ(in.size(), 3);
    ASSERT_EQ(out.size(), 8);
    EXPECT_TRUE(out.last().isEmpty());

    QStringList inEn, outEn;
    for (const QString& s : in)
        inEn << switchEncodingChoiceItem(s, true);
    for (const QString& s : out)
        outEn << switchEncodingChoiceItem(s, true);
    EXPECT_EQ(inEn, QStringList({"encoding - auto", "read as UTF-8 no BOM", "read as ANSI"}));
    EXPECT_EQ(outEn,
              QStringList({"preserve encoding", "save in ANSI", "save in UTF-8", "save in UTF-8 no BOM",
                           "save in UTF-7", "save in UTF-16 LE", "save in UTF-16 BE", ""}));

    // And back: the Czech items come out exactly as they went in.
    for (int i = 0; i < in.size(); ++i)
        EXPECT_EQ(switchEncodingChoiceItem(inEn[i], false), in[i]);
    for (int i = 0; i < out.size(); ++i)
        EXPECT_EQ(switchEncodingChoiceItem(outEn[i], false), out[i]);
    // Switching to the language already shown changes nothing.
    EXPECT_EQ(switchEncodingChoiceItem(in[0], false), in[0]);
    EXPECT_EQ(switchEncodingChoiceItem(outEn[1], true), outEn[1]);

    EXPECT_EQ(inputEncodingChoiceHint().en,
              "Automatic detection is slightly slower and not 100% for UTF8 without BOM");
    EXPECT_EQ(outputEncodingChoiceHint().cs, "změní kódování souborů, ve kterých se provede nahrazení");
}

TEST(EncodingChoices, ReadingEncodingOfOneFile) {
    struct Case {
        int choice;
        QString tag;
        QByteArray head;
        EncodingKind kind;
        QString expectedTag;
        int preamble;
    };
    const QByteArray utf8Bom = b("\xEF\xBB\xBFtext");
    const QByteArray le = b("\xFF\xFEt\0", 4);
    const QByteArray be = b("\xFE\xFF\0t", 4);
    const Case cases[] = {
        {0, EncodingTag::Utf8N, "abc", EncodingKind::Utf8NoBom, EncodingTag::Utf8N, 0},
        {0, EncodingTag::Ansi, "abc", EncodingKind::Ansi, EncodingTag::Ansi, 0},
        {0, EncodingName::Utf8, utf8Bom, EncodingKind::Utf8, EncodingTag::Utf8, 3},
        {0, EncodingName::Unicode, le, EncodingKind::Utf16LE, EncodingTag::Unicode, 2},
        {0, EncodingName::UnicodeBE, be, EncodingKind::Utf16BE, EncodingTag::UnicodeBE, 2},
        // The mark in the bytes decides, not the name handed in (the file may have changed).
        {0, EncodingName::Utf8, "no mark", EncodingKind::Ansi, EncodingTag::Ansi, 0},
        // Forced choices never look at the bytes and never skip a mark.
        {1, EncodingName::Unicode, le, EncodingKind::Utf8NoBom, EncodingTag::Utf8N, 0},
        {1, EncodingTag::Binary, b("\0\0", 2), EncodingKind::Utf8NoBom, EncodingTag::Utf8N, 0},
        {2, EncodingName::Utf8, utf8Bom, EncodingKind::Ansi, EncodingTag::Ansi, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("choice %1 tag %2").arg(c.choice).arg(c.tag).toStdString());
        const ReadEncoding r = chooseReadEncoding(c.choice, c.tag, c.head);
        ASSERT_NE(r.encoding, nullptr);
        EXPECT_EQ(r.encoding->kind(), c.kind);
        EXPECT_EQ(r.tag, c.expectedTag);
        EXPECT_EQ(r.preambleSize, c.preamble);
    }
}

// Every output choice turns a changed file into exactly the expected preamble and bytes.
TEST(EncodingChoices, ConversionForEveryOutputChoice) {
    AnsiScope ansi;
    const QByteArray ansiFile = b("\x8Elu\x9D +"); // "Žluť +" in Windows-1250
    const QByteArray utf8 = b("\xC5\xBDlu\xC5\xA5 +");
    const struct {
        int choice;
        QByteArray expected;
        QString tag;
    } cases[] = {
        {OutputUtf8, b("\xEF\xBB\xBF") + utf8, EncodingTag::Utf8},
        {OutputUtf8NoBom, utf8, EncodingTag::Utf8N},
        {OutputUtf7, b("+AX0-lu+AWU- +-"), EncodingTag::Utf7},
        {OutputUtf16LE, b("\xFF\xFE\x7D\x01l\0u\0\x65\x01 \0+\0", 14), EncodingTag::Unicode},
        {OutputUtf16BE, b("\xFE\xFF\x01\x7D\0l\0u\x01\x65\0 \0+", 14), EncodingTag::UnicodeBE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.choice);
        const OutputConversion r =
            convertForOutput(ansiFile, TextEncoding::ansi(), 0, c.choice, EncodingTag::Ansi);
        ASSERT_EQ(r.status, OutputConversion::Converted);
        EXPECT_EQ(r.bytes.toHex(' '), c.expected.toHex(' '));
        EXPECT_EQ(r.tag, c.tag);
    }

    // A UTF-8 file with BOM: its own mark is left out, the target's written instead.
    const OutputConversion toAnsi =
        convertForOutput(b("\xEF\xBB\xBF") + utf8, TextEncoding::utf8(), 3, OutputAnsi, EncodingTag::Utf8);
    ASSERT_EQ(toAnsi.status, OutputConversion::Converted);
    EXPECT_EQ(toAnsi.bytes, ansiFile);
    EXPECT_EQ(toAnsi.tag, EncodingTag::Ansi);

    const OutputConversion le =
        convertForOutput(b("\xFF\xFE"
                           "a\0",
                           4),
                         TextEncoding::utf16LE(), 2, OutputUtf16BE, EncodingTag::Unicode);
    EXPECT_EQ(le.bytes, b("\xFE\xFF\0a", 4));
}

TEST(EncodingChoices, NoConversionWhenNothingChanges) {
    const QByteArray file = b("\xFF\xFE"
                              "a\0",
                              4);
    // Same tag as read: the bytes stay as the replacement wrote them.
    EXPECT_EQ(convertForOutput(file, TextEncoding::utf16LE(), 2, OutputUtf16LE, EncodingTag::Unicode).status,
              OutputConversion::Unchanged);
    EXPECT_EQ(convertForOutput("abc", TextEncoding::ansi(), 0, OutputAnsi, EncodingTag::Ansi).status,
              OutputConversion::Unchanged);
    // "kódování nechat", the empty eighth item, and anything out of range convert nothing.
    for (int choice : {0, 7, -1, 42})
        EXPECT_EQ(convertForOutput("abc", TextEncoding::ansi(), 0, choice, EncodingTag::Ansi).status,
                  OutputConversion::Unchanged)
            << choice;
}

// Bytes the strict reader cannot decode (left unchanged behind a first-only hit) are never
// mangled by a conversion: the caller keeps the file as it is.
TEST(EncodingChoices, UndecodableSourceIsNotConverted) {
    const OutputConversion r = convertForOutput(b("ok \xFF\xFE tail"), TextEncoding::utf8NoBom(), 0,
                                                OutputUtf16LE, EncodingTag::Utf8N);
    EXPECT_EQ(r.status, OutputConversion::Failed);
    EXPECT_TRUE(r.bytes.isEmpty());
}
