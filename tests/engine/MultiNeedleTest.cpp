#include "encoding/TextEncoding.h"
#include "engine/MultiNeedle.h"
#include "engine/TextMatcher.h"
#include "support/EnvScope.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace quorvex::engine;
using quorvex::encoding::TextEncoding;

namespace {

// What the one-needle matcher says, needle by needle: the automaton must agree exactly.
std::vector<char> expected(const std::vector<QString>& needles, const QString& text, bool ignoreCase) {
    std::vector<char> out;
    for (const QString& n : needles)
        out.push_back(!n.isEmpty() && TextMatcher(n, ignoreCase).findNext(text, 0) >= 0 ? 1 : 0);
    return out;
}

QString randomText(QRandomGenerator& rng, const QString& alphabet, qsizetype length) {
    QString out;
    out.reserve(length);
    while (out.size() < length) {
        const QChar c = alphabet.at(static_cast<qsizetype>(rng.bounded(static_cast<quint32>(alphabet.size()))));
        if (rng.bounded(50) == 0)
            out += QString::fromUcs4(U"\U0001F600"); // a surrogate pair
        else
            out += c;
    }
    return out;
}

// Texts made of few letters, so that needles of a few letters sometimes occur and sometimes not;
// both cases, letters the upper-case table folds across lengths in UTF-8 (ſ -> S, ı -> I),
// letters it does not fold (Kelvin sign), and Czech letters.
const QString kAlphabet = QStringLiteral("abSsſIiıšŠčČ K\u212Ak\r\n");

struct Forms {
    QString name;
    std::function<void(const MultiNeedle&, const QString&, std::vector<char>&)> find;
    bool singleByteOnly = false;
};

} // namespace

TEST(MultiNeedle, AgreesWithTheMatcherInEveryFormOfTheText) {
    quorvex::test::EnvScope codePage{"QUORVEX_ANSI_CODEPAGE", "windows-1250"};
    const TextEncoding& ansi = TextEncoding::ansi();
    ASSERT_TRUE(ansi.isSingleByte());
    std::array<char16_t, 256> cp1250{};
    {
        QByteArray all(256, '\0');
        for (int b = 0; b < 256; ++b)
            all[b] = static_cast<char>(b);
        const QString chars = *ansi.decode(all);
        for (int b = 0; b < 256; ++b)
            cp1250[static_cast<std::size_t>(b)] = chars.at(b).unicode();
    }
    const std::vector<Forms> forms = {
        {"UTF-16 units", [](const MultiNeedle& m, const QString& t, std::vector<char>& f) { m.findIn(t, f); }},
        {"UTF-16 LE bytes",
         [](const MultiNeedle& m, const QString& t, std::vector<char>& f) {
             m.findInUtf16(TextEncoding::utf16LE().encode(t), false, f);
         }},
        {"UTF-16 BE bytes",
         [](const MultiNeedle& m, const QString& t, std::vector<char>& f) {
             m.findInUtf16(TextEncoding::utf16BE().encode(t), true, f);
         }},
        {"UTF-8 bytes", [](const MultiNeedle& m, const QString& t, std::vector<char>& f) { m.findInUtf8(t.toUtf8(), f); }},
        {"cp1250 bytes",
         [&](const MultiNeedle& m, const QString& t, std::vector<char>& f) {
             m.findInSingleByte(ansi.encode(t), cp1250, f);
         },
         true},
    };

    QRandomGenerator rng(12345);
    for (const bool ignoreCase : {false, true}) {
        for (int round = 0; round < 24; ++round) {
            // Short texts and texts across several blocks of the scan.
            const qsizetype length = round % 3 == 0 ? 40 : round % 3 == 1 ? 3000 : 70000;
            const QString text = randomText(rng, kAlphabet, length);
            std::vector<QString> needles;
            for (int k = 0; k < 60; ++k) {
                if (k % 3 == 0) { // taken from the text: found
                    const qsizetype len = 1 + rng.bounded(6);
                    const qsizetype at = rng.bounded(static_cast<quint32>(text.size() - len));
                    needles.push_back(text.mid(at, len));
                } else {
                    needles.push_back(randomText(rng, kAlphabet, 1 + rng.bounded(7)));
                }
            }
            needles.push_back(QString());                            // an empty row
            needles.push_back(text.right(5));                        // at the very end
            needles.push_back(text.mid(16380, 9));                   // across the first block's end
            needles.push_back(QString(QChar(0xD83D)));               // half of a pair
            const MultiNeedle automaton(needles, ignoreCase);
            for (const Forms& form : forms) {
                QString t = text;
                if (form.singleByteOnly) // what the code page holds: no pairs, no ſ, no Kelvin sign
                    t = ansi.decode(ansi.encode(text)).value_or(QString());
                SCOPED_TRACE(QStringLiteral("%1, %2, round %3").arg(form.name).arg(ignoreCase).arg(round).toStdString());
                std::vector<char> found;
                form.find(automaton, t, found);
                EXPECT_EQ(found, expected(needles, t, ignoreCase));
            }
        }
    }
}

// Needles too long to split the text into parts, and a table too small for every needle: what is
// covered is still exact, and what is not covered is said so.
TEST(MultiNeedle, LongNeedlesAndTheSizeLimit) {
    QRandomGenerator rng(99);
    const QString text = randomText(rng, QStringLiteral("ab"), 50000);
    std::vector<QString> needles = {text.mid(20000, 3000), text.mid(100, 700), QStringLiteral("c"),
                                    text.mid(16000, 900) + u'c'};
    const MultiNeedle wide(needles, false);
    std::vector<char> found;
    wide.findIn(text, found);
    EXPECT_EQ(found, (std::vector<char>{1, 1, 0, 0}));

    std::vector<QString> many;
    for (int k = 0; k < 200; ++k)
        many.push_back(QStringLiteral("needle number %1 in the queue").arg(k));
    const MultiNeedle small(many, true, 2000);
    EXPECT_TRUE(small.covers(0));
    EXPECT_FALSE(small.covers(199));
    small.findIn(QStringLiteral("... NEEDLE NUMBER 0 IN THE QUEUE ... needle number 199 in the queue"), found);
    EXPECT_EQ(found[0], 1);
    EXPECT_EQ(found[199], 0) << "not covered: never reported";
}
