/*
 * Widget tests of the upload tool inside the main window fixture: its settings window, its modal
 * upload window, the log view and the saved config. openWithStandIn fills the settings with the
 * shell script client, the session "web" and one mapping, then opens the upload window while a
 * ModalDriver runs the test's callback inside it and closes it. runAndWait clicks the upload
 * button and waits for runFinished. The tests check the preview text and colours, log lines,
 * config lines, menu actions and button states, and stop on error and the upload mode carried
 * through the saved settings.
 */
#include "StandInClient.h"
#include "settings/ConfigFile.h"
#include "ui/ModalDriver.h"
#include "ui/WindowFixture.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/log/LogView.h"
#include "ui/results/ResultsPanel.h"
#include "ui/upload/TFormUpload.h"
#include "ui/upload/TFormUploadSettings.h"
#include "ui/upload/UploadTool.h"
#include "ui/window/Settings.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextEdit>

using namespace quorvex;
using quorvex::test::ModalDriver;
using quorvex::test::TempDir;

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

class UploadWindow : public test::DataWindowFixture {
protected:
    // Both windows belong to the main window's upload tool, so settings changed in one are seen by
    // the other within the same test.
    ui::TForm_upload_settings& settings() const { return *window->uploadTool()->settingsWindow(); }
    ui::TForm_upload& upload() const { return *window->uploadTool()->uploadWindow(); }
    QStringList log() const { return window->logView()->lines(); }
    // Matches a substring anywhere in any log line.
    bool logHas(const QString& text) const {
        for (const QString& line : log())
            if (line.contains(text)) return true;
        return false;
    }

