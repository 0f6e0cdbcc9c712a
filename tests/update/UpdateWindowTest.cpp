/*
 * Drives the update window of a test main window against local servers, covering version checks,
 * downloads and the controls around them. The UpdateWindow fixture builds the form on
 * DataWindowFixture and sends messages to the log, which log() and lastLine() read. It also
 * replaces the form's quitter with a counter, so a restart that would end the program only raises
 * quits. Endpoints come from QUORVEX_UPDATE_URL and QUORVEX_UPDATE_URL_FALLBACK, which each test
 * sets through EnvScope for its own duration.
 */
#include "UpdateFixtures.h"

#include "support/EnvScope.h"
#include "app/ProgramRun.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/log/LogView.h"
#include "ui/update/UpdateWindow.h"
#include "ui/update/UpdateWiring.h"
#include "ui/widgets/HoverLabel.h"
#include "ui/window/Settings.h"
#include "ui/ModalDriver.h"
#include "ui/WindowFixture.h"
#include "ui/log/TextViewer.h"
#include "update/HttpAttempt.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QApplication>
#include <QTextBrowser>

#include <gtest/gtest.h>

using namespace quorvex;
using namespace quorvex::test;

namespace {

class UpdateWindow : public DataWindowFixture {
protected:
    void SetUp() override {
        DataWindowFixture::SetUp();
        form = ui::createUpdateWindow(*window);
        ui::setUnattended(true); // messages go to the log, where the tests read them
        // Every restart request increments quits instead of ending the test process.
        ui::TForm_update::setQuitter([this] { ++quits; });
    }
    void TearDown() override {
        // An empty quitter is put back so that a later call does not reach this fixture after it
        // is destroyed.
        ui::TForm_update::setQuitter([] {});
        ui::setUnattended(false);
        DataWindowFixture::TearDown();
    }
    // Joins the whole log into one string, so contains checks can find text on any line.
    QString log() const { return window->logView()->lines().join('\n'); }
    // Returns an empty string when nothing is logged, so endsWith and contains checks fail instead
    // of reading past the end.
    QString lastLine() const {
        const QStringList lines = window->logView()->lines();
        return lines.isEmpty() ? QString() : lines.last();
    }
    // Waits up to 20 s for the form's downloadEnded. ASSERT_TRUE only leaves this helper, so after
    // a timeout the caller goes on with the failure recorded.
    void downloadAndWait() {
        bool ended = false;
        QObject::connect(form, &ui::TForm_update::downloadEnded, form, [&] { ended = true; });
        control<QPushButton>("btn_download")->click();
        waitUntil([&] { return ended; }, 20000);
        ASSERT_TRUE(ended);
    }
    template <typename T = QWidget>
    T* formControl(const char* name) const {
        // Searches only the update form's children and returns null when no child has that name
        // and type.
        return form->findChild<T*>(QLatin1String(name));
    }

    ui::TForm_update* form = nullptr;
    int quits = 0;
};

} // namespace

// A check is wanted only with no arguments, the flag on and a version without beta; each false
// case turns off exactly one of these conditions.
TEST(UpdateCheckRules, OnlyWithoutArgumentsWithTheFlagAndNoBeta) {
    EXPECT_TRUE(ui::updateCheckWanted({}, true, QStringLiteral("5.3 64bit")));
    EXPECT_FALSE(ui::updateCheckWanted({QStringLiteral("-runreplace")}, true, QStringLiteral("5.3 64bit")));
    EXPECT_FALSE(ui::updateCheckWanted({}, false, QStringLiteral("5.3 64bit")));
    EXPECT_FALSE(ui::updateCheckWanted({}, true, QStringLiteral("5.3 beta 64bit")));
}

