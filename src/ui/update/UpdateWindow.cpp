/*
 * Runs the update window: the current and latest version, a download with progress, the changelog,
 * and the on-startup check setting. A download reads the endpoints from the config file, keeps
 * those allowedAddresses lets through, hands them to an UpdateDownload and, when it finishes,
 * installs the file and restarts the program through the quitter. The changelog is fetched with
 * one POST request and shown in the text viewer. downloadEnded and changelogEnded tell the owner
 * that each action is over, whatever its outcome.
 */
#include "ui/update/UpdateWindow.h"

#include "core/Printable.h"
#include "platform/DataFolder.h"
#include "settings/ConfigFile.h"
#include "settings/ConfigWriters.h"
#include "ui/dialogs/MyDialog.h"
#include "ui/language/ActiveLanguage.h"
#include "ui/log/LogView.h"
#include "ui/log/TextViewer.h"
#include "ui/window/MainWindow.h"
#include "ui/window/Settings.h"
#include "update/HttpAttempt.h"
#include "update/UpdateEndpoints.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace quorvex::ui {

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

TForm_update::Quitter& quitter() {
    // The default quitter posts the exit to the event loop, so the caller finishes its slot and
    // its message boxes before the application leaves; setQuitter replaces it for the whole
    // process.
    static TForm_update::Quitter q = [] {
        QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    };
    return q;
}

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The addresses of the endpoints that may be used; the others are logged and left out.
QList<QUrl> allowedAddresses(const std::initializer_list<std::pair<QUrl, QUrl>>& endpoints) {
    QList<QUrl> addresses;
    for (const auto& [base, address] : endpoints) {
        // An empty base leaves its pair out silently; only a non-empty base that fails
        // endpointAllowed is logged. The address appended is the second of the pair, so the order
        // of the pairs is the order of the returned list.
        if (base.isEmpty()) continue;
        if (!update::endpointAllowed(base)) {
            zapis_log_locale(u8("adresa aktualizací nepoužívá https, nepoužije se: ") + base.toString(),
                             QStringLiteral("the update address does not use https and is not used: ") + base.toString(), true);
            continue;
        }
        addresses.append(address);
    }
    return addresses;
}

} // namespace

void TForm_update::setQuitter(Quitter q) { quitter() = std::move(q); }

LocalText TForm_update::systemInstallText() {
    return {u8("Program je nainstalován v systémové složce, do které nelze zapisovat. Aktualizujte jej "
               "správcem balíčků systému."),
            QStringLiteral("The program is installed in a system folder that cannot be written to. Update it "
                           "through the system's package manager.")};
}

// A modeless tool window owned by the main window; the network manager is its child and lives as
// long as the window does.
TForm_update::TForm_update(TForm1& main)
    : QDialog(&main, Qt::Tool), m_main(main), m_programPath(QCoreApplication::applicationFilePath()),
      m_network(new QNetworkAccessManager(this)) {
    setObjectName(QStringLiteral("Form_update"));
    setWindowTitle(QStringLiteral("Aktualizace"));
    setModal(false);

    m_label1 = named(new QLabel(u8("Je dostupná aktualizace"), this), "Label1");
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    // The version comes from the network: shown as plain text, never as markup.
    m_currver = named(new QLabel(this), "lbl_currver");
    m_latestver = named(new QLabel(this), "lbl_latestver");
    for (QLabel* label : {m_currver, m_latestver}) label->setTextFormat(Qt::PlainText);
    m_progress = named(new QProgressBar(this), "ProgressBar1");
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_downloadButton = named(new QPushButton(QStringLiteral("&Download"), this), "btn_download");
    m_changelogButton = named(new QPushButton(u8("Zobrazit změny"), this), "Button1");
    m_cancel = named(new QPushButton(u8("Zrušit"), this), "Button2");
    m_check = named(new QCheckBox(u8("Kontrolovat aktualizace"), this), "chck_checknewver");
    m_check->setChecked(true);
    m_check->setToolTip(u8("Zda provádět kontrolu při každém spuštění"));
    m_downloadButton->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_label1);
    layout->addWidget(m_currver);
    layout->addWidget(m_latestver);
    layout->addWidget(m_progress);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_changelogButton);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    layout->addWidget(m_check);
    // The fixed size is the layout's hint, widened to at least 360 pixels.
    setFixedSize(sizeHint().expandedTo(QSize(360, 0)));

    connect(m_downloadButton, &QPushButton::clicked, this, &TForm_update::download);
    connect(m_changelogButton, &QPushButton::clicked, this, &TForm_update::showChangelog);
    // Esc closes the window through reject(), as "Zrušit" does.
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes only from the user, so setChecked in the constructor and in setVersions writes
    // nothing to the config.
    connect(m_check, &QCheckBox::clicked, this, &TForm_update::onCheckToggled);
}