    // Sets up the stand-in client with one mapping and opens the upload window for `files`;
    // `whileShown` runs inside the modal window, which is closed afterwards.
    void openWithStandIn(const QStringList& files, const std::function<void(ui::TForm_upload*)>& whileShown) {
        settings().findChild<QLineEdit*>("winscp_dir")->setText(test::writeStandInClient(client));
        settings().findChild<QLineEdit*>("winscp_session")->setText("web");
        settings().setFolderMap({{client.file("site"), "/www"}});
        // The handler is registered before openUpload, because the upload window is modal; the
        // handler runs inside it and closes it.
        ModalDriver<ui::TForm_upload> driver;
        driver.then([&](ui::TForm_upload* w) {
            whileShown(w);
            w->close();
        });
        window->uploadTool()->openUpload(files);
        QElapsedTimer clock;
        clock.start();
        // Events are pumped until the handler has run and the window is hidden, for at most 30 s,
        // so a window that never appears or never closes fails the expectations below instead of
        // hanging.
        while ((driver.handled() == 0 || upload().isVisible()) && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(driver.handled(), 1);
        EXPECT_FALSE(upload().isVisible());
    }

    // When the click does not start a run, running() is false and the loop is skipped instead of
    // waiting out the 20 s timeout.
    static void runAndWait(ui::TForm_upload* w) {
        QEventLoop loop;
        QObject::connect(w, &ui::TForm_upload::runFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        w->findChild<QPushButton*>("btn_upload")->click();
        if (w->running()) loop.exec();
    }

    // Takes each preview paragraph's colour from its first fragment, which is enough because each
    // result line has one colour.
    static QList<QColor> lineColours(const QTextEdit* preview) {
        QList<QColor> colours;
        for (QTextBlock b = preview->document()->begin(); b.isValid(); b = b.next())
            colours.append(b.begin().fragment().charFormat().foreground().color());
        return colours;
    }

    TempDir client;
};

TEST_F(UploadWindow, EntryPointsAreShownOnceTheUploadExists) {
    EXPECT_FALSE(control<QPushButton>("btn_upload_selected")->isHidden());
    EXPECT_TRUE(action("PopupMenu4", "pop_upload_file")->isVisible());
}

// site/b/c.js is put into /www/b/. After a full run the last preview line reads 2 / 2 in light
// green, the upload button is disabled, and scriptText still equals the earlier script, so the
// result line would not be sent again.
TEST_F(UploadWindow, UploadRunsInTheBackgroundAndShowsTheOutcome) {
    const QStringList files{client.file("site/a.css"), client.file("site/b/c.js")};
    openWithStandIn(files, [&](ui::TForm_upload* w) {
        auto* button = w->findChild<QPushButton*>("btn_upload");
        auto* preview = w->findChild<QTextEdit*>("upload_preview");
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(preview->isReadOnly());
        const QString script = w->scriptText();
        EXPECT_TRUE(script.contains(u8("put \"") + files[1] + u8("\" \"/www/b/\""))) << script.toStdString();

        runAndWait(w);
        EXPECT_EQ(preview->document()->lastBlock().text(), u8("Upload dokončen. Přeneseno: 2 / 2"));
        EXPECT_EQ(lineColours(preview).last(), QColor(128, 255, 128));
        EXPECT_FALSE(button->isEnabled());
        // The result line is not part of the script a later run would send.
        EXPECT_EQ(w->scriptText(), script);
    });
    EXPECT_TRUE(logHas(u8("Vytvářím dočasný scriptovací soubor ") + platform::dataFile("qx-winscp-script.txt")));
    EXPECT_TRUE(logHas(u8("Úspěšně dokončeno 2 / 2")));
}

// With one of two transfers missing in Overwrite mode, the result line is light red and the button
// stays enabled so the upload can be retried. No success line reaches the log.
TEST_F(UploadWindow, AMissingTransferInOverwriteModeIsNoSuccess) {
    qputenv("STANDIN_MISSING", "1");
    openWithStandIn({client.file("site/a.css"), client.file("site/b.css")}, [&](ui::TForm_upload* w) {
        runAndWait(w);
        auto* preview = w->findChild<QTextEdit*>("upload_preview");
        EXPECT_TRUE(preview->toPlainText().contains(u8("počet přenesených souborů nesedí: 1 / 2")));
        EXPECT_EQ(lineColours(preview).last(), QColor(255, 128, 128));
        EXPECT_TRUE(w->findChild<QPushButton*>("btn_upload")->isEnabled());
    });
    qunsetenv("STANDIN_MISSING");
    EXPECT_FALSE(logHas(u8("Úspěšně dokončeno")));
}

// The client path is changed while the upload window is open, so the click reads the current
// settings. The message box names the missing path, and no script file is created in the data
// folder.
TEST_F(UploadWindow, AMissingClientIsReportedAndNothingIsWritten) {
    ModalDriver<QMessageBox> boxes;
    QString shown;
    boxes.then([&](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    openWithStandIn({client.file("site/a.css")}, [&](ui::TForm_upload* w) {
        settings().findChild<QLineEdit*>("winscp_dir")->setText(client.file("none/WinSCP.exe"));
        w->findChild<QPushButton*>("btn_upload")->click();
    });
    EXPECT_EQ(shown, u8("WinSCP nebyl nalezen: ") + client.file("none/WinSCP.exe"));
    EXPECT_FALSE(QFileInfo::exists(platform::dataFile("qx-winscp-script.txt")));
}

// The fix dialog's buttons are sorted by x and the leftmost is clicked as the fix answer. Saving
// fixes both remotes in the grid. The config ends up with four lines, the last two being the
// client path and the session.
TEST_F(UploadWindow, SettingsSaveAsksOnceFixesAndWritesTheThreeLines) {
    settings().findChild<QLineEdit*>("winscp_dir")->setText("/usr/bin/lftp");
    settings().findChild<QLineEdit*>("winscp_session")->setText("site");
    settings().setFolderMap({{"/srv/a/", "\\public_html"}, {"", ""}, {"/srv/b/", "/b"}});
    ModalDriver<ui::TMyDialog> questions;
    questions.then([](ui::TMyDialog* d) {
        QList<QPushButton*> buttons = d->findChildren<QPushButton*>();
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        buttons.first()->click(); // "Opravit"
    });
    EXPECT_TRUE(settings().save());
    EXPECT_EQ(questions.handled(), 1);
    EXPECT_EQ(settings().folderMap()[0].remote, "/public_html/");
    EXPECT_EQ(settings().folderMap()[2].remote, "/b/");
    const QStringList lines = settings::readConfigText(settings::configPath()).lines;
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.mid(2), (QStringList{"winscp_dir=/usr/bin/lftp", "winscp_session=site"}));
    EXPECT_TRUE(logHas(u8("uloženo nastavení pro upload")));

    // A tab inside a folder would split the stored row: refused with a message, nothing written.
    settings().setFolderMap({{"/srv/a\tb/", "/x/"}});
    ModalDriver<QMessageBox> boxes;
    boxes.then([](QMessageBox* box) { box->accept(); });
    EXPECT_FALSE(settings().save());
    EXPECT_EQ(boxes.handled(), 1);
    EXPECT_EQ(settings::readConfigText(settings::configPath()).lines, lines);
}

// With a single row, remove row is disabled and btn_del empties that row instead of removing it.
// btn_add appends a row and selects it, and export is then enabled.
TEST_F(UploadWindow, GridRowsAndMenuRules) {
    auto* grid = settings().findChild<QTableWidget*>("sg_winscp_path");
    settings().setFolderMap({{"/only/", "/r/"}});
    grid->setCurrentCell(0, 0);
    settings().prepareMenu();
    EXPECT_FALSE(settings().findChild<QAction*>("pop_remove_row")->isEnabled());
    EXPECT_TRUE(settings().findChild<QAction*>("pop_import")->isEnabled());
    settings().findChild<QPushButton*>("btn_del")->click();
    EXPECT_EQ(settings().folderMap(), (upload::FolderMap{{"", ""}})) << "the only row is emptied";

    settings().findChild<QPushButton*>("btn_add")->click();
    EXPECT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->currentRow(), 1);
    settings().prepareMenu();
    EXPECT_TRUE(settings().findChild<QAction*>("pop_export")->isEnabled());
}

// A damaged stored map leaves one empty row and a log line that names the key. putSettings sets
// the mode from "2". After setUploadMode(1), collect saves "1", and stop on error comes back as
// "TRUE", as it was given.
TEST_F(UploadWindow, StoredValuesAtStartAndTheCarriedMode) {
    window->uploadTool()->applyStored("winscp_paths", "%%% damaged");
    EXPECT_EQ(settings().folderMap(), (upload::FolderMap{{"", ""}}));
    EXPECT_TRUE(logHas("winscp_paths"));

    window->uploadTool()->putSettings({{"upload_mode", "2"}, {"upload_stop_on_error", "TRUE"}});
    EXPECT_EQ(upload().uploadMode(), 2);
    upload().setUploadMode(1);
    const settings::SaveValues saved = window->settings()->collect();
    EXPECT_EQ(saved.values.value("upload_mode"), "1");
    EXPECT_EQ(saved.values.value("upload_stop_on_error"), "TRUE");
}

} // namespace

namespace {

// Checks that the named upload and settings widgets each have a non-empty accessible name.
TEST_F(UploadWindow, EditorsAndButtonsHaveAccessibleNames) {
    for (const char* name : {"upload_preview", "SpeedButton1", "upload_mode"})
        EXPECT_FALSE(upload().findChild<QWidget*>(name)->accessibleName().isEmpty()) << name;
    for (const char* name : {"winscp_dir", "winscp_session", "sg_winscp_path", "btn_add", "btn_del"})
        EXPECT_FALSE(settings().findChild<QWidget*>(name)->accessibleName().isEmpty()) << name;
}

} // namespace
