/*
 * Checks the text encodings against fixed byte strings and against a small UTF-8 checker defined
 * in the test itself. Each encoding is reached through TextEncoding's static accessors. Its decode
 * gives an empty optional only when it rejects the bytes. The fast UTF-8 routines are compared on
 * seeded random buffers with their portable versions and with that checker: whole-buffer
 * validation, prefix validation with a carried-over tail, and pair counting. The ANSI code page
 * comes from an environment variable, which nested scopes change within one test.
 */
#include "encoding/TextEncoding.h"

#include "encoding/Utf8Scan.h"
#include "support/EnvScope.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace quorvex::encoding;

namespace {

// With the default n of -1 the bytes stop at the first NUL. Passing the length keeps embedded
// NULs, so b("a\0b", 3) is three bytes while b("a\0b") is one.
QByteArray b(const char* s, qsizetype n = -1) {
    return n < 0 ? QByteArray(s) : QByteArray(s, n);
}

// Sets QUORVEX_ANSI_CODEPAGE for one scope.
struct AnsiCodePageScope : quorvex::test::EnvScope {
    explicit AnsiCodePageScope(const char* name) : EnvScope("QUORVEX_ANSI_CODEPAGE", name) {}
};

// Strict UTF-8 by decoding code points: the shortest form only, no surrogates, at most U+10FFFF.
bool referenceUtf8Valid(const unsigned char* p, qsizetype n) {
    qsizetype i = 0;
    while (i < n) {
        std::uint32_t c = p[i];
        int len;
        std::uint32_t min;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2, c &= 0x1F, min = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, c &= 0x0F, min = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            // The 0xF8 mask sends F8 to FF to the final branch. F5 to F7 pass here and are caught
            // by the range check below.
            len = 4, c &= 0x07, min = 0x10000;
        } else {
            // A continuation byte (10xxxxxx) in lead position also ends up here.
            return false;
        }
        // A sequence cut off by the end of the buffer counts as invalid, not as deferred. For "ok"
        // followed by E2 82, i is 2, len is 3 and n is 4.
        if (i + len > n) return false;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = (c << 6) | (p[i + k] & 0x3F);
        }
        // For example, E0 80 AF masks c to 0, then shifts in 0 and 0x2F to give 0x2F. That is
        // below the 0x800 minimum for three bytes, so it is rejected. C0 and C1 leads fail the
        // same way.
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

} // namespace

// Only utf8() and the two UTF-16 encodings write a mark; the others write none.
TEST(TextEncoding, Preambles) {
    EXPECT_EQ(TextEncoding::ansi().GetPreamble(), QByteArray());
    EXPECT_EQ(TextEncoding::utf8().GetPreamble(), b("\xEF\xBB\xBF"));
    EXPECT_EQ(TextEncoding::utf8NoBom().GetPreamble(), QByteArray());
    EXPECT_EQ(TextEncoding::utf7().GetPreamble(), QByteArray());
    EXPECT_EQ(TextEncoding::utf16LE().GetPreamble(), b("\xFF\xFE"));
    EXPECT_EQ(TextEncoding::utf16BE().GetPreamble(), b("\xFE\xFF"));
    // One shared instance of the BOM-less UTF-8.
    EXPECT_EQ(&TextEncoding::utf8NoBom(), &TUTF8NoBOMEncoding::instance());
    // forKind hands back the same object, so comparing addresses holds whichever accessor is used.
    EXPECT_EQ(&TextEncoding::forKind(EncodingKind::Utf8NoBom), &TUTF8NoBOMEncoding::instance());
}

TEST(TextEncoding, StrictUtf8Decoding) {
    const TextEncoding& u8 = TextEncoding::utf8NoBom();
    // An empty input gives an engaged optional holding empty text. An empty optional is kept for
    // rejected bytes.
    const std::optional<QString> empty = u8.decode(QByteArray());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());

    const std::pair<const char*, QByteArray> invalid[] = {
        {"lone continuation", b("\x80")},
        {"overlong slash (2 bytes)", b("\xC0\xAF")},
        {"overlong (3 bytes)", b("\xE0\x80\xAF")},
        {"overlong (4 bytes)", b("\xF0\x80\x80\xAF")},
        {"UTF-16 surrogate", b("\xED\xA0\x80")},
        {"above U+10FFFF", b("\xF4\x90\x80\x80")},
        {"F5 lead byte", b("\xF5\x80\x80\x80")},
        {"cut off at the end", b("ok\xE2\x82")},
        {"lead byte followed by ASCII", b("\xC5"
                                          "a")},
        {"FF byte", b("abc\xFF")},
        {"invalid after a long ASCII run", QByteArray(100, 'a') + "\xC3"},
    };
    // Both UTF-8 variants must reject every case, so having a preamble does not loosen decoding.
    // The long ASCII run makes sure the tail after such a run is still checked.
    for (const auto& [what, bytes] : invalid) {
        EXPECT_FALSE(u8.decode(bytes).has_value()) << what;
        EXPECT_FALSE(TextEncoding::utf8().decode(bytes).has_value()) << what;
    }

    EXPECT_EQ(*u8.decode(b("P\xC5\x99\xC3\xAD")), QStringLiteral("Pří"));
    EXPECT_EQ(*u8.decode(b("\xF0\x9F\x98\x80")), QString::fromUtf8("\xF0\x9F\x98\x80"));
    // A mark inside the bytes is text (U+FEFF), not silently dropped.
    EXPECT_EQ(*u8.decode(b("\xEF\xBB\xBFx")), QString(QChar(0xFEFF)) + "x");
    EXPECT_EQ(*u8.decode(b("a\0b", 3)), QString::fromLatin1("a\0b", 3));
}

