/*
 * Drives one TExternalViewers through a file-list menu and a results menu and checks which entries
 * are shown or enabled, their captions, and the program and arguments each command starts.
 * Associations come from a suffix table instead of the system, and every lookup is recorded. A
 * lookup for the probe file qx_test.php also notes whether that file existed at that moment, which
 * lets the tests count probes and see that the probe file is created and removed around the
 * lookup. Program starts are only recorded. Configured editor, data folder and starter are global,
 * so SetUp sets them and TearDown clears them again.
 */
#include "ModalDriver.h"
#include "platform/DataFolder.h"
#include "platform/OutsidePrograms.h"
#include "support/EnvScope.h"
#include "support/TempDir.h"
#include "ui/log/ExternalViewers.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <gtest/gtest.h>

using quorvex::test::ModalDriver;
using quorvex::test::TempDir;
using namespace quorvex::ui;
namespace platform = quorvex::platform;

namespace {

// Both menus on one set of viewers, a fake association table by file suffix, a data folder of
// its own, and every program start recorded instead of made.
class Viewers : public ::testing::Test {
protected:
    void SetUp() override {
        // The data folder lies inside the temporary folder, so the probe file and the qx.cfg path
        // named in messages land there.
        platform::setDataFolder(tmp.file("data"));
        editor = program("bin/notepad");
        setConfiguredEditor(editor);
        viewers.attachFileListMenu(&fileMenu);
        viewers.attachResultsMenu(&resultsMenu);
        // For an unknown suffix QHash::value returns an empty string, which acts as no associated
        // program.
        viewers.setAssociationLookup([this](const QString& path) {
            lookups << path;
            // Only the probe lookup records existence, because the probe file is expected to be
            // there only while it is asked about.
            if (path.endsWith(QLatin1String(".php"))) probeExisted = QFileInfo::exists(path);
            return associations.value(QFileInfo(path).suffix());
        });
        // Each start is recorded as the program followed by its arguments and reported as
        // successful, so no process ever runs.
        platform::setProgramStarter([this](const QString& program, const QStringList& args) {
            started << (QStringList{program} + args);
            return true;
        });
    }
    // Clears the process-wide settings so a later test does not inherit this test's editor, folder
    // or starter.
    void TearDown() override {
        platform::setProgramStarter({});
        platform::setDataFolder(QString());
        setConfiguredEditor(QString());
    }

