#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quorvex::ui {

class TForm4;

// "Statistika": the extensions and encodings of the listed files in a message. The encodings
// are detected for the statistics alone; the list's display stays as it is.
void showListStatistics(QWidget* parent, const QStringList& paths);

// The information view of one listed file (double click on its entry): the information line in
// the viewer's status bar and the content, at most its first 16 MB, or an office document's
// main entry. Closed through "open in editor", the file opens in the configured editor.
void showFileInformation(const QString& path);
// The viewer filled as showFileInformation fills it, without showing it (for tests).
void fillFileInformation(TForm4& viewer, const QString& path);

} // namespace quorvex::ui
