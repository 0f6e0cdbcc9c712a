// The three tools as the window offers them: the changes of an only-show run in the viewer and
// as a patch, and the list of earlier backups.
#include "changes/BackupGenerations.h"
#include "engine/Backup.h"
#include "support/EnvScope.h"
#include "ui/ModalDriver.h"
#include "ui/WindowFixture.h"
#include "ui/changes/ChangesView.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/log/TextViewer.h"
#include "ui/results/ResultsPanel.h"
#include "ui/window/MemoEdit.h"
#include "ui/window/ReplaceCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTextBlock>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace quorvex::test {
namespace {

// Each test gets a window with its data folder from DataWindowFixture, a folder for the texts it
// changes, and HOME and XDG_CONFIG_HOME pointed into a home of its own for as long as the test
// lives.
class ChangesWindowTest : public DataWindowFixture {
protected:
    void typeFind(const QString& text) {
        window->memo1()->clear();
        // The normal format is set on the emptied editor before inserting, so the find text
        // carries that format and not one left over from earlier typing.
        window->memo1()->setCurrentCharFormat(ui::TMemoEdit::normalFormat());
        window->memo1()->insertPlainText(text);
    }
    void typeReplace(const QString& text) {
        window->memo2()->clear();
        window->memo2()->insertPlainText(text);
    }
    // One run through the start button, over `paths`, with "jen ukaž" and "zálohuj" as given.
    void run(const QStringList& paths, const QString& from, const QString& to, bool onlyShow) {
        window->fileListPanel()->clearList();
        window->fileListPanel()->appendPaths(paths);
        typeFind(from);
        typeReplace(to);
        // "jenukaz" is cleared before "zalohovat" is checked and only then set to onlyShow, so
        // each run starts from the same order of clicks, whatever state the previous run left.
        control<QCheckBox>("jenukaz")->setChecked(false);
        control<QCheckBox>("zalohovat")->setChecked(true);
        control<QCheckBox>("jenukaz")->setChecked(onlyShow);
        bool ended = false;
        // The connection is made before the click, so a run that ends inside click() is still
        // seen.
        auto connection = QObject::connect(window->replaceCommand(), &ui::TReplaceCommand::runFinished, [&] { ended = true; });
        control<QPushButton>("Button3")->click();
        QElapsedTimer clock;
        clock.start();
        while (!ended && clock.elapsed() < 20000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        // The lambda holds a reference to the local flag, so it is disconnected before the flag
        // goes out of scope.
        QObject::disconnect(connection);
        ASSERT_TRUE(ended);
    }
    QAction* rowMenuEntry(const char* name) {
        QMenu* menu = control<QMenu>("PopupMenu4");
        // aboutToShow is emitted by hand so that whatever prepares the menu for the selected row
        // runs before the entry's visibility is read; findChild gives nullptr for an unknown name.
        Q_EMIT menu->aboutToShow();
        return menu->findChild<QAction*>(QLatin1String(name));
    }

    TempDir files;
    TempDir home;
    // Members are built in declaration order, so both TempDirs exist before their paths are put
    // into the environment.
    EnvScope homeVar{"HOME", QFile::encodeName(home.path()).constData()};
    EnvScope configVar{"XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")).constData()};
};

