#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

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
    // "-close" was given and a run has ended since: the program is to end with status 0.
    bool closing() const { return m_closing; }
    bool closeAfterRun() const { return m_closeAfterRun; }

private:
    void createMainWindow();
    void finalStage();
    void processArguments();
    void onRunFinished();

    QStringList m_arguments;
    std::unique_ptr<TForm1> m_main;
    bool m_closeAfterRun = false;
    bool m_closing = false;
};

} // namespace quorvex::ui
