/*
 * Opens files in programs outside the application: the configured editor, the program the desktop
 * associates with the file, a second editor found by probing what opens PHP files, and the file
 * manager. One TExternalViewers, reached through externalViewers(), adds actions to the file-list
 * and results popup menus in attachFileListMenu and attachResultsMenu. Before a menu shows,
 * prepareFileListMenu or prepareResultsMenu stores the target, picks the visible actions and sets
 * their captions. The triggered actions read those stored targets later, so preparing must come
 * first. The probed second editor is cached in m_secondEditor and shared by both menus.
 */
#include "ui/log/ExternalViewers.h"

#include "platform/DataFolder.h"
#include "platform/OutsidePrograms.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/dialogs/MyDialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

namespace quorvex::ui {

namespace {

// A function-local static, created on first use and shared by configuredEditor and
// setConfiguredEditor.
QString& editorSetting() {
    static QString editor;
    return editor;
}

// The configured editor as a full path, to compare with the programs the desktop names; the
// setting may hold a bare program name found through PATH.
QString editorPath() {
    const QString editor = configuredEditor();
    const QString resolved = platform::resolveProgram(editor);
    return resolved.isEmpty() ? editor : resolved;
}

// An empty path counts as missing without asking the file system.
bool fileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool sameIgnoringCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The programmer's editor PSPad jumps to a line given as " /line" after the file.
bool isPsPad(const QString& program) {
    // Only the lowercased file name is compared, so the folder does not matter and "PSPad.EXE"
    // matches.
    const QString name = QFileInfo(program).fileName().toLower();
    return name == QLatin1String("pspad.exe") || name == QLatin1String("pspad.com") || name == QLatin1String("pspad");
}

// Actions start hidden; the prepare methods decide which ones show each time a menu is prepared.
QAction* addHidden(QMenu* menu, const char* name, const QString& caption) {
    auto* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    action->setVisible(false);
    return action;
}

} // namespace

QString configuredEditor() {
    // An empty setting, never set or cleared with an empty string, is replaced by the platform
    // default and kept, so later calls return the same value.
    if (editorSetting().isEmpty()) editorSetting() = platform::defaultEditorProgram();
    return editorSetting();
}

void setConfiguredEditor(const QString& program) { editorSetting() = program; }

void OpenInEditor(const QString& path) {
    // A missing or empty path does nothing and shows no message.
    if (!fileExists(path)) return;
    const QString editor = configuredEditor();
    const QString program = platform::resolveProgram(editor);
    if (!program.isEmpty()) {
        platform::startProgram(program, {path});
        return;
    }
    // When the editor cannot be resolved, the message in both languages names the configured value
    // and the qx.cfg file in the data folder.
    const QString cfg = platform::dataFolder() + QDir::separator() + QStringLiteral("qx.cfg");
    showMsgLocale(QStringLiteral("soubor ") + editor + QStringLiteral(" nenalezen. v ") + cfg +
                      QStringLiteral(" můžete nastavit kterýkoliv program, ve kterém chcete otevírat soubory."),
                  QStringLiteral("File ") + editor + QStringLiteral(" not found. You can edit path/program in ") + cfg +
                      QStringLiteral("."));
}

TExternalViewers::TExternalViewers() { setObjectName(QStringLiteral("externalViewers")); }

void TExternalViewers::setAssociationLookup(AssociationLookup lookup) { m_lookup = std::move(lookup); }

// A lookup set through setAssociationLookup replaces the platform query; an empty one falls back
// to it.
QString TExternalViewers::associated(const QString& path) const {
    return m_lookup ? m_lookup(path) : platform::associatedProgram(path);
}

QString TExternalViewers::openInCaption(const QString& program) const {
    return (englishActive() ? QStringLiteral("Open in ") : QStringLiteral("Otevřít v ")) + program;
}

// The second editor is whatever the desktop opens PHP files with: an empty .php file in the data
// folder is asked about and removed again. A file of that name the user keeps there is left alone.
QString TExternalViewers::probeSecondEditor() const {
    const QString probe = platform::dataFile(QStringLiteral("qx_test.php"));
    // An existing file is only queried, never created or removed.
    if (QFileInfo::exists(probe)) return associated(probe);
    platform::ensureDataFolder();
    QFile file(probe);
    const bool created = file.open(QIODevice::WriteOnly);
    file.close();
    const QString program = associated(probe);
    // Only a file this call created is removed; if creation failed, the association is still asked
    // for the missing path.
    if (created) QFile::remove(probe);
    return program;
}

void TExternalViewers::attachFileListMenu(QMenu* menu) {
    m_menuOpenInNtpd = addHidden(menu, "menu_open_in_ntpd", QStringLiteral("Otevřít v Poznámkovém bloku"));
    m_menuOpenIn = addHidden(menu, "menu_open_in", QStringLiteral("Otevřít v "));
    m_menuOpenIn2 = addHidden(menu, "menu_open_in2", QStringLiteral("Otevřít v "));
    m_openFolder = addHidden(menu, "open_folder", QStringLiteral("Otevřít složku souboru"));
    // The handlers read m_fileListTarget when triggered, so they act on the target of the last
    // prepareFileListMenu call.
    connect(m_menuOpenInNtpd, &QAction::triggered, this, [this] { OpenInEditor(m_fileListTarget); });
    connect(m_menuOpenIn, &QAction::triggered, this, [this] { openFileListAssociated(); });
    connect(m_menuOpenIn2, &QAction::triggered, this, [this] { openSecondEditor(m_fileListTarget, false); });
    connect(m_openFolder, &QAction::triggered, this, [this] { openTargetFolder(); });
}

void TExternalViewers::attachResultsMenu(QMenu* menu) {
    // Unlike the other results entries this one starts visible; prepareResultsMenu only enables or
    // disables it.
    m_popOpenInNotepad = menu->addAction(QStringLiteral("Otevřít v Poznámkovém bloku"));
    m_popOpenInNotepad->setObjectName(QStringLiteral("pop_open_in_notepad"));
    m_popOpenIn = addHidden(menu, "pop_open_in", QStringLiteral("Otevřít v "));
    m_popOpenIn2 = addHidden(menu, "pop_open_in2", QStringLiteral("Otevřít v "));
    connect(m_popOpenInNotepad, &QAction::triggered, this, [this] { OpenInEditor(m_resultsTarget); });
    connect(m_popOpenIn, &QAction::triggered, this, [this] { openResultsAssociated(); });
    connect(m_popOpenIn2, &QAction::triggered, this, [this] { openSecondEditor(m_resultsTarget, true); });
}

void TExternalViewers::prepareFileListMenu(const QString& target) {
    // Every entry is hidden first, so an empty target shows none of them and m_fileListTarget
    // keeps its previous value.
    for (QAction* action : {m_menuOpenInNtpd, m_menuOpenIn, m_menuOpenIn2, m_openFolder})
        if (action != nullptr) action->setVisible(false);
    if (target.isEmpty()) return;
    m_fileListTarget = target;
    const QString editor = editorPath();
    if (m_menuOpenInNtpd != nullptr) m_menuOpenInNtpd->setVisible(true);
    if (m_openFolder != nullptr) m_openFolder->setVisible(true);

    const QString program = associated(target);
    // Here the associated program is compared exactly with the editor path, while
    // prepareResultsMenu ignores case.
    if (!program.isEmpty() && program != editor && m_menuOpenIn != nullptr) {
        m_menuOpenIn->setText(openInCaption(QFileInfo(program).fileName()));
        m_menuOpenIn->setVisible(true);
    }
    // The probe runs only while no second editor is cached; an empty result is cached as empty, so
    // the probe repeats next time. It also shows the results menu's second entry.
    if (m_secondEditor.isEmpty()) {
        const QString second = probeSecondEditor();
        if (!second.isEmpty() && !sameIgnoringCase(second, program) && !sameIgnoringCase(second, editor)) {
            const QString caption = openInCaption(QFileInfo(second).fileName());
            if (m_menuOpenIn2 != nullptr) m_menuOpenIn2->setText(caption);
            if (m_popOpenIn2 != nullptr) {
                m_popOpenIn2->setText(caption);
                m_popOpenIn2->setVisible(true);
            }
        }
        m_secondEditor = second;
    }
    // Decided on every call, because the associated program differs from target to target.
    if (!m_secondEditor.isEmpty() && !sameIgnoringCase(m_secondEditor, program) &&
        !sameIgnoringCase(m_secondEditor, editor) && m_menuOpenIn2 != nullptr)
        m_menuOpenIn2->setVisible(true);
}

void TExternalViewers::prepareResultsMenu(const QString& target, int line) {
    m_resultsTarget = target;
    m_resultsLine = line;
    // For a missing file the target and line are stored, but every entry keeps its previous state.
    if (!fileExists(target)) return;
    const QString editor = editorPath();
    if (m_popOpenInNotepad != nullptr) m_popOpenInNotepad->setEnabled(!platform::resolveProgram(editor).isEmpty());

    const QString program = associated(target);
    const bool showAssociated = !program.isEmpty() && !sameIgnoringCase(program, editor);
    if (m_popOpenIn != nullptr) {
        if (showAssociated) m_popOpenIn->setText(openInCaption(QFileInfo(program).fileName()));
        m_popOpenIn->setVisible(showAssociated);
    }
    // Once a second editor is cached, the results menu's second entry keeps the caption and
    // visibility it already had.
    if (!m_secondEditor.isEmpty()) return;

    const QString second = probeSecondEditor();
    if (!second.isEmpty() && !sameIgnoringCase(second, program) && !sameIgnoringCase(second, editor)) {
        const QString caption = openInCaption(QFileInfo(second).fileName());
        if (m_popOpenIn2 != nullptr) {
            m_popOpenIn2->setText(caption);
            m_popOpenIn2->setVisible(true);
        }
        if (m_menuOpenIn2 != nullptr) m_menuOpenIn2->setText(caption);
        // Two programs of the same name in different folders: tell them apart by their paths.
        if (showAssociated && m_popOpenIn != nullptr && m_popOpenIn2 != nullptr && m_popOpenIn->text() == caption) {
            // For example, "C:\A\edit.exe" and "D:\B\edit.exe" both give "Open in edit.exe", so
            // both captions switch to full paths.
            m_popOpenIn->setText(openInCaption(program));
            m_popOpenIn2->setText(openInCaption(second));
        }
    } else if (m_popOpenIn2 != nullptr) {
        m_popOpenIn2->setVisible(false);
    }
    m_secondEditor = second;
    if (second == editor && m_popOpenIn2 != nullptr) m_popOpenIn2->setVisible(false);
}

void TExternalViewers::openFileListAssociated() {
    const QString program = associated(m_fileListTarget);
    if (fileExists(program)) platform::startProgram(program, {m_fileListTarget});
}

void TExternalViewers::openSecondEditor(const QString& target, bool requireTarget) {
    // The file list passes requireTarget false, so the second editor is started even for a target
    // that no longer exists; the results menu passes true.
    if (requireTarget && !fileExists(target)) return;
    if (fileExists(m_secondEditor)) platform::startProgram(m_secondEditor, {target});
}

void TExternalViewers::openResultsAssociated() {
    if (!fileExists(m_resultsTarget)) return;
    const QString program = associated(m_resultsTarget);
    if (!fileExists(program)) return;
    // The path is one argument of its own, so it needs no quotes around it.
    QStringList args{m_resultsTarget};
    if (isPsPad(program) && m_resultsLine > 0) args.append(QLatin1Char('/') + QString::number(m_resultsLine));
    platform::startProgram(program, args);
}

void TExternalViewers::openTargetFolder() {
    // A blank target does nothing; an existing file is shown in the file manager, otherwise its
    // parent folder is opened if it exists, e.g. a deleted "D:\work\a.txt" opens "D:\work".
    if (m_fileListTarget.trimmed().isEmpty()) return;
    if (QFileInfo::exists(m_fileListTarget)) {
        platform::showInFileManager(m_fileListTarget);
        return;
    }
    const QString folder = QFileInfo(m_fileListTarget).absolutePath();
    if (QFileInfo(folder).isDir()) {
        platform::openFolder(folder);
        return;
    }
    showMsgLocale(QStringLiteral("Složku souboru se nepodařilo otevřít."), QStringLiteral("The file folder could not be opened."));
}

TExternalViewers& externalViewers() {
    // Created on first use and never deleted, so the instance and its connections last until the
    // process ends.
    static TExternalViewers* viewers = new TExternalViewers;
    return *viewers;
}

} // namespace quorvex::ui