// A real run with backups comes first, then the same texts are written back and an only-show run
// goes over them; only the second run leaves changes to preview and to export.
TEST_F(ChangesWindowTest, OnlyShowRunOffersItsChangesAsADiffAndAsAPatch) {
    const QString a = files.write(QStringLiteral("a.txt"), "first line\r\nstarý kůň\r\nlast line\r\n");
    const QString b = files.write(QStringLiteral("b.txt"), "kůň\r\n");
    run({a, b}, QStringLiteral("kůň"), QStringLiteral("osel"), false);
    window->showTab(ui::TForm1::ResultsTab);
    EXPECT_FALSE(rowMenuEntry("pop_show_changes")->isVisible()) << "a real run has nothing to preview";

    // The real run wrote "osel" into both files, so their first text is put back before the
    // only-show run.
    files.write(QStringLiteral("a.txt"), "first line\r\nstarý kůň\r\nlast line\r\n");
    files.write(QStringLiteral("b.txt"), "kůň\r\n");
    run({a, b}, QStringLiteral("kůň"), QStringLiteral("osel"), true);
    window->showTab(ui::TForm1::ResultsTab);
    window->resultsPanel()->table()->selectRow(1);
    QAction* show = rowMenuEntry("pop_show_changes");
    ASSERT_TRUE(show->isVisible() && show->isEnabled());

    ModalDriver<ui::TForm4> viewer;
    QString shown;
    int red = 0, green = 0;
    viewer.then([&](ui::TForm4* v) {
        shown = v->text();
        for (const QTextEdit::ExtraSelection& s : v->textArea()->extraSelections()) {
            const QString line = s.cursor.block().text();
            if (s.format.property(QTextFormat::FullWidthSelection).toBool()) {
                if (line.startsWith(QLatin1Char('-'))) ++red;
                if (line.startsWith(QLatin1Char('+'))) ++green;
            }
        }
        v->close();
    });
    show->trigger();
    EXPECT_EQ(shown, QStringLiteral("--- a%1\n+++ b%1\n@@ -1,3 +1,3 @@\n first line\n-starý kůň\n+starý osel\n last line\n").arg(a));
    // Only full-width highlights on lines starting with "-" or "+" are counted; context lines
    // begin with a blank and add to neither count.
    EXPECT_EQ(red, 1);
    EXPECT_EQ(green, 1);
    EXPECT_EQ(TempDir::read(a), "first line\r\nstarý kůň\r\nlast line\r\n") << "the preview writes nothing";

    ModalDriver<QMessageBox> message;
    QString said;
    message.then([&](QMessageBox* box) {
        said = box->text();
        box->accept();
    });
    // The patch goes to qx_changes1.patch in the data folder, and the message box names that path.
    rowMenuEntry("pop_export_changes")->trigger();
    const QString patch = data.file(QStringLiteral("qx_changes1.patch"));
    EXPECT_TRUE(said.contains(patch)) << said.toStdString();
    const QByteArray text = TempDir::read(patch);
    // Unlike the viewer, the patch keeps the files' CRLF in its changed lines, and its header for
    // b.txt names the file by the relative "b/b.txt" and ends in LF.
    EXPECT_TRUE(text.contains("-starý kůň\r\n+starý osel\r\n"));
    EXPECT_TRUE(text.contains("+++ b/b.txt\n"));
}

// The first run changes both files to "beta" with a backup, b.txt is then edited by hand, and an
// only-show run that finds nothing follows; restoring the earlier backup must ask about b.txt.
TEST_F(ChangesWindowTest, EarlierBackupListedAndRestoredWithTheChangedFilesQuestion) {
    const QString a = files.write(QStringLiteral("a.txt"), "alpha");
    const QString b = files.write(QStringLiteral("b.txt"), "alpha");
    run({a, b}, QStringLiteral("alpha"), QStringLiteral("beta"), false);
    files.write(QStringLiteral("b.txt"), "beta, then edited");
    run({a}, QStringLiteral("nothing"), QStringLiteral("x"), true);

    // The list shows one backup, the first run's, whose fourth column holds its find text "alpha";
    // the handler then presses restore.
    ModalDriver<ui::TEarlierBackupsDialog> list;
    int rows = 0;
    QString findText;
    list.then([&](ui::TEarlierBackupsDialog* d) {
        rows = d->list()->topLevelItemCount();
        findText = rows > 0 ? d->list()->topLevelItem(0)->text(3) : QString();
        EXPECT_FALSE(d->list()->accessibleName().isEmpty());
        d->restoreButton()->click();
    });
    // The two queued handlers are meant to meet the two questions in turn, as the captions check
    // below shows: the question about changed files, naming b.txt alone, is answered "Přeskočit"
    // and the next one "Ano".
    ModalDriver<ui::TMyDialog> questions;
    QStringList captions;
    QString changedText;
    questions.then([&](ui::TMyDialog* q) {
        captions << q->windowTitle();
        changedText = q->findChild<QLabel*>(QStringLiteral("Message"))->text();
        q->findChild<QPushButton*>(QStringLiteral("No"))->click(); // "Přeskočit"
    });
    questions.then([&](ui::TMyDialog* q) {
        captions << q->windowTitle();
        q->findChild<QPushButton*>(QStringLiteral("Yes"))->click(); // "Ano"
    });
    ModalDriver<QMessageBox> summary;
    QString summaryText;
    summary.then([&](QMessageBox* box) {
        summaryText = box->text();
        box->accept();
    });
    control<QPushButton>("btn_restore_earlier")->click();
    EXPECT_EQ(summaryText, QStringLiteral("obnoveno 1 souborů, přeskočeno 1")) << "a skipped file is not passed over in silence";
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(findText, QStringLiteral("alpha"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Obnovení starší zálohy"), QStringLiteral("Obnovení souborů")}));
    EXPECT_TRUE(changedText.contains(b));
    EXPECT_FALSE(changedText.contains(a));
    // a.txt is back to "alpha" while the skipped b.txt keeps its hand edit, matching "restored 1,
    // skipped 1".
    EXPECT_EQ(TempDir::read(a), "alpha");
    EXPECT_EQ(TempDir::read(b), "beta, then edited");
}

} // namespace
} // namespace quorvex::test
