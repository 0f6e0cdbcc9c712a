/*
 * Runs the replacement of text in file names from the window: start checks that no other job holds
 * the list or the results table, gathers the rule and paths and starts a TFilenameChange thread
 * with a TGuiFileNameHost that turns each worker report into a posted call on the window thread.
 * Those calls update the log, the renamed entry, the results rows and the progress; the last one
 * leads to endOfRun, which clears m_worker and restores the buttons. stop pauses the worker while
 * asking, and the destructor detaches the host and waits for the thread.
 */
#include "ui/filenames/FileNameCommand.h"

#include "core/Printable.h"
#include "encoding/EncodingDetection.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/filenames/FileNamesPanel.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/results/ResultsPanel.h"
#include "ui/widgets/ControlNames.h"
#include "ui/widgets/PostToWindow.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ReplaceCommand.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QThread>

#include <functional>

namespace quorvex::ui {

using controls::u8;

// The window's side of a rename run: every report is queued to the window thread in order, so
// the worker never waits for the window.
class TGuiFileNameHost : public QObject, public filenames::FileNameRunHost {
public:
    // Callbacks run on the window thread, one per kind of report; start fills them in.
    struct Window {
        std::function<void(const QString&)> log;
        std::function<void(int, const QString&, const QString&)> renamed;
        std::function<void(int, const engine::ResultRow&)> resultRow;
        std::function<void(int, int)> progress;
        std::function<void(const filenames::FileNameRunSummary&)> runEnded;
    };
    explicit TGuiFileNameHost(Window window) : m_window(std::move(window)) {}

    // Each report captures its arguments by value, so the posted call still has them after the
    // worker's call has returned.
    void log(const QString& line) override {
        post([this, line] { m_window.log(line); });
    }
    void renamed(int index, const QString& oldPath, const QString& newPath) override {
        post([this, index, oldPath, newPath] { m_window.renamed(index, oldPath, newPath); });
    }
    void resultRow(int row, const engine::ResultRow& values) override {
        post([this, row, values] { m_window.resultRow(row, values); });
    }
    void progress(int filesDone, int renamedSoFar) override {
        post([this, filesDone, renamedSoFar] { m_window.progress(filesDone, renamedSoFar); });
    }
    void runEnded(const filenames::FileNameRunSummary& summary) override {
        post([this, summary] { m_window.runEnded(summary); });
    }
    // Nothing reaches the window any more (it is going away). Window thread only.
    void detach() { m_detached = true; }

private:
    // The flag goes by address, not by value, so a detach made after a call was posted is still
    // visible when it is delivered.
    void post(std::function<void()> call) { postToWindow(this, &m_detached, std::move(call)); }

