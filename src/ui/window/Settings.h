#pragma once

#include "settings/ConfigLoad.h"
#include "settings/ConfigSave.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace quorvex::ui {

class TForm1;

// The window's side of qx.cfg: puts loaded settings into the controls (first pass while the main
// window is created, second pass once every window exists), reads them back for "ulož
// nastavení", and runs the save menu's "editovat nastavení" and "obnovit nastavení".
//
// Settings of tools that have no controls yet are carried: what was loaded (or the default) is
// written back unchanged by the next save, so nothing a user stored gets lost.
class TSettings : public QObject {
    Q_OBJECT
public:
    explicit TSettings(TForm1& window);

    // Reads qx.cfg of the data folder and applies the first pass. A file that is missing or cannot
    // be read leaves every default and logs nothing.
    void loadFirstPass();
    void applyFirstPass(const settings::LoadedConfig& config);
    // The settings kept for later windows, then the language and the folder browser.
    void applySecondPass();

    // Whether a width came from the file (otherwise the window is made 765 wide).
    bool widthRead() const { return m_widthRead; }
    // The start-up update check, switched off by "update_check=FALSE".
    bool updateCheck() const { return m_updateCheck; }
    // The update window's check box switches it at once.
    void setUpdateCheck(bool on) { m_updateCheck = on; }

    // The value of every key as a save writes it now.
    settings::SaveValues collect() const;
    // A setting held for a tool without controls (its written form), or an empty text.
    QString carried(const QString& key) const { return m_carried.value(key); }

    // "ulož nastavení".
    void save();
    // "obnovit nastavení": keep or delete the history, then offer a restart.
    void restore();
    // "editovat nastavení".
    void edit();

    // How the restart after a restore starts the program anew; tests replace it.
    using Restarter = std::function<void()>;
    static void setRestarter(Restarter restarter);
    // The arguments of the restarted program: the data folder chosen on the command line, so
    // that the new instance reads the file just restored.
    static void setRestartArguments(const QStringList& arguments);

private:
    void applySetting(const settings::LoadedSetting& setting);
    void applyPending(const settings::PendingSetting& pending);
    settings::SaveGroups saveGroups() const;
    void setSaveGroups(const settings::SaveGroups& groups);

    TForm1& m_window;
    QList<settings::PendingSetting> m_pending;
    QString m_language;
    bool m_openBrowser = false;
    bool m_widthRead = false;
    bool m_updateCheck = true;
    QHash<QString, QString> m_carried;
};

} // namespace quorvex::ui
