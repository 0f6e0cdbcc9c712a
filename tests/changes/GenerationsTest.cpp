// Earlier backups: kept before a run empties the common backup file, listed, limited and
// restored with a question about files changed since.
#include "changes/BackupGenerations.h"
#include "engine/Backup.h"
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"
#include "engine/RestoreTestHost.h"
#include "platform/DataFolder.h"
#include "settings/ConfigFile.h"
#include "settings/ExtraSettings.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace quorvex::test {
namespace {

using changes::ChangedFilesAnswer;

class GenerationsTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setDataFolder(data.path()); }
    void TearDown() override { platform::setDataFolder({}); }

    void replace(const QString& from, const QString& to, const QStringList& paths, bool onlyShow = false,
                 QStringList* log = nullptr) {
        engine::ReplaceOptions o;
        o.findText = from;
        o.replaceText = to;
        o.caseSensitive = true;
        o.backupOn = true;
        o.onlyShow = onlyShow;
        o.files = paths;
        engine::RecordingRunHost host;
        engine::Tnahraz worker(o, host);
        worker.start();
        ASSERT_TRUE(worker.wait(60000));
        if (log) *log = host.logLines(false);
    }
    QString backup() const { return engine::backupFilePath(); }
    QList<changes::BackupGeneration> generations() const { return changes::listGenerations(backup()); }

    // Restores one generation as the window does, answering the changed-files question with
    // `changedAnswer` and the restore question with Yes.
    engine::RestoreOutcome restore(const changes::BackupGeneration& g, ChangedFilesAnswer changedAnswer,
                                   QStringList* changedAsked = nullptr) {
        const auto review = changes::changedFilesReview(
            changes::readWrittenNote(changes::writtenNotePath(g.backupFile)), [&](const QStringList& changed) {
                if (changedAsked) *changedAsked = changed;
                return changedAnswer;
            });
        return engine::restoreFromBackupFile(g.backupFile, restoreHost, {}, review);
    }

    TempDir data;
    TempDir files;
    FakeHost restoreHost;
};

TEST_F(GenerationsTest, AnOnlyShowRunAfterARealRunKeepsTheRealRunRestorable) {
    const QString f = files.write(QStringLiteral("a.txt"), "alpha beta");
    replace(QStringLiteral("alpha"), QStringLiteral("gamma"), {f});
    ASSERT_EQ(TempDir::read(f), "gamma beta");
    replace(QStringLiteral("beta"), QStringLiteral("delta"), {f}, true);
    EXPECT_EQ(QFileInfo(backup()).size(), 0) << "the only-show run still empties the backup";

    const auto kept = generations();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].fileCount, 1);
    EXPECT_EQ(kept[0].findText, QStringLiteral("alpha"));
    EXPECT_TRUE(kept[0].time.isValid());

    QStringList asked;
    const engine::RestoreOutcome outcome = restore(kept[0], ChangedFilesAnswer::Cancel, &asked);
    EXPECT_TRUE(asked.isEmpty()) << "nothing changed since: no question about it";
    EXPECT_EQ(outcome.restored, 1);
    EXPECT_EQ(TempDir::read(f), "alpha beta");
    EXPECT_EQ(restoreHost.askedCaption, QStringLiteral("Obnovení souborů")) << "the normal restore question";

    // A run that finds nothing keeps nothing more: the backup it empties is empty already.
    replace(QStringLiteral("nowhere"), QStringLiteral("x"), {f});
    EXPECT_EQ(generations().size(), 1);
}

// Where the earlier backup cannot be kept (here the store's name is taken by a file), the run
// still goes on, and says that the earlier undo is gone instead of dropping it without a word.
TEST_F(GenerationsTest, AnEarlierBackupThatCannotBeKeptIsNamedInTheLog) {
    const QString f = files.write(QStringLiteral("a.txt"), "alpha beta");
    replace(QStringLiteral("alpha"), QStringLiteral("gamma"), {f});
    data.write(QStringLiteral("qx_zalohy"), "not a folder");
    QStringList log;
    replace(QStringLiteral("beta"), QStringLiteral("delta"), {f}, false, &log);
    EXPECT_EQ(TempDir::read(f), "gamma delta");
    EXPECT_EQ(log.filter(QStringLiteral("předchozí zálohu nelze uschovat")).size(), 1) << log.join('\n').toStdString();
}

