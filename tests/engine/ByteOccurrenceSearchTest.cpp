#include "occurrences/ByteOccurrenceSearch.h"
#include "occurrences/OccurrenceSearch.h"

#include "encoding/TextEncoding.h"

#include <gtest/gtest.h>

#include <random>

using namespace quorvex;
using namespace quorvex::occurrences;

namespace {

struct Row {
    int line, col;
    QString context;
    qsizetype findPos;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.line << ',' << r.col << " @" << r.findPos << " [" << r.context.toStdString() << ']';
}

std::vector<Row> decodedRows(const OccurrenceMatcher& matcher, const QString& text, int max) {
    std::vector<Row> rows;
    matcher.search(text, max, [&](const TextFind& f) {
        rows.push_back({f.line, f.col, text.mid(f.contextStart, f.contextEnd - f.contextStart), f.pos - f.contextStart});
        return true;
    });
    return rows;
}

std::vector<Row> byteRows(const ByteOccurrenceSearch& search, const QByteArray& bytes, int max) {
    std::vector<Row> rows;
    search.search(bytes, max, [&](const TextFind& f, QStringView context) {
        rows.push_back({f.line, f.col, context.sliced(f.contextStart, f.contextEnd - f.contextStart).toString(),
                        f.pos - f.contextStart});
        return true;
    });
    return rows;
}

// Texts built from pieces that stress the rules: every line break of the list, letters in both
// cases, accented letters, a character outside the BMP (two units, four bytes), the needle's
// pieces and cut marks.
QString randomText(std::mt19937& rng, int pieces, bool withAstral) {
    static const QStringList common = {QStringLiteral("ab"), QStringLiteral("AB"), QStringLiteral("Ab"),
                                       QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r"),
                                       QStringLiteral("\n\r"), QString(QChar(0x1E)), QString(QChar(0x15)),
                                       QStringLiteral(" "), QStringLiteral("č"), QStringLiteral("Č"),
                                       QStringLiteral("ř"), QStringLiteral("#"), QStringLiteral("x"),
                                       QStringLiteral("\t"), QStringLiteral("abab")};
    const QString astral = QString::fromUcs4(U"\U0001F600");
    QString out;
    std::uniform_int_distribution<int> pick(0, int(common.size()) - (withAstral ? 0 : 1));
    for (int i = 0; i < pieces; ++i) {
        const int k = pick(rng);
        out += k == common.size() ? astral : common.at(k);
    }
    return out;
}

} // namespace

// The byte search must give exactly the rows of the decoded search, whatever the options: it is a
// faster way to the same result, never a different result. Thousands of generated texts and option
// sets, in UTF-8 and in the single-byte ANSI code page.
TEST(ByteOccurrenceSearch, SameRowsAsTheDecodedSearch) {
    std::mt19937 rng(20261213);
    const QStringList needles = {QStringLiteral("ab"), QStringLiteral("b\r\na"), QStringLiteral("č"),
                                 QStringLiteral("Čř"), QStringLiteral("b"), QStringLiteral("abab"),
                                 QStringLiteral("x\r\nx"), QString::fromUcs4(U"a\U0001F600")};
    const auto& ansi = encoding::TextEncoding::ansi();
    ASSERT_TRUE(ansi.isSingleByte());
    int compared = 0;
    int withRows = 0;
    for (int round = 0; round < 6000; ++round) {
        OccurrenceOptions o;
        o.searchText = needles.at(round % needles.size());
        o.eol = eolOfIndex(int(rng() % 6));
        o.caseSensitive = rng() % 2;
        o.before = int(rng() % 5);
        o.after = int(rng() % 5);
        o.beforeInLines = rng() % 2;
        o.afterInLines = rng() % 2;
        if (rng() % 4 == 0) o.cutBefore = QStringLiteral("#");
        if (rng() % 4 == 0) o.cutAfter = rng() % 2 ? QStringLiteral("#") : QStringLiteral("x\r");
        const int max = rng() % 5 == 0 ? 2 : 1000;
        const OccurrenceMatcher matcher(o);

        const bool utf8 = round % 2 == 0;
        const QString text = randomText(rng, 1 + int(rng() % (round % 10 == 1 ? 400 : 60)), utf8);
        const ByteOccurrenceSearch search(matcher, utf8, utf8 ? nullptr : &ansi);
        if (!search.usable()) {
            // Only a needle the code page cannot hold leaves the byte search out.
            EXPECT_FALSE(utf8) << o.searchText.toStdString();
            continue;
        }
        const QByteArray bytes = utf8 ? text.toUtf8() : ansi.encode(text);
        const QString decoded = utf8 ? text : ansi.decode(bytes).value();
        const std::vector<Row> expected = decodedRows(matcher, decoded, max);
        ASSERT_EQ(byteRows(search, bytes, max), expected)
            << "round " << round << " needle \"" << o.searchText.toStdString() << "\" text \""
            << decoded.toStdString() << "\" eol " << int(o.eol.at(0).unicode()) << " before " << o.before
            << (o.beforeInLines ? "L" : "c") << " after " << o.after << (o.afterInLines ? "L" : "c")
            << " case " << o.caseSensitive;
        ++compared;
        withRows += !expected.empty();
    }
    // The generator must actually produce finds, or the comparison proves nothing.
    EXPECT_GT(compared, 5000);
    EXPECT_GT(withRows, 2500);
}

// Where the byte form would not be the same text, the search says so and the caller decodes.
TEST(ByteOccurrenceSearch, RefusesWhatTheBytesCannotHold) {
    const auto& ansi = encoding::TextEncoding::ansi();
    auto usable = [](const QString& needle, bool utf8, const encoding::TextEncoding* enc) {
        OccurrenceOptions o;
        o.searchText = needle;
        const OccurrenceMatcher matcher(o);
        return ByteOccurrenceSearch(matcher, utf8, enc).usable();
    };
    EXPECT_TRUE(usable(QStringLiteral("žluť"), true, nullptr));
    EXPECT_FALSE(usable(QString(QChar(0xD800)), true, nullptr)); // a lone surrogate has no UTF-8
    EXPECT_FALSE(usable(QStringLiteral("日本"), false, &ansi));     // not in the code page
    EXPECT_FALSE(usable(QStringLiteral("a"), false, &encoding::TextEncoding::utf16LE()));
    EXPECT_FALSE(usable(QString(), true, nullptr));
}