TEST_F(UpdateWindow, NewerVersionInBothLanguages) {
    ReleaseServer release(QStringLiteral("5.4 64bit"));
    EnvScope env("QUORVEX_UPDATE_URL", release.base().toUtf8().constData());
    // Each case hides the form and runs the check again, so the labels, visibility and last log
    // line all come from that run. The English case first switches the window's language.
    const struct {
        bool english;
        const char* current;
        const char* latest;
        const char* logLine;
    } cases[] = {
        {false, "Tato verze: 5.3 64bit", "Nejnovější verze: 5.4 64bit", "zjišťuji novější verzi...dostupná novější verze 5.4 64bit"},
        {true, "Current version: 5.3 64bit", "Latest version: 5.4 64bit", "checking new version...update on 5.4 64bit available"},
    };
    for (const auto& c : cases) {
        if (c.english) window->langToClick();
        form->hide();
        // A QPointer becomes null when its object is deleted; here that signals the end of the
        // check.
        QPointer<update::TCheckNewVer> worker = ui::startUpdateCheck(*window);
        ASSERT_FALSE(worker.isNull());
        waitUntil([&] { return worker.isNull(); });
        EXPECT_EQ(formControl<QLabel>("lbl_currver")->text(), QString::fromUtf8(c.current));
        EXPECT_EQ(formControl<QLabel>("lbl_latestver")->text(), QString::fromUtf8(c.latest));
        // With plain text format, a version string that comes from the server is shown as text and
        // never rendered as markup.
        EXPECT_EQ(formControl<QLabel>("lbl_latestver")->textFormat(), Qt::PlainText);
        EXPECT_TRUE(lastLine().endsWith(QString::fromUtf8(c.logLine))) << lastLine().toStdString();
        EXPECT_TRUE(form->isVisible());
        // The window shows non-modal, so the main window stays usable while it is open.
        EXPECT_FALSE(form->isModal());
    }
    // After the loop the language is English, which is why the button text and title are compared
    // in English.
    EXPECT_EQ(formControl<QPushButton>("Button1")->text(), QStringLiteral("Open Changelog"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Update"));
}

TEST_F(UpdateWindow, NoEndpointNoCheckNoLogLine) {
    // With both variables unset no endpoint exists, so no worker is made and the log stays line
    // for line as it was.
    EnvScope a("QUORVEX_UPDATE_URL", nullptr), b("QUORVEX_UPDATE_URL_FALLBACK", nullptr);
    const QStringList before = window->logView()->lines();
    EXPECT_TRUE(ui::startUpdateCheck(*window).isNull());
    EXPECT_EQ(window->logView()->lines(), before);
}

// The whole road: download from the fallback (the primary names no file), install into a
// program folder of the test's own, start the new program, end; the next start of the real
// program removes the old one and says so.
TEST_F(UpdateWindow, DownloadInstallRestartAndTheNextStart) {
    const QString program = writeProgram(data.file("prog/quorvex"), standin("old"));
    // Makes this program the install target, so only the test's own folder is touched.
    form->setProgramPath(program);
    TempDir build;
    // The archive holds a new program and an extra file, and both must end up in the program
    // folder.
    ASSERT_TRUE(makeZip(build.file("pkg.zip"), {{"quorvex", standin("new")}, {"README.txt", "hello"}}));
    ReleaseServer release(QStringLiteral("5.4 64bit"), QStringLiteral("quorvex-5.4.zip"), TempDir::read(build.file("pkg.zip")));
    // The primary answers 200 with a body that names no file. The single connection counted below
    // shows it was asked once before the fallback served the archive.
    CannedServer primary(CannedServer::reply(200, "no name here"));
    EnvScope a("QUORVEX_UPDATE_URL", primary.base().toUtf8().constData());
    EnvScope b("QUORVEX_UPDATE_URL_FALLBACK", release.base().toUtf8().constData());
    // A leftover download under this fixed name must be removed by the install, just like the new
    // download.
    data.write("QX_aktualizace.zip", "an old download");

    downloadAndWait();
    EXPECT_EQ(primary.connections, 1);
    EXPECT_EQ(formControl<QProgressBar>("ProgressBar1")->value(), 100);
    // The quitter runs once, after the new program has been started.
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(log().contains(QString::fromUtf8("Stahuji nejnovější verzi...")));
    EXPECT_TRUE(lastLine().contains(QStringLiteral("Proběhne restart aplikace"))) << lastLine().toStdString();
    EXPECT_EQ(TempDir::read(program), standin("new"));
    // The old program stays beside the new one, with .delete appended, until the next start
    // removes it.
    EXPECT_EQ(TempDir::read(program + ".delete"), standin("old"));
    EXPECT_EQ(TempDir::read(data.file("prog/README.txt")), "hello");
    EXPECT_FALSE(QFileInfo::exists(data.file("QX_aktualizace.zip")));
    EXPECT_FALSE(QFileInfo::exists(data.file("quorvex-5.4.zip")));
    // The started program writes its mark a moment after it creates the file.
    waitUntil([&] { return TempDir::read(program + ".ran").endsWith('\n'); });
    EXPECT_EQ(TempDir::read(program + ".ran"), "0\n"); // started, without arguments

    // The next start: the real program in that place.
    QFile::remove(program);
    // The real program takes the place of the new one, so its start finds the .delete file beside
    // itself.
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVEX_PROGRAM), program));
    QFile::setPermissions(program, QFile::permissions(QStringLiteral(QUORVEX_PROGRAM)));
    QDir().mkpath(data.file("cfg"));
    QProcess next;
    next.setProcessEnvironment(programEnvironment(data.path()));
    // Starting with arguments means no update check is made, so this run only does the start-up
    // cleanup and its work.
    next.start(program, {"-cfgpath:" + data.file("cfg"), "-writelog:" + data.file("log.txt"), "-runreplace", "-close"});
    ASSERT_TRUE(next.waitForFinished(30000));
    EXPECT_FALSE(QFileInfo::exists(program + ".delete"));
    // The log line is compared with its CRLF ending, because that is how the log file ends lines.
    EXPECT_TRUE(QString::fromUtf8(TempDir::read(data.file("log.txt"))).contains(QString::fromUtf8("  aktualizace dokončena\r\n")));
}

