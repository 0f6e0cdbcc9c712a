#pragma once

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

namespace quorvex::engine {
struct RunSummary;
}

namespace quorvex::ui {

class TForm1;

// The program's start: the windows in their fixed order, the main window's preparation around
// the first settings pass, the final stage (fade-in, second pass) and the command-line options.
class TProgramStart : public QObject {
    Q_OBJECT
public:
    // `arguments` without the program's own name.
    explicit TProgramStart(QStringList arguments, QObject* parent = nullptr);
    ~TProgramStart() override;

    // Creates every window and runs start-up to its end, the command-line options included.
    void run();

    TForm1* mainWindow() const { return m_main.get(); }
    // "-close" was given and the program is to end (with exitCode()): a run has ended since, or
    // no run could be started.
    bool closing() const { return m_closing; }
    bool closeAfterRun() const { return m_closeAfterRun; }
    // The exit status after "-close": 0 for a run that ended with every file in order, 1 for a
    // run with files in error, a run given up or stopped, files of the saved list that could not
    // be listed, or a run that did not start.
    int exitCode() const { return m_exitCode; }

private:
    void createMainWindow();
    void finalStage();
    void processArguments();
    void onRunFinished(const engine::RunSummary& summary);
    void endProgram(int code);

    QStringList m_arguments;
    std::unique_ptr<TForm1> m_main;
    bool m_closeAfterRun = false;
    bool m_closing = false;
    bool m_runRequested = false;
    bool m_queueMissing = false; // "-loadqueue" or "-importcsv" could not fill the queue
    std::optional<int> m_endedRunCode; // the status the last ended run calls for
    int m_exitCode = 0;
};

} // namespace quorvex::ui
