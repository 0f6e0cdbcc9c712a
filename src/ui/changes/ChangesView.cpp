/*
 * Offers the results of the last only-show run as previews and handles restoring earlier backups.
 * One file's would-be changes can be shown as a coloured unified diff in the shared text viewer.
 * All changed files can be exported into one numbered patch in the export folder. Both previews
 * read the run's options, queue and parameters through `previewInput`, and only after
 * `changesPreviewable` has passed. Restoring lists the backup generations in
 * `TEarlierBackupsDialog`. It then reviews files changed since that backup through a `MyDialog`
 * question and hands the chosen backup file to the engine's restore, with `WindowRestoreHost` as
 * the window side.
 */
#include "ui/changes/ChangesView.h"

#include "changes/ChangePreview.h"
#include "changes/PatchExport.h"
#include "core/Printable.h"
#include "engine/Backup.h"
#include "platform/UserFolders.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/log/TextViewer.h"
#include "ui/window/MainWindow.h"
#include "ui/window/ReplaceCommand.h"
#include "ui/window/WindowRestoreHost.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace quorvex::ui {

namespace {

// Dereferences the replace command without a check. Callers reach it only after
// `changesPreviewable` has confirmed the command exists.
changes::PreviewInput previewInput(TForm1& window) {
    changes::PreviewInput input;
    TReplaceCommand* command = window.replaceCommand();
    input.options = command->lastRunOptions();
    input.queue = command->queueRows();
    input.parameters = command->specialParameters();
    return input;
}

// Lets repaints and timers run during a long preview while keeping clicks and keys queued. This
// way nothing can start another run or change the options halfway.
void keepResponsive() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

QTextEdit::ExtraSelection lineSelection(const QTextBlock& block, const QColor& background) {
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(block);
    selection.format.setBackground(background);
    // Colours the whole width of the line, not just its characters.
    selection.format.setProperty(QTextFormat::FullWidthSelection, true);
    return selection;
}

// The part of `line` (without its sign) that differs from `other`: what is left after their
// common start and end.
QTextEdit::ExtraSelection changedPart(const QTextBlock& block, const QString& other, const QColor& background) {
    // `mid(1)` drops the leading '-' or '+', so two lines differing only in their sign compare
    // equal.
    const QString line = block.text().mid(1);
    const QString counterpart = other.mid(1);
    qsizetype start = 0;
    while (start < line.size() && start < counterpart.size() && line[start] == counterpart[start]) ++start;
    qsizetype end = 0;
    // Both bounds subtract `start`, so the common end never overlaps the common start. For
    // "abcXdef" against "abcYZdef", start is 3 and end is 3, which leaves only "X" marked.
    // Identical lines give an empty selection.
    while (end < line.size() - start && end < counterpart.size() - start &&
           line[line.size() - 1 - end] == counterpart[counterpart.size() - 1 - end])
        ++end;
    QTextEdit::ExtraSelection selection;
    selection.cursor = QTextCursor(block);
    // The + 1 steps over the sign character in the document position.
    selection.cursor.setPosition(block.position() + 1 + int(start));
    selection.cursor.setPosition(block.position() + 1 + int(line.size() - end), QTextCursor::KeepAnchor);
    selection.format.setBackground(background);
    selection.format.setFontWeight(QFont::Bold);
    return selection;
}

} // namespace

bool changesPreviewable(TForm1& window) {
    TReplaceCommand* command = window.replaceCommand();
    return command && !command->running() && command->lastRunOptions().onlyShow && !command->lastRunOptions().files.isEmpty();
}

void colourDiff(QPlainTextEdit* area) {
    // Plain removed and added lines get dark tones, and the part that differs gets a brighter tone
    // of the same colour.
    const QColor removed(110, 30, 30), added(30, 90, 40), removedHit(170, 50, 50), addedHit(40, 150, 60);
    QList<QTextEdit::ExtraSelection> selections;
    QList<QTextBlock> minus, plus;
    // Pairs the i-th removed line of a run with its i-th added line. When one side has more lines,
    // the extra ones keep only their line colour. Clearing both lists starts the next run.
    auto pairUp = [&] {
        for (qsizetype i = 0; i < minus.size() && i < plus.size(); ++i) {
            selections.append(changedPart(minus[i], plus[i].text(), removedHit));
            selections.append(changedPart(plus[i], minus[i].text(), addedHit));
        }
        minus.clear();
        plus.clear();
    };
    // Lines before the first "@@" (the file header lines) are never coloured as removed or added.
    bool inHunk = false;
    for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        if (text.startsWith(QLatin1String("@@"))) {
            pairUp();
            inHunk = true;
            QTextEdit::ExtraSelection header = lineSelection(block, QColor(30, 50, 90));
            selections.append(header);
        } else if (inHunk && text.startsWith(QLatin1Char('-'))) {
            // A '-' after '+' lines starts a new run, so removed lines are never paired across an
            // added block.
            if (!plus.isEmpty()) pairUp();
            selections.append(lineSelection(block, removed));
            minus.append(block);
        } else if (inHunk && text.startsWith(QLatin1Char('+'))) {
            selections.append(lineSelection(block, added));
            plus.append(block);
        } else {
            // A context line or any other line ends the current run.
            pairUp();
        }
    }
    // Pairs a run that reaches the end of the document.
    pairUp();
    area->setExtraSelections(selections);
}