// The fast validator and pair count against plain reference implementations on random input
// that is mostly valid UTF-8 with damage sprinkled in.
TEST(TextEncoding, Utf8ScannersAgreeWithReference) {
    // The fixed seed makes failures repeatable, and each assertion message carries the buffer as
    // hex.
    QRandomGenerator rng(20261212);
    // Valid pieces, boundary code points included, and damaged ones.
    const QByteArray good[] = {"a",
                               "Hello world, ",
                               "\xC5\xBE",
                               "\xE2\x82\xAC",
                               "\xF0\x9F\x98\x80",
                               "\xC2\x80",
                               "\xE0\xA0\x80",
                               "\xED\x9F\xBF",
                               "\xEE\x80\x80",
                               "\xEF\xBF\xBF",
                               "\xF0\x90\x80\x80",
                               "\xF4\x8F\xBF\xBF",
                               QByteArray("\0", 1)};
    // Damaged pieces can form valid text with their neighbours. For example, "\xC3" then "\x80"
    // gives C3 80, which the reference accepts as code point 0xC0. So validity always comes from
    // the reference, never from whether damage was added.
    const QByteArray bad[] = {"\x80",
                              "\xC3",
                              "\xE0\x80",
                              "\xED\xA0\x80",
                              "\xFF",
                              "\xF4\x90",
                              "\xC1\xBF",
                              "\xF0\x8F\xBF\xBF",
                              "\xF4\x90\x80\x80",
                              "\xE2\x82",
                              "\xBF\xBF",
                              "\xF8\x88\x80\x80\x80"};
    // The rounds cycle through these rates, so one buffer in four is built only from good pieces.
    const double damageRates[] = {0.0, 0.003, 0.03, 0.3};
    for (int round = 0; round < 4000; ++round) {
        const double damage = damageRates[round % 4];
        QByteArray buf;
        const int n = rng.bounded(1, 400);
        for (int i = 0; i < n; ++i) {
            // Without damage, half the pieces are "a", 15 percent are the ASCII phrase, and the
            // rest are one of the remaining good pieces.
            const quint32 r = rng.bounded(100);
            if (rng.generateDouble() < damage)
                buf += bad[rng.bounded(int(std::size(bad)))];
            else if (r < 50)
                buf += good[0];
            else if (r < 65)
                buf += good[1];
            else
                buf += good[2 + rng.bounded(int(std::size(good)) - 2)];
        }
        const auto* p = reinterpret_cast<const unsigned char*>(buf.constData());
        const bool valid = referenceUtf8Valid(p, buf.size());
        ASSERT_EQ(isValidUtf8(p, buf.size()), valid) << buf.toHex().constData();
        std::size_t portableComplete = 0;
        // The portable prefix check counts as a pass only if it succeeds and its complete count
        // covers the whole buffer.
        ASSERT_EQ(validateUtf8PrefixPortable(p, buf.size(), &portableComplete) &&
                      portableComplete == std::size_t(buf.size()),
                  valid)
            << buf.toHex().constData();
        // Text is compared with Qt's decoder only for valid buffers, because invalid ones must
        // decode to nothing.
        if (valid) {
            ASSERT_EQ(*TextEncoding::utf8NoBom().decode(buf), QString::fromUtf8(buf))
                << buf.toHex().constData();
        }

        // Fed in two blocks, the cut-off sequence carried over, the verdict is the same.
        const qsizetype cut = rng.bounded(buf.size() + 1);
        // cut can be 0 or the full size, so an empty first block and an empty second block both
        // occur.
        std::size_t complete = 0;
        bool ok = validateUtf8Prefix(p, cut, &complete);
        if (ok) {
            // At most three bytes are held back, one fewer than the longest sequence.
            ASSERT_LE(cut - qsizetype(complete), 3);
            // The second pass resumes at complete, not at cut, so the held-back bytes are checked
            // again with the rest.
            ok = isValidUtf8(p + complete, buf.size() - complete);
        }
        ASSERT_EQ(ok, valid) << "cut at " << cut << ": " << buf.toHex().constData();

        Utf8PairCount fast, portable;
        countUtf8Pairs(p, buf.size(), &fast);
        countUtf8PairsPortable(p, buf.size(), &portable);
        ASSERT_EQ(portable.good, fast.good);
        ASSERT_EQ(portable.bad, fast.bad);
        std::uint64_t good = 0, bad = 0;
        // Pairs count only inside 128-byte windows, so a pair whose second byte starts the next
        // window is skipped. A lead byte (11xxxxxx) before a continuation counts as good, and an
        // ASCII byte before one counts as bad. For "a" followed by 0x80, bad becomes 1.
        for (qsizetype w = 0; w < buf.size(); w += 128)
            for (qsizetype k = w; k + 1 < qMin(w + 128, buf.size()); ++k) {
                if ((p[k + 1] & 0xC0) != 0x80) continue;
                if ((p[k] & 0xC0) == 0xC0)
                    ++good;
                else if ((p[k] & 0x80) == 0)
                    ++bad;
            }
        ASSERT_EQ(fast.good, good) << buf.toHex().constData();
        ASSERT_EQ(fast.bad, bad) << buf.toHex().constData();
    }
}