TForm_update::~TForm_update() = default;

void TForm_update::setVersions(const QString& latest) {
    const bool english = englishActive();
    const QString current = QLatin1String(kVersionLabel);
    m_currver->setText((english ? QStringLiteral("Current version:") : QStringLiteral("Tato verze:")) + QLatin1Char(' ') + current);
    m_latestver->setText((english ? QStringLiteral("Latest version:") : u8("Nejnovější verze:")) + QLatin1Char(' ') + latest);
    // The box shows the current setting each time the window is filled, after which the window is
    // centred on its screen.
    m_check->setChecked(m_main.settings()->updateCheck());
    if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

void TForm_update::onCheckToggled(bool on) {
    // Both the setting in memory and the config file change, so the choice holds for this run and
    // later ones.
    m_main.settings()->setUpdateCheck(on);
    settings::writeUpdateCheck(settings::configPath(), on);
}

void TForm_update::download() {
    if (busy()) return;
    // A program the package manager installed is updated by it, not by replacing itself.
    if (update::systemInstall(m_programPath)) {
        showMsgLocale(systemInstallText());
        return;
    }
    const update::UpdateEndpoints endpoints = update::readUpdateEndpoints(settings::configPath());
    const QString label = QLatin1String(kVersionLabel);
    const QList<QUrl> addresses =
        allowedAddresses({{endpoints.primary, update::downloadAddress(endpoints.primary, label)},
                          {endpoints.fallback, update::fallbackDownloadAddress(endpoints.fallback, label)}});

    const QString downloadFile = platform::dataFile(QStringLiteral("QX_aktualizace.zip"));
    // An earlier download file is removed first, so no old archive is left at the path the
    // download writes.
    if (QFileInfo::exists(downloadFile)) QFile::remove(downloadFile);
    zapis_log_locale(u8("Stahuji nejnovější verzi..."), QStringLiteral("Downloading latest version..."), true);
    // The button stays disabled until onDownloaded, which enables it again for every outcome.
    m_downloadButton->setEnabled(false);
    m_download = new update::UpdateDownload(addresses, downloadFile, this);
    connect(m_download, &update::UpdateDownload::progress, m_progress, &QProgressBar::setValue);
    connect(m_download, &update::UpdateDownload::finished, this, &TForm_update::onDownloaded);
    m_download->start();
}

void TForm_update::reject() {
    // A running download is cancelled before the window closes.
    if (m_download) m_download->cancel();
    QDialog::reject();
}

void TForm_update::onDownloaded(const update::UpdateDownload::Result& result) {
    // This slot runs from the download's own signal, so the object is deleted later rather than
    // while it is still emitting; clearing the pointer tells reject that no download is running.
    m_download->deleteLater();
    m_download = nullptr;
    m_downloadButton->setEnabled(true);
    if (result.cancelled) {
        zapis_log_locale(u8("stahování aktualizace zrušeno"), QStringLiteral("update download cancelled"), true);
    } else if (!result.ok) {
        const QString why = printable(result.errorText);
        showMsgLocale(u8("Stažení selhalo pro obě domény: ") + why, QStringLiteral("Stažení selhalo pro obě domény: ") + why);
    } else {
        install(result.file);
    }
    // Emitted after every outcome, including a cancel or a failed install.
    Q_EMIT downloadEnded();
}

void TForm_update::install(const QString& file) {
    using Status = update::InstallOutcome::Status;
    const update::InstallOutcome outcome = update::installUpdate(m_programPath, file);
    const QString detail = printable(outcome.detail);
    const QString candidate = printable(outcome.candidate);
    // Every status but Installed shows or logs its message and returns, leaving the program as it
    // is.
    switch (outcome.status) {
    case Status::SystemInstall:
        showMsgLocale(systemInstallText());
        return;
    case Status::BadArchive:
        zapis_log_locale(u8("aktualizace odmítnuta: ") + detail, QStringLiteral("update refused: ") + detail, true);
        showMsgLocale(u8("Chyba při rozbalování staženého souboru ") + candidate, QStringLiteral("Error when unziping ") + candidate);
        return;
    case Status::NotAProgram:
        zapis_log_locale(u8("aktualizace odmítnuta: ") + detail, QStringLiteral("update refused: ") + detail, true);
        showMsgLocale(u8("Stažený soubor není program pro tento počítač: ") + candidate,
                      QStringLiteral("The downloaded file is not a program for this computer: ") + candidate);
        return;
    case Status::Failed:
        showMsgLocale(u8("Aktualizaci se nepodařilo nainstalovat, program zůstává v dosavadní verzi: ") + detail,
                      QStringLiteral("The update could not be installed, the program stays at its current version: ") + detail);
        return;
    case Status::Installed:
        break;
    }
    showMsgLocale(u8("Proběhne restart aplikace"), QStringLiteral("The application will restart"));
    // The new program is started detached only if its file is there; the quit runs either way.
    if (QFileInfo::exists(m_programPath)) QProcess::startDetached(m_programPath, {});
    quitter()();
}

void TForm_update::showChangelog() {
    if (busy()) return;
    const update::UpdateEndpoints endpoints = update::readUpdateEndpoints(settings::configPath());
    // Only the primary endpoint serves the changelog; if it is left out, the "unavailable" message
    // shows and changelogEnded is still emitted.
    const QList<QUrl> addresses = allowedAddresses({{endpoints.primary, update::changelogAddress(endpoints.primary)}});
    const LocalText unavailable{u8("Nepodařilo se načíst seznam změn. Zkuste to prosím později."),
                                QStringLiteral("Unable to download changelog, try it later.")};
    if (addresses.isEmpty()) {
        showMsgLocale(unavailable);
        Q_EMIT changelogEnded();
        return;
    }
    update::HttpRequest request;
    request.url = addresses.first();
    request.verb = "POST";
    request.formBody = true;
    // 4 << 20 is 4194304 bytes, a 4 MiB limit on the reply.
    request.maxBytes = 4 << 20;
    // The flag and the disabled button hold for the whole request and are reset first thing in the
    // reply callback.
    m_changelogBusy = true;
    m_changelogButton->setEnabled(false);
    // The callback captures the message by value, since showChangelog has returned by the time it
    // runs.
    update::startRequest(*m_network, request, [this, unavailable](const update::HttpResult& result) {
        m_changelogBusy = false;
        m_changelogButton->setEnabled(true);
        const QString text = QString::fromUtf8(result.body);
        if (!result.ok) {
            showMsgLocale(printable(result.errorText), printable(result.errorText));
        } else if (text.isEmpty()) {
            showMsgLocale(unavailable);
        } else {
            TForm4* viewer = textViewer();
            viewer->setWindowTitle(englishActive() ? QStringLiteral("Changelog") : u8("Přehled nových vymožeností"));
            viewer->setStatusText(QString());
            viewer->setOpenInEditorVisible(false);
            viewer->setClearLogVisible(false);
            viewer->setText(text);
            viewer->setTabStopPoints(42);
            viewer->moveCaretToStart();
            // changelogEnded is emitted before showModal, which blocks until the viewer closes;
            // the return keeps the signal to once per request, since the other branches emit it
            // below.
            Q_EMIT changelogEnded();
            viewer->showModal();
            return;
        }
        Q_EMIT changelogEnded();
    });
}

} // namespace quorvex::ui
