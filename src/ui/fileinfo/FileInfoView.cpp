/*
 * Shows statistics for the working list and an information view for one of its files.
 * showListStatistics passes encoding detection to office::statisticsText as a callback and shows
 * the result in a one-button information dialog whose height comes from the text.
 * showFileInformation first checks that the path names an existing file and otherwise only logs a
 * hint. It fills the shared text viewer through fillFileInformation, shows it modally, and
 * afterwards opens the file in the editor if the viewer reports that request. fillFileInformation
 * resets the viewer's text and controls before it writes either the content or the error, then
 * appends the notes.
 */
#include "ui/fileinfo/FileInfoView.h"

#include "encoding/EncodingDetection.h"
#include "office/FileInformation.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/ExternalViewers.h"
#include "ui/log/LogView.h"
#include "ui/log/TextViewer.h"

#include <QFileInfo>
#include <QPlainTextEdit>

namespace quorvex::ui {

void showListStatistics(QWidget* parent, const QStringList& paths) {
    if (paths.isEmpty())
        return;
    // The flag is true while Czech is active, and each path's encoding is detected by the lambda
    // at this point.
    const QString text = office::statisticsText(paths, !englishActive(),
                                                [](const QString& path) { return encoding::DetectEncodingName(path); });
    MyDialog(QStringLiteral("Statistika souborů"), text, office::statisticsDialogHeight(text), {QStringLiteral("OK")},
             DlgType::Information, mbOK, parent);
}

void fillFileInformation(TForm4& viewer, const QString& path) {
    const office::FileInformation info = office::readFileInformation(path);
    viewer.setText(QString());
    // Long paths keep only their last 200 characters: a 250-character path shows as "..." followed
    // by characters 51 to 250.
    viewer.setWindowTitle(path.size() > 200 ? QStringLiteral("...") + path.right(200) : path);
    viewer.setStatusText(info.infoLine(!englishActive()));
    viewer.setStatusBarVisible(true);
    viewer.setOpenInEditorVisible(true);
    viewer.setClearLogVisible(false);
    // An error is recognised by its Czech text alone, and it takes the place of the file's
    // content.
    if (!info.error.cs.isEmpty())
        viewer.setText(pickText(info.error));
    else
        viewer.setText(info.text);
    // The notes stand out from the file's own text.
    auto note = [&](const LocalText& text) {
        viewer.textArea()->appendHtml(QStringLiteral("<span style=\"color:#ff8080\">") + pickText(text).toHtmlEscaped() +
                                      QStringLiteral("</span>"));
    };
    if (info.cutShort)
        note(office::FileInformation::cutShortNote());
    if (info.binaryNote)
        note(office::FileInformation::binaryDataNote());
    viewer.moveCaretToStart();
}

void showFileInformation(const QString& path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        zapis_log_locale(QStringLiteral("Není vybrán žádný soubor. Soubory můžete přetáhnout myší."),
                         QStringLiteral("No file selected"), true);
        return;
    }
    TForm4* viewer = textViewer();
    fillFileInformation(*viewer, path);
    viewer->showModal();
    if (viewer->openInEditorRequested())
        OpenInEditor(path);
}

} // namespace quorvex::ui
