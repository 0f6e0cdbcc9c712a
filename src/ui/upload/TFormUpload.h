#pragma once

#include "upload/UploadRun.h"

#include <QDialog>
#include <QStringList>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QToolButton;

namespace quorvex::ui {

class TForm_upload_settings;

// "Upload": shows the script built for the upload list, lets the user pick how existing remote
// files are treated, runs the client in the background (the window stays usable and the run can
// be cancelled) and reports the outcome from the client's log.
class TForm_upload : public QDialog {
    Q_OBJECT
public:
    explicit TForm_upload(TForm_upload_settings& settings, QWidget* parent = nullptr);
    ~TForm_upload() override;

    // The upload list; the next showing builds the script for it.
    void setUploadList(const QStringList& files);
    const QStringList& uploadList() const { return m_files; }

    // Clears the preview and builds the script from scratch.
    void rebuildScript();
    // "Upload": writes the preview into the script file and starts the client.
    void startUpload();
    // Ends a running client.
    void cancelUpload();
    bool running() const;

    int uploadMode() const;
    void setUploadMode(int mode);
    bool stopOnError() const;
    void setStopOnError(bool on);

    // The script as the client gets it: the preview without the result lines added after a run.
    QString scriptText() const;
    QTextEdit* preview() const { return m_preview; }
    // The settings window, opened by the settings button.
    void openSettings();

Q_SIGNALS:
    // A run ended and its outcome is shown.
    void runFinished();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void reject() override;

private:
    void onRunFinished(const upload::RunOutcome& outcome);
    void appendLine(const QString& text, const QColor& colour, bool result);
    void setBusy(bool busy);

    TForm_upload_settings& m_settings;
    QStringList m_files;
    int m_expected = 0;
    bool m_resultShown = false;
    bool m_canUpload = false;
    upload::UploadRun* m_run = nullptr;

    QLabel* m_label = nullptr;
    QToolButton* m_settingsButton = nullptr;
    QTextEdit* m_preview = nullptr;
    QAction* m_allowEdit = nullptr;
    QComboBox* m_mode = nullptr;
    QCheckBox* m_stopOnError = nullptr;
    QPushButton* m_upload = nullptr;
    QPushButton* m_cancel = nullptr;
    QProgressBar* m_busy = nullptr;
};

} // namespace quorvex::ui
