/*
 * Builds the update check's form body and reads the server's reply. checkForm is what gets posted,
 * classifyCheckReply decides what the text that came back means, and shownVersion trims a new
 * version's text before the window shows it.
 */
#include "update/CheckReply.h"

#include <QStringList>

namespace quorvex::update {

namespace {

QByteArray field(const char* name, const QString& value) {
    // Only the value is percent-encoded from its UTF-8 bytes; the names are fixed ASCII. A true
    // configExists gives "cf=-1".
    return QByteArray(name) + '=' + value.toUtf8().toPercentEncoding();
}

} // namespace

QByteArray checkForm(const QString& versionLabel, const CheckFacts& facts) {
    const QList<QByteArray> fields{
        field("checkForUpdate", versionLabel),
        field("m1", QString::number(facts.m1)),
        field("cf", facts.configExists ? QStringLiteral("-1") : QStringLiteral("0")),
        field("sf", facts.savedListExists ? QStringLiteral("-1") : QStringLiteral("0")),
        field("wi", QString::number(facts.width)),
        field("lang", facts.lang),
    };
    QByteArray form;
    // The fields are joined by "&", with none before the first, in the order listed above.
    for (const QByteArray& f : fields) form += (form.isEmpty() ? "" : "&") + f;
    return form;
}

CheckReply classifyCheckReply(const QString& body) {
    static const QString marker = QStringLiteral("getNewVer:");
    if (body.startsWith(marker)) return {CheckReply::Kind::NewVersion, QString(body).remove(marker)};
    if (body == QLatin1String("0")) return {CheckReply::Kind::UpToDate, {}};
    // Anything else keeps the default Failed kind, including the empty body left when every
    // attempt failed.
    return {};
}

QString shownVersion(const QString& version) {
    // One line of printable text: line breaks and other controls would let a reply lay out
    // the window as it likes.
    QString text;
    for (const QChar c : version) {
        if (text.size() >= kShownVersionLength) break;
        text += c.isPrint() || c == QLatin1Char(' ') ? c : QChar(0xFFFD);
    }
    return text;
}

} // namespace quorvex::update
