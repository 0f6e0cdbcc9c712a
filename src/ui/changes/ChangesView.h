#pragma once

#include "changes/BackupGenerations.h"

#include <QDialog>
#include <QList>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace quorvex::ui {

class TForm1;

// "Zobrazit změny": the changes the last only-show run would have written to `path`, as a
// unified diff of the decoded texts in the text viewer.
void showChanges(TForm1& window, const QString& path);

// "Export změn": one patch of every file the last only-show run would have changed, written to
// the export folder as "qx_changes" + n + ".patch".
void exportChanges(TForm1& window);

// The last run was an only-show run and no run goes on now.
bool changesPreviewable(TForm1& window);

// Colours a unified diff shown in `area`: removed lines red, added lines green, hunk headers
// blue, and in a changed line the part that differs from its counterpart marked.
void colourDiff(QPlainTextEdit* area);

// "obnovit starší zálohu…": the list of earlier backups, and the restore of the chosen one with
// the question about files changed since. `restoreButton` is the normal restore's button.
void restoreEarlierBackup(TForm1& window, QPushButton* restoreButton);

// The list of earlier backups: date, time, number of files and the find text of each; "Obnovit"
// accepts with the chosen one.
class TEarlierBackupsDialog : public QDialog {
    Q_OBJECT
public:
    TEarlierBackupsDialog(const QList<changes::BackupGeneration>& generations, QWidget* parent = nullptr);
    int chosen() const; // index into the list, -1 when none
    QTreeWidget* list() const { return m_list; }
    QPushButton* restoreButton() const { return m_restore; }

private:
    QTreeWidget* m_list;
    QPushButton* m_restore;
};

} // namespace quorvex::ui