void showChanges(TForm1& window, const QString& path) {
    // An empty path or a running or non-only-show run shows nothing, without a message.
    if (!changesPreviewable(window) || path.isEmpty()) return;
    const changes::PreviewInput input = previewInput(window);
    QList<changes::FileChange> found;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The `{path}` list limits the preview to this one file; only the first change reported is
    // used.
    changes::previewChanges(input, [&found](const changes::FileChange& change) { found.append(change); }, {path},
                            keepResponsive);
    QApplication::restoreOverrideCursor();
    if (found.isEmpty()) {
        showMsgLocale(QStringLiteral("Soubor by se nezměnil: ") + printable(path),
                      QStringLiteral("The file would not change: ") + printable(path));
        return;
    }
    const changes::FileChange& change = found.first();
    // The text before the change is decoded with the run's input choice, so the diff compares
    // readable text and not raw bytes.
    const QString diff = changes::textDiff(path, changes::decodedForView(change.before, input.options.inputChoice),
                                           changes::decodedForView(change.after, 0));
    TForm4* viewer = textViewer();
    // The viewer is shared: what this view changes on it is put back afterwards.
    const QString title = viewer->windowTitle();
    const QString status = viewer->statusText();
    const bool statusShown = viewer->statusBarVisible();
    // The viewer's own title, status text and status-bar state are saved above because `setText`
    // and the lines below overwrite them.
    viewer->setText(diff);
    viewer->setWindowTitle(TForm4::captionWithZoom(
        (englishActive() ? QStringLiteral("Changes: ") : QStringLiteral("Změny: ")) + printable(path), viewer->zoom()));
    viewer->setStatusText(englishActive() ? QStringLiteral("red: removed, green: added")
                                          : QStringLiteral("červeně odebráno, zeleně přidáno"));
    viewer->setStatusBarVisible(true);
    colourDiff(viewer->textArea());
    viewer->moveCaretToStart();
    // Blocks until the viewer is closed, so everything below runs only after the user is done with
    // it.
    viewer->showModal();
    // Clears the diff colouring so it does not stay on whatever text the viewer shows next.
    viewer->textArea()->setExtraSelections({});
    viewer->setWindowTitle(title);
    viewer->setStatusText(status);
    viewer->setStatusBarVisible(statusShown);
}

void exportChanges(TForm1& window) {
    if (!changesPreviewable(window)) return;
    const changes::PreviewInput input = previewInput(window);
    // A new numbered name is picked in the export folder each time, so earlier exports are not
    // overwritten.
    const QString path = changes::numberedPatchPath(platform::exportFolder());
    // Opens a log line that the "ok" or "CHYBA" below completes on the same line, as both calls
    // pass `newLine` false.
    zapis_log_locale(QStringLiteral("Exportuji změny do ") + path + QStringLiteral("..."),
                     QStringLiteral("Exporting changes to ") + path + QStringLiteral("..."), true);
    changes::PatchWriter writer;
    QString error;
    // Paths in the patch are written relative to the common folder of all the run's files.
    bool ok = writer.open(path, changes::commonFolder(input.options.files), &error);
    if (ok) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The empty list means no file filter: every file the run would change is previewed and
        // added.
        changes::previewChanges(input, [&writer](const changes::FileChange& change) { writer.add(change); }, {},
                                keepResponsive);
        QApplication::restoreOverrideCursor();
        // Runs only when `open` succeeded; an `open` error skips the preview altogether and keeps
        // its own error text.
        ok = writer.finish(&error);
    }
    if (!ok) {
        zapis_log(QStringLiteral("CHYBA"), false);
        showMsgLocale(QStringLiteral("Změny nelze uložit do ") + path + QStringLiteral(": ") + error,
                      QStringLiteral("Cannot save the changes as ") + path + QStringLiteral(": ") + error);
        return;
    }
    zapis_log(QStringLiteral("ok"), false);
    const QString files = QString::number(writer.files());
    QString cs = QStringLiteral("Změny ") + files + QStringLiteral(" souborů exportovány do ") + path;
    QString en = QStringLiteral("Changes of ") + files + QStringLiteral(" files saved as ") + path;
    // The extra line appears only when some files went in as binary patches, and it gives their
    // count.
    if (!writer.binaryFiles().isEmpty()) {
        const QString binary = QString::number(writer.binaryFiles().size());
        cs += QStringLiteral("\n") + binary + QStringLiteral(" z nich jako binární patch (jen pro git apply)");
        en += QStringLiteral("\n") + binary + QStringLiteral(" of them as binary patches (git apply only)");
    }
    showMsgLocale(cs, en);
}

