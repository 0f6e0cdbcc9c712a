#include "office/ZipDocumentRun.h"

#include "core/Printable.h"
#include "encoding/EncodingChoices.h"
#include "engine/Backup.h"
#include "office/OfficeParts.h"
#include "office/ZipArchive.h"

#include <QMap>

namespace quorvex::office {

using namespace quorvex::engine;

QString storeFailureStatus(bool czech) {
    return czech ? QStringLiteral("Chyba při ukládání do DOCX/XLSX") : QStringLiteral("Error writing DOCX/XLSX file");
}

QString readFailureStatus(bool czech) {
    return czech ? QStringLiteral("Chyba při čtení DOCX/XLSX") : QStringLiteral("Error reading DOCX/XLSX file");
}

namespace {

// The output choice that converts nothing (the drop-down's empty entry).
constexpr int kNoConversion = 7;

bool startsWithBom(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

} // namespace

qint64 ZipDocumentRun::process(const QString& path, const PartItems& items) {
    RunState& s = state;
    const QString shown = printable(path);
    auto fail = [&](const QString& status, const QString& csLog, const QString& enLog) {
        s.fileStatus += u' ' + status;
        s.fileFailed = true;
        host.log({QStringLiteral("soubor ") + shown + QStringLiteral(": ") + csLog,
                  QStringLiteral("file ") + shown + QStringLiteral(": ") + enLog},
                 true);
    };

    FileBytes document;
    loadFileBytes(path, document);
    if (!document.readable) {
        fail(readFailureStatus(s.czech), QStringLiteral("nelze načíst: ") + document.errorText,
             QStringLiteral("cannot load: ") + document.errorText);
        return 0;
    }
    ZipArchive archive;
    QString error;
    if (!archive.open(document.bytes, &error)) {
        fail(readFailureStatus(s.czech), QStringLiteral("nelze otevřít jako archiv ZIP: ") + error,
             QStringLiteral("cannot open as a ZIP archive: ") + error);
        return 0;
    }
    const QStringList names = archive.names();
    for (const QString& name : names) {
        if (ZipArchive::isUnsafeName(name)) {
            fail(readFailureStatus(s.czech), QStringLiteral("nebezpečný název položky archivu ") + printable(name),
                 QStringLiteral("unsafe archive entry name ") + printable(name));
            return 0;
        }
    }

    // The parts are XML in UTF-8 (or with a byte-order mark): the run's encodings must not
    // turn them into something else. The parts themselves are not backed up: the document is,
    // whole, just before it is written.
    ReplaceOptions utf8Options = options;
    utf8Options.outputChoice = kNoConversion;
    ReplaceOptions markedOptions = utf8Options;
    utf8Options.inputChoice = encoding::InputUtf8NoBom;
    markedOptions.inputChoice = encoding::InputAutoDetect;
    const int backupMode = s.backupMode;
    s.backupMode = 0;
    struct RestoreBackup {
        RunState& s;
        int mode;
        bool armed = true;
        ~RestoreBackup() {
            if (armed)
                s.backupMode = mode;
        }
    } restoreBackup{s, backupMode};

    QMap<int, qint64> perItem; // hits per item over all parts
    QList<int> itemOrder;
    qint64 total = 0;
    bool broken = false;
    for (const QString& name : textPartsOf(zipOfficeKindOf(path), names)) {
        if (s.answer == AskAnswer::Stop)
            break;
        std::optional<QByteArray> content = archive.read(name, &error);
        if (!content) {
            fail(readFailureStatus(s.czech), QStringLiteral("nelze rozbalit ") + name + QStringLiteral(": ") + error,
                 QStringLiteral("cannot extract ") + name + QStringLiteral(": ") + error);
            broken = true;
            break;
        }
        FileBytes part;
        part.readable = true;
        part.writable = true; // whether the document may be written shows when it is stored
        part.bytes = std::move(*content);
        part.bumpGeneration();
        const bool marked = startsWithBom(part.bytes);
        const QString countsBefore = s.fileCounts;
        const QList<QPair<int, qint64>> counts = items(part, marked ? markedOptions : utf8Options);
        s.fileCounts = countsBefore;
        for (const auto& [item, hits] : counts) {
            if (!perItem.contains(item))
                itemOrder.append(item);
            perItem[item] += hits;
            total += hits;
        }
        if (!part.changed)
            continue;
        // Only what is to be stored is checked (parsing every part read would cost more than the
        // replacement itself): a part that is not well-formed XML, as it came or as the change
        // left it, is not stored, and neither is anything else of the document.
        if (!isWellFormedXml(part.bytes, &error)) {
            fail(storeFailureStatus(s.czech),
                 name + QStringLiteral(" by po nahrazení nebyl platné XML (") + error + QStringLiteral("), dokument beze změny"),
                 name + QStringLiteral(" would not be well-formed XML after the replacement (") + error +
                     QStringLiteral("), document unchanged"));
            broken = true;
            break;
        }
        if (!archive.replace(name, part.bytes, &error)) {
            fail(storeFailureStatus(s.czech), QStringLiteral("nelze uložit ") + name + QStringLiteral(": ") + error,
                 QStringLiteral("cannot store ") + name + QStringLiteral(": ") + error);
            broken = true;
            break;
        }
    }
    std::sort(itemOrder.begin(), itemOrder.end());
    for (int item : std::as_const(itemOrder))
        s.fileCounts += u' ' + QString::number(perItem.value(item)) + u'x';

    if (broken || !archive.changed() || options.onlyShow)
        return total;

    auto storeFailed = [&](const platform::WriteFailure& failure) {
        s.fileStatus = u' ' + storeFailureStatus(s.czech);
        s.fileCounts = QStringLiteral(" 0x");
        s.fileFailed = true;
        logSaveFailure(host, path, failure);
    };
    std::optional<QByteArray> newDocument = archive.commit(&error);
    if (!newDocument) {
        storeFailed({platform::WriteFailure::Kind::Failed, error});
        return total;
    }
    if (s.changeSink) { // a preview: the new document goes there, nothing is written
        s.changeSink(path, *newDocument);
        return total;
    }
    // "zálohuj": the document as it was goes into the backup before anything is written, so
    // that a restore brings it back like any text file.
    restoreBackup.armed = false;
    s.backupMode = backupMode;
    if (s.backupMode == 1 && s.backupFile && s.backupFile->isOpen())
        s.backupFile->prepareForTextFile();
    RunContext backupContext(options, s, host);
    backupContext.path = path;
    if (!backupContext.backupBeforeChange(document.bytes, false))
        return total;
    platform::WriteOptions write;
    write.expected = document.identity;
    write.modificationTime = keptTime;
    markBackupBeforeWrite(s, path, *newDocument, batch, write);
    platform::WriteFailure failure;
    if (batch) {
        const auto added = batch->add(path, *newDocument, write, batchTag, &failure);
        if (added == platform::ReplaceBatch::Added::Failed)
            storeFailed(failure);
        else
            writeQueued = added == platform::ReplaceBatch::Added::Queued;
    } else if (!platform::replaceFileContent(path, *newDocument, write, &failure)) {
        storeFailed(failure);
    }
    return total;
}

} // namespace quorvex::office
