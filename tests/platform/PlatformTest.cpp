/*
 * Checks the platform helpers against environment variables set for one scope: where the data
 * folder lies and when it is created, which ANSI code page is chosen, which paths count as hidden,
 * and where exports go. Each EnvScope restores its variable when its block ends. The data-folder
 * override set through setDataFolder is shared by every later test in the process, so each test
 * that sets it clears it again with setDataFolder(QString()).
 */
#include "platform/AnsiCodePage.h"
#include "platform/DataFolder.h"
#include "platform/HiddenFile.h"
#include "platform/UserFolders.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace quorvex::platform;

using quorvex::test::EnvScope;

TEST(Platform, DataFolderFollowsXdgAndOverride) {
    quorvex::test::TempDir tmp;
    // Clears any override left behind, so that the lookups below read XDG_DATA_HOME.
    setDataFolder(QString());
    {
        EnvScope xdg("XDG_DATA_HOME", QFile::encodeName(tmp.path()).constData());
        EXPECT_EQ(dataFolder(), tmp.path() + "/quorvex");
        EXPECT_EQ(dataFile("qx.cfg"), tmp.path() + "/quorvex/qx.cfg");
        EXPECT_FALSE(QFileInfo::exists(dataFolder())); // created on first write, not on lookup
        EXPECT_TRUE(ensureDataFolder());
        EXPECT_TRUE(QFileInfo(dataFolder()).isDir());
    }
    {
        // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
        EnvScope xdg("XDG_DATA_HOME", "relative/path");
        EXPECT_EQ(dataFolder(), QDir::homePath() + "/.local/share/quorvex");
    }
    {
        EnvScope xdg("XDG_DATA_HOME", nullptr);
        // An unset variable falls back to the same home default as an invalid one.
        EXPECT_EQ(dataFolder(), QDir::homePath() + "/.local/share/quorvex");
    }

    // The caller's folder wins (trailing separators dropped) until it is cleared again.
    setDataFolder(tmp.path() + "/cfg/");
    EXPECT_EQ(dataFolder(), tmp.path() + "/cfg");
    EXPECT_TRUE(ensureDataFolder());
    EXPECT_TRUE(QFileInfo(tmp.path() + "/cfg").isDir());
    setDataFolder(QString());
    // Only inequality is checked: once cleared, the folder is whatever the environment names, and
    // only the override has to be gone.
    EXPECT_NE(dataFolder(), tmp.path() + "/cfg");

    // A folder that cannot be created is reported, not ignored.
    const QString blocker = tmp.write("plainfile", "x");
    // The blocker is a regular file, so no folder can be created beneath it.
    setDataFolder(blocker + "/sub");
    EXPECT_FALSE(ensureDataFolder());
    setDataFolder(QString());
}

TEST(Platform, AnsiCodePageDecision) {
    {
        EnvScope cp("QUORVEX_ANSI_CODEPAGE", nullptr);
        // With the variable unset the name is windows-1250. An unknown name in the variable falls
        // back to the same name and is not passed through.
        EXPECT_EQ(ansiCodePageName(), QByteArray("windows-1250"));
    }
    {
        EnvScope cp("QUORVEX_ANSI_CODEPAGE", "windows-1252");
        EXPECT_EQ(ansiCodePageName(), QByteArray("windows-1252"));
    }
    {
        EnvScope cp("QUORVEX_ANSI_CODEPAGE", "no-such-codepage");
        EXPECT_EQ(ansiCodePageName(), QByteArray("windows-1250"));
    }
}

TEST(Platform, HiddenFiles) {
    // Only the last path component is judged, and a trailing slash is dropped first. So "." is
    // hidden by its leading dot, "/home/u/.config/" is hidden, and a file inside a hidden folder
    // is not.
    const std::pair<QString, bool> table[] = {
        {".bashrc", true},
        {"a.txt", false},
        {"a.hidden", false},
        {".", true},
        {"/home/u/.config", true},
        {"/home/u/.config/", true},
        {"/home/u/.config/x.ini", false},
        {"/home/u/doc.txt", false},
    };
    for (const auto& [path, hidden] : table)
        EXPECT_EQ(isHiddenPath(path), hidden) << path.toStdString();
    EXPECT_TRUE(isHiddenName(".git"));
    EXPECT_FALSE(isHiddenName("git."));
    EXPECT_FALSE(isSystemPath("/etc/passwd"));
}

// Exports go to the desktop; a user without one (QStandardPaths then names the home folder
// itself) gets them in the data folder.
TEST(Platform, ExportFolderIsDesktopElseDataFolder) {
    quorvex::test::TempDir home;
    quorvex::test::TempDir data;
    EnvScope homeVar("HOME", QFile::encodeName(home.path()).constData());
    EnvScope config("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config").constData());
    setDataFolder(data.path() + "/qx");
    // The new HOME is empty, so no desktop exists yet. exportFolder falls back to the data folder
    // and creates it, as the next line checks.
    EXPECT_EQ(desktopFolder(), QString());
    EXPECT_EQ(exportFolder(), data.path() + "/qx");
    EXPECT_TRUE(QFileInfo(data.path() + "/qx").isDir());

    // Once the folders exist under the new HOME, the desktop becomes the export target and the
    // documents folder is found.
    ASSERT_TRUE(QDir(home.path()).mkpath("Desktop"));
    ASSERT_TRUE(QDir(home.path()).mkpath("Documents"));
    EXPECT_EQ(desktopFolder(), home.path() + "/Desktop");
    EXPECT_EQ(exportFolder(), home.path() + "/Desktop");
    EXPECT_EQ(documentsFolder(), home.path() + "/Documents");
    setDataFolder(QString());
}
