#include "ui/window/StartUp.h"

#include "core/Printable.h"
#include "core/StyledText.h"
#include "engine/InterruptedWrites.h"
#include "engine/RunHost.h"
#include "platform/DataFolder.h"
#include "platform/OfficeAutomation.h"
#include "settings/CommandLine.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/queue/QueuePanel.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/window/MemoEdit.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/window/ReplaceCommand.h"
#include "ui/window/Settings.h"
#include "ui/update/UpdateWiring.h"
#include "ui/log/TextViewer.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace quorvex::ui {

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

} // namespace

TProgramStart::TProgramStart(QStringList arguments, QObject* parent)
    : QObject(parent), m_arguments(std::move(arguments)) {}

TProgramStart::~TProgramStart() = default;

void TProgramStart::run() {
    // With "-close" another program drives this one and nobody watches the screen: from the
    // first step on, no box may wait for a person (the saved list's messages come before "-close"
    // in the usual order of the options).
    for (const QString& raw : m_arguments)
        if (settings::parseArgument(raw).name == QLatin1String("-close")) setUnattended(true);
    // The windows, in the order they are created. The main window owns the ask dialog; the
    // special-definitions, update, occurrence-settings and the two upload windows take their
    // places between it and the text viewer as they come.
    createMainWindow();
    createUpdateWindow(*m_main);
    textViewer(); // the full log window, created last: the rest of start-up needs all windows
    finalStage();
}

void TProgramStart::createMainWindow() {
    m_main = std::make_unique<TForm1>();
    TForm1& window = *m_main;
    // Hints stay long enough to read the longer ones.
    for (QWidget* widget : window.findChildren<QWidget*>()) widget->setToolTipDuration(7000);
    connect(window.replaceCommand(), &TReplaceCommand::runFinished, this, &TProgramStart::onRunFinished);

    // Without Word or Excel automation, DOC and XLS documents cannot be handled: say so at once.
    // This comes before the settings, so a stored "docextra" may tick the disabled box again.
    if (!platform::officeAutomationRegistered(QStringLiteral("Word.Application")) ||
        !platform::officeAutomationRegistered(QStringLiteral("Excel.Application")))
        window.showOfficeWarning();

    // A finished self-update leaves the old program beside the new one.
    const QString programPath = QCoreApplication::applicationFilePath();
    if (!programPath.isEmpty()) {
        const QString aside = settings::selfUpdateAsideFile(programPath);
        if (aside != programPath && QFileInfo::exists(aside) && QFile::remove(aside))
            zapis_log_locale(u8("aktualizace dokončena"), QStringLiteral("update done"), true);
    }

    if (const auto folder = settings::cfgPathFolder(m_arguments, QCoreApplication::applicationDirPath())) {
        platform::setDataFolder(*folder);
        TSettings::setRestartArguments({QStringLiteral("-cfgpath:") + *folder});
    }

    // A write in place cut short by a crash left its journal: the file gets its old content back
    // before anything else may touch it.
    for (const LocalText& line : engine::recoverInterruptedWrites(platform::dataFolder()))
        zapis_log_locale(line, true);

    window.settings()->loadFirstPass();
    if (!window.settings()->widthRead()) window.resizeOuter(765, window.outerSize().height());
    // Only now the layout follows the window, so that loading did not run it for every key.
    window.startLayout();
    if (auto* backupOption = window.findChild<QPushButton*>(QStringLiteral("btn_backup_option")))
        if (auto* backup = window.findChild<QCheckBox*>(QStringLiteral("zalohovat")))
            backupOption->setEnabled(backup->isChecked());
}

void TProgramStart::finalStage() {
    TForm1& window = *m_main;
    if (m_arguments.isEmpty()) {
        // A start without arguments fades the window in.
        window.setWindowOpacity(0.0);
        window.show();
        for (int alpha = 2; alpha <= 254; alpha += 2) {
            window.setWindowOpacity(alpha / 255.0);
            window.repaint();
        }
        if (updateCheckWanted(m_arguments, window.settings()->updateCheck(), QLatin1String(kVersionLabel)))
            startUpdateCheck(window);
    }
    window.setWindowOpacity(1.0);
    window.show();

    window.settings()->applySecondPass();
    processArguments();
}

