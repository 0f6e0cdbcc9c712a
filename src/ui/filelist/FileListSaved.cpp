// The list kept between runs (qxs.dat, the buttons "ulož" and "nahraj"), the export and import
// of list files and opening qxs.dat in the editor.
#include "ui/filelist/FileListPanel.h"

#include "core/Printable.h"
#include "encoding/EncodingDetection.h"
#include "filelist/ListFile.h"
#include "filelist/ListTexts.h"
#include "platform/DataFolder.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/ExternalViewers.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MyDialog.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

namespace quorvex::ui {

namespace {

QString askWithFileDialog(QWidget* parent, const TFileListPanel::ListFileRequest& request) {
    QFileDialog dialog(parent, request.caption, request.folder);
    dialog.setObjectName(request.save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    dialog.setNameFilters(request.filters);
    if (!request.filters.isEmpty()) dialog.selectNameFilter(request.filters.first());
    if (request.save) {
        // The save dialog asks before overwriting and refuses a folder that does not exist.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

TFileListPanel::ListFileChooser& chooser() {
    static TFileListPanel::ListFileChooser current;
    return current;
}

QString choose(QWidget* parent, const TFileListPanel::ListFileRequest& request) {
    return chooser() ? chooser()(parent, request) : askWithFileDialog(parent, request);
}

} // namespace

void TFileListPanel::setListFileChooser(ListFileChooser c) { chooser() = std::move(c); }

QString TFileListPanel::savedListPath() { return platform::dataFile(QStringLiteral("qxs.dat")); }

bool TFileListPanel::savedListExists() { return QFileInfo(savedListPath()).isFile(); }

void TFileListPanel::updateLoadButton() {
    const bool exists = savedListExists();
    if (m_loadButton != nullptr) m_loadButton->setEnabled(exists);
    if (m_editSavedAction != nullptr) m_editSavedAction->setEnabled(exists);
}

bool TFileListPanel::saveList(const QString& path) {
    // While a load or a walk is still filling the list, saving would keep only what has come so far.
    if (m_busy) return false;
    const QStringList paths = runPaths();
    if (paths.isEmpty()) return false;
    zapis_log_locale(filelist::texts::savingList(), true);
    QString reason;
    const bool written = filelist::writeListFile(path, paths, &reason);
    if (written) zapis_log_locale(filelist::texts::listSaved(path), true);
    else zapis_log_locale(filelist::texts::listNotSaved(path, reason), true);
    updateLoadButton();
    return written;
}

void TFileListPanel::loadList(const QString& path) {
    if (m_busy || !QFileInfo::exists(path)) return;
    zapis_log_locale(filelist::texts::loadingList(path), true);
    // The whole file is read first: one that cannot be read leaves the list as it was.
    const filelist::ListFileRead read = filelist::readListFile(path);
    if (!read.readable) {
        zapis_log_locale(filelist::texts::listLoadError(path), true);
        return;
    }

    clearList();
    m_notListed = 0;
    const bool big = read.size > filelist::kBusyLoadBytes;
    if (big) setBusy(true);
    m_list->setUpdatesEnabled(false);
    QString missing;
    // Entries go in by the batch, and the window gets its turn a few times a second: the list
    // lays out all its rows after each turn, so a turn per line made a long list quadratic.
    QStringList pending;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    bool firstTurn = true;
    auto flush = [&] {
        if (pending.isEmpty()) return;
        m_list->addItems(pending);
        pending.clear();
    };
    for (const QString& line : read.lines) {
        const filelist::ListLine resolved = filelist::resolveListLine(line);
        for (const QString& found : resolved.paths) pending.append(encoding::WithEncodingPrefix(found, m_display));
        // The message shows each path on a line of its own; one with a line break in it must
        // not look like two.
        if (resolved.missing) missing += printable(line) + QStringLiteral("\r\n");
        if (resolved.refused) zapis_log_locale(filelist::texts::patternLineRefused(line), true);
        for (const QString& name : resolved.invalidNames) zapis_log_locale(filelist::texts::invalidFileName(name), true);
        m_notListed += (resolved.missing || resolved.refused ? 1 : 0) + static_cast<int>(resolved.invalidNames.size());
        if (big && (firstTurn || sinceEvents.elapsed() >= 100)) {
            flush();
            QCoreApplication::processEvents(); // the first turn shows the busy indicator
            sinceEvents.restart();
            firstTurn = false;
        }
    }
    flush();
    if (m_list->count() > 0) {
        zapis_log_locale(filelist::texts::listLoaded(), true);
        Q_EMIT startButtonsEnable();
    }
    updateCounter();
    m_list->setUpdatesEnabled(true);
    applySort();
    if (big) setBusy(false);
    if (!missing.isEmpty()) showMsgLocale(filelist::texts::filesNotFound(filelist::missingPathsMessageText(missing)));
}

void TFileListPanel::saveToSavedList() {
    if (entryCount() == 0 || m_busy) return;
    platform::ensureDataFolder(); // the first save of a fresh installation creates it
    saveList(savedListPath());
}

void TFileListPanel::loadSavedList() { loadList(savedListPath()); }

void TFileListPanel::exportList() {
    if (entryCount() == 0 || m_busy) return;
    platform::ensureDataFolder();
    ListFileRequest request;
    request.save = true;
    request.caption = pickText({QString::fromUtf8("Exportovat seznam"), QStringLiteral("Export list")});
    request.folder = platform::dataFolder();
    // "All files" is "*" here: "*.*" would hide names without a dot.
    request.filters = {QStringLiteral("CSV (*.csv)"), QStringLiteral("Text files (*.txt)"), QStringLiteral("All files (*)")};
    request.defaultSuffix = QStringLiteral("csv");
    const QString path = choose(&m_window, request);
    if (!path.isEmpty()) saveList(path);
}

void TFileListPanel::importList() {
    if (m_busy) return;
    ListFileRequest request;
    request.caption = pickText({QString::fromUtf8("Importovat seznam"), QStringLiteral("Import list")});
    request.folder = platform::dataFolder();
    request.filters = {QStringLiteral("All files (*)"), QStringLiteral("CSV (*.csv)"), QStringLiteral("Text files (*.txt)")};
    const QString path = choose(&m_window, request);
    if (!path.isEmpty()) loadList(path);
}

void TFileListPanel::editSavedList() {
    if (savedListExists()) OpenInEditor(savedListPath());
}

} // namespace quorvex::ui
