/*
 * Decodes a file's bytes into one QString and runs either the plain find text or a special
 * definition over it, asking the user before each change when ask mode is on. The input choice,
 * the detection tag or a byte-order mark picks the decoding, and writingEncodingFor later picks
 * the output encoding from the same LoadedText flags. AskSession builds each question and records
 * the user's answers in the shared RunState. Ask-all and stop answers go into zmenvse and answer
 * there, for the run to read. TextProcessor::process chains the steps: load, search or apply, back
 * up, re-encode with the preamble, and hand the new bytes to the context.
 */
#include "engine/TextProcessor.h"

#include "core/Printable.h"

#include "encoding/EncodingChoices.h"
#include "encoding/EncodingDetection.h"
#include "engine/Regex16.h"
#include "engine/SpecialKinds.h"
#include "engine/TextMatcher.h"

#include <QFileInfo>

#include <new>

namespace quorvex::engine {

using namespace quorvex::encoding;

// The order of the checks matters: an explicit choice, or an auto-detect tag, for UTF-8 without a
// mark or for ANSI wins over any byte-order mark. Only after that are the marks checked, and bytes
// with no mark fall back to ANSI. On those first two paths skip stays 0, so a mark at the start is
// decoded as part of the text.
LoadedText loadTextForProcessing(QByteArrayView bytes, int inputChoice, const QString& encodingInTag) {
    LoadedText loaded;
    qsizetype skip = 0;
    if (inputChoice == InputUtf8NoBom || (inputChoice == InputAutoDetect && encodingInTag == EncodingTag::Utf8N)) {
        loaded.encoding = &TextEncoding::utf8NoBom();
        loaded.readAsUtf8NoBom = true;
    } else if (inputChoice == InputAnsi || (inputChoice == InputAutoDetect && encodingInTag == EncodingTag::Ansi)) {
        loaded.encoding = &TextEncoding::ansi();
        loaded.readAsAnsi = true;
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        loaded.encoding = &TextEncoding::utf8();
        skip = 3;
    } else if (bytes.startsWith("\xFF\xFE")) {
        loaded.encoding = &TextEncoding::utf16LE();
        skip = 2;
    } else if (bytes.startsWith("\xFE\xFF")) {
        loaded.encoding = &TextEncoding::utf16BE();
        skip = 2;
    } else {
        loaded.encoding = &TextEncoding::ansi();
        loaded.readAsAnsi = true;
    }
    // skip drops the 3- or 2-byte mark so it never reaches the text. When decode yields no value,
    // ok stays false and text stays empty.
    std::optional<QString> text = loaded.encoding->decode(bytes.sliced(skip));
    if (text) {
        loaded.text = std::move(*text);
        loaded.ok = true;
    }
    return loaded;
}

// Under OutputKeep, the two read flags map back to the encoding they were read with, and every
// other Keep case falls to the default branch. For example, a file read as UTF-16 BE by its mark
// is written as UTF-16 BE. loadTextForProcessing always sets loaded.encoding, which the default
// branch relies on.
const TextEncoding& writingEncodingFor(int outputChoice, const LoadedText& loaded) {
    if (outputChoice == OutputUtf8NoBom || (outputChoice == OutputKeep && loaded.readAsUtf8NoBom))
        return TextEncoding::utf8NoBom();
    if (outputChoice == OutputAnsi || (outputChoice == OutputKeep && loaded.readAsAnsi))
        return TextEncoding::ansi();
    switch (outputChoice) {
    case OutputUtf8:
        return TextEncoding::utf8();
    case OutputUtf7:
        return TextEncoding::utf7();
    case OutputUtf16LE:
        return TextEncoding::utf16LE();
    case OutputUtf16BE:
        return TextEncoding::utf16BE();
    default:
        return *loaded.encoding;
    }
}

namespace {

// One file and item in ask mode: builds the questions and keeps what they decided.
class AskSession {
public:
    // Long paths keep only their tail. A special caption keeps up to 35 characters, else "..."
    // plus the last 31, which is 34 in all. A plain caption keeps up to 30 characters, else "..."
    // plus the last 26.
    AskSession(RunContext& context, bool special, qint64 fileSize, bool lineEndNote)
        : m_c(context), m_special(special), m_fileSize(fileSize), m_lineEndNote(lineEndNote) {
        const QString& path = context.path;
        if (special)
            m_caption = path.size() < 36 ? path : QStringLiteral("...") + path.right(31);
        else
            m_caption = path.size() < 31 ? path : QStringLiteral("...") + path.right(26);
        m_fileName = QFileInfo(path).fileName();
    }

