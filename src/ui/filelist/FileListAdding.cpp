// Adding to the working list: from the folder browser, by a recursive walk, by a drop, and
// whole lists handed over by other tools.
#include "ui/filelist/FileListPanel.h"

#include "encoding/EncodingDetection.h"
#include "filelist/FolderWalk.h"
#include "filelist/GitIgnoreFilter.h"
#include "filelist/ListSearch.h"
#include "filelist/ListTexts.h"
#include "filelist/Wildcard.h"
#include "platform/HiddenFile.h"
#include "settings/ConfigFile.h"
#include "settings/ExtraSettings.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/filelist/FolderBrowser.h"
#include "ui/log/LogView.h"
#include "ui/window/MainWindow.h"
#include "ui/dialogs/MyDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>

#include <memory>

namespace quorvex::ui {

namespace {

// Long adds let the window handle its events now and then (the busy indicator keeps the list
// itself out of reach meanwhile).
constexpr int kEventsEveryAdd = 100;
// Drops process events only on progress steps, so in effect at every 200th path (i = 200, 400, …),
// never at i = 0.
constexpr int kEventsEveryDrop = 200;
// The progress bar moves on every 10th path and on the last one: with n = 25 it is set to 1, 11,
// 21 and 25.
constexpr int kDropProgressStep = 10;

} // namespace

// ---- adding ------------------------------------------------------------------------------------

void TFileListPanel::replaceByResults(const QStringList& paths) {
    // Ignored while busy, so a running walk's list is never cleared under it.
    if (m_busy) return;
    clearList();
    appendPaths(paths);
}

// Paths are appended without any duplicate check, and empty strings are skipped. Redrawing is off
// while entries go in, then the list is sorted and counted once.
void TFileListPanel::appendPaths(const QStringList& paths) {
    if (m_busy) return;
    clearPlaceholder();
    m_list->setUpdatesEnabled(false);
    for (const QString& path : paths)
        if (!path.isEmpty()) appendEntry(path);
    m_list->setUpdatesEnabled(true);
    applySort();
    updateCounter();
}

void TFileListPanel::addMarkedFromBrowser() { addFromBrowser(m_browser->markedNames()); }

void TFileListPanel::addShownFromBrowser() { addFromBrowser(m_browser->shownNames()); }

void TFileListPanel::addFromBrowser(const QStringList& names) {
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) paths.append(filelist::joinPath(m_browser->folder(), name));
    addFiles(paths);
}

void TFileListPanel::addFiles(const QStringList& paths) {
    // Both cases return before the busy state is set, so nothing needs to be undone.
    if (paths.isEmpty() || m_busy) return;
    setBusy(true);
    clearPlaceholder();
    const int before = m_list->count();
    m_list->setUpdatesEnabled(false);
    // The index is built only when the list already held entries. Refusal at the check below
    // applies only in that case.
    filelist::PathIndex listed(before > 0 ? entries() : QStringList(), m_display);
    QString refused;
    int refusedCount = 0;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        if (before > 0 && listed.contains(path)) {
            // Each refused path is preceded by CRLF, so the collected text starts with a line
            // break before cutRefusedText shortens it.
            refused += QStringLiteral("\r\n") + path;
            ++refusedCount;
        } else {
            appendEntry(path);
            listed.insert(path);
        }
        // With 250 paths, events are handled after the 100th and the 200th.
        if ((i + 1) % kEventsEveryAdd == 0) QCoreApplication::processEvents();
    }
    setBusy(false);
    m_list->setUpdatesEnabled(true);
    applySort();
    updateCounter();
    Q_EMIT startButtonsEnable();
    // The refusal message comes only after the list is sorted and the busy state is cleared.
    if (refusedCount > 0) showMsgLocale(filelist::texts::refusedDuplicates(refusedCount, filelist::texts::cutRefusedText(refused)));
}

// Reading the flag also clears it, so each Escape press reaches the walk once.
bool TFileListPanel::takeEscape() {
    const bool seen = m_escapeSeen;
    m_escapeSeen = false;
    return seen;
}

