/*
 * Crashes an in-place overwrite of a hard-linked file half-way through, using the write-fault
 * hook. Recovery from the data folder's journal must then restore the content, report the file
 * once in Czech and in English, and leave nothing for a second pass.
 */
#include "engine/InterruptedWrites.h"
#include "platform/DataFolder.h"
#include "platform/SafeReplace.h"
#include "platform/WriteFaults.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

using namespace quorvex;
using quorvex::test::TempDir;

// A write killed half-way through a hard-linked file is put back at the next start, and the log
// says which file; a second start finds nothing more to do.
TEST(InterruptedWrites, TheNextStartPutsTheFileBackAndSaysSo) {
    TempDir data, files;
    platform::setDataFolder(data.path());
    // The file name holds a line break, so the expected log line shows it escaped as a backslash
    // followed by n.
    const QString path = files.write("a\nb.txt", "the old content of a linked file");
    // A second hard link, b.txt: reading it after recovery shows whether the shared content itself
    // came back.
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(files.file("b.txt")).constData()), 0);
    platform::setWriteFaultHook([](platform::WriteStep step) {
        return step == platform::WriteStep::HalfOverwritten ? platform::WriteFault::Crash : platform::WriteFault::None;
    });
    EXPECT_FALSE(platform::replaceFileContent(path, "A NEW CONTENT OF ABOUT THE SAME SIZE!!"));
    platform::setWriteFaultHook({});
    ASSERT_NE(test::TempDir::read(path), "the old content of a linked file") << "the crash left the file torn";

    const QList<LocalText> lines = engine::recoverInterruptedWrites(data.path());
    ASSERT_EQ(lines.size(), 1);
    const QString shown = QFileInfo(files.path()).canonicalFilePath() + "/a\\nb.txt";
    EXPECT_EQ(lines[0].cs, "soubor " + shown + " měl přerušený zápis, původní obsah vrácen z deníku");
    EXPECT_EQ(lines[0].en, "file " + shown + " had an interrupted write, its original content is back from the journal");
    EXPECT_EQ(TempDir::read(files.file("b.txt")), "the old content of a linked file");
    EXPECT_TRUE(engine::recoverInterruptedWrites(data.path()).isEmpty());
    platform::setDataFolder({});
}
