// Runs the restore from the common backup file of a data folder without a window, answering
// "Ano" to its question, and prints what it logs. For scripts that check what a restore puts back.
//
//   qx_restore_tool DATA_FOLDER
//
// Exit status: 0 nothing failed (records the restore itself does not trust are skipped, not
// failed), 1 some files could not be written back, 2 wrong use, 3 no backup (the file is missing
// or holds no record).
#include "engine/Restore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace quorvex;

namespace {

class AnsweringHost : public engine::RestoreHost {
public:
    bool english() const override { return true; }
    void log(const LocalText& text, bool newLine) override {
        if (newLine && !m_lineOpen) m_lineOpen = true;
        else if (newLine) m_out << '\n';
        m_out << text.en;
        m_out.flush();
    }
    void showProgress(qint64) override {}
    void setProgress(qint64) override {}
    void hideProgress() override {}
    void processEvents() override {}
    void message(const LocalText& text) override {
        if (m_lineOpen) m_out << '\n';
        m_out << "message: " << text.en << '\n';
        m_out.flush();
        m_lineOpen = false;
    }
    void disableRestoreButton() override {}
    int ask(const Question& question) override {
        if (m_lineOpen) m_out << '\n';
        m_out << "question: " << question.caption << " -> " << question.buttons.value(0) << '\n';
        m_out.flush();
        m_lineOpen = false;
        return 1;
    }
    void finish() {
        if (m_lineOpen) m_out << '\n';
        m_out.flush();
    }

private:
    QTextStream m_out{stdout};
    bool m_lineOpen = false;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: qx_restore_tool DATA_FOLDER\n");
        return 2;
    }
    AnsweringHost host;
    const engine::RestoreOutcome outcome = engine::restoreFromBackup(args.at(1), host);
    host.finish();
    if (outcome.records == 0) return 3;
    return outcome.failed == 0 ? 0 : 1;
}
