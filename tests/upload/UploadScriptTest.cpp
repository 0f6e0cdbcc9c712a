/*
 * Table tests of buildScript, which turns a session name, a folder map, a file list and options
 * into script lines for WinSCP or lftp. It also reports how many files will be put and whether the
 * upload may start. Small builders fill a ScriptInput, and wrappers switch it to English texts, to
 * lftp with a transfer log path, or to local paths written for wine. Each case lists its expected
 * lines with warnings marked by a leading "!". The parameterised test rebuilds that same form from
 * the ScriptLine items before comparing them.
 */
#include "upload/UploadScript.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace quorvex::upload;

namespace {

// expected counts the put lines. canUpload is false in every case without a put, and also where a
// warning placed before the header blocks the run (a session name with a line break, lftp in Ask
// mode), even though a put line exists.
struct ScriptCase {
    const char* what;
    ScriptInput input;
    // Warning lines (light red) carry a leading "!" here.
    QStringList lines;
    int expected;
    bool canUpload;
};

// Leaves the client at ScriptInput's default, which the cases show to be WinSCP; stop on error is
// off unless asked for.
ScriptInput winscp(const QString& session, FolderMap rows, QStringList files, UploadMode mode = UploadMode::Overwrite,
                   bool stop = false) {
    ScriptInput input;
    input.session = session;
    input.rows = std::move(rows);
    input.files = std::move(files);
    input.mode = mode;
    input.stopOnError = stop;
    return input;
}

ScriptInput english(ScriptInput input) {
    input.english = true;
    return input;
}

// lftp cannot be told the log path on its command line, so the script names transferLog in "set
// log:file/xfer" and turns on the transfer log. Quotes in lftp paths are escaped with a backslash,
// and a backslash is doubled.
ScriptInput lftp(ScriptInput input) {
    input.client = Client::Lftp;
    input.transferLog = QStringLiteral("/data/qx-winscp-log.txt");
    return input;
}

// Local paths are then written on drive Z: with backslashes, so /var/www/a.txt becomes
// Z:\var\www\a.txt.
ScriptInput underWine(ScriptInput input) {
    input.wineLocalPaths = true;
    return input;
}

// kHead is the WinSCP header for Overwrite without stop on error. Per the cases: stop on error in
// Overwrite gives "batch abort"; Ask gives "batch off" and "confirm on" and ignores stop; Skip
// gives "batch continue" and "confirm on".
const FolderMap kWww{{QStringLiteral("C:\\www"), QStringLiteral("/public_html")}};
const QStringList kHead{QStringLiteral("option batch continue"), QStringLiteral("option confirm off"),
                        QStringLiteral("option transfer binary"), QStringLiteral("open \"web\"")};

QStringList head(QStringList rest) { return kHead + rest; }

// Matching per the cases: slashes are unified, only A to Z ignore case, and the local folder is
// compared with a trailing separator, so C:\www does not match C:\www2. The first matching row
// wins, and the rest of the file's folder is appended to the remote folder, which always ends in
// "/". So C:\www\css\site.css goes to /public_html/css/, while D:\other.txt becomes an in-place
// warning. Setting warnings come first, followed by one empty line. Names with a line break, a
// mask character or a leading "-" are left out, and line breaks are shown as \n inside comments.
const ScriptCase kCases[] = {
    {"the worked example: unmatched comment, then the put line with the sub-folder",
     winscp("web", kWww, {"C:\\www\\css\\site.css", "D:\\other.txt"}),
     head({"!# Nenalezena cílová cesta pro: D:\\other.txt", "put \"C:\\www\\css\\site.css\" \"/public_html/css/\"", "exit"}),
     1, true},
    {"mode 0 with stop on error aborts the batch",
     winscp("web", kWww, {"C:\\www\\a.txt"}, UploadMode::Overwrite, true),
     {"option batch abort", "option confirm off", "option transfer binary", "open \"web\"",
      "put \"C:\\www\\a.txt\" \"/public_html/\"", "exit"},
     1, true},
    {"mode 1 asks; stop on error has no effect outside mode 0",
     winscp("web", kWww, {"C:\\www\\a.txt"}, UploadMode::Ask, true),
     {"option batch off", "option confirm on", "option transfer binary", "open \"web\"",
      "put \"C:\\www\\a.txt\" \"/public_html/\"", "exit"},
     1, true},
    {"mode 2 skips existing files",
     winscp("web", kWww, {"C:\\www\\a.txt"}, UploadMode::Skip, true),
     {"option batch continue", "option confirm on", "option transfer binary", "open \"web\"",
      "put \"C:\\www\\a.txt\" \"/public_html/\"", "exit"},
     1, true},
    {"a quote in the session name is doubled, the name is not trimmed",
     winscp(" my \"web\"", kWww, {"C:\\www\\a.txt"}),
     {"option batch continue", "option confirm off", "option transfer binary", "open \" my \"\"web\"\"\"",
      "put \"C:\\www\\a.txt\" \"/public_html/\"", "exit"},
     1, true},
    {"slashes unified and A-Z compared without case: the target is the remote folder itself",
     winscp("web", {{"C:/www", "/public_html"}}, {"C:\\WWW\\a.txt"}),
     head({"put \"C:\\WWW\\a.txt\" \"/public_html/\"", "exit"}), 1, true},
    {"only A to Z fold: Ř and ř are different folders",
     winscp("web", {{"C:\\Řeky", "/r"}}, {"C:\\řeky\\a.txt"}),
     head({"!# Nenalezena cílová cesta pro: C:\\řeky\\a.txt", "exit"}), 0, false},
    {"a remote folder written with backslashes becomes /public_html/",
     winscp("web", {{"C:\\www", "  \\public_html "}}, {"C:\\www\\a.txt"}),
     head({"put \"C:\\www\\a.txt\" \"/public_html/\"", "exit"}), 1, true},
    {"two rows hold the file: the upper one wins",
     winscp("web", {{"C:\\www", "/upper"}, {"C:\\www\\css", "/lower"}}, {"C:\\www\\css\\a.css"}),
     head({"put \"C:\\www\\css\\a.css\" \"/upper/css/\"", "exit"}), 1, true},
    {"a folder prefix of another name is no match (the local folder ends with a separator)",
     winscp("web", kWww, {"C:\\www2\\a.txt"}),
     head({"!# Nenalezena cílová cesta pro: C:\\www2\\a.txt", "exit"}), 0, false},
    {"a row without a remote folder is ignored and alone warns",
     winscp("web", {{"C:\\www", "  "}}, {"C:\\www\\a.txt"}),
     {"!# Je nutné nastavit upload cesty.", "", "option batch continue", "option confirm off",
      "option transfer binary", "open \"web\"", "!# Nenalezena cílová cesta pro: C:\\www\\a.txt", "exit"},
     0, false},
    {"no session and no mapping: both warnings, then one empty line",
     winscp("  ", {{}}, {}),
     {"!# Je nutné nastavit WinSCP session.", "!# Je nutné nastavit upload cesty.", "", "option batch continue",
      "option confirm off", "option transfer binary", "open \"  \"", "exit"},
     0, false},
    {"English warnings and comments",
     english(winscp("", kWww, {"D:\\x.txt"})),
     {"!# WinSCP session must be set.", "", "option batch continue", "option confirm off", "option transfer binary",
      "open \"\"", "!# Remote path not found for: D:\\x.txt", "exit"},
     0, false},
    {"blank entries of the list are skipped, entries are trimmed",
     winscp("web", kWww, {"  ", " C:\\www\\a.txt "}), head({"put \"C:\\www\\a.txt\" \"/public_html/\"", "exit"}), 1, true},
    {"Linux paths follow the same rule",
     winscp("web", {{"/var/www/site/", "/htdocs"}}, {"/var/www/site/a/b.txt", "/var/www/site/c.txt"}),
     head({"put \"/var/www/site/a/b.txt\" \"/htdocs/a/\"", "put \"/var/www/site/c.txt\" \"/htdocs/\"", "exit"}), 2, true},
    {"under wine the local file is named on drive Z:",
     underWine(winscp("web", {{"/var/www", "/htdocs"}}, {"/var/www/a.txt"})),
     head({"put \"Z:\\var\\www\\a.txt\" \"/htdocs/\"", "exit"}), 1, true},
    {"a quote in a file name is doubled; a line break or a mask character cannot be written",
     winscp("web", {{"/w", "/h"}}, {"/w/say \"hi\".txt", "/w/a\nexit\nput x.txt", "/w/*.txt"}),
     head({"!# Název nelze bezpečně zapsat do scriptu, soubor vynechán: /w/a\\nexit\\nput x.txt",
           "!# Název nelze bezpečně zapsat do scriptu, soubor vynechán: /w/*.txt",
           "put \"/w/say \"\"hi\"\".txt\" \"/h/\"", "exit"}),
     1, true},
    {"a name that would read as a switch is left out",
     winscp("web", {{"-w", "/h"}}, {"-w/a.txt"}),
     head({"!# Název nelze bezpečně zapsat do scriptu, soubor vynechán: -w/a.txt", "exit"}), 0, false},
    {"an unmatched name with a line break cannot forge a command in its comment",
     winscp("web", kWww, {"D:\\a\r\nput evil"}),
     head({"!# Nenalezena cílová cesta pro: D:\\a\\r\\nput evil", "exit"}), 0, false},
    {"a session name with a line break is refused",
     winscp("web\nput /etc/passwd", kWww, {"C:\\www\\a.txt"}),
     {"!# Název session obsahuje konec řádku nebo řídicí znak, nelze ho použít.", "", "option batch continue",
      "option confirm off", "option transfer binary", "open \"web\\nput /etc/passwd\"",
      "put \"C:\\www\\a.txt\" \"/public_html/\"", "exit"},
     1, false},
    // A backslash counts as a separator on Linux too: the file y.txt of the name "x\y.txt" goes to the folder x.
    {"lftp: the bookmark as the session, put -O target file, backslash escapes",
     lftp(winscp("site", {{"/w", "/h"}}, {"/w/css/a \"b\".css", "/w/x\\y.txt"})),
     {"set cmd:fail-exit no", "set log:enabled/xfer yes", "set log:file/xfer \"/data/qx-winscp-log.txt\"",
      "open \"site\"", "put -O \"/h/css/\" \"/w/css/a \\\"b\\\".css\"", "put -O \"/h/x/\" \"/w/x\\\\y.txt\"", "exit"},
     2, true},
    {"lftp: stop on error ends at the first failed command",
     lftp(winscp("site", {{"/w", "/h"}}, {"/w/a.txt"}, UploadMode::Overwrite, true)),
     {"set cmd:fail-exit yes", "set log:enabled/xfer yes", "set log:file/xfer \"/data/qx-winscp-log.txt\"",
      "open \"site\"", "put -O \"/h/\" \"/w/a.txt\"", "exit"},
     1, true},
    {"lftp: skipping puts only what the listing does not find",
     lftp(winscp("site", {{"/w", "/h"}}, {"/w/a.txt"}, UploadMode::Skip, true)),
     {"set cmd:fail-exit no", "set log:enabled/xfer yes", "set log:file/xfer \"/data/qx-winscp-log.txt\"",
      "open \"site\"", "cls -1 \"/h/a.txt\" || put -O \"/h/\" \"/w/a.txt\"", "exit"},
     1, true},
    {"lftp cannot ask before overwriting",
     lftp(winscp("site", {{"/w", "/h"}}, {"/w/a.txt"}, UploadMode::Ask)),
     {"!# lftp se před přepsáním neumí zeptat, zvolte jiný režim.", "", "set cmd:fail-exit no",
      "set log:enabled/xfer yes", "set log:file/xfer \"/data/qx-winscp-log.txt\"", "open \"site\"",
      "put -O \"/h/\" \"/w/a.txt\"", "exit"},
     1, false},
};

// Lets gtest name a failing parameter by its what text instead of dumping the struct.
void PrintTo(const ScriptCase& c, std::ostream* os) { *os << c.what; }

class ScriptTable : public ::testing::TestWithParam<ScriptCase> {};

// buildScript is a pure function of the input, so each row is checked on its own: lines, the put
// count and the upload flag.
TEST_P(ScriptTable, BuildsTheScript) {
    const ScriptCase& c = GetParam();
    const UploadScript script = buildScript(c.input);
    QStringList shown;
    // Puts the "!" back in front of warning lines, so a single string in the table states both the
    // text and whether it is a warning.
    for (const ScriptLine& line : script.lines) shown.append((line.warning ? QStringLiteral("!") : QString()) + line.text);
    QStringList wanted;
    for (const QString& line : c.lines) wanted.append(line);
    EXPECT_EQ(shown, wanted) << c.what;
    EXPECT_EQ(script.expected, c.expected) << c.what;
    EXPECT_EQ(script.canUpload, c.canUpload) << c.what;
}

// Creates one test per row of kCases under the prefix Upload.
INSTANTIATE_TEST_SUITE_P(Upload, ScriptTable, ::testing::ValuesIn(kCases));

} // namespace
