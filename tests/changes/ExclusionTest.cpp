// Leaving files out of folder walks: "!" patterns in the mask and git's ignore rules.
#include "filelist/FolderWalk.h"
#include "filelist/GitIgnoreFilter.h"
#include "filelist/Wildcard.h"
#include "filelist/ListPanelFixture.h"
#include "settings/ConfigFile.h"
#include "settings/ExtraSettings.h"
#include "support/EnvScope.h"

#include <QAction>
#include <QElapsedTimer>
#include <QMenu>

#include <git2.h>

namespace quorvex::test {
namespace {

using filelist::GitIgnoreFilter;
using filelist::NameMask;

// One row of the mask table: the mask, a name, and what matches() and excludesFolder() should each
// say of that name.
struct MaskCase {
    const char* mask;
    const char* name;
    bool file;     // the file is taken
    bool folder;   // a folder of this name is walked
};

// Traced: under "*.php;*.js;!*.min.js;!vendor/", "app.MIN.js" matches "*.js" but "!*.min.js"
// leaves it out regardless of case, and "vendors" is still walked because "vendor/" must match the
// whole folder name.
TEST(ExclusionMask, FilesAndFoldersLeftOutByBangPatterns) {
    const MaskCase cases[] = {
        {"*.php;*.js;!*.min.js;!vendor/", "app.js", true, true},
        {"*.php;*.js;!*.min.js;!vendor/", "app.MIN.js", false, true},
        {"*.php;*.js;!*.min.js;!vendor/", "index.php", true, true},
        {"*.php;*.js;!*.min.js;!vendor/", "vendor", false, false},  // no extension, not taken as a file
        {"*.php;*.js;!*.min.js;!vendor/", "Vendor", false, false},  // folder names ignore case too
        {"*.php;*.js;!*.min.js;!vendor/", "vendors", false, true},
        {"!*.bak", "notes.txt", true, true},                        // exclusions alone take the rest
        {"!*.bak", "notes.bak", false, true},
        {"!node_*/", "node_modules", true, false},                  // wildcards in folder names
        {"*.*;!vendor/", "vendor", true, false},                    // a folder exclusion leaves files alone
        {"*.txt; ! *.log ;", "a.log", false, true},                 // blanks around patterns
        {"*.txt;!", "a.txt", true, true},                           // a bare "!" is no pattern
        {"*.txt", "!a.txt", true, true},                            // "!" inside a name as before
        {"", "a.txt", false, true},                                 // the empty mask still takes nothing
        {"*.*", "README", true, true},
    };
    // Each row is checked twice, once with its name taken as a file name and once as a folder
    // name.
    for (const MaskCase& c : cases) {
        const NameMask mask(QString::fromUtf8(c.mask));
        EXPECT_EQ(mask.matches(QString::fromUtf8(c.name)), c.file) << c.mask << " file " << c.name;
        // The folder column means "walked", so excludesFolder must give its opposite.
        EXPECT_EQ(!mask.excludesFolder(QString::fromUtf8(c.name)), c.folder) << c.mask << " folder " << c.name;
    }
}

// A repository made by the library itself; the user's own global excludes are kept out.
class GitIgnoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // libgit2 is set up for each test and shut down in TearDown; the repository at repo is
        // created on disk and its handle is freed at once, because only the folder is needed.
        git_libgit2_init();
        git_repository* repo = nullptr;
        ASSERT_EQ(git_repository_init(&repo, QFile::encodeName(dir.file(QStringLiteral("repo"))).constData(), 0), 0);
        git_repository_free(repo);
    }
    void TearDown() override { git_libgit2_shutdown(); }
    // Parent folders are made first, so nested names such as repo/src/.gitignore can be written;
    // without bytes given, the file holds "x".
    QString write(const QString& relative, const QByteArray& bytes = "x") {
        QDir().mkpath(QFileInfo(dir.file(relative)).absolutePath());
        return dir.write(relative, bytes);
    }
    QString path(const QString& relative) const { return dir.file(relative); }

    TempDir dir;
    TempDir home;
    // Declared after home, so its path exists; HOME and XDG_CONFIG_HOME both point at the empty
    // home while the test runs.
    EnvScope homeScope{"HOME", QFile::encodeName(home.path()).constData()};
    EnvScope xdgScope{"XDG_CONFIG_HOME", QFile::encodeName(home.path()).constData()};
};