TEST_F(UpdateWindow, RefusedFileNamesWriteNothing) {
    const QString program = writeProgram(data.file("prog/quorvex"), standin("old"));
    form->setProgramPath(program);
    // The names are a parent path, an absolute path, a subfolder, the configuration file's name
    // and a dot file. qx.cfg is rewritten on each round, so an overwrite would show in the
    // snapshot.
    for (const char* name : {"../../evil.zip", "/tmp/evil.zip", "sub/evil.zip", "qx.cfg", ".profile"}) {
        // The name travels in Content-Disposition; the body is just the two bytes PK.
        CannedServer server(CannedServer::reply(200, "PK", QByteArray("Content-Disposition: attachment; filename=\"") + name + "\"\r\n"));
        EnvScope a("QUORVEX_UPDATE_URL", server.base().toUtf8().constData());
        EnvScope b("QUORVEX_UPDATE_URL_FALLBACK", nullptr);
        data.write("qx.cfg", "# mine\r\n");
        const QMap<QString, QByteArray> before = folderState(data.path());
        downloadAndWait();
        EXPECT_TRUE(lastLine().contains(QString::fromUtf8("Stažení selhalo pro obě domény: the reply names a file that is refused")))
            << name << ": " << lastLine().toStdString();
        // The snapshots must match entry for entry: no file may be added, changed or removed
        // anywhere in the data folder.
        EXPECT_EQ(folderState(data.path()), before) << name;
    }
    // None of the refused names led to a restart.
    EXPECT_EQ(quits, 0);
}

TEST_F(UpdateWindow, PackagedProgramIsNotReplaced) {
    ReleaseServer release(QStringLiteral("5.4 64bit"), QStringLiteral("quorvex"), standin("new"));
    EnvScope env("QUORVEX_UPDATE_URL", release.base().toUtf8().constData());
    // A program path under /usr/bin is refused as soon as the button is clicked. A request count
    // of 0 shows that the server was never asked.
    form->setProgramPath(QStringLiteral("/usr/bin/quorvex"));
    control<QPushButton>("btn_download"); // nothing waits: the refusal comes at once
    formControl<QPushButton>("btn_download")->click();
    EXPECT_TRUE(lastLine().contains(QString::fromUtf8("správcem balíčků"))) << lastLine().toStdString();
    EXPECT_EQ(release.requests(), 0);
}