// Wires the panel into filelist::walkFolder through hooks and returns how many files the add hook
// appended. The caller's index is updated as files are added, so paths added earlier in the same
// drop are seen as listed.
int TFileListPanel::walkInto(const QString& folder, filelist::PathIndex& index) {
    int added = 0;
    filelist::WalkHooks hooks;
    hooks.accepts = [this](const QString& path) { return m_browser->shows(path); };
    const filelist::NameMask mask(m_browser->mask());
    // Hidden names are left out before the browser mask is applied.
    hooks.acceptsName = [&mask](const QString& name) { return !platform::isHiddenName(name) && mask.matches(name); };
    hooks.listed = [&index](const QString& path) { return index.contains(path); };
    hooks.add = [this, &index, &added](const QString& path) {
        appendEntry(path);
        index.insert(path);
        ++added;
    };
    hooks.log = [](const LocalText& line) { zapis_log_locale(line, true); };
    hooks.escapePressed = [this] { return takeEscape(); };
    hooks.processEvents = [] { QCoreApplication::processEvents(); };
    hooks.enterFolder = [this](const QString& f) { m_browser->setFolder(f); };
    // Left-out folders are never opened: a large ignored tree costs nothing.
    std::unique_ptr<filelist::GitIgnoreFilter> ignore;
    // The setting is read from the config file once per walk and defaults to off.
    if (settings::readExtraBool(settings::configPath(), settings::kRespectGitIgnoreKey, false))
        ignore = std::make_unique<filelist::GitIgnoreFilter>();
    // The folder-skip hook is set only when the mask excludes folders or the ignore filter is on.
    if (mask.hasFolderExclusions() || ignore)
        hooks.skipsFolder = [&mask, &ignore](const QString& path) {
            return mask.excludesFolder(QFileInfo(path).fileName()) || (ignore && ignore->ignoresFolder(path));
        };
    // When the ignore filter is on, files also have to pass it. The lambda captures the unique_ptr
    // by reference, and it lives until this method returns.
    if (ignore)
        hooks.accepts = [this, &ignore](const QString& path) { return m_browser->shows(path) && !ignore->ignoresFile(path); };
    // Escape is watched everywhere in the program while the walk goes on.
    qApp->installEventFilter(this);
    // The filter installed just before this line lets eventFilter set m_escapeSeen from an Escape
    // press anywhere while m_busy holds. A false result logs that the folder could not be read.
    if (!filelist::walkFolder(folder, hooks, m_aborted)) zapis_log_locale(filelist::texts::accessDenied(folder), true);
    qApp->removeEventFilter(this);
    return added;
}

void TFileListPanel::addRecursively() {
    if (m_busy) return;
    const QString folder = m_browser->folder();
    // Only answer 1, the first button "&Yes", starts the walk. Unattended, a question returns -1,
    // so nothing is added.
    const int answer = MyDialog(pickText(filelist::texts::confirmCaption()), pickText(filelist::texts::addRecursivelyQuestion(folder)),
                                0, {QStringLiteral("&Yes"), QStringLiteral("&No")}, DlgType::Confirmation, mbYes | mbNo, &m_window);
    if (answer != 1) return;
    clearPlaceholder();
    setBusy(true);
    // Both flags are reset so an Escape from an earlier walk cannot stop this one.
    m_aborted = false;
    m_escapeSeen = false;
    m_list->setUpdatesEnabled(false);
    // Built after the placeholder is cleared, so the index holds only real entries.
    filelist::PathIndex index(entries(), m_display);
    walkInto(folder, index);
    // The walk's enterFolder hook moves the browser, so it is set back to the folder the walk
    // began in.
    m_browser->setFolder(folder);
    m_list->setUpdatesEnabled(true);
    setBusy(false);
    applySort();
    updateCounter();
    Q_EMIT startButtonsEnable();
}

void TFileListPanel::dropPaths(const QStringList& paths) {
    if (m_busy) return;
    setBusy(true);
    m_aborted = false;
    m_escapeSeen = false;
    // snapshot is the list as it stood before the drop, with the placeholder counted as empty.
    // live grows with everything this drop adds and is what the folder walks check against.
    const filelist::PathIndex snapshot(holdsOnlyPlaceholder() ? QStringList() : entries(), m_display);
    filelist::PathIndex live = snapshot;
    const int n = static_cast<int>(paths.size());
    clearPlaceholder();
    const int before = m_list->count();
    m_list->setUpdatesEnabled(false);
    m_browser->setFileListUpdates(false);

    auto* logSwitch = m_window.findChild<QCheckBox*>(QStringLiteral("chck_logovat"));
    // Only drops of kDropProgressThreshold paths or more get a progress bar, and the log checkbox
    // is hidden while it shows.
    const bool progress = n >= kDropProgressThreshold;
    if (progress) {
        if (logSwitch != nullptr) logSwitch->hide();
        m_window.startProgress(n, false);
    }
    bool missing = false;
    for (int i = 0; i < n; ++i) {
        const QString path = QDir::toNativeSeparators(paths.at(i));
        const QFileInfo info(path);
        if (info.isDir()) {
            walkInto(path, live);
        } else if (info.exists()) {
            // Dropped files are checked only against the list as it was before the drop, and only
            // when that list was non-empty.
            if (!(before > 0 && snapshot.contains(path))) {
                appendEntry(path);
                live.insert(path);
            }
        } else {
            missing = true;
        }
        if (i % kDropProgressStep == 0 || i == n - 1) {
            if (progress) m_window.stepProgress(i + 1);
            if (i % kEventsEveryDrop == 0 && i > 0) QCoreApplication::processEvents();
        }
    }

    m_list->setUpdatesEnabled(true);
    m_browser->setFileListUpdates(true);
    applySort();
    if (progress) {
        m_window.finishProgress();
        if (logSwitch != nullptr) logSwitch->show();
    }
    if (missing) showMsgLocale(filelist::texts::notFoundDropped());
    // The count covers files added both directly and by walks. Zero is logged as nothing matching
    // the browser's mask.
    const int added = m_list->count() - before;
    if (added == 0) zapis_log_locale(filelist::texts::nothingMatchedMask(m_browser->mask()), true);
    else zapis_log_locale(filelist::texts::filesAdded(added), true);
    updateCounter();
    setBusy(false);
    // Start buttons are enabled only when the list holds entries.
    if (m_list->count() > 0) Q_EMIT startButtonsEnable();
}

} // namespace quorvex::ui
