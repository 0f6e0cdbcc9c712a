// Names that do not fit: a "*" line with no folder of its own, names whose bytes are not valid
// in the local encoding, and names holding line breaks in the log.
#include "filelist/FolderWalk.h"
#include "filelist/ListFile.h"
#include "filelist/ListTexts.h"
#include "filelist/RawNames.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

using namespace quorvex;
using quorvex::test::TempDir;

namespace {

// A folder holding files under raw byte names; Qt can neither create nor remove them (the
// names do not decode), so this does both.
class RawFolder : public TempDir {
public:
    ~RawFolder() {
        for (const QByteArray& path : m_raw) ::unlink(path.constData());
    }
    bool add(const QByteArray& name) {
        const QByteArray path = QFile::encodeName(this->path()) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        m_raw << path;
        const bool ok = ::write(fd, "abc\n", 4) == 4;
        ::close(fd);
        return ok;
    }

private:
    QList<QByteArray> m_raw;
};

// Runs `body` with the working folder set to `folder`, and puts the old one back.
template <typename F>
void inFolder(const QString& folder, F body) {
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    body();
    QDir::setCurrent(old);
}

} // namespace

// A "*" line stands for the files of one folder; without a full folder it would take whatever
// folder the program runs in, so it is refused and expands to nothing.
TEST(ListNames, StarLineWithoutFullFolderIsRefusedNotTakenFromTheWorkingFolder) {
    TempDir dir;
    dir.write(QStringLiteral("here.txt"), "abc");
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    dir.write(QStringLiteral("sub/below.txt"), "abc");
    const QString sep = QDir::separator();
    inFolder(dir.path(), [&] {
        for (const QString& line : {QStringLiteral("*"), QStringLiteral("*.txt"), QStringLiteral("sub") + sep + "*",
                                    QStringLiteral(".") + sep + "*.txt"}) {
            const filelist::ListLine resolved = filelist::resolveListLine(line);
            EXPECT_TRUE(resolved.refused) << line.toStdString();
            EXPECT_TRUE(resolved.paths.isEmpty()) << line.toStdString();
            EXPECT_FALSE(resolved.missing) << line.toStdString();
            EXPECT_TRUE(filelist::expandPatternLine(line).isEmpty()) << line.toStdString();
        }
        // The same with its folder written out is a pattern line as before.
        const filelist::ListLine full = filelist::resolveListLine(QDir::toNativeSeparators(dir.path()) + sep + "*");
        EXPECT_FALSE(full.refused);
        EXPECT_EQ(full.paths, QStringList{QDir::toNativeSeparators(dir.file(QStringLiteral("here.txt")))});
    });
}

// Qt's file-name decoding is lossy on Linux: 0xff becomes U+FFFD and the decoded name no longer
// names the file (it may even name another one). Such a name is reported, shown byte for byte,
// and never listed under its decoded form.
TEST(ListNames, UndecodableNamesAreReportedByTheListAndTheWalk) {
    RawFolder dir;
    const QString folder = QDir::toNativeSeparators(dir.path());
    ASSERT_TRUE(dir.add("bad\xff.txt"));
    ASSERT_TRUE(dir.add("bad\xfe.csv")); // the mask does not take it
    ASSERT_TRUE(dir.add(".hid\xff.txt")); // hidden: as for any hidden file, nothing
    ASSERT_EQ(QFile::decodeName("bad\xff.txt"), QString::fromUtf8("bad\xef\xbf\xbd.txt"))
        << "the decoding is lossless here; the rest of this test assumes it is not";
    const QString good = QDir::toNativeSeparators(dir.write(QStringLiteral("good.txt"), "abc"));
    const QString shown = folder + QDir::separator() + QStringLiteral("bad\\xff.txt");

    QStringList invalid;
    EXPECT_EQ(filelist::expandPatternLine(folder + QDir::separator() + "*.txt", &invalid), QStringList{good});
    EXPECT_EQ(invalid, QStringList{shown});
    const filelist::ListLine line = filelist::resolveListLine(folder + QDir::separator() + "*.txt");
    EXPECT_EQ(line.invalidNames, QStringList{shown});

    QStringList added, logged;
    filelist::WalkHooks hooks;
    hooks.acceptsName = [](const QString& name) { return name.endsWith(QLatin1String(".txt")) && !name.startsWith('.'); };
    hooks.add = [&](const QString& path) { added << path; };
    hooks.log = [&](const LocalText& text) { logged << text.en; };
    bool aborted = false;
    ASSERT_TRUE(filelist::walkFolder(folder, hooks, aborted));
    EXPECT_EQ(added, QStringList{good});
    EXPECT_EQ(logged, QStringList{QStringLiteral("INVALID FILE NAME, cannot be processed: ") + shown});
    EXPECT_EQ(filelist::texts::invalidFileName(shown).cs, QString::fromUtf8("NEPLATNÝ NÁZEV SOUBORU, nelze zpracovat: ") + shown);
}

TEST(ListNames, EscapedNameKeepsValidUtf8AndShowsEveryOtherByte) {
    struct Case {
        QByteArray raw;
        QString shown;
    };
    const Case cases[] = {
        {"plain.txt", QStringLiteral("plain.txt")},
        {"k\xc5\xaf\xc5\x88.txt", QString::fromUtf8("kůň.txt")},
        {"a\xff" "b", QStringLiteral("a\\xffb")},
        {"\xc5", QStringLiteral("\\xc5")},                 // a sequence cut short
        {"\xc0\xaf", QStringLiteral("\\xc0\\xaf")},        // an overlong "/"
        {"\xed\xa0\x80", QStringLiteral("\\xed\\xa0\\x80")}, // a surrogate
    };
    for (const Case& c : cases) EXPECT_EQ(filelist::escapedFileName(c.raw), c.shown) << c.raw.toHex().constData();
}

// A name may hold CR or LF; written into the log as it is, it would start a line of its own
// and could pass for one the program wrote.
TEST(ListNames, LogLinesShowLineBreaksInNamesAsEscapes) {
    const QString name = QStringLiteral("/t/a\nb\r.txt");
    const QString escaped = QStringLiteral("/t/a\\nb\\r.txt");
    const LocalText lines[] = {
        filelist::texts::accessDenied(name),       filelist::texts::alreadyListed(name),
        filelist::texts::invalidFileName(name),    filelist::texts::loadingList(name),
        filelist::texts::listLoadError(name),      filelist::texts::listSaved(name),
        filelist::texts::listNotSaved(name, "x"), filelist::texts::patternLineRefused(name),
    };
    for (const LocalText& line : lines) {
        for (const QString& text : {line.cs, line.en}) {
            EXPECT_FALSE(text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) << text.toStdString();
            EXPECT_TRUE(text.contains(escaped)) << text.toStdString();
        }
    }
}
