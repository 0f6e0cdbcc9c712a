/*
 * Runs the "Upload" dialog. It builds a client script from the upload list, the settings window's
 * session, folder map and client path, and the chosen overwrite mode and stop-on-error flag. It
 * shows that script in an editable preview, runs it through UploadRun, and appends the run's
 * outcome lines to the same preview. Result blocks carry a user-state mark so scriptText hands
 * only script lines to the client. The script is rebuilt on showing, after settings, on mode or
 * check-box changes and on reactivation, but never during a run. setBusy locks the controls for a
 * run and onRunFinished unlocks them.
 */
#include "ui/upload/TFormUpload.h"

#include "platform/DataFolder.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/language/LanguageSwitch.h"
#include "ui/log/LogView.h"
#include "ui/upload/TFormUploadSettings.h"
#include "ui/widgets/ControlNames.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvex::ui {

using controls::named;
using controls::u8;

namespace {

// White is normal text, light red marks warnings and failed results, light green successful
// results.
const QColor kWhite(255, 255, 255);
const QColor kLightRed(255, 128, 128);
const QColor kLightGreen(128, 255, 128);
// Result lines are marked, so that a second run does not send them to the client.
constexpr int kResultBlock = 1;

// Both files sit in the data folder. The log path is also written into the script as the transfer
// log, and the run reads the outcome from it.
QString scriptPath() { return platform::dataFile(QStringLiteral("qx-winscp-script.txt")); }
QString logPath() { return platform::dataFile(QStringLiteral("qx-winscp-log.txt")); }

// Consolas is used only if it resolves to a fixed-pitch font; otherwise the system's fixed font is
// used. Either way the size is 9 points.
QFont previewFont() {
    QFont font(QStringLiteral("Consolas"));
    font.setStyleHint(QFont::Monospace);
    if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(9);
    return font;
}

} // namespace

TForm_upload::TForm_upload(TForm_upload_settings& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_run(new upload::UploadRun(this)) {
    setObjectName(QStringLiteral("Form_upload"));
    setWindowTitle(QStringLiteral("Upload"));
    setModal(true);
    resize(660, 417);
    setMinimumSize(350, 400);

    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_label = named(new QLabel(u8("Kód níže se spustí pomocí WinSCP na pozadí a nahraje vybrané soubory na server. Každé "
                                  "lokální složce můžete přiřadit vlastní cílovou složku v nastavení."),
                               this),
                    "Label1");
    m_label->setWordWrap(true);
    m_settingsButton = named(new QToolButton(this), "SpeedButton1");
    m_settingsButton->setText(QString::fromUtf8("\u2699"));
    m_settingsButton->setToolTip(u8("Nastavení"));
    top->addWidget(m_label, 1);
    top->addWidget(m_settingsButton, 0, Qt::AlignTop);
    layout->addLayout(top);

    m_preview = named(new QTextEdit(this), "upload_preview");
    m_preview->setAcceptRichText(false);
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QTextEdit::NoWrap);
    m_preview->setFont(previewFont());
    // Only the text colour is set; white text is also the default colour given to each appended
    // line.
    QPalette palette = m_preview->palette();
    palette.setColor(QPalette::Text, kWhite);
    m_preview->setPalette(palette);
    // A custom context menu replaces the text edit's own menu, so the preview offers just the
    // allow-edit action.
    m_preview->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(m_preview, 1);

    auto* menu = named(new QMenu(this), "PopupMenu1");
    m_allowEdit = named(menu->addAction(u8("Umožnit editaci scriptu")), "pop_allow_edit");
    m_allowEdit->setCheckable(true);
    // Even with editing allowed, the preview stays read-only while a run is in progress.
    connect(m_allowEdit, &QAction::toggled, this, [this](bool on) { m_preview->setReadOnly(!on || running()); });
    connect(m_preview, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint& pos) { menu->popup(m_preview->viewport()->mapToGlobal(pos)); });

    auto* bottom = new QHBoxLayout;
    m_mode = named(new QComboBox(this), "upload_mode");
    m_mode->addItems({u8("Přepsat existující soubory bez dotazu"), u8("Zeptat se při přepsání"),
                      u8("Nepřepisovat / přeskočit existující")});
    m_stopOnError = named(new QCheckBox(u8("ukončit při chybě"), this), "stop_on_error");
    m_busy = named(new QProgressBar(this), "upload_busy");
    // A range of 0 to 0 turns the bar into an endless busy indicator; it stays hidden until a run
    // starts.
    m_busy->setRange(0, 0);
    m_busy->setMaximumWidth(120);
    m_busy->setTextVisible(false);
    m_busy->hide();
    m_cancel = named(new QPushButton(u8("Zrušit"), this), "btn_upload_cancel");
    m_cancel->hide();
    m_upload = named(new QPushButton(QStringLiteral("&Upload"), this), "btn_upload");
    // Upload stays disabled until a built script reports canUpload.
    m_upload->setEnabled(false);
    m_upload->setDefault(true);
    bottom->addWidget(m_mode);
    bottom->addWidget(m_stopOnError);
    bottom->addStretch();
    bottom->addWidget(m_busy);
    bottom->addWidget(m_cancel);
    bottom->addWidget(m_upload);
    layout->addLayout(bottom);

    connect(m_settingsButton, &QToolButton::clicked, this, &TForm_upload::openSettings);
    // activated and clicked fire only on user action, so setUploadMode and setStopOnError change
    // the controls without rebuilding.
    connect(m_mode, &QComboBox::activated, this, [this] { rebuildScript(); });
    connect(m_stopOnError, &QCheckBox::clicked, this, [this] { rebuildScript(); });
    connect(m_upload, &QPushButton::clicked, this, &TForm_upload::startUpload);
    connect(m_cancel, &QPushButton::clicked, this, &TForm_upload::cancelUpload);
    connect(m_run, &upload::UploadRun::finished, this, &TForm_upload::onRunFinished);
    applyAccessibleTexts({this}, englishActive());
}

