/*
 * Reads one plain text file's bytes in the encoding chosen from the input choice and its leading
 * bytes, runs the replacer over them (or skips it when the queue prefilter proves there is no
 * hit), and hands the new content, converted for output, to the run context. replaceInTextFile is
 * the entry for each item: it refuses binary files under auto-detection, prepares the common
 * backup file once per file, sends ask mode and special definitions to the in-memory processor,
 * and only then builds TFileSearchReplace and calls Replace.
 */
#include "engine/TFileSearchReplace.h"

#include "encoding/EncodingDetection.h"
#include "engine/Backup.h"
#include "engine/QueuePrefilter.h"

namespace quorvex::engine {

using namespace quorvex::encoding;

TFileSearchReplace::TFileSearchReplace(RunContext& context) : m_context(context) {}

void TFileSearchReplace::Replace(ContentReplacer& replacer) {
    RunContext& c = m_context;
    RunState& s = c.state;
    const QByteArray& bytes = c.file.bytes;

    // The encoding is chosen from at most kBomProbeBytes leading bytes; a shorter file is probed
    // whole.
    const ReadEncoding read = chooseReadEncoding(c.options.inputChoice, s.encodingIn, QByteArrayView(bytes).first(
                                                     std::min<qsizetype>(bytes.size(), kBomProbeBytes)));
    FEncoding = read.encoding;
    OriginEncoding = read.encoding;
    PreambleSize = read.preambleSize;
    // All three tags become the reading tag, so content that is not converted goes out as it was
    // read.
    s.readTag = read.tag;
    s.encodingIn = read.tag;
    s.encodingOut = read.tag;

    ContentReplaceResult result;
    bool undecodableRest = false;
    // When the prefilter proves no hit, the replacer never runs: the result keeps zero hits and no
    // rewrite, and only the undecodable flag is taken over.
    if (c.prefilter && c.prefilter->provesNoHit(c.prefilterRow, c.file, read, &undecodableRest))
        result.decodeError = undecodableRest; // what a search without hits gives
    else
        result = replacer.run(bytes, read, !c.options.onlyShow);
    if (result.decodeError) {
        if (c.options.logging)
            c.host.log({QStringLiteral(" Chyba v převodu do textu v ") + s.readTag,
                        QStringLiteral(" Cant convert bytes to string as ") + s.readTag + QStringLiteral(" ")},
                       false);
        // Czech in both languages.
        s.fileStatus = QStringLiteral(" Chyba čtení jako ") + s.readTag;
        // The item's hits are overwritten, not added to, and the file is neither backed up nor
        // changed.
        s.itemHits = 0;
        return;
    }
    s.itemHits += result.hits;
    if (!result.rewrite)
        return;

    // When backupBeforeChange refuses, the content is left as it was.
    if (!c.backupBeforeChange(bytes, true))
        return;

    OutputConversion converted =
        convertForOutput(result.newBytes, *OriginEncoding, PreambleSize, c.options.outputChoice, s.readTag);
    // Only a converted result changes the output tag; otherwise the replacer's bytes go out in the
    // reading encoding.
    if (converted.status == OutputConversion::Converted) {
        s.encodingOut = converted.tag;
        c.changeContent(std::move(converted.bytes));
    } else {
        c.changeContent(std::move(result.newBytes));
    }
}

void replaceInTextFile(RunContext& context, ContentReplacer& replacer, InMemoryProcessor* inMemory) {
    RunState& s = context.state;
    if (context.options.inputChoice == InputAutoDetect && s.encodingIn == EncodingTag::Binary) {
        s.fileStatus = context.tr("binární soubor", "binary file");
        return;
    }
    // Once per file: nothing between its items moves the backup file's end.
    if (!context.backupPrepared && s.backupMode == 1 && s.backupFile && s.backupFile->isOpen()) {
        s.backupFile->prepareForTextFile();
        context.backupPrepared = true;
    }

    // Ask mode and special definitions need the in-memory processor; without one, the file only
    // gets a status note.
    if (s.askActive || s.special.kind != 0) {
        if (inMemory) {
            inMemory->process(context);
        } else {
            s.fileStatus += context.tr(" (speciální definice nejsou k dispozici)", " (special definitions unavailable)");
        }
        return;
    }

    TFileSearchReplace replace(context);
    // isOpen needs the file both readable and writable.
    if (!replace.isOpen()) {
        context.markNotWritable();
        return;
    }
    replace.Replace(replacer);
}

} // namespace quorvex::engine