TEST_F(GitIgnoreTest, NestedFilesNegationFolderPatternsAndOutsideARepository) {
    write(QStringLiteral("repo/.gitignore"), "*.log\n!keep.log\nbuild/\nnode_modules/\n");
    write(QStringLiteral("repo/src/.gitignore"), "generated.txt\n");
    write(QStringLiteral("outside/a.log"));
    for (const char* name : {"repo/src/keep.log", "repo/src/other.log", "repo/a.log"}) write(QString::fromUtf8(name));
    GitIgnoreFilter filter;
    struct Case {
        const char* path;
        bool folder;
        bool ignored;
    } cases[] = {
        {"repo/a.log", false, true},
        {"repo/a.txt", false, false},
        {"repo/src/keep.log", false, false},        // negated
        {"repo/src/other.log", false, true},
        {"repo/src/generated.txt", false, true},    // only under src
        {"repo/generated.txt", false, false},
        {"repo/build", true, true},
        {"repo/src/build", true, true},             // a folder pattern holds at any depth
        {"repo/build.txt", false, false},
        {"repo/x/build", false, false},             // "build/" leaves a file of that name alone
        {"repo/node_modules", true, true},
        {"repo/.git", true, true},
        {"outside/a.log", false, false},            // no repository: nothing is ignored
    };
    for (const Case& c : cases) {
        const QString p = path(QString::fromUtf8(c.path));
        // The folder flag picks ignoresFolder or ignoresFile; repo/x/build is asked about as a
        // file, which "build/" does not cover.
        EXPECT_EQ(c.folder ? filter.ignoresFolder(p) : filter.ignoresFile(p), c.ignored) << c.path;
    }
}

// repo/inner is a repository of its own: its "*.out" applies inside it, while repo's "*.tmp" does
// not reach into it but still holds beside it.
TEST_F(GitIgnoreTest, AFolderWithItsOwnRepositoryUsesItsOwnRules) {
    write(QStringLiteral("repo/.gitignore"), "*.tmp\n");
    git_repository* inner = nullptr;
    ASSERT_EQ(git_repository_init(&inner, QFile::encodeName(path(QStringLiteral("repo/inner"))).constData(), 0), 0);
    git_repository_free(inner);
    write(QStringLiteral("repo/inner/.gitignore"), "*.out\n");
    GitIgnoreFilter filter;
    EXPECT_TRUE(filter.ignoresFile(path(QStringLiteral("repo/inner/a.out"))));
    EXPECT_FALSE(filter.ignoresFile(path(QStringLiteral("repo/inner/a.tmp"))));
    EXPECT_TRUE(filter.ignoresFile(path(QStringLiteral("repo/a.tmp"))));
}

// The walk itself, through a drop onto the list as a user makes it.
class ExclusionWalkTest : public ListPanelFixture {
protected:
    // Each listed path is cut to the part after dir's path and its separator, then sorted, so the
    // checks do not depend on the order of the walk.
    QStringList added() const {
        QStringList names;
        for (const QString& entry : texts()) names << QDir::fromNativeSeparators(entry).mid(dir.path().size() + 1);
        names.sort();
        return names;
    }
    void respectGitIgnore(bool on) {
        auto* action = window->findChild<QAction*>(QStringLiteral("respect_gitignore"));
        ASSERT_NE(action, nullptr);
        // A checkable action flips on each trigger, so it is triggered only when its state differs
        // from the one wanted.
        if (action->isChecked() != on) action->trigger();
    }
};