    QString total = QStringLiteral("?"); // the total the context line shows
    QString groupSuffix;                 // regular expressions: "   skupina: 0/N"
    qint64 replaced = 0;                 // changes so far in this item
    bool skipped = false;                // the text could not be shown

    // Puts the hit [start, end) of the current text to the user. Returns Change (also when
    // everything is to be changed without asking), Keep, ChangeAll, NextFile or Stop.
    AskAnswer ask(ChangingText& text, qsizetype start, qsizetype end) {
        RunState& s = m_c.state;
        // After a change-all answer no request is built, and callers count this Change like any
        // other.
        if (s.zmenvse)
            return AskAnswer::Change;
        // Cleared before asking, and set again only for Stop or NextFile, so a stop left over from
        // an earlier question cannot outlive this one.
        s.answer = AskAnswer::None;
        AskRequest request;
        request.path = m_c.path;
        request.caption = m_caption;
        // The text goes as it stands, in the run's own strings: a question copies no text, and
        // the highlight is counted on from the last question instead of from the start.
        request.text = AskText(text.changed(), text.source(), text.writePosition());
        request.textStart = start;
        request.textLength = end - start;
        request.highlightStart = text.richPositionOf(start);
        request.highlightLength = text.richPositionOf(end) - request.highlightStart;
        request.lineEndNote = m_lineEndNote;
        // size counts code units of the current text. For a plain file the second figure is the
        // file's byte count, and for a special definition it is the text size again. pos is shown
        // one-based.
        const QString size = QString::number(request.text.size());
        const QString sizeOf = m_special ? size : QString::number(m_fileSize);
        if (s.czech) {
            request.info = QStringLiteral("soubor: ") + m_fileName + QStringLiteral("    velikost: ") + size + u'/' +
                           sizeOf + QStringLiteral("    pos: ") + QString::number(start + 1) +
                           QStringLiteral("    nahrazeno: ") + QString::number(replaced) +
                           QStringLiteral("    celkem nálezů: ") + total + groupSuffix;
        } else {
            request.info = QStringLiteral("file: ") + m_fileName + QStringLiteral("    size: ") + size + u'/' + sizeOf +
                           QStringLiteral("    pos: ") + QString::number(start + 1) + QStringLiteral("    replaced: ") +
                           QString::number(replaced) + QStringLiteral("    total finds: ") + total + groupSuffix;
        }
        const AskReply reply = m_c.host.askChange(request);
        // A hit the host could not show skips the whole file. The caller sees skipped and returns
        // before counting hits or writing anything.
        if (!reply.displayed) {
            skipped = true;
            m_c.showMessage(QStringLiteral("V souboru ") + m_c.path + QStringLiteral(" nelze zobrazit nálezy, bude přeskočen."),
                            QStringLiteral("Findings cannot be displayed in file ") + m_c.path +
                                QStringLiteral(", it will be skipped."),
                            Question::Kind::Warning);
            s.fileStatus += m_c.tr(" PŘESKOČEN (nelze zobrazit)", " SKIPPED (cannot be displayed)");
            return AskAnswer::NextFile;
        }
        // The edited text replaces the run's text only when it differs. That bumps the text's
        // generation, which askPlainText checks to recompute its position.
        if (reply.editedText && request.text != *reply.editedText)
            text.reset(*reply.editedText);
        // A reply that carries no answer is taken as Stop.
        AskAnswer answer = reply.answer == AskAnswer::None ? AskAnswer::Stop : reply.answer;
        // zmenvse makes every later question in this run return Change at once, until finishFile
        // clears it.
        if (answer == AskAnswer::ChangeAll)
            s.zmenvse = true;
        if (answer == AskAnswer::Stop || answer == AskAnswer::NextFile)
            s.answer = answer;
        return answer;
    }

private:
    RunContext& m_c;
    bool m_special;
    qint64 m_fileSize;
    bool m_lineEndNote;
    QString m_caption;
    QString m_fileName;
};

// Ask mode without a special definition: every hit of the find text, one question each.
qint64 askPlainText(RunContext& c, QString& text, AskSession& session) {
    // The find text is searched without regard to case unless caseSensitive is set.
    const bool ignoreCase = !c.options.caseSensitive;
    const bool onlyFirst = c.options.onlyFirst;
    const TextMatcher matcher(c.textZ, ignoreCase);
    const qsizetype length = c.textZ.size();
    // An empty find text returns 0 at once, before any search runs on it.
    if (length == 0)
        return 0;
    qint64 total = 0;
    // First pass, for the total only. It steps past each hit, so "aa" in "aaaa" counts 2, and
    // onlyFirst stops at 1.
    for (qsizetype p = matcher.findNext(text, 0); p >= 0; p = matcher.findNext(text, p + length)) {
        ++total;
        if (onlyFirst)
            break;
    }
    // With no hits, text is never moved into ChangingText and stays as it was.
    if (total == 0)
        return 0; // nothing to show
    session.total = QString::number(total);

    ChangingText changing(std::move(text)); // alone with it, it can be finished in place
    qsizetype from = 0;
    for (;;) {
        qsizetype pos = matcher.findNext(changing.source(), from);
        if (pos < 0)
            break;
        // Positions come from the unchanged source and are shown in current coordinates. If the
        // user edited the text during the question, the generation differs. The hit's current
        // position then serves as the position in the new source, clamped to its size.
        const int generation = changing.generation();
        const qsizetype curPos = changing.toCurrent(pos);
        const AskAnswer answer = session.ask(changing, curPos, changing.toCurrent(pos + length));
        if (changing.generation() != generation)
            pos = std::min(curPos, changing.source().size());
        // Clamped so a text the user shortened cannot push the range past its end.
        const qsizetype end = std::min(pos + length, changing.source().size());
        if (answer == AskAnswer::Keep) {
            if (onlyFirst)
                break;
            // A kept hit moves on by one code unit, not by the needle's length. So with "aa" in
            // "aaa", keeping the hit at 0 leads to a question about the hit at 1.
            from = pos + 1;
            continue;
        }
        if (answer == AskAnswer::NextFile || answer == AskAnswer::Stop)
            break;
        // The replacement goes in at source coordinates, and the search continues from the end of
        // the replaced range.
        changing.replace(pos, end, c.textDo);
        ++session.replaced;
        from = end;
        if (onlyFirst)
            break;
        // The rest of the hits are replaced here without further calls to ask, each one counted.
        if (answer == AskAnswer::ChangeAll) {
            // The rest of the file at once.
            for (qsizetype p = matcher.findNext(changing.source(), from); p >= 0;
                 p = matcher.findNext(changing.source(), from)) {
                changing.replace(p, p + length, c.textDo);
                ++session.replaced;
                from = p + length;
            }
            break;
        }
    }
    // finish gives the changed text back to the caller's string.
    text = changing.finish();
    return session.replaced;
}

void reportLoadFailure(RunContext& c) {
    // The detailed log line appears only when the file layer left an error text; the message and
    // the status are always produced.
    if (!c.file.errorText.isEmpty())
        c.host.log({QStringLiteral("soubor ") + printable(c.path) + QStringLiteral(" nelze načíst: ") + c.file.errorText,
                    QStringLiteral("cannot load ") + printable(c.path) + QStringLiteral(": ") + c.file.errorText},
                   true);
    c.showMessage(QStringLiteral("Namám přístup k ") + c.path +
                      QStringLiteral(", asi ho používá jiný proces, nebo jednoduše neexistuje"),
                  QStringLiteral("Access denied to ") + c.path +
                      QStringLiteral(", it is probably being used by another process, or simply does not exist"),
                  Question::Kind::Error);
    c.state.fileStatus += c.tr(" NELZE NAČÍST SOUBOR", " ACCESS DENIED");
}

} // namespace

void TextProcessor::process(RunContext& c) {
    RunState& s = c.state;
    if (!c.file.readable) {
        reportLoadFailure(c);
        return;
    }

    // Questions about a file that cannot be saved would all be in vain.
    if (s.askActive && !c.options.onlyShow && !c.file.writable) {
        c.markNotWritable();
        s.itemHits = 0;
        return;
    }

    LoadedText loaded;
    QString text;
    try {
        // A std::bad_alloc thrown while decoding or widening is caught. It is logged, the status
        // is appended, and the file is left untouched.
        loaded = loadTextForProcessing(c.file.bytes, c.options.inputChoice, s.encodingIn);
        if (loaded.ok) {
            // keepLineBreaks is set by the run for the CR to CR LF conversion; otherwise the line
            // breaks are widened first.
            text = c.keepLineBreaks ? loaded.text : widenLineBreaks(loaded.text);
            // loaded is kept only for its encoding and read flags, which writingEncodingFor needs
            // at the end.
            loaded.text = QString(); // a large file is held once
        }
    } catch (const std::bad_alloc&) {
        c.host.log({QStringLiteral("soubor ") + printable(c.path) + QStringLiteral(" je příliš velký na načtení do paměti"),
                    QStringLiteral("file ") + printable(c.path) + QStringLiteral(" is too large to load into memory")},
                   true);
        s.fileStatus += c.tr(" NELZE NAČÍST SOUBOR", " ACCESS DENIED");
        return;
    }
    if (!loaded.ok) {
        // Bytes that are not valid in the encoding they must be read with are left alone, as
        // on the plain path.
        const QString tag = loaded.readAsUtf8NoBom ? EncodingTag::Utf8N : s.encodingIn;
        if (c.options.logging)
            c.host.log({QStringLiteral(" Chyba v převodu do textu v ") + tag,
                        QStringLiteral(" Cant convert bytes to string as ") + tag + QStringLiteral(" ")},
                       false);
        // This replaces the status rather than appending to it.
        s.fileStatus = QStringLiteral(" Chyba čtení jako ") + tag;
        s.itemHits = 0;
        return;
    }

    const qint64 fileSize = c.file.bytes.size();
    // The note is left out only for an ANSI read whose byte count is at least the text's length.
    // With 100 bytes and 105 code units after widening, the note is shown.
    const bool lineEndNote = !(loaded.readAsAnsi && fileSize >= text.size());
    const bool asking = s.askActive;
    qint64 hits = 0;

    // Without a special definition this processor only has work in ask mode; otherwise it returns
    // without touching itemHits.
    if (s.special.kind == 0) {
        if (!asking)
            return; // nothing to do here without a definition
        AskSession session(c, false, fileSize, lineEndNote);
        hits = askPlainText(c, text, session);
        if (session.skipped)
            return;
    } else {
        KindItem item;
        item.kind = s.special.kind;
        item.find = c.textZ;
        item.markerPos = s.special.markerPos;
        item.replace = c.textDo;
        item.mustNotFollow = c.nesminasledovat;
        item.parameters = c.host.specialParameters();
        item.caseSensitive = c.options.caseSensitive;
        item.onlyFirst = c.options.onlyFirst;

        AskSession session(c, true, fileSize, lineEndNote);
        // For kind 8 in ask mode, the definition's before() and after() parts are compiled with
        // Regex16 so the total is known in advance. A negative count shows as 0, and the suffix
        // reads "0/N" with N capture groups. If compiling fails, the total stays "?".
        if (asking && item.kind == 8) {
            QString ignored;
            if (const Regex16* regex = Regex16::cached(item.before() + item.after(), !item.caseSensitive,
                                              item.parameters.multiline, &ignored)) {
                session.total = QString::number(std::max<qint64>(regex->countMatches(text, &ignored), 0));
                session.groupSuffix = c.tr("   skupina: ", "   group: ") + QStringLiteral("0/") +
                                      QString::number(regex->captureCount());
            }
        }
        // ChangeAll is reported to applySpecialKind as a plain Change; ask has already set
        // zmenvse, so no later hit is asked about. Every accepted change is counted in replaced.
        const AskForChange askForChange = [&session](ChangingText& t, qsizetype start, qsizetype end) {
            const AskAnswer answer = session.ask(t, start, end);
            if (answer == AskAnswer::Change || answer == AskAnswer::ChangeAll) {
                ++session.replaced;
                return AskAnswer::Change;
            }
            return answer;
        };
        // Without ask mode the callback is null and the definition changes every hit it finds.
        const KindOutcome outcome = applySpecialKind(text, item, asking ? &askForChange : nullptr);
        if (session.skipped)
            return;
        // A faulty definition leaves the file as it was, marks the status, and puts its bilingual
        // error into the log after the item.
        if (outcome.error) {
            s.fileStatus += c.tr(" CHYBNÁ SPECIÁLNÍ DEFINICE", " INVALID SPECIAL DEFINITION");
            c.afterItemLog.append({printable(c.path) + QStringLiteral(": ") + outcome.error->cs,
                                   printable(c.path) + QStringLiteral(": ") + outcome.error->en});
            s.itemHits = 0;
            return;
        }
        hits = outcome.hits;
    }

    s.itemHits += hits;
    // onlyShow counts hits but writes nothing.
    if (hits <= 0 || c.options.onlyShow)
        return;
    // Checked again because the earlier check ran only in ask mode.
    if (!c.file.writable) {
        c.markNotWritable();
        s.itemHits = 0;
        return;
    }
    // If the backup fails, the function returns before anything is written.
    if (!c.backupBeforeChange(c.file.bytes, false))
        return;
    const TextEncoding& out = writingEncodingFor(c.options.outputChoice, loaded);
    // The old bytes are backed up and about to be replaced: a large file is not held as old
    // bytes, text and new bytes at once.
    c.file.bytes = QByteArray();
    c.file.bumpGeneration();
    QByteArray bytes = out.encode(text);
    text = QString();
    // An encoding with an empty preamble adds nothing; otherwise its preamble goes in front of the
    // encoded bytes.
    if (const QByteArray preamble = out.GetPreamble(); !preamble.isEmpty())
        bytes.prepend(preamble);
    c.changeContent(std::move(bytes));
}

} // namespace quorvex::engine