TForm_upload::~TForm_upload() = default;

void TForm_upload::setUploadList(const QStringList& files) { m_files = files; }

int TForm_upload::uploadMode() const { return m_mode->currentIndex(); }
// Out-of-range values are ignored; for example, 3 with three entries leaves the mode unchanged.
void TForm_upload::setUploadMode(int mode) {
    if (mode >= 0 && mode < m_mode->count()) m_mode->setCurrentIndex(mode);
}
bool TForm_upload::stopOnError() const { return m_stopOnError->isChecked(); }
void TForm_upload::setStopOnError(bool on) { m_stopOnError->setChecked(on); }
bool TForm_upload::running() const { return m_run->isRunning(); }

// ---- the script ----

void TForm_upload::rebuildScript() {
    // A rebuild during a run would clear the preview and m_expected while the client still works
    // from them.
    if (running()) return;
    upload::ScriptInput input;
    input.session = m_settings.session();
    input.rows = m_settings.folderMap();
    input.files = m_files;
    // A combo index of -1 (no selection) is clamped to 0 before the cast to the mode.
    input.mode = static_cast<upload::UploadMode>(std::max(0, uploadMode()));
    input.stopOnError = stopOnError();
    input.english = englishActive();
    input.client = upload::clientOf(m_settings.clientPath());
    // Wine local paths apply only to a WinSCP client whose effective path is a Windows program.
    input.wineLocalPaths = input.client == upload::Client::WinScp &&
                           upload::isWindowsProgram(upload::effectiveClientPath(m_settings.clientPath()));
    input.transferLog = logPath();
    const upload::UploadScript script = upload::buildScript(input);

    m_upload->setEnabled(false);
    m_preview->clear();
    // Clearing the flag lets reactivation rebuild again until a new result is shown.
    m_resultShown = false;
    for (const upload::ScriptLine& line : script.lines) appendLine(line.text, line.warning ? kLightRed : kWhite, false);
    // The expected count from the build is passed on to the next run request.
    m_expected = script.expected;
    m_canUpload = script.canUpload;
    m_preview->moveCursor(QTextCursor::Start);
    m_upload->setEnabled(script.canUpload);
}

