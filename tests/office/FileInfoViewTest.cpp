/*
 * Drives the main window's file list panel through its signals and answers each modal window with
 * ModalDriver. Statistics must count extensions ignoring case and report binary files without
 * turning on the encoding display or changing the entries. File information must show the path as
 * title, a status line with size, line ending and encoding, and the text, ending with a warning
 * when the file cannot be read whole; a .docx is shown as its XML text.
 */
#include "ui/WindowFixture.h"
#include "ui/ModalDriver.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/log/TextViewer.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

using namespace quorvex;
using quorvex::test::ModalDriver;
using quorvex::test::TempDir;

namespace {

class FileInfoViewTest : public quorvex::test::DataWindowFixture {};

TEST_F(FileInfoViewTest, StatisticsComeFromTheListAndLeaveItsDisplayAlone) {
    TempDir dir;
    const QString a = dir.write(QStringLiteral("a.txt"), "plain");
    const QString b = dir.write(QStringLiteral("b.TXT"), QStringLiteral("Žluť").toUtf8());
    const QString c = dir.write(QStringLiteral("c.docx"), TempDir::read(QStringLiteral(QUORVEX_TEST_DATA "/report.docx")));
    ui::TFileListPanel* panel = window->fileListPanel();
    panel->appendPaths({a, b, c});
    QString shown;
    int height = 0;
    ModalDriver<ui::TMyDialog> driver;
    // The handler runs once the dialog is open; it collects every label text and the design
    // height, then rejects so the modal call returns.
    driver.then([&](ui::TMyDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            shown += label->text();
        height = dialog->designSize().height();
        dialog->reject();
    });
    Q_EMIT panel->statisticsRequested();
    EXPECT_EQ(driver.handled(), 1);
    // "b.TXT" counts with "a.txt" as TXT, and the .docx counts as binary.
    EXPECT_TRUE(shown.contains(QStringLiteral("2x TXT, 1x DOCX"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("1x binary"))) << shown.toStdString();
    EXPECT_GT(height, 130);
    // The statistics leave the list as it was: display still off, same entries in the same order.
    EXPECT_FALSE(panel->encodingDisplay());
    EXPECT_EQ(panel->entries(), (QStringList{a, b, c}));
}

TEST_F(FileInfoViewTest, DoubleClickShowsTheInformationLineAndTheText) {
    TempDir dir;
    // Eight bytes: a three-byte prefix, "ok", CRLF and one more byte, which the status line must
    // report as size 8.
    const QString bad = dir.write(QStringLiteral("bad.txt"), "\xEF\xBB\xBFok\r\n\xFF");
    const QString docx = dir.write(QStringLiteral("r.docx"), TempDir::read(QStringLiteral(QUORVEX_TEST_DATA "/report.docx")));
    struct Seen {
        QString title, status, text;
    };
    QList<Seen> seen;
    ModalDriver<ui::TForm4> driver;
    auto look = [&](ui::TForm4* viewer) {
        seen.append({viewer->windowTitle(), viewer->statusText(), viewer->textArea()->toPlainText()});
        viewer->reject();
    };
    // Two chained handlers, one per request below, answered in order.
    driver.then(look).then(look);
    Q_EMIT window->fileListPanel()->fileInformationRequested(bad);
    Q_EMIT window->fileListPanel()->fileInformationRequested(docx);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen[0].title, bad);
    EXPECT_TRUE(seen[0].status.startsWith(QStringLiteral("Soubor: bad.txt      Velikost: 8      EOL: CRLF      Kódování: UTF-8")))
        << seen[0].status.toStdString();
    EXPECT_TRUE(seen[0].text.endsWith(QStringLiteral("SOUBOR OBSAHUJE BINÁRNÍ DATA, NEPODAŘILO SE HO NAČÍST CELÝ")))
        << seen[0].text.toStdString();
    EXPECT_TRUE(seen[1].text.contains(QStringLiteral("<w:t>Quorvex builds tools. Příliš žluťoučký kůň.</w:t>")));
}

} // namespace