TEST_F(GenerationsTest, TheSecondNewestGenerationRestoresOnlyItsOwnFiles) {
    const QString f1 = files.write(QStringLiteral("1.txt"), "one");
    const QString f2 = files.write(QStringLiteral("2.txt"), "two");
    const QString f3 = files.write(QStringLiteral("3.txt"), "three");
    replace(QStringLiteral("one"), QStringLiteral("ONE"), {f1});
    replace(QStringLiteral("two"), QStringLiteral("TWO"), {f2});
    replace(QStringLiteral("three"), QStringLiteral("THREE"), {f3});
    replace(QStringLiteral("x"), QStringLiteral("y"), {f1}, true);
    const auto kept = generations();
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0].findText, QStringLiteral("three"));
    EXPECT_EQ(kept[1].findText, QStringLiteral("two"));
    EXPECT_GE(kept[0].time, kept[1].time);

    EXPECT_EQ(restore(kept[1], ChangedFilesAnswer::Cancel).restored, 1);
    EXPECT_EQ(TempDir::read(f1), "ONE");
    EXPECT_EQ(TempDir::read(f2), "two");
    EXPECT_EQ(TempDir::read(f3), "THREE");
}

TEST_F(GenerationsTest, AFileChangedSinceItsRunIsOverwrittenSkippedOrTheRestoreCancelled) {
    const QString same = files.write(QStringLiteral("same.txt"), "old text");
    const QString edited = files.write(QStringLiteral("edited.txt"), "old text");
    replace(QStringLiteral("old"), QStringLiteral("new"), {same, edited});
    files.write(QStringLiteral("edited.txt"), "new text, edited by hand");
    replace(QStringLiteral("x"), QStringLiteral("y"), {same}, true);
    const auto kept = generations();
    ASSERT_EQ(kept.size(), 1);

    // Cancel: nothing is written and the restore question is not asked.
    QStringList asked;
    engine::RestoreOutcome outcome = restore(kept[0], ChangedFilesAnswer::Cancel, &asked);
    EXPECT_EQ(asked, QStringList{edited});
    EXPECT_EQ(restoreHost.asked, 0);
    EXPECT_EQ(outcome.restored, 0);
    EXPECT_EQ(TempDir::read(same), "new text");

    // Skip: the unchanged file comes back, the edited one keeps the edit.
    outcome = restore(kept[0], ChangedFilesAnswer::Skip);
    EXPECT_EQ(outcome.restored, 1);
    EXPECT_EQ(outcome.skipped, 1);
    EXPECT_EQ(TempDir::read(same), "old text");
    EXPECT_EQ(TempDir::read(edited), "new text, edited by hand");

    // Overwrite: the edited one too (the restored one now differs from what the run wrote).
    asked.clear();
    outcome = restore(kept[0], ChangedFilesAnswer::Overwrite, &asked);
    EXPECT_EQ(asked, (QStringList{same, edited}));
    EXPECT_EQ(outcome.restored, 2);
    EXPECT_EQ(TempDir::read(edited), "old text");
}

TEST_F(GenerationsTest, CountLimitFromTheConfigurationDropsTheOldestFirst) {
    ASSERT_TRUE(settings::writeExtraSetting(settings::configPath(), settings::kBackupGenerationsKey, QStringLiteral("3")));
    const QString f = files.write(QStringLiteral("n.txt"), "0");
    for (int n = 0; n < 6; ++n) replace(QString::number(n), QString::number(n + 1), {f});
    const auto kept = generations();
    ASSERT_EQ(kept.size(), 3);
    // Runs 0..5; the last is the current backup, 4, 3 and 2 are kept.
    EXPECT_EQ(kept[0].findText, QStringLiteral("4"));
    EXPECT_EQ(kept[2].findText, QStringLiteral("2"));

    ASSERT_TRUE(settings::writeExtraSetting(settings::configPath(), settings::kBackupGenerationsKey, QStringLiteral("0")));
    replace(QStringLiteral("6"), QStringLiteral("7"), {f});
    EXPECT_TRUE(generations().isEmpty()) << "0 keeps none";
}

TEST_F(GenerationsTest, SizeLimitDropsOldestAndNeverKeepsABackupLargerThanItself) {
    const QString big = files.write(QStringLiteral("big.txt"), QByteArray(3000, 'a'));
    replace(QStringLiteral("a"), QStringLiteral("b"), {big});
    const qint64 one = QFileInfo(backup()).size();
    changes::GenerationLimits limits;
    limits.bytes = one * 5 / 2; // room for two backups (with their notes) but not three
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(changes::keepGeneration(backup(), limits));
        QThread::msleep(2); // distinct names
    }
    const auto kept = generations();
    ASSERT_EQ(kept.size(), 2);
    qint64 total = 0;
    for (const auto& g : kept) total += g.bytes;
    EXPECT_LE(total, limits.bytes);

    limits.bytes = one - 1;
    ASSERT_TRUE(changes::keepGeneration(backup(), limits));
    EXPECT_TRUE(generations().isEmpty()) << "the limit holds also when the newest cannot be kept";
}

} // namespace
} // namespace quorvex::test
