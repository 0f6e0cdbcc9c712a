#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace quorvex::ui {

class TForm1;
class TForm_upload;
class TForm_upload_settings;

// The upload behind the main window: owns the upload window and its settings window, answers
// the three entry points (the file list's "Upload označených", the Results tab's "upload
// zobrazených" and the row menu's "Upload souboru") and shows them once it exists.
class TUploadTool : public QObject {
    Q_OBJECT
public:
    explicit TUploadTool(TForm1& window);
    ~TUploadTool() override;

    // Both windows are made when first needed (a stored winscp_ line at start-up, or an upload).
    TForm_upload* uploadWindow();
    TForm_upload_settings* settingsWindow();

    // Fills the upload list and shows the upload window modally; returns at once.
    void openUpload(const QStringList& files);

    // The stored settings: "winscp_" values at start-up, and the upload mode and stop-on-error
    // box as the settings save carries them.
    void applyStored(const QString& key, const QString& value);
    void putSettings(const QHash<QString, QString>& values);
    void takeSettings(QHash<QString, QString>& values) const;

private:
    void uploadMarked(const QStringList& paths);
    void uploadFromRowMenu();

    TForm1& m_window;
    TForm_upload_settings* m_settings = nullptr;
    TForm_upload* m_upload = nullptr;
    // The mode and the stop-on-error box while the upload window does not exist yet.
    int m_mode = 0;
    bool m_stopOnError = false;
};

} // namespace quorvex::ui