TEST_F(UpdateWindow, CheckBoxWritesTheFlagAndEscCloses) {
    data.write("qx.cfg", "# mine\r\nupdate_url=https://u.example.org\r\nupdate_check=TRUE\r\njenjednou=TRUE\r\n");
    formControl<QCheckBox>("chck_checknewver")->click();
    EXPECT_FALSE(window->settings()->updateCheck());
    // Clicking rewrites only the flag. The other lines keep their order, and the flag line moves
    // to the end with its new value.
    EXPECT_EQ(TempDir::read(data.file("qx.cfg")),
              "# mine\r\nupdate_url=https://u.example.org\r\njenjednou=TRUE\r\nupdate_check=FALSE\r\n");
    // A full save keeps the address lines.
    window->settings()->save();
    EXPECT_TRUE(TempDir::read(data.file("qx.cfg")).contains("\r\nupdate_url=https://u.example.org\r\n"));
    EXPECT_TRUE(TempDir::read(data.file("qx.cfg")).contains("\r\nupdate_check=FALSE\r\n"));

    form->show();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key at once, so the form's visibility can be checked right after.
    QApplication::sendEvent(form, &escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(UpdateWindow, WebPageLabelOpensTheProductPage) {
    // The browser stands in for the desktop's: the address lands in its source.
    QTextBrowser catcher;
    QList<QUrl> opened;
    // QDesktopServices calls catcher.setSource with each https address it is asked to open, so
    // source() holds the last one.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "setSource");
    // Only the scheme and host of this address survive; the path /anything is replaced by the
    // product page path.
    EnvScope env("QUORVEX_UPDATE_URL", "https://updates.example.org/anything");
    Q_EMIT control<ui::THoverLabel>("checknewver")->clicked();
    opened.append(catcher.source());
    window->langToClick();
    Q_EMIT control<ui::THoverLabel>("checknewver")->clicked();
    opened.append(catcher.source());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(opened.size(), 2);
    // The dot in the version becomes an underscore in ver. English adds lang=en, while the first
    // language adds no lang parameter.
    EXPECT_EQ(opened.at(0).toString(), QStringLiteral("https://updates.example.org/quorvex/index.php?ver=5_3 64bit"));
    EXPECT_EQ(opened.at(1).toString(),
              QStringLiteral("https://updates.example.org/quorvex/index.php?ver=5_3 64bit&lang=en"));
}

TEST_F(UpdateWindow, ChangelogInTheViewerOrAMessageWhenEmpty) {
    ReleaseServer release(QStringLiteral("5.4 64bit"));
    EnvScope env("QUORVEX_UPDATE_URL", release.base().toUtf8().constData());
    QString title, text;
    ModalDriver<ui::TForm4> driver;
    // The callback receives the viewer when it opens, reads its title and text, and closes it;
    // handled() counts the viewers it was given.
    driver.then([&](ui::TForm4* viewer) {
        title = viewer->windowTitle();
        text = viewer->text();
        viewer->close();
    });
    bool ended = false;
    QObject::connect(form, &ui::TForm_update::changelogEnded, form, [&] { ended = true; });
    formControl<QPushButton>("Button1")->click();
    // Waits until the viewer has been handled and the form is no longer busy, so the second click
    // starts a fresh request.
    waitUntil([&] { return driver.handled() == 1 && !form->busy(); });
    EXPECT_TRUE(ended);
    EXPECT_EQ(title, QString::fromUtf8("Přehled nových vymožeností"));
    EXPECT_EQ(text, QStringLiteral("5.4\tnew\tthings\n"));
    // The changelog is fetched with POST, and the access log records the request with status 200.
    EXPECT_TRUE(TempDir::read(release.folder.file("access.log")).contains(" POST /quorvex/whatsnew.txt 200 "));

    // With an empty changelog on the server, the form logs a message instead of opening a viewer,
    // and the test waits only for changelogEnded.
    release.folder.write("whatsnew.txt", "");
    ended = false;
    formControl<QPushButton>("Button1")->click();
    waitUntil([&] { return ended; });
    EXPECT_TRUE(lastLine().contains(QString::fromUtf8("Nepodařilo se načíst seznam změn. Zkuste to prosím později.")))
        << lastLine().toStdString();
}

// Closing the window while the download waits cancels it: nothing is installed, no other
// address is tried.
TEST_F(UpdateWindow, EscCancelsARunningDownload) {
    const QString program = writeProgram(data.file("prog/quorvex"), standin("old"));
    form->setProgramPath(program);
    // An empty response makes the primary accept the connection and never answer, which keeps the
    // download waiting.
    CannedServer silent{QByteArray()};
    ReleaseServer fallback(QStringLiteral("5.4 64bit"), QStringLiteral("quorvex"), standin("new"));
    EnvScope a("QUORVEX_UPDATE_URL", silent.base().toUtf8().constData());
    EnvScope b("QUORVEX_UPDATE_URL_FALLBACK", fallback.base().toUtf8().constData());
    form->show();
    bool ended = false;
    QObject::connect(form, &ui::TForm_update::downloadEnded, form, [&] { ended = true; });
    formControl<QPushButton>("btn_download")->click();
    // Esc is sent only once the primary holds the connection, so the cancel lands on a download in
    // progress.
    waitUntil([&] { return silent.connections == 1; });
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form, &escape);
    waitUntil([&] { return ended; });
    EXPECT_TRUE(ended);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(lastLine().endsWith(QString::fromUtf8("stahování aktualizace zrušeno"))) << lastLine().toStdString();
    // The fallback gets no request, so a cancel does not count as a failed primary.
    EXPECT_EQ(fallback.requests(), 0);
    EXPECT_EQ(TempDir::read(program), standin("old"));
    EXPECT_EQ(quits, 0);
}
