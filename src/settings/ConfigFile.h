#pragma once

#include <QString>
#include <QStringList>

#include <memory>

class QLockFile;

namespace quorvex::settings {

// The first line of every qx.cfg the program creates. It holds no "=", so no reader takes it for
// a key.
QString configHeader();

// Data folder + qx.cfg.
QString configPath();

// Removes blanks and control characters from both ends.
QString trimBlanks(const QString& text);

// One line as the settings loader sees it: trimmed, the key lower-cased, the value twice
// (lower-cased for switches and numbers, case kept for texts). A line without "=" has an empty
// key. Blanks around "=" stay part of the key and the value.
struct ConfigLine {
    QString key;        // lower case
    QString lowerValue; // v
    QString value;      // V
};
ConfigLine parseConfigLine(const QString& line);

// The key a line-owning writer compares: the text before the first "=", exactly as it stands
// (no trimming, no case folding); empty when the line has no "=".
QString exactKey(const QString& line);

// The file's lines in the ANSI code page. Lines end in CR LF, LF or a lone CR; a line break after
// the last line adds no empty line.
struct ConfigText {
    enum class State { Missing, Unreadable, Read };
    State state = State::Missing;
    QStringList lines;
};
ConfigText readConfigText(const QString& path);
QStringList splitConfigLines(const QString& text);

// Replaces the whole file with `text` in the ANSI code page, atomically; the data folder is
// created when needed. False (with the reason) when it cannot be written; the old file then stays.
bool writeConfigText(const QString& path, const QString& text, QString* errorText = nullptr);

// Every writer of qx.cfg holds this lock across its read, rebuild and write, so that two running
// copies of the program cannot interleave (the later write would drop the other's new line).
// The lock is the file qx.cfg.lock beside qx.cfg; one left behind by a process that died does
// not block. A writer that cannot take it within configLockWait() gives up like a failed write.
class ConfigLock {
public:
    explicit ConfigLock(const QString& configPath);
    ~ConfigLock();
    ConfigLock(const ConfigLock&) = delete;
    ConfigLock& operator=(const ConfigLock&) = delete;

    bool isLocked() const { return m_locked; }
    // Why the lock was not taken (for the log of a failed save).
    QString errorText() const { return m_error; }

private:
    std::unique_ptr<QLockFile> m_file;
    bool m_locked = false;
    QString m_error;
};

QString configLockPath(const QString& configPath);
// How long a writer waits for another copy's lock, in milliseconds (a few seconds; tests make
// it short). A lock older than kConfigLockStaleMs counts as abandoned.
int configLockWait();
void setConfigLockWait(int milliseconds);
inline constexpr int kConfigLockStaleMs = 15000;

// The lines a full save carries over from the old file: the two history lists and the upload
// settings and the update addresses, in their file order.
QStringList preservedLines(const QStringList& lines);

} // namespace quorvex::settings
