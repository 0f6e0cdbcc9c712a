#include "ui/window/ReplaceCommand.h"

#include "core/Printable.h"
#include "engine/Backup.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"
#include "ui/widgets/ControlNames.h"
#include "engine/MarkerColours.h"
#include "engine/StartChecks.h"
#include "engine/Tnahraz.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/window/GuiRunHost.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/results/ResultsPanel.h"
#include "engine/forms/TForm2.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

namespace quorvex::ui {

using controls::u8;

namespace {

template <typename T = QWidget>
T* control(const TForm1& window, const char* name) {
    return window.findChild<T*>(QLatin1String(name));
}

bool checked(const TForm1& window, const char* name) {
    auto* box = control<QCheckBox>(window, name);
    return box != nullptr && box->isChecked();
}

bool actionChecked(const TForm1& window, const char* name) {
    auto* action = window.findChild<QAction*>(QLatin1String(name));
    return action != nullptr && action->isChecked();
}

int comboIndex(const TForm1& window, const char* name) {
    auto* combo = control<QComboBox>(window, name);
    return combo != nullptr ? combo->currentIndex() : 0;
}

QString withCrLf(QString text) {
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

// The three start buttons; the queue's exists once the queue tab is built.
constexpr const char* kStartButtons[] = {"Button3", "Button15", "Button23"};

// The rich-text position of a 1-based position counted with CR LF line breaks.
int richPositionOf(const QString& crlfText, int position) {
    int rich = 0;
    for (int i = 0; i < position - 1 && i < crlfText.size(); ++i) {
        if (crlfText.at(i) == u'\r' && i + 1 < crlfText.size() && crlfText.at(i + 1) == u'\n') continue;
        ++rich;
    }
    return rich;
}

// The answer to a question of the run when nobody is there to give one. The backup failure
// question gets "Přerušit nahrazování" / "Abort Replacement": nothing may be changed without its
// backup. Anything else gets the dialog's own rule (a message is read, a question closed).
std::optional<int> unattendedRunAnswer(const Question& q) {
    for (const bool fourChoices : {false, true}) {
        const engine::BackupFailureQuestion failure = engine::backupFailureQuestion(QString(), fourChoices);
        if (q.buttons.size() != failure.buttons.size()) continue;
        if (q.caption != failure.caption.cs && q.caption != failure.caption.en) continue;
        for (int answer = 1; answer <= q.buttons.size(); ++answer) {
            const LocalText& button = failure.buttons.at(answer - 1);
            if (q.buttons.at(answer - 1) != button.cs && q.buttons.at(answer - 1) != button.en) break;
            if (engine::backupFailureAnswer(answer, fourChoices) == engine::BackupFailureAnswer::AbortReplacement)
                return answer;
        }
    }
    return std::nullopt;
}

} // namespace

TReplaceCommand::TReplaceCommand(TForm1& window) : QObject(&window), m_window(window) {
    for (const char* name : kStartButtons)
        if (auto* button = control<QPushButton>(m_window, name))
            connect(button, &QPushButton::clicked, this, &TReplaceCommand::startStop);
    if (TFileListPanel* list = m_window.fileListPanel())
        connect(list, &TFileListPanel::busyChanged, this, &TReplaceCommand::updateStartButtons);
    if (TResultsPanel* results = m_window.resultsPanel())
        connect(results, &TResultsPanel::restoringChanged, this, &TReplaceCommand::updateStartButtons);
}

bool TReplaceCommand::otherWorkGoing() const {
    const TFileListPanel* list = m_window.fileListPanel();
    const TResultsPanel* results = m_window.resultsPanel();
    return (list && list->busy()) || (results && results->restoring());
}

// While the list is still filling or a restore is putting files back, a run would work on a
// half list or on files that are changing: the start buttons wait. A running run keeps its
// "Přeruš".
void TReplaceCommand::updateStartButtons() {
    if (running()) return;
    const bool free = !otherWorkGoing();
    for (const char* name : kStartButtons)
        if (auto* button = control<QPushButton>(m_window, name)) button->setEnabled(free);
}

TReplaceCommand::~TReplaceCommand() {
    // A run still going when the window goes away is stopped and waited for, so that it never
    // reports into a window that no longer exists.
    if (engine::Tnahraz* worker = m_worker.data()) {
        if (m_host) m_host->detach();
        worker->disconnect(this);
        worker->requestInterruption();
        worker->setPauseRequested(false);
        while (!worker->wait(20)) QCoreApplication::processEvents();
        delete worker;
    }
}

bool TReplaceCommand::startRun() { return !running() && start(); }

void TReplaceCommand::startStop() {
    if (running())
        stop();
    else
        start();
}

void TReplaceCommand::stop() {
    engine::Tnahraz* worker = m_worker.data();
    worker->setPauseRequested(true);
    const bool english = englishActive();
    // Unattended, the question comes from the run itself (its backup failed and "abort" was
    // chosen for it): the answer is to stop.
    constexpr int kStopAnswer = 1;
    const int answer = english ? MyDialog(QStringLiteral("Abort"), QStringLiteral("Stop replacing?"), 140,
                                          {QStringLiteral("Stop"), QStringLiteral("Continue")},
                                          DlgType::Confirmation, mbYes | mbNo, &m_window, kStopAnswer)
                               : MyDialog(QStringLiteral("Zastavit nahrazování"), QStringLiteral("Zastavit nahrazování?"),
                                          140, {QStringLiteral("Zastavit"), QStringLiteral("Pokračovat")},
                                          DlgType::Confirmation, mbYes | mbNo, &m_window, kStopAnswer);
    // The run may have ended while the question was open; then there is nothing left to stop.
    if (m_worker.data() != worker) return;
    if (answer == 1) {
        if (auto* button = control<QPushButton>(m_window, "Button3")) button->setEnabled(false);
        worker->requestInterruption();
    }
    worker->setPauseRequested(false);
}

engine::ReplaceOptions TReplaceCommand::readOptions() const {
    engine::ReplaceOptions o;
    o.czech = !englishActive();
    o.logging = checked(m_window, "chck_logovat");
    o.backupOn = checked(m_window, "zalohovat");
    o.backupNextToFile = actionChecked(m_window, "backup_zpusob2_popup");
    o.backupVersioned = actionChecked(m_window, "backup_verzovat_popup");
    o.ask = checked(m_window, "ptejse");
    o.keepTime = checked(m_window, "zachovat");
    o.officeXml = checked(m_window, "docxextra");
    o.officeAutomation = checked(m_window, "docextra");
    o.onlyFirst = checked(m_window, "jen1");
    o.caseSensitive = checked(m_window, "velikost");
    o.inputChoice = comboIndex(m_window, "combo_kodovani_in");
    o.outputChoice = comboIndex(m_window, "kodovani");
    o.onlyShow = checked(m_window, "jenukaz");
    o.trimReplace = actionChecked(m_window, "mazat_mezery");
    o.lineEndConversion = checked(m_window, "to1line");
    o.lineEndType = comboIndex(m_window, "typ");
    o.findText = withCrLf(m_window.memo1()->styledText().text);
    o.replaceText = withCrLf(m_window.memo2()->styledText().text);
    if (auto* label = control<QLabel>(m_window, "memo1_breakline")) o.findBreak = label->text();
    if (auto* label = control<QLabel>(m_window, "memo2_breakline")) o.replaceBreak = label->text();
    o.mustNotFollow = m_mustNotFollow;
    if (auto* line = control<QLineEdit>(m_window, "menicznaku_edit1")) o.charactersFrom = line->text();
    if (auto* line = control<QLineEdit>(m_window, "menicznaku_edit2")) o.charactersTo = line->text();
    switch (m_window.currentTab()) {
    case TForm1::QueueTab: o.tab = engine::RunTab::Queue; break;
    case TForm1::CharacterTab: o.tab = engine::RunTab::CharacterChanger; break;
    default: o.tab = engine::RunTab::TextChanger; break;
    }
    return o;
}

bool TReplaceCommand::start() {
    if (otherWorkGoing()) return false;
    TFileListPanel& list = *m_window.fileListPanel();
    TMemoEdit* memo1 = m_window.memo1();
    TMemoEdit* memo2 = m_window.memo2();

    engine::StartInput in;
    in.noFiles = list.entryCount() == 0 || list.holdsOnlyPlaceholder();
    if (!in.noFiles && memo2->showsPlaceholder() && !checked(m_window, "to1line")) memo2->clear();

    engine::ReplaceOptions o = readOptions();
    in.entryCount = list.entryCount();
    in.tab = o.tab;
    in.english = englishActive();
    in.onlyFirst = o.onlyFirst;
    in.caseSensitive = o.caseSensitive;
    in.onlyShow = o.onlyShow;
    in.backup = o.backupOn;
    in.ask = o.ask;
    in.officeXml = o.officeXml;
    in.officeAutomation = o.officeAutomation;
    in.keepTime = o.keepTime;
    in.inputChoice = o.inputChoice;
    in.outputChoice = o.outputChoice;
    in.findText = o.findText;
    in.replaceText = o.replaceText;
    in.lineEndConversion = o.lineEndConversion;
    if (auto* typ = control<QComboBox>(m_window, "typ")) in.lineEndEntry = typ->currentText();
    in.charactersFrom = o.charactersFrom;
    in.charactersTo = o.charactersTo;
    if (m_queue)
        for (const engine::QueueItem& row : m_queue->items()) in.queueRows.append({row.find, row.replace});

    const engine::StartDecision decision = engine::decideStart(in);
    if (decision.refusal) {
        showMsgLocale(*decision.refusal);
        return false;
    }
    zapis_log(decision.startLine, true);

    engine::SpecialDefinition special = engine::readSpecialDefinition(memo1->styledText());
    m_window.showSpecialKind(special.kind);
    if (!checkFindDefinition(special)) return false;
    o.findText = withCrLf(memo1->styledText().text); // the marker may have moved
    o.special = special;

    prepareWindow(in.entryCount);
    o.files = list.runPaths();
    m_started = o;

    m_host = makeHost();
    auto* worker = new engine::Tnahraz(o, *m_host);
    m_worker = worker;
    // The worker frees itself when it ends; the host it reports through lives as long as it.
    std::shared_ptr<TGuiRunHost> host = m_host;
    connect(worker, &QThread::finished, worker, [worker, host] { worker->deleteLater(); });
    worker->start();
    return true;
}

bool TReplaceCommand::checkFindDefinition(engine::SpecialDefinition& special) {
    TMemoEdit* memo1 = m_window.memo1();
    const QString findText = withCrLf(memo1->styledText().text);
    const engine::SpecialCheck check = engine::checkSpecialDefinition(special, findText, m_parameters);
    if (check.newUpTo) {
        m_parameters.upTo = *check.newUpTo;
        Q_EMIT upToTaken(*check.newUpTo);
    }
    if (check.refusal) {
        showMsgLocale(*check.refusal);
        if (check.caretAfterMarker) {
            QTextCursor cursor = memo1->textCursor();
            cursor.setPosition(richPositionOf(findText, special.markerPos) + 1);
            memo1->setTextCursor(cursor);
        }
        if (check.focusFind) memo1->setFocus();
        return false;
    }
    if (check.moveMarkerToEnd) {
        // The marker is taken out and a new one is put at the end, bold in the kind's colour.
        // One edit: the find text never stands without its definition in between.
        QTextCursor cursor(memo1->document());
        cursor.beginEditBlock();
        cursor.setPosition(richPositionOf(findText, special.markerPos));
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.movePosition(QTextCursor::End);
        QTextCharFormat marker = TMemoEdit::normalFormat();
        const Rgb colour = engine::markerColour(special.kind);
        marker.setForeground(QColor(colour.r, colour.g, colour.b));
        marker.setFontWeight(QFont::Bold);
        cursor.insertText(u8("»"), marker);
        cursor.endEditBlock();
        special.markerPos = static_cast<int>(withCrLf(memo1->styledText().text).size());
    }
    return true;
}

void TReplaceCommand::prepareWindow(int fileCount) {
    m_window.startProgress(fileCount);
    setRunningLook(true);
    m_window.resultsPanel()->runStarted(fileCount, true);
}

void TReplaceCommand::setRunningLook(bool running) {
    const bool english = englishActive();
    for (const char* name : kStartButtons) {
        auto* button = control<QPushButton>(m_window, name);
        if (button == nullptr) continue;
        QString caption;
        if (running)
            caption = english ? QStringLiteral("&Abort") : u8("&Přeruš");
        else if (QLatin1String(name) == QLatin1String("Button15"))
            caption = english ? QStringLiteral("Make all re&placements") : u8("&Proveď všechna nahrazení");
        else
            caption = english ? QStringLiteral("Make re&placement") : u8("&Proveď nahrazení");
        button->setText(caption);
        button->setEnabled(running || !otherWorkGoing());
    }
    if (auto* logovat = control<QCheckBox>(m_window, "chck_logovat")) logovat->setVisible(!running);
    // Disabling the option group keeps each option's own state (the rules between the options),
    // which enabling the group brings back unchanged.
    for (const char* name : {"Button11", "to1line", "btn_sd", "GroupBox_cfg"})
        if (QWidget* w = control(m_window, name)) w->setEnabled(!running);
    m_window.resultsPanel()->setRunning(running);
}

void TReplaceCommand::endOfRun(const engine::RunSummary& summary) {
    m_window.resultsPanel()->runEnded(summary.text, summary.stopped, summary.filesLookedAt, summary.notFound,
                                      summary.failed);
    m_window.finishProgress();
    setRunningLook(false);
    m_window.resultsPanel()->fitColumns();
    TFileListPanel& list = *m_window.fileListPanel();
    if (list.encodingDisplay() && m_started.outputChoice > 0 && !m_started.onlyShow) list.refreshEncodingPrefixes();
    // The texts of the text tab go to the history, whichever tab the run came from; a run given
    // up before its first file used none.
    if (!summary.abandonedAtStart)
        settings::addPairEntry(settings::configPath(), m_window.memo1()->styledText(), m_window.memo2()->styledText());
    m_worker = nullptr;
    Q_EMIT runFinished(summary);
}

std::unique_ptr<TGuiRunHost> TReplaceCommand::makeHost() {
    TGuiRunHost::Window w;
    w.log = [](const LocalText& text, bool newLine) { zapis_log_locale(text, newLine); };
    w.progress = [this](int filesDone, const QString& foundIn) {
        m_window.stepProgress(filesDone);
        if (auto* label = control<QLabel>(m_window, "nalez")) label->setText(foundIn);
    };
    w.resultRow = [this](int row, const engine::ResultRow& values) { m_window.resultsPanel()->setRow(row, values); };
    w.countsColumnWidth = [this](int width) { m_window.resultsPanel()->setCountsColumnWidth(width); };
    w.replaceTextTrimmed = [this](const QString& trimmed, int) {
        m_window.memo2()->setPlainText(QString(trimmed).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    };
    w.askModeSwitched = [this](bool on) {
        if (auto* box = control<QCheckBox>(m_window, "ptejse")) box->setChecked(on);
    };
    w.queue = m_queue;
    w.ask = [this](const Question& q) {
        return MyDialog(q.caption, q.text, q.height, q.buttons, q.kind, q.standardButtons, &m_window,
                        unattendedRunAnswer(q));
    };
    w.askChange = [this](const engine::AskRequest& request) {
        if (unattended()) {
            // Nobody can confirm a change: the dialog's closing answer, which stops the run. The
            // note joins the file's own log line, which the run is still writing.
            const QString shown = printable(request.path);
            zapis_log_locale(u8(" (bez obsluhy: před změnou v ") + shown + u8(" se nelze zeptat, nahrazování zastaveno) "),
                             QStringLiteral(" (unattended: cannot ask before changing ") + shown +
                                 QStringLiteral(", replacement stopped) "),
                             false);
            return engine::AskReply{};
        }
        return m_window.askDialog()->ask(request);
    };
    w.specialParameters = [this] { return m_parameters; };
    w.stopCommand = [this] {
        if (running()) stop();
    };
    w.runEnded = [this](const engine::RunSummary& summary) { endOfRun(summary); };
    return std::make_unique<TGuiRunHost>(std::move(w));
}

} // namespace quorvex::ui
