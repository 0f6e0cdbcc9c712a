#pragma once

#include "filenames/FileNameRunHost.h"
#include "filenames/TFilenameChange.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace quorvex::ui {

class TForm1;
class TFileNamesPanel;
class TGuiFileNameHost;

// `Button27`: starts the rename run of the file-name tab, and while it runs asks whether to stop
// it. At the end the list follows the new names and the Results tab shows the run.
class TFileNameCommand : public QObject {
    Q_OBJECT
public:
    TFileNameCommand(TForm1& window, TFileNamesPanel& panel);
    ~TFileNameCommand() override;

    void startStop();
    bool running() const { return !m_worker.isNull(); }
    filenames::TFilenameChange* worker() const { return m_worker.data(); }

Q_SIGNALS:
    void runFinished(const filenames::FileNameRunSummary& summary);

private:
    bool start();
    void stop();
    bool otherWorkGoing() const;
    void updateStartButton();
    void setRunningLook(bool running);
    void entryRenamed(int index, const QString& oldPath, const QString& newPath);
    void endOfRun(const filenames::FileNameRunSummary& summary);

    TForm1& m_window;
    TFileNamesPanel& m_panel;
    QPointer<filenames::TFilenameChange> m_worker;
    std::shared_ptr<TGuiFileNameHost> m_host;
};

} // namespace quorvex::ui
