#pragma once

#include "core/LocalText.h"
#include "update/UpdateDownload.h"
#include "update/UpdateInstall.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QLabel;
class QNetworkAccessManager;
class QProgressBar;
class QPushButton;

namespace quorvex::ui {

class TForm1;

// The update window (objectName "Form_update"): the current and the latest version, the
// download with its progress, the change list, and the check box of the start-up check.
// Not modal; created once at start and shown when the check finds a newer version.
class TForm_update : public QDialog {
    Q_OBJECT
public:
    explicit TForm_update(TForm1& main);
    ~TForm_update() override;

    // Fills lbl_currver and lbl_latestver in the active language.
    void setVersions(const QString& latest);

    // btn_download: downloads the latest version and installs it (asynchronously).
    void download();
    // Button1: fetches the change list and shows it in the text viewer.
    void showChangelog();

    // The program that an install replaces (the running program unless a test says otherwise).
    void setProgramPath(const QString& path) { m_programPath = path; }
    QString programPath() const { return m_programPath; }

    // How the program ends after starting the new version; tests replace it.
    using Quitter = std::function<void()>;
    static void setQuitter(Quitter quitter);

    bool busy() const { return m_download != nullptr || m_changelogBusy; }

    // The texts the window shows.
    static LocalText systemInstallText();

protected:
    // "Zrušit" and Esc: a running download is cancelled with the window.
    void reject() override;

Q_SIGNALS:
    // The download and install came to an end (whatever the outcome); for whoever waits.
    void downloadEnded();
    void changelogEnded();

private:
    void onDownloaded(const update::UpdateDownload::Result& result);
    void install(const QString& file);
    void onCheckToggled(bool on);

    TForm1& m_main;
    QLabel* m_label1;
    QLabel* m_currver;
    QLabel* m_latestver;
    QProgressBar* m_progress;
    QPushButton* m_downloadButton;
    QPushButton* m_changelogButton;
    QPushButton* m_cancel;
    QCheckBox* m_check;
    QString m_programPath;
    update::UpdateDownload* m_download = nullptr;
    QNetworkAccessManager* m_network;
    bool m_changelogBusy = false;
};

} // namespace quorvex::ui
