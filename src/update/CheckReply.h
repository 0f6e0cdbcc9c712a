#pragma once

#include <QByteArray>
#include <QString>

namespace quorvex::update {

// The facts the check sends about this installation.
struct CheckFacts {
    qint64 m1 = 0;                  // length of the find text
    bool configExists = false;      // qx.cfg in the data folder
    bool savedListExists = false;   // qxs.dat in the data folder
    int width = 0;                  // main window width
    QString lang = QStringLiteral("cs");
};

// The six form fields in their order, as an URL-encoded UTF-8 form body.
QByteArray checkForm(const QString& versionLabel, const CheckFacts& facts);

// What a check reply says. The body is taken exactly as it came: a marker in other letter case,
// blanks or a line break around "0" make it a failed check.
struct CheckReply {
    enum class Kind { NewVersion, UpToDate, Failed };
    Kind kind = Kind::Failed;
    QString version; // the body with every "getNewVer:" removed (NewVersion only)
};
CheckReply classifyCheckReply(const QString& body);

// The version text as the window may show it: a server is not trusted to send a short line.
QString shownVersion(const QString& version);
inline constexpr int kShownVersionLength = 100;

} // namespace quorvex::update
