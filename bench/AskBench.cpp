// Ask-before-change on one large file, through the real worker, the window's run host and the
// ask dialog (offscreen). The dialog's answers are clicked as soon as each question has been
// shown and painted, so the times are what a user waits for:
//
//   first question: from the start of the run to the first painted question
//   answer:         from a click on "ZMĚŇ" to the next painted question, split into the run's
//                   part (until the question reaches the window thread) and the dialog's part
//
//   bench_ask [MB=50] [answers=6] [line length=0: one line] [answer=ZMĚŇ|NEMĚŇ]
//   bench_ask phases [MB=50]
//
// "phases" times, on the same text, each step a question could take if done over the whole
// text: building it as one string, the highlight position, loading it into the text area with
// wrapping on and painting, centring the hit, and reading the text back.
//
// Peak memory is the process's VmHWM, with its resident size before the run beside it. The file
// is UTF-8 text with a hit every ~30 bytes, written to $QUORVEX_BENCH_DIR (default
// /tmp/quorvex-bench-corpus); after the answers the run is stopped, which writes the changes.
#include "engine/SpecialKinds.h"
#include "engine/Tnahraz.h"
#include "engine/forms/TForm2.h"
#include "platform/DataFolder.h"
#include "ui/window/GuiRunHost.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quorvex;
using namespace quorvex::engine;