TEST_F(ExclusionWalkTest, MaskExclusionsAndIgnoredFoldersAreNotWalked) {
    // The fixture makes no repository, so one is made here at w, with libgit2 set up and shut down
    // around the call.
    git_libgit2_init();
    git_repository* repo = nullptr;
    ASSERT_EQ(git_repository_init(&repo, QFile::encodeName(dir.file(QStringLiteral("w"))).constData(), 0), 0);
    git_repository_free(repo);
    git_libgit2_shutdown();
    file(QStringLiteral("w/.gitignore"), "node_modules/\n*.log\n");
    file(QStringLiteral("w/app.js"));
    file(QStringLiteral("w/app.min.js"));
    file(QStringLiteral("w/run.log"));
    file(QStringLiteral("w/vendor/lib.js"));
    file(QStringLiteral("w/sub/vendor/lib.js"));
    file(QStringLiteral("w/sub/page.php"));
    file(QStringLiteral("w/node_modules/dep/index.js"));
    // A folder the walk cannot open logs "access denied" when it is walked: left out, it stays quiet.
    QDir().mkpath(dir.file(QStringLiteral("w/node_modules/locked")));
    QFile::setPermissions(dir.file(QStringLiteral("w/node_modules/locked")), QFileDevice::Permissions());

    // Traced for the first drop: "!*.min.js" drops app.min.js, "!vendor/" skips both vendor
    // folders whatever their depth, and run.log and node_modules/dep/index.js are taken because
    // the ignore rules are off.
    panel->setMask(QStringLiteral("*.php;*.js;*.log;!*.min.js;!vendor/"));
    respectGitIgnore(false);
    panel->dropPaths({path(QStringLiteral("w"))});
    EXPECT_EQ(added(), (QStringList{QStringLiteral("w/app.js"), QStringLiteral("w/node_modules/dep/index.js"),
                                    QStringLiteral("w/run.log"), QStringLiteral("w/sub/page.php")}));

    panel->removeAll();
    // With the rules on, node_modules is not walked and run.log is ignored, which leaves app.js
    // and sub/page.php.
    respectGitIgnore(true);
    // Turning the option on writes it to the configuration file at once, before any walk.
    EXPECT_TRUE(settings::readExtraBool(settings::configPath(), settings::kRespectGitIgnoreKey, false));
    // The log's length before the drop marks where this walk's lines begin, and only those lines
    // are checked for the locked folder.
    const int logLines = static_cast<int>(window->logView()->lines().size());
    panel->dropPaths({path(QStringLiteral("w"))});
    EXPECT_EQ(added(), (QStringList{QStringLiteral("w/app.js"), QStringLiteral("w/sub/page.php")}));
    for (const QString& line : logTail(static_cast<int>(window->logView()->lines().size()) - logLines))
        EXPECT_FALSE(line.contains(QStringLiteral("locked"))) << line.toStdString();
    QFile::setPermissions(dir.file(QStringLiteral("w/node_modules/locked")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The file does not exist at first, so the read gives its default; both written keys read back,
// the unwritten MB key gives its default 1024, and preservedLines keeps both as key=value lines,
// with TRUE for the flag.
TEST(ExtraSettings, KeptByAFullSaveAndReadBack) {
    TempDir dir;
    const QString cfg = dir.file(QStringLiteral("qx.cfg"));
    EXPECT_FALSE(settings::readExtraBool(cfg, settings::kRespectGitIgnoreKey, false));
    ASSERT_TRUE(settings::writeExtraBool(cfg, settings::kRespectGitIgnoreKey, true));
    ASSERT_TRUE(settings::writeExtraSetting(cfg, settings::kBackupGenerationsKey, QStringLiteral("3")));
    EXPECT_TRUE(settings::readExtraBool(cfg, settings::kRespectGitIgnoreKey, false));
    EXPECT_EQ(settings::readExtraInt(cfg, settings::kBackupGenerationsKey, 5), 3);
    EXPECT_EQ(settings::readExtraInt(cfg, settings::kBackupGenerationsMbKey, 1024), 1024);
    const QStringList kept = settings::preservedLines(settings::readConfigText(cfg).lines);
    EXPECT_TRUE(kept.contains(QStringLiteral("respektovat_gitignore=TRUE")));
    EXPECT_TRUE(kept.contains(QStringLiteral("zalohy_generaci=3")));
}

} // namespace
} // namespace quorvex::test

namespace quorvex::test {
namespace {

// A measurement, not a check: run by hand with QX_WALK_TREE set to a large tree and
// --gtest_also_run_disabled_tests; prints what the walk took and how long it took.
TEST(ExclusionMeasure, DISABLED_WalkOfALargeTreeWithIgnoreRules) {
    const QString tree = qEnvironmentVariable("QX_WALK_TREE");
    if (tree.isEmpty()) GTEST_SKIP() << "QX_WALK_TREE not set";
    // The same tree is walked twice, first without the ignore rules and then with them, each walk
    // with its own timer, filter and counts.
    for (const bool useIgnore : {false, true}) {
        QElapsedTimer clock;
        clock.start();
        GitIgnoreFilter ignore;
        const NameMask mask;
        int files = 0, folders = 0;
        filelist::WalkHooks hooks;
        // A file is counted only if folderShows accepts it under the default mask and, with the
        // rules on, the filter does not ignore it.
        hooks.accepts = [&](const QString& path) {
            return filelist::folderShows(QFileInfo(path), mask) && !(useIgnore && ignore.ignoresFile(path));
        };
        hooks.add = [&](const QString&) { ++files; };
        hooks.enterFolder = [&](const QString&) { ++folders; };
        // Only the walk with the rules on gets a skipsFolder hook, which asks the filter about
        // each folder path.
        if (useIgnore) hooks.skipsFolder = [&](const QString& path) { return ignore.ignoresFolder(path); };
        bool aborted = false;
        filelist::walkFolder(tree, hooks, aborted);
        // The counts and the elapsed milliseconds are printed for each walk; nothing is checked.
        std::printf("ignore rules %s: %d files taken, %d folder entries, %lld ms\n", useIgnore ? "on" : "off", files,
                    folders, static_cast<long long>(clock.elapsed()));
    }
}

} // namespace
} // namespace quorvex::test
