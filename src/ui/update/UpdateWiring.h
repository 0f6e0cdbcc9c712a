#pragma once

#include <QPointer>
#include <QStringList>

namespace quorvex::update {
class TCheckNewVer;
}

namespace quorvex::ui {

class TForm1;
class TForm_update;

// Creates the update window (owned by the main window) and lets the label `checknewver` open
// the product's web page in the browser.
TForm_update* createUpdateWindow(TForm1& main);
TForm_update* updateWindow(TForm1& main);

// Whether start-up checks for a newer version: only without arguments, with the update flag
// on and for a version label without "beta".
bool updateCheckWanted(const QStringList& arguments, bool updateFlag, const QString& versionLabel);

// Starts the check in its own thread, which deletes itself when done. Nothing starts (and no
// log line is written) when no update address is configured.
QPointer<update::TCheckNewVer> startUpdateCheck(TForm1& main);

// checknewverClick: the web page (of "update_web_url", else of the primary endpoint) in the
// default browser. Nothing happens without an address.
void openUpdateWebPage();

} // namespace quorvex::ui
