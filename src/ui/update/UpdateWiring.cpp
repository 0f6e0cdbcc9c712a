/*
 * Connects the background update check to the windows and decides when the check runs. A host
 * object gives the check thread a way to gather start-up facts, write log lines, and fill or show
 * the update window. It always does that work on the window thread, and only while the main window
 * still exists. The host lives until the check thread's finished signal. At that point the host is
 * deleted and the worker is scheduled for deletion. The free functions create and find the update
 * window, decide whether start-up checks, start the thread and open the product web page.
 */
#include "ui/update/UpdateWiring.h"

#include "platform/DataFolder.h"
#include "settings/ConfigFile.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/update/UpdateWindow.h"
#include "ui/widgets/HoverLabel.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"
#include "update/CheckHost.h"
#include "update/TCheckNewVer.h"
#include "update/UpdateEndpoints.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QThread>

namespace quorvex::ui {

namespace {

// The check's side on the window thread. It lives as long as the check thread and reaches the
// windows only on the window thread, where it sees whether they still exist.
class GuiCheckHost : public update::CheckHost {
public:
    explicit GuiCheckHost(TForm1& main) : m_main(&main) {}

    // All facts are collected in one pass on the window thread, after the start line has gone to
    // the log. If the main window is already gone, the facts stay default-constructed.
    update::CheckFacts gatherFacts() override {
        update::CheckFacts facts;
        onWindowThread([&] {
            zapis_log_locale(update::TCheckNewVer::startLine(), true);
            facts.m1 = m_main->memo1()->toPlainText().size();
            facts.width = m_main->outerSize().width();
            facts.lang = englishActive() ? QStringLiteral("en") : QStringLiteral("cs");
            facts.configExists = QFileInfo::exists(platform::dataFile(QStringLiteral("qx.cfg")));
            facts.savedListExists = QFileInfo::exists(platform::dataFile(QStringLiteral("qxs.dat")));
        });
        return facts;
    }
    // Capturing text by reference works because, off the window thread, the call blocks until the
    // work has run.
    void log(const LocalText& text, bool newLine) override {
        onWindowThread([&] { zapis_log_locale(text, newLine); });
    }
    void setVersionLabels(const QString& version) override {
        onWindowThread([&] {
            // updateWindow returns null when the main window has no child named "Form_update"; the
            // labels are then left alone.
            if (TForm_update* form = updateWindow(*m_main)) form->setVersions(version);
        });
    }
    void showUpdateWindow() override {
        onWindowThread([&] {
            if (TForm_update* form = updateWindow(*m_main)) {
                form->show();
                form->raise();
            }
        });
    }

private:
    // On the window thread the work runs directly, because a blocking queued call to the thread's
    // own object would wait forever. From any other thread the work is queued to the application
    // object and the caller blocks until it has run. This keeps the references captured by the
    // work valid. The guard turns the work into a no-op once the main window is destroyed.
    template <typename F>
    void onWindowThread(F work) {
        auto guarded = [this, &work] {
            if (m_main) work();
        };
        if (QThread::currentThread() == qApp->thread()) guarded();
        else QMetaObject::invokeMethod(qApp, guarded, Qt::BlockingQueuedConnection);
    }

    // QPointer turns null when the main window is destroyed; that null is what the guard tests.
    QPointer<TForm1> m_main;
};

} // namespace

TForm_update* createUpdateWindow(TForm1& main) {
    auto* form = new TForm_update(main);
    // Without a "checknewver" label nothing is connected. With one, the form is the connection's
    // context, so the link ends when the form is deleted.
    if (auto* label = main.findChild<THoverLabel*>(QStringLiteral("checknewver")))
        QObject::connect(label, &THoverLabel::clicked, form, &openUpdateWebPage);
    return form;
}

// findChild searches all descendants by default; the result is null when no child has that name.
TForm_update* updateWindow(TForm1& main) { return main.findChild<TForm_update*>(QStringLiteral("Form_update")); }

// Examples: no arguments, flag on and label "2.1" give true. Label "2.1-beta" gives false, and so
// does any command-line argument. contains is case-sensitive here.
bool updateCheckWanted(const QStringList& arguments, bool updateFlag, const QString& versionLabel) {
    return arguments.isEmpty() && updateFlag && !versionLabel.contains(QLatin1String("beta"));
}

QPointer<update::TCheckNewVer> startUpdateCheck(TForm1& main) {
    const update::UpdateEndpoints endpoints = update::readUpdateEndpoints(settings::configPath());
    // Returning before the host exists means no thread, no host and no start line in the log.
    if (!endpoints.any()) return nullptr;
    auto* host = new GuiCheckHost(main);
    auto* worker = new update::TCheckNewVer(*host, endpoints, QLatin1String(kVersionLabel));
    // The worker object lives on the creating thread, so this cleanup runs there after run() has
    // returned. The returned QPointer then turns null.
    QObject::connect(worker, &QThread::finished, worker, [worker, host] {
        delete host;
        worker->deleteLater();
    });
    worker->start();
    return worker;
}

void openUpdateWebPage() {
    const update::UpdateEndpoints endpoints = update::readUpdateEndpoints(settings::configPath());
    // An empty "web" address falls back to the primary endpoint.
    const QUrl base = endpoints.web.isEmpty() ? endpoints.primary : endpoints.web;
    if (base.isEmpty()) return;
    QDesktopServices::openUrl(update::webPageAddress(base, QLatin1String(kVersionLabel), englishActive()));
}

} // namespace quorvex::ui
