#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace quorvex::ui {

// The "notepad" setting: the editor files are opened in. Defaults to the platform's editor.
QString configuredEditor();
void setConfiguredEditor(const QString& program);

// Opens an existing file in the configured editor; a missing file does nothing, a missing
// editor gets a message naming the setting's file.
void OpenInEditor(const QString& path);

// The "Open in ..." entries of the file-list menu and of the results menu: the configured
// editor, the program associated with the file, and a second editor found once per run as the
// program associated with PHP files (usually a programmer's editor), plus the file's folder.
class TExternalViewers : public QObject {
    Q_OBJECT
public:
    TExternalViewers();

    // Appends menu_open_in_ntpd, menu_open_in, menu_open_in2 and open_folder (all hidden).
    void attachFileListMenu(QMenu* menu);
    // Called when the file-list menu opens; an empty target means the mouse is not over an entry.
    void prepareFileListMenu(const QString& target);

    // Appends pop_open_in_notepad, pop_open_in and pop_open_in2.
    void attachResultsMenu(QMenu* menu);
    // Called when the results menu opens; `line` is the line to jump to (0 = none).
    void prepareResultsMenu(const QString& target, int line);

    // The second editor found so far (empty while unknown).
    QString secondEditor() const { return m_secondEditor; }

    // Tests replace the association lookup; an empty function restores the real one.
    using AssociationLookup = std::function<QString(const QString& path)>;
    void setAssociationLookup(AssociationLookup lookup);
    // Forgets the second editor, as at the start of a run.
    void resetSecondEditor() { m_secondEditor.clear(); }

private:
    QString associated(const QString& path) const;
    QString probeSecondEditor() const;
    QString openInCaption(const QString& program) const;

    void openFileListAssociated();
    void openSecondEditor(const QString& target, bool requireTarget);
    void openResultsAssociated();
    void openTargetFolder();

    AssociationLookup m_lookup;
    QString m_secondEditor;
    QString m_fileListTarget;
    QString m_resultsTarget;
    int m_resultsLine = 0;

    // The entries live in the window's menus; the program's one instance outlives a window.
    QPointer<QAction> m_menuOpenInNtpd;
    QPointer<QAction> m_menuOpenIn;
    QPointer<QAction> m_menuOpenIn2;
    QPointer<QAction> m_openFolder;
    QPointer<QAction> m_popOpenInNotepad;
    QPointer<QAction> m_popOpenIn;
    QPointer<QAction> m_popOpenIn2;
};

// The one instance of the program.
TExternalViewers& externalViewers();

} // namespace quorvex::ui
