/*
 * Runs one DOC or XLS item of a replacement run through the session. The content in hand is
 * written to a working copy named "in" in the session folder. One request asks the helper to
 * replace in that copy and to store the result as "out". The reply's hits go into the run state; a
 * stored result is read back and, after a backup, becomes the file's new content. Both working
 * copies are removed on every return once they exist.
 */
#include "office/OfficeAutomationRun.h"

#include "core/Printable.h"
#include "engine/Backup.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

namespace quorvex::office {

using namespace quorvex::engine;

void OfficeAutomationRun::process(RunContext& c, BinaryOfficeKind kind) {
    RunState& s = c.state;
    const bool doc = kind == BinaryOfficeKind::Doc;
    const QString shown = printable(c.path);
    // Appends the status to the file's status line and queues a log line, with a Czech and an
    // English version, to be written after the item.
    auto error = [&](const QString& status, const QString& why) {
        s.fileStatus += status;
        c.afterItemLog.append({QStringLiteral("soubor ") + shown + QStringLiteral(": ") + why,
                               QStringLiteral("file ") + shown + QStringLiteral(": ") + why});
    };
    auto automationError = [&](const QString& why) {
        error((doc ? QStringLiteral(" Chyba DOC: ") : QStringLiteral(" Chyba XLS: ")) + why, why);
    };
    if (!c.file.readable) {
        if (doc)
            automationError(c.file.errorText);
        else
            error(c.tr(" PŘESKOČEN (nelze načíst jako XLS)", " SKIPPED (cannot read as XLS)"), c.file.errorText);
        return;
    }
    QString why;
    // A session that failed to start once returns the same reason for every later document of the
    // run.
    if (!m_session.start(&why)) {
        if (doc)
            automationError(why);
        else
            error(QStringLiteral(" Cannot initialize Excel application"), why); // English in both languages
        return;
    }

    const QDir folder(m_session.folder());
    const QString suffix = doc ? QStringLiteral(".doc") : QStringLiteral(".xls");
    const QString in = folder.filePath(QStringLiteral("in") + suffix);
    const QString out = folder.filePath(QStringLiteral("out") + suffix);
    // Removes any earlier result first, so that a stale "out" from the previous item can never be
    // read back as this item's result.
    QFile::remove(out);
    {
        QFile copy(in);
        if (!copy.open(QIODevice::WriteOnly | QIODevice::Truncate) || copy.write(c.file.bytes) != c.file.bytes.size() ||
            !copy.flush()) {
            automationError(QStringLiteral("cannot write the working copy: ") + copy.errorString());
            return;
        }
    }
    // Declared after the copy is written, so both files are removed on every return from here on.
    struct Cleanup {
        QString in, out;
        ~Cleanup() {
            QFile::remove(in);
            QFile::remove(out);
        }
    } cleanup{in, out};

    // Word's find takes a paragraph break as CR.
    QString find = c.textZ;
    // For example "a\r\nb" becomes "a\rb"; a lone "\n" stays as it is, and Calc requests keep the
    // text unchanged.
    if (doc)
        find.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    const QJsonObject request{
        {QStringLiteral("op"), doc ? QStringLiteral("writer") : QStringLiteral("calc")},
        {QStringLiteral("in"), in},
        {QStringLiteral("out"), out},
        {QStringLiteral("find"), find},
        {QStringLiteral("replace"), c.textDo},
        {QStringLiteral("matchCase"), (c.flags & rfIgnoreCase) == 0},
        {QStringLiteral("all"), (c.flags & rfReplaceAll) != 0},
        {QStringLiteral("show"), c.options.onlyShow},
        {QStringLiteral("filter"), doc ? QStringLiteral("MS Word 97") : QStringLiteral("MS Excel 97")},
    };
    const LibreOfficeSession::Reply reply = m_session.request(request);
    if (!reply.ok) {
        // A document that cannot be opened counts as skipped for XLS, but as a DOC error for DOC.
        if (!doc && reply.loadFailed)
            error(c.tr(" PŘESKOČEN (nelze načíst jako XLS)", " SKIPPED (cannot read as XLS)"), reply.error);
        else
            automationError(reply.error);
        return;
    }
    // Hits count even under "show", where the helper stores nothing and saved stays false.
    s.itemHits += reply.hits;
    if (!reply.saved)
        return;
    // The hits stay counted, but the content is left unchanged.
    if (!c.file.writable) {
        c.markNotWritable();
        return;
    }
    QFile result(out);
    if (!result.open(QIODevice::ReadOnly)) {
        automationError(QStringLiteral("the changed document is missing: ") + result.errorString());
        return;
    }
    QByteArray bytes = result.readAll();
    // An empty result is refused rather than written over the document.
    if (bytes.isEmpty()) {
        automationError(QStringLiteral("the changed document is empty"));
        return;
    }
    // The document is backed up whole, before its first change, as a text file is.
    if (!c.backupPrepared && s.backupMode == 1 && s.backupFile && s.backupFile->isOpen()) {
        s.backupFile->prepareForTextFile();
        c.backupPrepared = true;
    }
    // The backup takes the content from before this item's change; when it fails, the new content
    // is dropped.
    if (!c.backupBeforeChange(c.file.bytes, false))
        return;
    c.changeContent(std::move(bytes));
}

} // namespace quorvex::office
