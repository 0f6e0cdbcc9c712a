/*
 * Connects the main window's three upload entry points to a single upload window, and keeps the
 * upload mode and stop-on-error box in step with it. Every entry point ends in openUpload. That
 * call makes the upload window on demand through uploadWindow, which first makes the settings
 * window, because the upload window is built on it. The mode and the box sit in m_mode and
 * m_stopOnError until the upload window exists: putSettings pushes them into it, and takeSettings
 * reads them back from it.
 */
#include "ui/upload/UploadTool.h"

#include "ui/dialogs/MyDialog.h"
#include "ui/filelist/FileListPanel.h"
#include "ui/occurrences/OccurrenceGrid.h"
#include "ui/occurrences/OccurrencesPanel.h"
#include "ui/results/ResultsPanel.h"
#include "ui/upload/TFormUpload.h"
#include "ui/upload/TFormUploadSettings.h"
#include "ui/window/MainWindow.h"

#include <QAction>
#include <QMenu>
#include <QTableView>

namespace quorvex::ui {

// The tool's parent is the main window, so the tool is deleted with it. The two windows it makes
// have no parent and are deleted only in the destructor.
TUploadTool::TUploadTool(TForm1& window) : QObject(&window), m_window(window) {
    connect(window.fileListPanel(), &TFileListPanel::uploadMarkedRequested, this, &TUploadTool::uploadMarked);
    TResultsPanel* results = window.resultsPanel();
    connect(results, &TResultsPanel::uploadShownRequested, this, &TUploadTool::openUpload);
    connect(results, &TResultsPanel::uploadFileRequested, this, [this](const QString& path) { openUpload({path}); });
    // The row menu entry is found by objectName. If the menu has no such entry, the occurrence tab
    // simply gets no row-menu upload.
    if (QAction* entry = results->resultMenu()->findChild<QAction*>(QStringLiteral("pop_upload_file")))
        connect(entry, &QAction::triggered, this, &TUploadTool::uploadFromRowMenu);
    results->setUploadAvailable(true);
}

TUploadTool::~TUploadTool() {
    // The upload window is deleted first, since it was built on a reference to the settings
    // window.
    delete m_upload;
    delete m_settings;
}

TForm_upload_settings* TUploadTool::settingsWindow() {
    // Top-level windows of their own, like the program's other windows.
    if (!m_settings) m_settings = new TForm_upload_settings(nullptr);
    return m_settings;
}

TForm_upload* TUploadTool::uploadWindow() {
    if (!m_upload) {
        // The held mode and box are copied in here, because putSettings may have set them before
        // this window existed.
        m_upload = new TForm_upload(*settingsWindow(), nullptr);
        m_upload->setUploadMode(m_mode);
        m_upload->setStopOnError(m_stopOnError);
    }
    return m_upload;
}

void TUploadTool::openUpload(const QStringList& files) {
    uploadWindow();
    // A running upload keeps its list. The window is only brought to the front, and the new files
    // are dropped.
    if (m_upload->running()) {
        m_upload->raise();
        return;
    }
    m_upload->setUploadList(files);
    // Already open but idle: the new list replaces the old one, and the script is rebuilt from it
    // right away.
    if (m_upload->isVisible()) {
        m_upload->rebuildScript();
        m_upload->raise();
        return;
    }
    // Modal to the whole program, but without a nested event loop: the caller returns at once
    // and the window lives on its own until it is closed.
    m_upload->setWindowModality(Qt::ApplicationModal);
    m_upload->show();
}

void TUploadTool::uploadMarked(const QStringList& paths) {
    QStringList files;
    // Empty paths are dropped. If none remain, the user gets a message instead of an empty upload
    // window.
    for (const QString& path : paths)
        if (!path.isEmpty()) files.append(path);
    if (files.isEmpty()) {
        showMsgLocale(QString::fromUtf8("Nejdřív označte soubory"), QStringLiteral("First, mark the files"));
        return;
    }
    openUpload(files);
}

// The Results tab answers the shared row menu itself; the occurrence tab's rows are read here.
void TUploadTool::uploadFromRowMenu() {
    if (m_window.currentTab() != TForm1::OccurrenceTab) return;
    TOccurrencesPanel* occurrences = m_window.occurrencesPanel();
    if (!occurrences) return;
    // row() is -1 when no cell is current. Both that case and a row past the model's end return
    // quietly.
    const int row = occurrences->grid()->currentIndex().row();
    if (row < 0 || row >= occurrences->model()->rowCount()) return;
    const QString path = occurrences->model()->row(row).path;
    if (!path.isEmpty()) openUpload({path});
}

void TUploadTool::applyStored(const QString& key, const QString& value) { settingsWindow()->applyStored(key, value); }

void TUploadTool::putSettings(const QHash<QString, QString>& values) {
    if (values.contains(QStringLiteral("upload_mode"))) {
        const int mode = values.value(QStringLiteral("upload_mode")).toInt();
        // A value outside 0 to 2 leaves the mode unchanged. Text that is not a number reads as 0,
        // so it selects mode 0.
        if (mode >= 0 && mode <= 2) m_mode = mode;
    }
    if (values.contains(QStringLiteral("upload_stop_on_error")))
        m_stopOnError = values.value(QStringLiteral("upload_stop_on_error")).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (m_upload) {
        m_upload->setUploadMode(m_mode);
        m_upload->setStopOnError(m_stopOnError);
    }
}

void TUploadTool::takeSettings(QHash<QString, QString>& values) const {
    // The live window wins over the held values, since the user may have changed them there. The
    // box is written as TRUE or FALSE, which putSettings reads without regard to case.
    const int mode = m_upload ? m_upload->uploadMode() : m_mode;
    const bool stop = m_upload ? m_upload->stopOnError() : m_stopOnError;
    values[QStringLiteral("upload_mode")] = QString::number(mode);
    values[QStringLiteral("upload_stop_on_error")] = stop ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

} // namespace quorvex::ui
