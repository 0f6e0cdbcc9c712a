/*
 * Turns the upload settings into the script that a WinSCP or lftp client runs, and finds the
 * remote folder that a local file belongs to. buildScript is the entry point. It checks the
 * session, the folder map and the mode, and adds warning comments for each check that fails. It
 * then writes the client's mode lines and the open line, then one put line per file that
 * targetFolder maps and quotable accepts, and ends with exit. Matching compares paths with
 * backslashes, while remote folders are written with slashes. The number of put lines becomes
 * expected, the transfer count carried into the run.
 */
#include "upload/UploadScript.h"

#include "core/Printable.h"
#include "settings/ConfigFile.h"

#include <QRegularExpression>

namespace quorvex::upload {

using settings::trimBlanks;

namespace {


const QChar kSlash = QLatin1Char('/');
const QChar kBackslash = QLatin1Char('\\');

QString withBackslashes(QString text) { return text.replace(kSlash, kBackslash); }
QString withSlashes(QString text) { return text.replace(kBackslash, kSlash); }

// Only a to z fold to A to Z. Every other character, accented letters included, must match
// exactly, so "č" and "Č" differ.
char16_t foldAsciiCase(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - u'a' + u'A') : c; }

// A text shorter than the prefix never matches. Otherwise only the first prefix.size() characters
// are compared, after folding.
bool startsWithFolded(const QString& text, const QString& prefix) {
    if (text.size() < prefix.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (foldAsciiCase(text.at(i).unicode()) != foldAsciiCase(prefix.at(i).unicode())) return false;
    return true;
}

// Example: " \www\a " becomes "/www/a/". A blank cell stays empty, so targetFolder skips its row.
QString normalisedRemote(const QString& remote) {
    QString r = withSlashes(trimBlanks(remote));
    if (!r.isEmpty() && !r.endsWith(kSlash)) r += kSlash;
    return r;
}

// A single character from C0, DEL, or the Unicode line or paragraph separator is enough to reject
// the whole text.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0x2028 || c.unicode() == 0x2029) return true;
    return false;
}

// A name the script cannot hold safely: a line break would end the command, a leading "-" would
// be read as a switch, and WinSCP takes "*" and "?" as a file mask.
bool quotable(const QString& text, Client client) {
    if (hasControlCharacter(text) || text.startsWith(QLatin1Char('-'))) return false;
    if (client == Client::WinScp && (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?')))) return false;
    return true;
}

QString localPathForClient(const QString& file, const ScriptInput& input) {
    if (input.wineLocalPaths && file.startsWith(kSlash)) return QStringLiteral("Z:") + withBackslashes(file);
    return file;
}

// True as soon as one row has both cells non-blank. Half-filled rows alone do not count as a
// mapping.
bool completeMapping(const FolderMap& rows) {
    for (const FolderRow& row : rows)
        if (!trimBlanks(row.local).isEmpty() && !trimBlanks(row.remote).isEmpty()) return true;
    return false;
}

// For lftp, cmd:fail-exit is on only for Overwrite with stopOnError, and the transfer log is
// switched on and written to input.transferLog. For WinSCP, Overwrite turns confirmation off and
// lets stopOnError choose between batch abort and continue. Ask turns batch off, and Skip keeps
// confirmation on under batch continue.
QStringList modeLines(const ScriptInput& input) {
    if (input.client == Client::Lftp) {
        const bool stop = input.mode == UploadMode::Overwrite && input.stopOnError;
        return {QStringLiteral("set cmd:fail-exit ") + (stop ? QStringLiteral("yes") : QStringLiteral("no")),
                QStringLiteral("set log:enabled/xfer yes"),
                QStringLiteral("set log:file/xfer ") + quoted(input.transferLog, Client::Lftp)};
    }
    switch (input.mode) {
    case UploadMode::Overwrite:
        return {input.stopOnError ? QStringLiteral("option batch abort") : QStringLiteral("option batch continue"),
                QStringLiteral("option confirm off")};
    case UploadMode::Ask:
        return {QStringLiteral("option batch off"), QStringLiteral("option confirm on")};
    case UploadMode::Skip:
        return {QStringLiteral("option batch continue"), QStringLiteral("option confirm on")};
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

// WinSCP takes the local file first and the target second. lftp's put -O takes the target folder
// first and the local file last.
QString putLine(const QString& file, const QString& target, const ScriptInput& input) {
    const QString local = localPathForClient(file, input);
    if (input.client == Client::WinScp)
        return QStringLiteral("put ") + quoted(local, Client::WinScp) + QLatin1Char(' ') + quoted(target, Client::WinScp);
    const QString put = QStringLiteral("put -O ") + quoted(target, Client::Lftp) + QLatin1Char(' ') + quoted(local, Client::Lftp);
    if (input.mode != UploadMode::Skip) return put;
    // lftp's put always overwrites: a file that the listing finds is left alone.
    const qsizetype slash = file.lastIndexOf(QRegularExpression(QStringLiteral("[/\\\\]")));
    const QString name = file.mid(slash + 1);
    // Example: cls -1 "/www/a.txt" || put -O "/www/" "/x/a.txt". The put runs only when the
    // listing of the remote file fails.
    return QStringLiteral("cls -1 ") + quoted(target + name, Client::Lftp) + QStringLiteral(" || ") + put;
}

} // namespace

QString UploadScript::text() const {
    QStringList texts;
    for (const ScriptLine& line : lines) texts.append(line.text);
    // Lines are joined with LF only. scriptFileBytes turns this preview text into the CR LF file.
    return texts.join(QLatin1Char('\n'));
}

// WinSCP doubles a quote, so a"b becomes "a""b". For lftp, backslashes are doubled before quotes
// are escaped, so the backslash added for a quote is not doubled again: a\"b becomes "a\\\"b".
QString quoted(const QString& text, Client client) {
    QString inner = text;
    if (client == Client::WinScp) {
        inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    } else {
        inner.replace(kBackslash, QStringLiteral("\\\\"));
        inner.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    }
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

std::optional<QString> targetFolder(const QString& file, const FolderMap& rows) {
    // The file is compared in backslash form, so a map written with "/" matches paths written with
    // either separator.
    const QString f = withBackslashes(file);
    for (const FolderRow& row : rows) {
        QString local = trimBlanks(row.local);
        const QString remote = normalisedRemote(row.remote);
        if (local.isEmpty() || remote.isEmpty()) continue;
        local = withBackslashes(local);
        // The trailing backslash keeps "C:\data" from matching "C:\database\x.txt".
        if (!local.endsWith(kBackslash)) local += kBackslash;
        // The first matching row wins, so a broader folder listed above a narrower one takes the
        // narrower one's files.
        if (!startsWithFolded(f, local)) continue;
        // Example: file "C:\data\sub\a.txt" with row "c:/data" to "/www". Here relative is
        // "sub\a.txt" and last is 3, giving "/www/sub/". A file directly in the folder has last -1
        // and gets "/www/".
        const QString relative = f.mid(local.size());
        const qsizetype last = relative.lastIndexOf(kBackslash);
        return remote + withSlashes(relative.left(last + 1));
    }
    return std::nullopt;
}

UploadScript buildScript(const ScriptInput& input) {
    UploadScript script;
    auto add = [&script](const QString& text, bool warning = false) { script.lines.append({text, warning}); };
    auto pick = [&input](const char* cs, const char* en) {
        return input.english ? QString::fromUtf8(en) : QString::fromUtf8(cs);
    };

    const bool sessionSet = !trimBlanks(input.session).isEmpty();
    const bool mapping = completeMapping(input.rows);
    const bool sessionQuotable = !hasControlCharacter(input.session);
    // lftp has no way to prompt before overwriting, so Ask is refused for it.
    const bool modeSupported = !(input.client == Client::Lftp && input.mode == UploadMode::Ask);
    if (!sessionSet) add(pick("# Je nutné nastavit WinSCP session.", "# WinSCP session must be set."), true);
    if (!mapping) add(pick("# Je nutné nastavit upload cesty.", "# Upload paths must be set."), true);
    // Only checked when a session is set. A blank session already has its own warning.
    if (sessionSet && !sessionQuotable)
        add(pick("# Název session obsahuje konec řádku nebo řídicí znak, nelze ho použít.",
                 "# The session name holds a line break or a control character and cannot be used."), true);
    if (!modeSupported)
        add(pick("# lftp se před přepsáním neumí zeptat, zvolte jiný režim.",
                 "# lftp cannot ask before overwriting; choose another mode."), true);
    // A blank line separates the warnings from the commands, and only when there are warnings.
    if (!script.lines.isEmpty()) add(QString());

    for (const QString& line : modeLines(input)) add(line);
    if (input.client == Client::WinScp) add(QStringLiteral("option transfer binary"));
    // An unusable session name is still written, made printable, so the preview shows it.
    // canUpload stays false for it.
    const QString session = sessionQuotable ? input.session : printable(input.session);
    add(QStringLiteral("open ") + quoted(session, input.client));

    // Comments about left-out files are gathered ahead of all put lines, whatever the order of the
    // upload list.
    QList<ScriptLine> comments, puts;
    for (const QString& entry : input.files) {
        const QString file = trimBlanks(entry);
        if (file.isEmpty()) continue;
        const std::optional<QString> target = targetFolder(file, input.rows);
        if (!target) {
            comments.append({pick("# Nenalezena cílová cesta pro: ", "# Remote path not found for: ") + printable(file), true});
            continue;
        }
        // Both the local path as the client will see it (the Z: form under wine) and the target
        // folder must pass.
        if (!quotable(localPathForClient(file, input), input.client) || !quotable(*target, input.client)) {
            comments.append({pick("# Název nelze bezpečně zapsat do scriptu, soubor vynechán: ",
                                  "# The name cannot be written safely into the script, file left out: ") +
                                 printable(file),
                             true});
            continue;
        }
        puts.append({putLine(file, *target, input), false});
        // Only emitted put lines count. Blank entries and left-out files add nothing to expected.
        ++script.expected;
    }
    script.lines += comments;
    script.lines += puts;
    add(QStringLiteral("exit"));
    // Every setting check must pass and at least one put line must exist. Left-out files alone do
    // not block the upload.
    script.canUpload = sessionSet && sessionQuotable && modeSupported && mapping && script.expected > 0;
    return script;
}

} // namespace quorvex::upload