    Window m_window;
    bool m_detached = false;
};

namespace {

// Finds a window widget by object name; findChild gives null when there is none of that name and
// type, so every caller checks it.
template <typename T = QWidget>
T* control(const TForm1& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

// Start buttons of the other kind of run; this command switches them on and off but never connects
// them.
constexpr const char* kOtherStartButtons[] = {"Button3", "Button15", "Button23"};

} // namespace

// Parented to the window, which owns it; the start button is gated again whenever the list's busy
// state or the results restore changes.
TFileNameCommand::TFileNameCommand(TForm1& window, TFileNamesPanel& panel)
    : QObject(&window), m_window(window), m_panel(panel) {
    if (auto* button = control<QPushButton>(m_window, "Button27"))
        connect(button, &QPushButton::clicked, this, &TFileNameCommand::startStop);
    if (TFileListPanel* list = m_window.fileListPanel())
        connect(list, &TFileListPanel::busyChanged, this, &TFileNameCommand::updateStartButton);
    if (TResultsPanel* results = m_window.resultsPanel())
        connect(results, &TResultsPanel::restoringChanged, this, &TFileNameCommand::updateStartButton);
}

TFileNameCommand::~TFileNameCommand() {
    // A run still going when the window goes away is stopped and waited for; it never waits for
    // the window, so the wait ends after the current file.
    if (filenames::TFilenameChange* worker = m_worker.data()) {
        // Detached first, so reports the worker still posts no longer reach a window that is being
        // torn down.
        if (m_host) m_host->detach();
        worker->disconnect(this);
        worker->requestInterruption();
        // Unpaused after the interruption request, so a worker held in pause by an open stop
        // question can see it and end.
        worker->setPauseRequested(false);
        worker->wait();
        delete worker;
    }
}

// True while the list is loading, the results are being restored or a replacement run is going;
// any of these blocks a start.
bool TFileNameCommand::otherWorkGoing() const {
    const TFileListPanel* list = m_window.fileListPanel();
    const TResultsPanel* results = m_window.resultsPanel();
    const TReplaceCommand* replace = m_window.replaceCommand();
    return (list && list->busy()) || (results && results->restoring()) || (replace && replace->running());
}

// While running, Button27 is the abort button and is left as it is; only the other start buttons
// are forced off.
void TFileNameCommand::updateStartButton() {
    if (running()) {
        // The replacement's own gating knows nothing of this run: its buttons stay off meanwhile.
        for (const char* name : kOtherStartButtons)
            if (auto* button = control<QPushButton>(m_window, name)) button->setEnabled(false);
        return;
    }
    if (auto* button = control<QPushButton>(m_window, "Button27")) button->setEnabled(!otherWorkGoing());
}

void TFileNameCommand::startStop() {
    if (running())
        stop();
    else
        start();
}

// Pauses the worker so no further file is renamed while the question is open; it is unpaused
// whatever the answer.
void TFileNameCommand::stop() {
    filenames::TFilenameChange* worker = m_worker.data();
    worker->setPauseRequested(true);
    constexpr int kStopAnswer = 1;
    const int answer = englishActive()
                           ? MyDialog(QStringLiteral("Abort"), QStringLiteral("Stop renaming?"), 140,
                                      {QStringLiteral("Stop"), QStringLiteral("Continue")}, DlgType::Confirmation,
                                      mbYes | mbNo, &m_window, kStopAnswer)
                           : MyDialog(u8("Zastavit přejmenování"), u8("Zastavit přejmenování souborů?"), 140,
                                      {QStringLiteral("Zastavit"), u8("Pokračovat")}, DlgType::Confirmation,
                                      mbYes | mbNo, &m_window, kStopAnswer);
    // The run may have ended while the question was open.
    if (m_worker.data() != worker) return;
    // Answer 1 is "Stop": the button goes off so a second stop cannot be asked for, and the worker
    // is told to end.
    if (answer == 1) {
        if (auto* button = control<QPushButton>(m_window, "Button27")) button->setEnabled(false);
        worker->requestInterruption();
    }
    worker->setPauseRequested(false);
}

// Returns false and starts nothing when other work runs, the list is empty, the find text is
// empty, or the texts are equal with case sensitivity on; equal texts pass without it, since a
// match that ignores case may differ from the text put in its place.
bool TFileNameCommand::start() {
    if (otherWorkGoing()) return false;
    TFileListPanel& list = *m_window.fileListPanel();
    list.clearPlaceholder();
    const filenames::NameRule rule = m_panel.rule();
    if (list.entryCount() == 0 || rule.find.isEmpty()) return false;
    if (rule.find == rule.replace && rule.caseSensitive) {
        showMsgLocale(u8("Pokud jsou texty shodné, nemůže dojít k žádné změně"),
                      QStringLiteral("If the texts are identical, no change can occur"));
        return false;
    }
    const int files = list.entryCount();
    m_window.startProgress(files);
    setRunningLook(true);
    m_window.resultsPanel()->runStarted(files, true);
    zapis_log_locale(u8("zahájeno nahrazování textu v názvech souborů\r\nCO NAHRADIT: ") + printable(rule.find) +
                         QStringLiteral("\r\n") + u8("ČÍM NAHRADIT: ") + printable(rule.replace),
                     QStringLiteral("started replacing text in filenames\r\nWHAT TO REPLACE: ") + printable(rule.find) +
                         QStringLiteral("\r\n") + QStringLiteral("WHAT TO REPLACE IT WITH: ") + printable(rule.replace),
                     true);

    filenames::FileNameRunOptions o;
    o.paths = list.runPaths();
    o.rule = rule;
    o.overwrite = m_panel.overwrite();
    // The language is fixed when the run starts; the progress label below uses this copy, not the
    // current setting.
    o.czech = !englishActive();

    TGuiFileNameHost::Window w;
    w.log = [](const QString& line) { zapis_log(line, true); };
    w.renamed = [this](int index, const QString& oldPath, const QString& newPath) { entryRenamed(index, oldPath, newPath); };
    w.resultRow = [this](int row, const engine::ResultRow& values) { m_window.resultsPanel()->setRow(row, values); };
    const bool czech = o.czech;
    w.progress = [this, czech](int filesDone, int renamed) {
        m_window.stepProgress(filesDone);
        if (auto* label = control<QLabel>(m_window, "nalez"))
            label->setText((czech ? u8("přejmenováno") : QStringLiteral("renamed")) + QString::number(renamed));
    };
    w.runEnded = [this](const filenames::FileNameRunSummary& summary) { endOfRun(summary); };
    m_host = std::make_shared<TGuiFileNameHost>(std::move(w));

    // The worker is handed the host itself; the shared copy captured below keeps the host alive
    // until the thread has finished, even after a later run replaces m_host.
    auto* worker = new filenames::TFilenameChange(std::move(o), *m_host);
    m_worker = worker;
    // The worker frees itself when it ends; its host lives as long as it.
    std::shared_ptr<TGuiFileNameHost> host = m_host;
    connect(worker, &QThread::finished, worker, [worker, host] { worker->deleteLater(); });
    worker->start();
    return true;
}

// Button27 stays enabled throughout a run so it can abort it; the logging check box is hidden
// until the run ends.
void TFileNameCommand::setRunningLook(bool running) {
    const bool english = englishActive();
    if (auto* button = control<QPushButton>(m_window, "Button27")) {
        if (running)
            button->setText(english ? QStringLiteral("&Abort") : u8("&Přeruš"));
        else
            button->setText(english ? QStringLiteral("Make re&placement") : u8("&Proveď nahrazení"));
        button->setEnabled(running || !otherWorkGoing());
    }
    // A replacement run would write into the same Results table meanwhile.
    for (const char* name : kOtherStartButtons)
        if (auto* button = control<QPushButton>(m_window, name)) button->setEnabled(!running && !otherWorkGoing());
    if (auto* logovat = control<QCheckBox>(m_window, "chck_logovat")) logovat->setVisible(!running);
    m_window.resultsPanel()->setRunning(running);
}

// The entry that held the file follows its new name; with the encoding display on, its encoding
// prefix stays in front. Should the list have changed meanwhile, the entry is looked for.
void TFileNameCommand::entryRenamed(int index, const QString& oldPath, const QString& newPath) {
    // An entry holds the file when its text, without any encoding prefix, equals oldPath; the
    // index the worker sent is tried first, and the whole list is scanned only when that row no
    // longer matches.
    QListWidget* soub = m_window.fileList();
    TFileListPanel* list = m_window.fileListPanel();
    const bool display = list->encodingDisplay();
    auto holds = [&](int i) {
        return i >= 0 && i < soub->count() && encoding::StripEncodingPrefix(soub->item(i)->text(), display) == oldPath;
    };
    int at = holds(index) ? index : -1;
    for (int i = 0; at < 0 && i < soub->count(); ++i)
        if (holds(i)) at = i;
    if (at < 0) return;
    QListWidgetItem* item = soub->item(at);
    QString text = item->text();
    // With the display on, only the path inside the text is swapped, leaving the prefix in place;
    // without it the text is the path itself.
    if (display) {
        const qsizetype from = text.indexOf(oldPath);
        if (from >= 0) text.replace(from, oldPath.size(), newPath);
    } else {
        text = newPath;
    }
    item->setText(text);
}

// Alphabetical order is restored because new names may belong elsewhere; other sort modes are left
// alone.
void TFileNameCommand::endOfRun(const filenames::FileNameRunSummary& summary) {
    TFileListPanel& list = *m_window.fileListPanel();
    if (list.sortMode() == filelist::SortMode::Alphabetical) list.applySort();
    m_window.finishProgress();
    // Cleared before the look is reset, so a stop question still open sees that the run has ended
    // and leaves the worker alone.
    m_worker = nullptr;
    setRunningLook(false);
    m_window.resultsPanel()->runEnded(summary.text, summary.stopped, summary.searched, summary.notChanged, summary.errors);
    Q_EMIT runFinished(summary);
}

} // namespace quorvex::ui