namespace {

QString baseDir() {
    const QString env = qEnvironmentVariable("QUORVEX_BENCH_DIR");
    return env.isEmpty() ? QDir::tempPath() + "/quorvex-bench-corpus" : env;
}

// "kůň jehla ..." pieces of ~30 bytes, each with one hit; CR LF every `lineLength` bytes if set.
QString writeFile(const QString& path, qint64 bytes, int lineLength) {
    static const char* pieces[] = {"žluťoučký kůň jehla pěl ", "ďábelské ódy s jehlou: jehla ", "text jehla soubor okno ",
                                   "the quick brown jehla fox "};
    QByteArray data;
    data.reserve(bytes + 64);
    qint64 line = 0;
    for (int i = 0; data.size() < bytes; ++i) {
        const QByteArray piece(pieces[i % 4]);
        data += piece;
        line += piece.size();
        if (lineLength > 0 && line >= lineLength) {
            data += "\r\n";
            line = 0;
        }
    }
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    return path;
}

double statusMb(const char* key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double msSince(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

int phases(qint64 mb) {
    const QString path = writeFile(baseDir() + "/ask-bench.txt", mb * 1000 * 1000, 0);
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QFile::remove(path);
    std::printf("text: %.1f M characters, one line\n", text.size() / 1e6);
    QElapsedTimer t;

    ChangingText changing(text);
    const qsizetype hit = text.indexOf(QStringLiteral("jehla"), text.size() / 2);
    changing.replace(text.indexOf(QStringLiteral("jehla")), text.indexOf(QStringLiteral("jehla")) + 5, u"špendlík");
    t.start();
    const QString current = changing.current();
    std::printf("the whole current text as one string: %9.1f ms\n", msSince(t));
    t.restart();
    const qsizetype rich = richPosition(current, hit);
    std::printf("highlight position over the whole text: %7.1f ms\n", msSince(t));

    ui::TForm2 dialog;
    dialog.resize(644, 270);
    dialog.show();
    QApplication::processEvents();
    QPlainTextEdit* area = dialog.textArea();
    t.restart();
    area->setPlainText(current);
    std::printf("setPlainText:                          %9.1f ms\n", msSince(t));
    t.restart();
    (void)dialog.grab();
    std::printf("layout (wrap on) and paint:            %9.1f ms\n", msSince(t));
    t.restart();
    QTextCursor cursor(area->document());
    cursor.setPosition(int(rich));
    area->setTextCursor(cursor);
    area->centerCursor();
    (void)dialog.grab();
    std::printf("select and centre the hit, paint:      %9.1f ms\n", msSince(t));
    t.restart();
    const QString back = area->document()->toRawText();
    std::printf("read the text back:                    %9.1f ms\n", msSince(t));
    std::printf("memory: peak %.1f MB\n", statusMb("VmHWM:"));
    return back.size() > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "phases") == 0)
        return phases(argc > 2 ? atoll(argv[2]) : 50);
    const qint64 mb = argc > 1 ? atoll(argv[1]) : 50;
    const int answers = argc > 2 ? atoi(argv[2]) : 6;
    const int lineLength = argc > 3 ? atoi(argv[3]) : 0;
    const bool keep = argc > 4 && QString::fromUtf8(argv[4]).startsWith(QStringLiteral("NE"));

    const QString base = baseDir();
    QDir().mkpath(base + "/data");
    platform::setDataFolder(base + "/data");
    const QString path = writeFile(base + "/ask-bench.txt", mb * 1000 * 1000, lineLength);
    const double fileMb = QFileInfo(path).size() / 1e6;

    ui::TForm2 dialog;
    QElapsedTimer clock;
    qint64 clickedAt = 0, reachedWindowAt = 0;
    std::vector<double> firstQuestion, engineParts, dialogParts, totals;
    int asked = 0;

    // Each showing: let the window lay itself out and paint once, then answer.
    struct ShowWatch : QObject {
        std::function<void()> onShown;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Show)
                QTimer::singleShot(0, this, [this] { onShown(); });
            return false;
        }
    } watch;
    dialog.installEventFilter(&watch);
    watch.onShown = [&] {
        QApplication::processEvents();
        (void)dialog.grab(); // forces the layout and a full paint of the text area
        const qint64 shownAt = clock.nsecsElapsed();
        if (asked == 0) {
            firstQuestion.push_back((shownAt) / 1e6);
        } else {
            engineParts.push_back((reachedWindowAt - clickedAt) / 1e6);
            dialogParts.push_back((shownAt - reachedWindowAt) / 1e6);
            totals.push_back((shownAt - clickedAt) / 1e6);
        }
        ++asked;
        clickedAt = clock.nsecsElapsed();
        const char* button = asked > answers ? "Button4" : keep ? "Button2" : "Button1";
        dialog.findChild<QPushButton*>(QLatin1String(button))->click();
    };

    QEventLoop loop;
    RunSummary summary;
    ui::TGuiRunHost::Window w;
    w.ask = [](const Question&) { return 1; };
    w.askChange = [&](const AskRequest& request) {
        reachedWindowAt = clock.nsecsElapsed();
        return dialog.ask(request);
    };
    w.runEnded = [&](const RunSummary& s) {
        summary = s;
        loop.quit();
    };
    ui::TGuiRunHost host(std::move(w));

    ReplaceOptions o;
    o.ask = true;
    o.caseSensitive = true;
    o.findText = QStringLiteral("jehla");
    o.replaceText = QStringLiteral("špendlík");
    o.files = {path};

    const double rssBefore = statusMb("VmRSS:");
    Tnahraz worker(o, host);
    clock.start();
    worker.start();
    loop.exec();
    worker.wait();
    const double runSeconds = clock.nsecsElapsed() / 1e9;

    std::printf("file: %.1f MB, %s, %d answers \"%s\"\n", fileMb,
                lineLength > 0 ? qPrintable(QStringLiteral("lines of ~%1 bytes").arg(lineLength)) : "one line", answers,
                keep ? "NEMĚŇ" : "ZMĚŇ");
    std::printf("first question:        %9.1f ms\n", firstQuestion.empty() ? -1.0 : firstQuestion[0]);
    std::printf("answer (median):       %9.1f ms  (run %.1f ms + dialog %.1f ms; worst %.1f ms)\n", median(totals),
                median(engineParts), median(dialogParts), totals.empty() ? 0.0 : *std::max_element(totals.begin(), totals.end()));
    std::printf("whole run incl. write: %9.2f s   (%s)\n", runSeconds, qPrintable(summary.text.section(u'\n', 0, 0).trimmed()));
    std::printf("memory: resident before the run %.1f MB, peak %.1f MB (%.1fx the file; growth %.1fx)\n", rssBefore,
                statusMb("VmHWM:"), statusMb("VmHWM:") / fileMb, (statusMb("VmHWM:") - rssBefore) / fileMb);
    QFile::remove(path);
    return asked == answers + 1 ? 0 : 1;
}
