/*
 * Starts the built program twice against a local release server that emits checkReceived with the
 * fields of each update check it gets. The first start has one argument, and no check may arrive
 * within two seconds. The second start has no arguments, and exactly one check must arrive. That
 * check must carry the installed version, the width from the written configuration and the
 * language. The environment makes the test server the only endpoint, since the fallback variable
 * is removed.
 */
#include "UpdateFixtures.h"

#include "app/ProgramRun.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace quorvex::test;

// The real program: a start without arguments asks the configured endpoint once, with the facts
// of this installation; a start with any argument asks nothing.
TEST(ProgramUpdateCheck, OnlyAStartWithoutArgumentsAsks) {
    ReleaseServer release(QStringLiteral("5.3 64bit"));
    QList<QHash<QString, QString>> checks;
    QObject::connect(release.server.get(), &UpdateServer::checkReceived,
                     [&](const QHash<QString, QString>& fields) { checks.append(fields); });
    TempDir home;
    QDir().mkpath(home.file("quorvex"));
    // WIDTH=700 is the value expected back in the check's wi field below.
    home.write("quorvex/qx.cfg", "# cfg\r\nWIDTH=700\r\n");
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert("QUORVEX_UPDATE_URL", release.base());
    // With no fallback, every check the program makes can only reach the recorded server.
    env.remove("QUORVEX_UPDATE_URL_FALLBACK");

    QProcess withArgument;
    withArgument.setProcessEnvironment(env);
    withArgument.start(QStringLiteral(QUORVEX_PROGRAM), {"-writelog:" + home.file("log.txt")});
    ASSERT_TRUE(withArgument.waitForStarted(10000));
    // waitUntil returns early as soon as a check arrives, so an empty list afterwards means none
    // came within the whole two seconds.
    waitUntil([&] { return !checks.isEmpty(); }, 2000);
    withArgument.kill();
    withArgument.waitForFinished(10000);
    EXPECT_TRUE(checks.isEmpty());
    EXPECT_FALSE(TempDir::read(home.file("log.txt")).contains("verzi..."));

    QProcess plain;
    plain.setProcessEnvironment(env);
    plain.start(QStringLiteral(QUORVEX_PROGRAM), {});
    ASSERT_TRUE(plain.waitForStarted(10000));
    waitUntil([&] { return !checks.isEmpty(); }, 15000);
    plain.kill();
    plain.waitForFinished(10000);
    // The program is killed right after the first check, so exactly one means no second check had
    // arrived by then.
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks.first().value("checkForUpdate"), QStringLiteral("5.3 64bit"));
    EXPECT_EQ(checks.first().value("cf"), QStringLiteral("-1"));
    EXPECT_EQ(checks.first().value("sf"), QStringLiteral("0"));
    EXPECT_EQ(checks.first().value("wi"), QStringLiteral("700"));
    EXPECT_EQ(checks.first().value("lang"), QStringLiteral("cs"));
}