// Windows-1250 is forced so that the expected bytes below are fixed.
TEST(TextEncoding, AnsiIsTheConfiguredCodePage) {
    AnsiCodePageScope scope("windows-1250");
    const TextEncoding& ansi = TextEncoding::ansi();
    EXPECT_TRUE(ansi.isSingleByte());
    EXPECT_EQ(*ansi.decode(b("\x9A\xE8\x80")), QStringLiteral("šč€"));
    EXPECT_EQ(ansi.encode(QStringLiteral("Žluťoučký")), b("\x8Elu\x9Dou\xE8k\xFD"));
    // Characters outside the code page become "?" (one per character, also for a surrogate pair).
    EXPECT_EQ(ansi.encode(QString::fromUtf8("a\xE4\xB8\xAD"
                                            "b\xF0\x9F\x98\x80"
                                            "c")),
              b("a?b?c"));

    // Every byte survives decoding and encoding back, the undefined ones included.
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    const std::optional<QString> text = ansi.decode(all);
    ASSERT_TRUE(text.has_value());
    // Each byte becomes exactly one character, so nothing is merged or dropped.
    EXPECT_EQ(text->size(), 256);
    EXPECT_EQ(ansi.encode(*text), all);

    {
        // ansi() is called anew inside each block because its mapping follows the variable's
        // current value. The same byte then decodes differently.
        AnsiCodePageScope western("windows-1252");
        EXPECT_EQ(*TextEncoding::ansi().decode(b("\xE8")), QStringLiteral("è"));
        EXPECT_EQ(TextEncoding::ansi().encode(QStringLiteral("č")), b("?"));
    }
    {
        AnsiCodePageScope bogus("no-such-codepage");
        EXPECT_EQ(*TextEncoding::ansi().decode(b("\xE8")), QStringLiteral("č")); // falls back to 1250
    }
}

TEST(TextEncoding, Utf16BothByteOrders) {
    const QString text = QString::fromUtf8("Ža\xF0\x9F\x98\x80");
    const QByteArray le = b("\x7D\x01"
                            "a\0"
                            "\x3D\xD8\x00\xDE",
                            8);
    const QByteArray be = b("\x01\x7D"
                            "\0a"
                            "\xD8\x3D\xDE\x00",
                            8);
    EXPECT_EQ(TextEncoding::utf16LE().encode(text), le);
    EXPECT_EQ(TextEncoding::utf16BE().encode(text), be);
    // Both byte orders round-trip, including the surrogate pair written as two 16-bit units.
    EXPECT_EQ(*TextEncoding::utf16LE().decode(le), text);
    EXPECT_EQ(*TextEncoding::utf16BE().decode(be), text);
    // A dangling last byte is shown as a replacement character, never dropped silently.
    EXPECT_EQ(*TextEncoding::utf16LE().decode(b("a\0b", 3)),
              QString("a") + QChar(QChar::ReplacementCharacter));
    EXPECT_TRUE(TextEncoding::utf16LE().decode(QByteArray())->isEmpty());
}

TEST(TextEncoding, Utf7EncodesCompletelyAndRoundTrips) {
    // The system encoder loses the last shifted run of this text; ours must not.
    EXPECT_EQ(encodeUtf7(QStringLiteral("ab»c ř")), b("ab+ALs-c +AVk-"));
    // A literal '+' becomes "+-", so it cannot be read as the start of a shifted run.
    EXPECT_EQ(encodeUtf7(QStringLiteral("1+1=2")), b("1+-1+AD0-2"));
    EXPECT_EQ(encodeUtf7(QStringLiteral("a-b")), b("a-b"));
    EXPECT_EQ(encodeUtf7(QString()), QByteArray());

    const QString samples[] = {
        QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"),
        QStringLiteral("++--+ -+"),
        QStringLiteral("ř-ř"),                      // a '-' right after a shifted run
        QStringLiteral("~!@#$%^&*[]{}|\\\"<>;=_`"), // characters UTF-7 shifts
        QString::fromUtf8("emoji \xF0\x9F\x98\x80 end\r\nline\t2"),
        QStringLiteral("ř"),
    };
    // Every sample must decode back exactly, and no output byte may have the high bit set.
    for (const QString& s : samples) {
        const QByteArray enc = TextEncoding::utf7().encode(s);
        EXPECT_EQ(*TextEncoding::utf7().decode(enc), s) << enc.constData();
        for (char c : enc)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80) << "UTF-7 output must be 7-bit";
    }
}