    // Creates the folders, writes a shell script and makes it executable for its owner, so the
    // viewer code finds a real executable at the returned path.
    QString program(const QString& relative) {
        QDir().mkpath(QFileInfo(tmp.file(relative)).absolutePath());
        const QString path = tmp.write(relative, "#!/bin/sh\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // An entry may belong to either menu, so it is looked up by object name in the file-list menu
    // first and then in the results menu.
    QAction* entry(const char* name) const {
        QAction* a = fileMenu.findChild<QAction*>(QLatin1String(name));
        if (a == nullptr) a = resultsMenu.findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    bool shown(const char* name) const { return entry(name)->isVisible(); }
    QString caption(const char* name) const { return entry(name)->text(); }
    // Counts only lookups of the probe file; lookups for the listed files themselves do not count.
    int probes() const { return int(lookups.filter(QStringLiteral("qx_test.php")).size()); }

    TempDir tmp;
    QString editor;
    QMenu fileMenu;
    QMenu resultsMenu;
    TExternalViewers viewers;
    QHash<QString, QString> associations; // suffix -> program
    QStringList lookups;
    QList<QStringList> started;
    bool probeExisted = false;
};

} // namespace

TEST_F(Viewers, FileListMenuOffersTheAssociatedAndTheSecondEditor) {
    associations[QStringLiteral("txt")] = program("bin/kate");
    associations[QStringLiteral("php")] = program("bin/phpstorm");
    const QString file = tmp.write("a.txt", "x");

    // Not over an entry: nothing of ours.
    viewers.prepareFileListMenu(QString());
    // With no path, none of the four entries shows and no lookup is made, so the probe count stays
    // 0.
    for (const char* name : {"menu_open_in_ntpd", "menu_open_in", "menu_open_in2", "open_folder"}) EXPECT_FALSE(shown(name)) << name;
    EXPECT_EQ(probes(), 0);

    viewers.prepareFileListMenu(file);
    EXPECT_TRUE(shown("menu_open_in_ntpd"));
    EXPECT_TRUE(shown("open_folder"));
    EXPECT_TRUE(shown("menu_open_in"));
    // The caption carries only the program's file name, without its folder.
    EXPECT_EQ(caption("menu_open_in"), QStringLiteral("Otevřít v kate"));
    EXPECT_TRUE(shown("menu_open_in2"));
    EXPECT_EQ(caption("menu_open_in2"), QStringLiteral("Otevřít v phpstorm"));
    EXPECT_TRUE(shown("pop_open_in2"));
    EXPECT_EQ(caption("pop_open_in2"), QStringLiteral("Otevřít v phpstorm"));
    EXPECT_EQ(viewers.secondEditor(), associations[QStringLiteral("php")]);
    // The probe file existed while it was asked about and is gone now.
    EXPECT_TRUE(probeExisted);
    EXPECT_FALSE(QFileInfo::exists(platform::dataFile(QStringLiteral("qx_test.php"))));

    // Found once: no further probing.
    viewers.prepareFileListMenu(file);
    // The first preparation found a program for PHP files, so the second asks nothing more and the
    // count stays at 1.
    EXPECT_EQ(probes(), 1);

    // The commands start the programs with the path as it stands.
    entry("menu_open_in")->trigger();
    entry("menu_open_in2")->trigger();
    entry("menu_open_in_ntpd")->trigger();
    // The order matches the order of the triggers, and each file path goes through unchanged as a
    // single argument.
    EXPECT_EQ(started, (QList<QStringList>{{associations[QStringLiteral("txt")], file},
                                           {associations[QStringLiteral("php")], file},
                                           {editor, file}}));
}

TEST_F(Viewers, NoExtraEntryForTheEditorItselfAndProbingUntilFound) {
    associations[QStringLiteral("txt")] = editor; // the configured editor is the associated one
    const QString file = tmp.write("a.txt", "x");
    viewers.prepareFileListMenu(file);
    viewers.prepareResultsMenu(file, 0);
    EXPECT_FALSE(shown("menu_open_in"));
    EXPECT_FALSE(shown("pop_open_in"));
    // Nothing opens PHP files: every opening of either menu probes again, no second editor.
    EXPECT_EQ(probes(), 2);
    EXPECT_FALSE(shown("menu_open_in2"));
    EXPECT_FALSE(shown("pop_open_in2"));
    EXPECT_FALSE(QFileInfo::exists(platform::dataFile(QStringLiteral("qx_test.php"))));

    // A second editor that is the configured one is no extra entry either.
    associations[QStringLiteral("php")] = editor;
    viewers.prepareResultsMenu(file, 0);
    EXPECT_FALSE(shown("pop_open_in2"));
    viewers.prepareFileListMenu(file);
    EXPECT_FALSE(shown("menu_open_in2"));
    // Only one more probe, from the results menu, which now finds a program; the file-list
    // preparation after it does not probe, so the count goes from 2 to 3.
    EXPECT_EQ(probes(), 3);

    // The setting may name the editor without its folder; it is still the same program.
    const QByteArray bin = QFile::encodeName(tmp.file("bin"));
    // PATH holds only the temporary bin folder, so the bare name resolves to the same script as
    // the editor; EnvScope restores PATH when the test ends.
    quorvex::test::EnvScope path("PATH", bin.constData());
    setConfiguredEditor(QStringLiteral("notepad"));
    viewers.prepareFileListMenu(file);
    EXPECT_FALSE(shown("menu_open_in"));
    EXPECT_FALSE(shown("menu_open_in2"));
}

TEST_F(Viewers, ProbeLeavesAUsersOwnFileOfThatNameAlone) {
    platform::ensureDataFolder();
    const QString own = tmp.write("data/qx_test.php", "<?php // mine");
    viewers.prepareFileListMenu(tmp.write("a.txt", "x"));
    // The probe is still made once, but a file the user already has under that name keeps its
    // content.
    EXPECT_EQ(probes(), 1);
    EXPECT_EQ(TempDir::read(own), QByteArray("<?php // mine"));
}

TEST_F(Viewers, ResultsMenuRules) {
    const QString file = tmp.write("a.txt", "x");
    // Both programs are called edit and sit in different folders, so their file names alone cannot
    // tell them apart.
    associations[QStringLiteral("txt")] = program("one/edit");
    associations[QStringLiteral("php")] = program("two/edit");

    viewers.prepareResultsMenu(file, 12);
    EXPECT_TRUE(entry("pop_open_in_notepad")->isEnabled());
    // Two programs of one name: the entries tell them apart by full path.
    EXPECT_TRUE(shown("pop_open_in"));
    EXPECT_TRUE(shown("pop_open_in2"));
    EXPECT_EQ(caption("pop_open_in"), QStringLiteral("Otevřít v ") + associations[QStringLiteral("txt")]);
    EXPECT_EQ(caption("pop_open_in2"), QStringLiteral("Otevřít v ") + associations[QStringLiteral("php")]);
    // The file-list menu's second entry still carries only the short name.
    EXPECT_EQ(caption("menu_open_in2"), QStringLiteral("Otevřít v edit"));

    // A target that is gone leaves everything as it was, and its commands start nothing.
    setConfiguredEditor(tmp.file("bin/missing"));
    // The missing target leaves the entries as the previous preparation set them, and triggering
    // them starts nothing.
    viewers.prepareResultsMenu(tmp.file("gone.txt"), 3);
    EXPECT_TRUE(entry("pop_open_in_notepad")->isEnabled());
    EXPECT_TRUE(shown("pop_open_in"));
    entry("pop_open_in")->trigger();
    entry("pop_open_in2")->trigger();
    EXPECT_TRUE(started.isEmpty());

    // An existing target with the editor missing: its entry is disabled beforehand.
    viewers.prepareResultsMenu(file, 0);
    // The configured editor was set to a missing file above, so with an existing target its entry
    // is disabled when the menu is prepared.
    EXPECT_FALSE(entry("pop_open_in_notepad")->isEnabled());
    associations.remove(QStringLiteral("txt"));
    viewers.prepareResultsMenu(file, 0);
    // Without a program for the suffix, the associated entry is hidden.
    EXPECT_FALSE(shown("pop_open_in"));
}

TEST_F(Viewers, PsPadOpensAtTheLine) {
    const QString file = tmp.write("my file.txt", "x");
    const struct {
        const char* program;
        int line;
        QStringList extra;
    } cases[] = {
        {"pspad/PSPad.exe", 12, {QStringLiteral("/12")}},
        {"pspad/pspad.com", 3, {QStringLiteral("/3")}},
        {"pspad/PSPad.exe", 0, {}},
        {"other/editor", 12, {}},
    };
    for (const auto& c : cases) {
        associations[QStringLiteral("txt")] = program(QLatin1String(c.program));
        // Each case is checked only against the starts it made itself.
        started.clear();
        viewers.prepareResultsMenu(file, c.line);
        entry("pop_open_in")->trigger();
        // The path travels as one argument of its own, blanks and all.
        EXPECT_EQ(started, (QList<QStringList>{QStringList{associations[QStringLiteral("txt")], file} + c.extra})) << c.program;
    }
}

TEST_F(Viewers, OpenFolderFindsTheFileOrItsFolderOrSaysSo) {
    const QString file = tmp.write("a.txt", "x");
    QStringList messages;
    ModalDriver<QMessageBox> boxes;
    auto answer = [&](QMessageBox* box) {
        messages << box->text();
        box->button(QMessageBox::Ok)->click();
    };

    viewers.prepareFileListMenu(file);
    entry("open_folder")->trigger();
    ASSERT_FALSE(started.isEmpty());
    // Depending on the platform, the file is shown either through the FileManager1 ShowItems call
    // or by passing its folder, so either one is accepted.
    EXPECT_TRUE(started.first().contains(QStringLiteral("org.freedesktop.FileManager1.ShowItems")) ||
                started.first().contains(tmp.path()))
        << started.first().join(QLatin1Char('|')).toStdString();

    // Deleted after it was listed: its folder opens.
    started.clear();
    viewers.prepareFileListMenu(tmp.file("deleted.txt"));
    entry("open_folder")->trigger();
    ASSERT_EQ(started.size(), 1);
    // For a deleted file exactly one start is made, and its only argument after the program is the
    // folder.
    EXPECT_EQ(started.first().mid(1), QStringList{tmp.path()});

    // Neither file nor folder.
    started.clear();
    // Clicks Ok on the message box and records its text, so the modal box does not stop the test.
    boxes.then(answer);
    viewers.prepareFileListMenu(tmp.file("nofolder/a.txt"));
    entry("open_folder")->trigger();
    EXPECT_TRUE(started.isEmpty());
    // Neither the file nor its folder exists, so nothing starts and a single message is shown.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Složku souboru se nepodařilo otevřít.")});
}

TEST_F(Viewers, OpenInEditorStartsTheEditorOrNamesTheSetting) {
    const QString file = tmp.write("a b.txt", "x");
    OpenInEditor(file);
    // A missing file starts nothing and shows no message.
    OpenInEditor(tmp.file("missing.txt")); // nothing at all for a missing file
    EXPECT_EQ(started, (QList<QStringList>{{editor, file}}));

    started.clear();
    QStringList messages;
    ModalDriver<QMessageBox> boxes;
    boxes.then([&](QMessageBox* box) {
        messages << box->text();
        box->button(QMessageBox::Ok)->click();
    });
    const QString missing = tmp.file("bin/gone-editor");
    setConfiguredEditor(missing);
    OpenInEditor(tmp.file("missing.txt"));
    // With a missing file no message appears, even though the editor is missing too.
    EXPECT_TRUE(messages.isEmpty());
    OpenInEditor(file);
    EXPECT_TRUE(started.isEmpty());
    // The message names the missing editor and the qx.cfg in the data folder where another program
    // can be set.
    EXPECT_EQ(messages, QStringList{QStringLiteral("soubor ") + missing + QStringLiteral(" nenalezen. v ") + tmp.file("data") +
                                    QStringLiteral("/qx.cfg můžete nastavit kterýkoliv program, ve kterém chcete otevírat soubory.")});
}