void TProgramStart::processArguments() {
    TForm1& window = *m_main;
    for (const QString& raw : m_arguments) {
        const settings::Argument a = settings::parseArgument(raw);
        if (a.name == QLatin1String("-loadfiles")) {
            window.fileListPanel()->loadSavedList();
        } else if (a.name == QLatin1String("-close")) {
            m_closeAfterRun = true;
        } else if (a.name == QLatin1String("-runreplace")) {
            m_runRequested = true;
            window.replaceCommand()->startRun();
        } else if (a.name == QLatin1String("-writelog")) {
            setLogFilePath(a.value.isEmpty() ? platform::dataFile(QStringLiteral("qx_log.txt")) : a.value);
        } else if (a.name == QLatin1String("-replace")) {
            if (!a.value.isEmpty()) window.memo1()->setStyledText(StyledText::plain(a.value));
        } else if (a.name == QLatin1String("-replacewith")) {
            window.memo2()->setStyledText(StyledText::plain(a.value));
        } else if (a.name == QLatin1String("-importcsv") && !a.value.isEmpty() && !QFileInfo::exists(a.value)) {
            zapis_log(QStringLiteral("Pozor, nebyl nalezen soubor CSV pro import ") + printable(a.value), true);
            m_queueMissing = true;
        } else if (a.name == QLatin1String("-importcsv") && !a.value.isEmpty()) {
            window.queuePanel()->setQueueFilled();
            m_queueMissing = !window.queuePanel()->importCsv(a.value);
        } else if (a.name == QLatin1String("-loadqueue")) {
            window.queuePanel()->setQueueFilled();
            m_queueMissing = !window.queuePanel()->loadQueueFile();
        } else if (a.name == QLatin1String("-runqueue")) {
            m_runRequested = true;
            window.showTab(TForm1::QueueTab);
            // The queue the caller named last could not be read (whole): running what happens to be
            // in the window instead would change files nobody asked to change.
            if (m_queueMissing)
                zapis_log_locale(u8("fronta se nenačetla celá, nahrazování podle fronty se nespustí"),
                                 QStringLiteral("the queue was not read completely, the queue replacement does not start"),
                                 true);
            else
                window.replaceCommand()->startRun();
        }
    }
    // "-close" waits for the next run to end. A run that was asked for but did not start (an
    // empty list, a refused find text, the queue) would leave the caller waiting for ever.
    if (m_closeAfterRun && !m_closing && !window.replaceCommand()->running()) {
        if (m_endedRunCode) {
            endProgram(*m_endedRunCode); // it ended while the options were still being read
        } else if (m_runRequested) {
            zapis_log_locale(u8("nahrazování se nespustilo"), QStringLiteral("the replacement did not start"), true);
            endProgram(1);
        }
    }
}

void TProgramStart::onRunFinished(const engine::RunSummary& summary) {
    // The end of the run (history entry included) is complete. Files the saved list named but
    // that could not be listed count as files in error: the caller asked for them.
    const bool clean = !summary.stopped && !summary.abandonedAtStart && summary.failed == 0 &&
                       m_main->fileListPanel()->notListedCount() == 0;
    m_endedRunCode = clean ? 0 : 1;
    if (m_closeAfterRun && !m_closing) endProgram(*m_endedRunCode);
}

void TProgramStart::endProgram(int code) {
    m_closing = true;
    m_exitCode = code;
    zapis_log_locale(u8("konec programu, návratový kód ") + QString::number(code),
                     QStringLiteral("program ends, exit status ") + QString::number(code), true);
    // The program ends as the main loop gets to this.
    QMetaObject::invokeMethod(qApp, [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

} // namespace quorvex::ui