TEarlierBackupsDialog::TEarlierBackupsDialog(const QList<changes::BackupGeneration>& generations, QWidget* parent)
    : QDialog(parent) {
    const bool english = englishActive();
    setObjectName(QStringLiteral("EarlierBackups"));
    setWindowTitle(english ? QStringLiteral("Restore an earlier backup") : QStringLiteral("Obnovit starší zálohu"));
    resize(640, 320);
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("earlier_backups"));
    m_list->setRootIsDecorated(false);
    m_list->setAccessibleName(english ? QStringLiteral("Earlier backups") : QStringLiteral("Starší zálohy"));
    m_list->setAccessibleDescription(english ? QStringLiteral("Date, time, number of files and the find text of each backup")
                                             : QStringLiteral("Datum, čas, počet souborů a hledaný text každé zálohy"));
    m_list->setHeaderLabels(english ? QStringList{QStringLiteral("Date"), QStringLiteral("Time"), QStringLiteral("Files"),
                                                  QStringLiteral("Find text")}
                                    : QStringList{QStringLiteral("Datum"), QStringLiteral("Čas"), QStringLiteral("Souborů"),
                                                  QStringLiteral("Hledaný text")});
    for (const changes::BackupGeneration& g : generations) {
        // The find text is cut to 200 characters and its control characters are made visible, so
        // one row stays one line. The same text also becomes the tooltip of the find-text column.
        QString find = printable(g.findText.left(200));
        // Local time in the program's own numeric form, whatever the system locale names.
        const QDateTime local = g.time.toLocalTime();
        // Items are added in the order of `generations`, so a row's index is also the index into
        // that list.
        auto* item = new QTreeWidgetItem(m_list, {local.toString(QStringLiteral("d.M.yyyy")),
                                                  local.toString(QStringLiteral("HH:mm:ss")),
                                                  QString::number(g.fileCount), find});
        item->setToolTip(3, find);
    }
    // The find-text column takes the spare width; date and time fit their contents.
    m_list->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    m_list->resizeColumnToContents(0);
    m_list->resizeColumnToContents(1);
    // The first row is made current so "Restore" works without a click; an empty list leaves
    // nothing current.
    if (m_list->topLevelItemCount() > 0) m_list->setCurrentItem(m_list->topLevelItem(0));
    layout->addWidget(m_list);
    auto* buttons = new QDialogButtonBox(this);
    m_restore = buttons->addButton(english ? QStringLiteral("Restore") : QStringLiteral("Obnovit"), QDialogButtonBox::AcceptRole);
    m_restore->setObjectName(QStringLiteral("restore_earlier_ok"));
    QPushButton* close = buttons->addButton(english ? QStringLiteral("Close") : QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("restore_earlier_close"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double-click accepts with the clicked row, which is already current by then.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
}

int TEarlierBackupsDialog::chosen() const {
    QTreeWidgetItem* item = m_list->currentItem();
    // -1 only when no row is current, such as when the list is empty.
    return item ? m_list->indexOfTopLevelItem(item) : -1;
}

void restoreEarlierBackup(TForm1& window, QPushButton* restoreButton) {
    const QList<changes::BackupGeneration> generations = changes::listGenerations(engine::backupFilePath());
    if (generations.isEmpty()) {
        showMsgLocale(QStringLiteral("Nebyla nalezena žádná starší záloha"), QStringLiteral("No earlier backup found"));
        return;
    }
    TEarlierBackupsDialog dialog(generations, &window);
    // Cancelling, closing the window or having no current row ends without restoring.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen() < 0) return;
    const changes::BackupGeneration& generation = generations.at(dialog.chosen());
    const auto review = changes::changedFilesReview(
        changes::readWrittenNote(changes::writtenNotePath(generation.backupFile)), [&window](const QStringList& changed) {
            const changes::ChangedFilesQuestion q = changes::changedFilesQuestion(changed);
            const QString text = pickText(q.text);
            QStringList buttons;
            for (const LocalText& button : q.buttons) buttons.append(pickText(button));
            // Unattended, nothing changed since is overwritten: the restore is cancelled.
            return changes::changedFilesAnswer(MyDialog(pickText(q.caption), text, 130 + 12 * int(text.count(QLatin1Char('\n'))),
                                                        buttons, DlgType::Confirmation, mbYes | mbNo | mbCancel, &window, 3));
        });
    WindowRestoreHost host(window, restoreButton);
    // `WindowRestoreHost` ties the restore to the window and the normal restore's button.
    engine::restoreFromBackupFile(generation.backupFile, host, {}, review);
}

} // namespace quorvex::ui
