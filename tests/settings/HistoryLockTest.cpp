/*
 * Checks that every function that writes the config file honours a lock file kept next to it.
 * While another holder has the lock, each writer waits, reports failure and leaves the bytes
 * exactly as they were. Once the lock is released, the same write succeeds, changes the file and
 * removes its own lock. A lock file left behind by a process that has exited must not stop a
 * write. The fixture shortens the lock wait for each test and sets it to 3000 again afterwards.
 */
#include "settings/ConfigFile.h"
#include "settings/ConfigSave.h"
#include "settings/ConfigWriters.h"
#include "settings/HistoryEntries.h"
#include "support/TempDir.h"

#include <QLockFile>
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvex;
using namespace quorvex::settings;

namespace {

// Starting content for every case, with CR LF line ends; a locked write must leave these exact
// bytes, and an unlocked one must change them.
const QByteArray kFile = "# Nastaven\xed pro Quorvex 5.3 64bit\r\n"
                         "jenukaz=TRUE\r\n"
                         "conahradit_old=A,B\r\n"
                         "update_check=FALSE\r\n";

// Every writer of qx.cfg, each as it reports success.
struct Writer {
    const char* name;
    // Calls one writer on the given path with fixed arguments and returns true only when that
    // writer reports success.
    std::function<bool(const QString&)> write;
};

// The history delete compares its DeleteResult with Deleted, so any other result counts as a
// failed write.
const Writer kWriters[] = {
    {"pair history", [](const QString& p) { return addPairEntry(p, StyledText::plain("a"), StyledText::plain("b")); }},
    {"search-text history", [](const QString& p) { return addSearchTextEntry(p, "x"); }},
    {"update check", [](const QString& p) { return writeUpdateCheck(p, true); }},
    {"upload settings", [](const QString& p) { return writeUploadSettings(p, {}, "/opt", "site"); }},
    {"restore keeping history", [](const QString& p) { return restoreKeepingHistory(p); }},
    {"full save", [](const QString& p) { return saveConfig(p, SaveValues{}); }},
    {"history delete", [](const QString& p) { return deletePairEntry(p, 0, "A,B") == DeleteResult::Deleted; }},
};

class ConfigLocking : public ::testing::Test {
protected:
    // A short wait keeps the seven locked attempts in the first test quick.
    void SetUp() override { setConfigLockWait(200); }
    void TearDown() override { setConfigLockWait(3000); }
    test::TempDir dir;
};

} // namespace

// Another running copy holds the lock: the writer gives up and the file stays as it was; once
// the other copy lets go, the same write goes through.
TEST_F(ConfigLocking, EveryWriterWaitsForAnotherCopysLockAndFailsWithoutTouchingTheFile) {
    // Each writer gets a freshly written file, because dir.write truncates, so changes from the
    // previous writer never carry over.
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const QString path = dir.write("qx.cfg", kFile);
        QLockFile other(configLockPath(path));
        // tryLock(0) does not wait, so this assertion fails at once if an earlier iteration left
        // its lock in place.
        ASSERT_TRUE(other.tryLock(0));
        EXPECT_FALSE(writer.write(path));
        EXPECT_EQ(test::TempDir::read(path), kFile);
        other.unlock();
        EXPECT_TRUE(writer.write(path));
        EXPECT_NE(test::TempDir::read(path), kFile);
        // The lock file must be gone once the write is done; a leftover would make the next
        // iteration's tryLock(0) fail.
        EXPECT_FALSE(QFile::exists(configLockPath(path))) << "the writer lets go of its lock";
    }
}

TEST_F(ConfigLocking, FullSaveNamesTheLockAsTheReason) {
    const QString path = dir.write("qx.cfg", kFile);
    QLockFile other(configLockPath(path));
    ASSERT_TRUE(other.tryLock(0));
    QString reason;
    EXPECT_FALSE(saveConfig(path, SaveValues{}, &reason));
    // The failure reason has to name the lock file, so it can be shown to the user.
    EXPECT_TRUE(reason.contains("qx.cfg.lock")) << reason.toStdString();
}

// A copy that died while holding the lock leaves its lock file behind; it must not block.
TEST_F(ConfigLocking, LockOfADeadProcessDoesNotBlock) {
    const QString path = dir.write("qx.cfg", kFile);
    // The child takes the lock and leaves through _exit, which runs no destructors, so the lock
    // file stays behind with the PID of a process that no longer runs.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        QLockFile held(configLockPath(path));
        held.setStaleLockTime(0);
        _exit(held.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The child's exit code tells whether it got the lock; 0 means it did.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The leftover lock file must still exist, so the write below really meets it.
    ASSERT_TRUE(QFile::exists(configLockPath(path)));
    // The writer must treat the dead process's lock as stale and take it over instead of waiting
    // and failing.
    EXPECT_TRUE(addSearchTextEntry(path, "x"));
    // The search-text entry ends up as the file's last line, which shows the write really
    // happened.
    EXPECT_TRUE(test::TempDir::read(path).endsWith("vyskyt_old=eA=="));
}
