#pragma once

// What the tests that start the real program share: the environment it runs in (offscreen, a
// home of its own, no code-page override) and the log with its time stamps made comparable.
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>

namespace quorvex::test {

inline QProcessEnvironment programEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home);
    env.remove("QUORVEX_ANSI_CODEPAGE");
    // The same option defaults whether or not this machine has LibreOffice ("extra DOC XLS").
    env.insert("QUORVEX_SOFFICE", "/nonexistent/soffice");
    return env;
}

// Every line's time stamp shown as "<T>".
inline QString withoutLogStamps(QString log) {
    static const QRegularExpression stamp(QStringLiteral("(?m)^\\d\\d/\\d\\d/\\d\\d \\d\\d?:\\d\\d:\\d\\d  "));
    return log.replace(stamp, QStringLiteral("<T>  "));
}

} // namespace quorvex::test
