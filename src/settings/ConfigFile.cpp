/*
 * Reads, splits, writes and locks qx.cfg. readConfigText decodes the file in the ANSI code page
 * and splits it with splitConfigLines. parseConfigLine and exactKey give the loader's and the
 * writers' views of one line, and writeConfigText replaces the file whole. A writer holds a
 * ConfigLock across its read, rebuild and write, and preservedLines picks the old lines a full
 * save keeps.
 */
#include "settings/ConfigFile.h"
#include "settings/ExtraSettings.h"

#include "core/Printable.h"
#include "encoding/TextEncoding.h"
#include "platform/DataFolder.h"
#include "platform/SafeReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <atomic>

namespace quorvex::settings {

QString configHeader() { return QString::fromUtf8("# Nastavení pro Quorvex 5.3 64bit"); }

QString configPath() { return platform::dataFile(QStringLiteral("qx.cfg")); }

QString trimBlanks(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20) ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20) --end;
    return text.mid(start, end - start);
}

ConfigLine parseConfigLine(const QString& line) {
    const QString trimmed = trimBlanks(line);
    const qsizetype eq = trimmed.indexOf(QLatin1Char('='));
    // For example, "  Lang = CS " trims to "Lang = CS", which gives the key "lang " and the value
    // " CS".
    if (eq < 0) return {};
    ConfigLine parsed;
    parsed.key = trimmed.left(eq).toLower();
    parsed.value = trimmed.mid(eq + 1);
    parsed.lowerValue = parsed.value.toLower();
    return parsed;
}

QString exactKey(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QStringList splitConfigLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n')) continue;
        lines.append(text.mid(start, i - start));
        // CR LF counts as one break. After a final break, start reaches the end, so "a\r\nb\n"
        // gives two lines, while "a\n\nb" keeps its empty middle line.
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < n) lines.append(text.mid(start));
    return lines;
}

ConfigText readConfigText(const QString& path) {
    ConfigText result;
    const QFileInfo info(path);
    if (!info.exists()) return result;
    QFile file(path);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        result.state = ConfigText::State::Unreadable;
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.state = ConfigText::State::Unreadable;
        return result;
    }
    result.state = ConfigText::State::Read;
    // Bytes the decoder rejects leave no lines, yet the state still says Read.
    result.lines = splitConfigLines(encoding::TextEncoding::ansi().decode(bytes).value_or(QString()));
    return result;
}

bool writeConfigText(const QString& path, const QString& text, QString* errorText) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (errorText) *errorText = QStringLiteral("cannot create the folder %1").arg(folder);
        return false;
    }
    return platform::replaceFileContent(path, encoding::TextEncoding::ansi().encode(text), errorText);
}

namespace {
// Atomic, so one thread can change the wait while another reads it to take the lock.
std::atomic<int> g_lockWait{3000};
} // namespace

QString configLockPath(const QString& configPath) { return configPath + QStringLiteral(".lock"); }

int configLockWait() { return g_lockWait.load(); }
void setConfigLockWait(int milliseconds) { g_lockWait.store(milliseconds); }

ConfigLock::ConfigLock(const QString& configPath) {
    // The lock lives beside the file, so the data folder must exist before the first write.
    const QString folder = QFileInfo(configPath).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("cannot create the folder %1").arg(printable(folder));
        // m_file stays null here and m_locked stays false, so the destructor does not touch it.
        return;
    }
    m_file = std::make_unique<QLockFile>(configLockPath(configPath));
    // A writer holds the lock for milliseconds; one this old belongs to a hung or dead copy.
    m_file->setStaleLockTime(kConfigLockStaleMs);
    m_locked = m_file->tryLock(configLockWait());
    if (m_locked) return;
    // LockFailedError means another process holds a live lock; any other error means the lock file
    // itself could not be made.
    m_error = m_file->error() == QLockFile::LockFailedError
                  ? QStringLiteral("%1 is held by another running copy of the program")
                  : QStringLiteral("cannot create the lock file %1");
    m_error = m_error.arg(printable(configLockPath(configPath)));
}

ConfigLock::~ConfigLock() {
    if (m_locked) m_file->unlock();
}

QStringList preservedLines(const QStringList& lines) {
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.contains(QLatin1Char('='))) continue;
        const QString key = exactKey(line);
        // The two history keys must match exactly, case included, while "winscp_" matches in any
        // case. Keys are not trimmed, so a blank before one drops the line.
        if (key == QLatin1String("conahradit_old") || key == QLatin1String("vyskyt_old") ||
            key.startsWith(QLatin1String("winscp_"), Qt::CaseInsensitive) || isExtraSettingKey(key))
            kept.append(line);
    }
    return kept;
}

} // namespace quorvex::settings