// Every line after the first gets its own new block, so a fresh document has no leading empty
// line. Embedded newlines split the text into further blocks. When result is set, every block from
// the first inserted one to the end is marked. Example: "a\r\nb" becomes two blocks, "a" and "b",
// both marked.
void TForm_upload::appendLine(const QString& text, const QColor& colour, bool result) {
    QTextCursor cursor(m_preview->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document still holds one block, so both tests are needed to recognise a fresh
    // preview.
    const bool empty = m_preview->document()->isEmpty() && m_preview->document()->blockCount() == 1;
    if (!empty) cursor.insertBlock();
    QTextCharFormat format;
    format.setForeground(colour);
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const int first = cursor.blockNumber();
    cursor.insertText(shown, format);
    if (result)
        for (QTextBlock block = m_preview->document()->findBlockByNumber(first); block.isValid(); block = block.next())
            block.setUserState(kResultBlock);
}

// User edits made in the preview reach the client, because the text is read back block by block.
// Only blocks marked as results are dropped.
QString TForm_upload::scriptText() const {
    QStringList lines;
    for (QTextBlock block = m_preview->document()->begin(); block.isValid(); block = block.next())
        if (block.userState() != kResultBlock) lines.append(block.text());
    return lines.join(QLatin1Char('\n'));
}

// ---- the run ----

void TForm_upload::startUpload() {
    // A second click while a client runs starts nothing.
    if (running()) return;
    const QString configured = m_settings.clientPath();
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    // The configured path is resolved with wine as found on PATH. No result means an error message
    // naming the effective path, and no run.
    const auto client = upload::resolveClient(configured, wine);
    if (!client) {
        showMsgLocale(upload::notFoundMessage(upload::effectiveClientPath(configured)));
        return;
    }
    upload::RunRequest request;
    request.client = *client;
    request.mode = static_cast<upload::UploadMode>(std::max(0, uploadMode()));
    // Asking before overwriting needs someone to answer: the client gets a terminal.
    if (request.mode == upload::UploadMode::Ask && client->client == upload::Client::WinScp) {
        // The terminal is looked up on PATH; without one the user gets a message and no run
        // starts.
        request.terminal = QStandardPaths::findExecutable(QStringLiteral("x-terminal-emulator"));
        if (request.terminal.isEmpty()) {
            showMsgLocale(upload::needsTerminalMessage());
            return;
        }
    }
    // The data folder must exist before the script and log files are written there.
    platform::ensureDataFolder();
    request.scriptPath = scriptPath();
    request.logPath = logPath();
    request.scriptText = scriptText();
    request.expected = m_expected;
    zapis_log_locale(upload::creatingScriptLogText(request.scriptPath), true);
    setBusy(true);
    // If the run refuses to start, the controls are unlocked at once; otherwise onRunFinished
    // unlocks them.
    if (!m_run->start(request)) setBusy(false);
}

void TForm_upload::cancelUpload() { m_run->cancel(); }

// Upload is enabled only when idle and the last built script allowed it. The preview is editable
// only when idle and allow-edit is checked.
void TForm_upload::setBusy(bool busy) {
    m_busy->setVisible(busy);
    m_cancel->setVisible(busy);
    m_cancel->setEnabled(busy);
    m_upload->setEnabled(!busy && m_canUpload);
    m_mode->setEnabled(!busy);
    m_stopOnError->setEnabled(!busy);
    m_settingsButton->setEnabled(!busy);
    m_allowEdit->setEnabled(!busy);
    m_preview->setReadOnly(busy || !m_allowEdit->isChecked());
}

// The controls are unlocked first; then the log lines, the coloured result lines and any message
// follow in that order.
void TForm_upload::onRunFinished(const upload::RunOutcome& outcome) {
    setBusy(false);
    for (const LocalText& line : outcome.logLines) zapis_log_locale(line, true);
    for (const upload::PreviewLine& line : outcome.previewLines) {
        const QColor colour = line.colour == upload::LineColour::Green ? kLightGreen
                              : line.colour == upload::LineColour::Red ? kLightRed
                                                                       : kWhite;
        appendLine(pickText(line.text), colour, true);
        // The flag is set only when at least one result line arrives. This keeps reactivation from
        // wiping the outcome.
        m_resultShown = true;
    }
    if (outcome.message) showMsgLocale(*outcome.message);
    // After a completed run Upload stays off until rebuildScript sets m_canUpload again, and the
    // window is brought to the front.
    if (outcome.completed) {
        m_canUpload = false;
        m_upload->setEnabled(false);
        raise();
        activateWindow();
    }
    // Moving the cursor and the scroll bar to the end keeps the newest result lines in view.
    m_preview->moveCursor(QTextCursor::End);
    m_preview->verticalScrollBar()->setValue(m_preview->verticalScrollBar()->maximum());
    Q_EMIT runFinished();
}

// ---- window ----

void TForm_upload::openSettings() {
    // exec blocks until the settings window closes; the rebuild afterwards runs whether the user
    // saved or cancelled.
    m_settings.exec();
    rebuildScript();
}

// Each showing rebuilds the script for the current upload list, as set through setUploadList.
void TForm_upload::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    rebuildScript();
}

void TForm_upload::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Coming back to the window rebuilds the script, but an outcome stays readable until the
    // user changes something.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isVisible() && !running() && !m_resultShown)
        rebuildScript();
}

void TForm_upload::reject() {
    // Closing the window does not leave a client running unseen.
    if (running()) cancelUpload();
    QDialog::reject();
}

} // namespace quorvex::ui
