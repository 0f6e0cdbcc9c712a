#include "platform/OfficeAutomation.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvex::platform {

namespace {

// The folder soffice really lives in (the one in PATH is usually a link to it).
QString programFolder(const QString& soffice) { return QFileInfo(QFileInfo(soffice).canonicalFilePath()).path(); }

} // namespace

QString libreOfficeProgram() {
    const QString forced = qEnvironmentVariable("QUORVEX_SOFFICE");
    if (!forced.isEmpty())
        return QFileInfo(forced).isExecutable() ? forced : QString();
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty() && QFileInfo(QStringLiteral("/usr/lib/libreoffice/program/soffice")).isExecutable())
        found = QStringLiteral("/usr/lib/libreoffice/program/soffice");
    return found;
}

QString unoPython() {
    // Debian's bridge is built for the system's own interpreter, not for one found first in PATH.
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFileInfo(python).isExecutable())
        return {};
    const QDir packages(QStringLiteral("/usr/lib/python3/dist-packages"));
    return packages.exists(QStringLiteral("uno.py")) ? python : QString();
}

bool officeAutomationRegistered(const QString& progId) {
    const QString soffice = libreOfficeProgram();
    if (soffice.isEmpty() || unoPython().isEmpty())
        return false;
    if (!qEnvironmentVariableIsEmpty("QUORVEX_SOFFICE"))
        return true;
    const QDir program(programFolder(soffice));
    if (progId == QLatin1String("Word.Application"))
        return program.exists(QStringLiteral("libswlo.so"));
    if (progId == QLatin1String("Excel.Application"))
        return program.exists(QStringLiteral("libsclo.so"));
    return false;
}

} // namespace quorvex::platform
