/*
 * Checks the name a download reply announces before a file gets that name in the data folder.
 * announcedFileName pulls the quoted name out of the header, plainFileName refuses anything that
 * is not a single file name, and programDataFile refuses the program's own files.
 */
#include "update/DownloadName.h"

#include <QStringList>

namespace quorvex::update {

std::optional<QString> announcedFileName(const QByteArray& disposition) {
    const qsizetype first = disposition.indexOf('"');
    if (first < 0) return std::nullopt;
    const qsizetype second = disposition.indexOf('"', first + 1);
    if (second < 0) return std::nullopt;
    // Example: attachment; filename="setup.exe" gives setup.exe. Two adjacent quotes give an empty
    // name, which plainFileName refuses.
    return QString::fromUtf8(disposition.mid(first + 1, second - first - 1));
}

std::optional<QString> plainFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return std::nullopt;
    if (name.size() > 255) return std::nullopt;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control ||
            c == QChar::ReplacementCharacter)
            return std::nullopt;
    }
    return name;
}

} // namespace quorvex::update

namespace quorvex::update {

bool programDataFile(const QString& name) {
    static const QStringList own{
        QStringLiteral("qx.cfg"),     QStringLiteral("qx.cfg.lock"), QStringLiteral("qxs.dat"),
        QStringLiteral("qxs_fronta.dat"), QStringLiteral("qx_zaloha.dat"), QStringLiteral("qx_tmp.dat"),
        QStringLiteral("qx_log.txt"),
    };
    // A leading dot counts, and so does any listed name in any letter case, so QX.CFG is caught as
    // well.
    return name.startsWith(QLatin1Char('.')) || own.contains(name, Qt::CaseInsensitive);
}

} // namespace quorvex::update
