/*
 * Rewrites a few kinds of lines of the config file and keeps the rest. rewriteConfigIf is the
 * shared frame: it takes the lock and reads the file. A callback then builds the complete new text
 * from the old lines, or from nullptr when there are none, and the frame writes that text in one
 * go. rewriteConfig wraps the frame for callbacks that always produce text, and the history,
 * update-check and upload writers are such callbacks. restoreKeepingHistory repeats the same steps
 * inline.
 */
#include "settings/ConfigWriters.h"

#include "core/Base64Text.h"
#include "settings/ConfigFile.h"

#include <QFileInfo>

#include <functional>

namespace quorvex::settings {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString joinedWithCrLf(const QStringList& lines) {
    QString text;
    // Every line, the last one included, gets CR LF; some callers then append a final line with no
    // break after it.
    for (const QString& line : lines) text += line + kCrLf;
    return text;
}

} // namespace

RewriteResult rewriteConfigIf(const QString& path,
                              const std::function<std::optional<QString>(const QStringList* lines)>& rebuild) {
    const ConfigLock lock(path);
    if (!lock.isLocked()) return RewriteResult::Failed;
    const ConfigText file = readConfigText(path);
    // A file that exists but cannot be read is not overwritten; any other state except Read passes
    // nullptr to the callback.
    if (file.state == ConfigText::State::Unreadable) return RewriteResult::Failed;
    const std::optional<QString> text = rebuild(file.state == ConfigText::State::Read ? &file.lines : nullptr);
    // No text means there is nothing to change: the file is left untouched and the lock is
    // released.
    if (!text) return RewriteResult::Unchanged;
    return writeConfigText(path, *text) ? RewriteResult::Written : RewriteResult::Failed;
}

bool rewriteConfig(const QString& path, const std::function<QString(const QStringList* lines)>& rebuild) {
    // Every text is wrapped in an optional, so Unchanged cannot occur here and only Written counts
    // as success.
    return rewriteConfigIf(path, [&rebuild](const QStringList* lines) -> std::optional<QString> {
               return rebuild(lines);
           }) == RewriteResult::Written;
}

bool addHistoryEntry(const QString& path, const QString& key, const QString& value, int limit) {
    const QString entry = key + QLatin1Char('=') + value;
    return rewriteConfig(path, [&](const QStringList* lines) {
        // No readable file: the result is the header and the entry alone.
        if (lines == nullptr) return configHeader() + kCrLf + entry;
        QStringList others, earlier;
        for (const QString& line : *lines) {
            // Lines of other keys keep their order; older lines equal to the new entry are dropped
            // so that it appears once.
            if (exactKey(line) != key)
                others.append(line);
            else if (line != entry)
                earlier.append(line);
        }
        // The limit includes the new entry, so limit - 1 older lines stay. For example, limit 8
        // with 10 older lines gives mid(3), which keeps the newest 7; a limit below 1 keeps none.
        const qsizetype keep = std::max(0, limit - 1);
        if (earlier.size() > keep) earlier = earlier.mid(earlier.size() - keep);
        // The history lines move behind all other lines, and the new entry ends the file without a
        // line break.
        return joinedWithCrLf(others) + joinedWithCrLf(earlier) + entry;
    });
}

QString pairEntryValue(const StyledText& find, const StyledText& replace) {
    return richedit2base64(find) + QLatin1Char(',') + richedit2base64(replace);
}

bool addPairEntry(const QString& path, const StyledText& find, const StyledText& replace) {
    return addHistoryEntry(path, QStringLiteral("conahradit_old"), pairEntryValue(find, replace), kPairHistoryLimit);
}

bool addSearchTextEntry(const QString& path, const QString& text) {
    return addHistoryEntry(path, QStringLiteral("vyskyt_old"), base64_encode_utf8(text), kSearchTextHistoryLimit);
}

bool writeUpdateCheck(const QString& path, bool on) {
    return rewriteConfig(path, [on](const QStringList* old) {
        QStringList lines;
        if (old == nullptr) lines.append(configHeader());
        else
            for (const QString& line : *old)
                if (exactKey(line) != QLatin1String("update_check")) lines.append(line);
        // All earlier update_check lines were dropped, so exactly one remains, at the end.
        lines.append(QStringLiteral("update_check=") + (on ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
        return joinedWithCrLf(lines);
    });
}

bool writeUploadSettings(const QString& path, const QList<QPair<QString, QString>>& folderMap,
                         const QString& winscpFolder, const QString& session) {
    QStringList rows;
    // Each row is local TAB remote; rows are joined by LF, and the whole list is Base64-encoded so
    // the value fits on one line.
    for (const auto& [local, remote] : folderMap) rows.append(local + QLatin1Char('\t') + remote);
    const QString own = QStringLiteral("winscp_paths=") + base64_encode_utf8(rows.join(QLatin1Char('\n'))) + kCrLf +
                        QStringLiteral("winscp_dir=") + winscpFolder + kCrLf + QStringLiteral("winscp_session=") + session;
    return rewriteConfig(path, [&own](const QStringList* old) {
        if (old == nullptr) return configHeader() + kCrLf + own;
        QStringList lines;
        for (const QString& line : *old) {
            const QString key = exactKey(line);
            if (key == QLatin1String("winscp_paths") || key == QLatin1String("winscp_dir") ||
                key == QLatin1String("winscp_session"))
                continue;
            // A stray line that is neither a setting, a comment nor blank goes.
            const QString trimmed = trimBlanks(line);
            // For example, a bare "foo" line is dropped, while "x=1", an empty line and "# note"
            // stay.
            if (!line.contains(QLatin1Char('=')) && !trimmed.isEmpty() && !trimmed.startsWith(QLatin1Char('#'))) continue;
            lines.append(line);
        }
        return joinedWithCrLf(lines) + own;
    });
}

bool restoreKeepingHistory(const QString& path) {
    const ConfigLock lock(path);
    if (!lock.isLocked()) return false;
    const ConfigText file = readConfigText(path);
    // The header comes first in every case; when the old file is not read, nothing else follows
    // it.
    QStringList lines{configHeader()};
    if (file.state == ConfigText::State::Read) {
        lines += preservedLines(file.lines);
        // The empty string makes the text end in two CR LF, leaving an empty last line.
        lines.append(QString());
    }
    return writeConfigText(path, joinedWithCrLf(lines));
}

} // namespace quorvex::settings
