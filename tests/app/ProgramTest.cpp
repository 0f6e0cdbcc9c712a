#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode;
    QProcess::ExitStatus status;
    QString err;
};

Outcome runProgram(const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QUORVEX_PROGRAM), {});
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), p.exitStatus(), QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

// Without a display the program says so and fails; it must not crash or fall back silently.
TEST(Program, RefusesToStartWithoutDisplay) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");

    env.remove("DISPLAY");
    Outcome none = runProgram(env);
    EXPECT_EQ(none.status, QProcess::NormalExit);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_TRUE(none.err.contains("no graphical display")) << none.err.toStdString();

    // A display variable that names no running X server is the same situation.
    env.insert("DISPLAY", ":9347");
    Outcome stale = runProgram(env);
    EXPECT_EQ(stale.status, QProcess::NormalExit);
    EXPECT_EQ(stale.exitCode, 2);
    EXPECT_TRUE(stale.err.contains("no graphical display")) << stale.err.toStdString();
}
