#include "engine/StreamedReplace.h"

#include "encoding/EncodingChoices.h"
#include "encoding/EncodingDetection.h"
#include "encoding/Utf8Scan.h"
#include "engine/FoldedByteSearch.h"
#include "engine/TextMatcher.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvex::engine {

using namespace quorvex::encoding;

namespace {

constexpr qint64 kDefaultThreshold = qint64(64) << 20;
constexpr qint64 kDefaultBlock = qint64(1) << 20;
std::atomic<qint64> g_threshold{0};
std::atomic<qint64> g_block{0};
std::atomic<int> g_streamed{0};

qint64 blockSize() {
    const qint64 set = g_block.load();
    return set > 0 ? set : kDefaultBlock;
}

// What one file's streamed replacement needs: the file, how it is read, and the search.
struct Plan {
    int fd = -1;
    qint64 size = 0;     // as fstat told at the opening
    qint64 preamble = 0; // byte-order mark, copied unchanged
    bool utf8 = false;   // bytes after the preamble must be valid UTF-8 to be searched
    const TextEncoding* utf16 = nullptr; // UTF-16: searched by code units, in whole units only
    std::optional<TextMatcher> unitMatcher;
    bool replaceAll = true;
    bool neverHits = false; // the code page cannot hold the needle
    QByteArray needle;      // exact byte search when not folded
    std::unique_ptr<FoldedByteSearch> folded;
    QByteArray replacement;
    qsizetype maxMatch = 0; // the longest a hit can be, in bytes
};

// Reads `n` bytes at `offset`; fewer only at the end of the file. -1 on an error.
qint64 readAt(int fd, qint64 offset, char* into, qint64 n) {
    qint64 got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, into + got, static_cast<size_t>(n - got), static_cast<off_t>(offset + got));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

// The new content of a file, produced piece by piece in order, with the hits counted on the
// way. Every piece is final: the bytes still held are those a hit may yet start in.
class Scanner {
public:
    explicit Scanner(const Plan& plan) : m_plan(plan) {}

    // The next piece (possibly empty); false at the end, after a read error (failed()) or at
    // undecodable bytes that leave the file alone (decodeError()).
    bool next(QByteArray& out);

    qint64 hits() const { return m_hits; }
    bool decodeError() const { return m_decodeError; }
    bool failed() const { return m_failed; }
    bool copying() const { return m_copying; } // the rest of the file follows unchanged
    qint64 readPos() const { return m_readPos; }

private:
    bool readBlock();
    qsizetype findAllExact(QByteArrayView region);
    qsizetype findAllUnits(QByteArrayView region);
    QByteArrayView held(qint64 from, qint64 to) const {
        return QByteArrayView(m_buf).sliced(from - m_bufStart, to - from);
    }

    const Plan& m_plan;
    QByteArray m_buf;          // file bytes from m_bufStart on
    qint64 m_bufStart = 0;     // every byte before it has gone into the output
    qint64 m_readPos = 0;      // the next byte to read
    qint64 m_scanPos = 0;      // where the search goes on; no hit starts between m_bufStart and it
    qint64 m_validEnd = 0;     // UTF-8 checked up to here
    qint64 m_invalidAt = -1;   // the first byte the encoding cannot read
    bool m_eof = false;
    bool m_started = false;
    bool m_copying = false;
    bool m_done = false;
    bool m_failed = false;
    bool m_decodeError = false;
    qint64 m_hits = 0;
    std::vector<qsizetype> m_starts;
    std::vector<qsizetype> m_ends;
};

// Hits in UTF-16 as the decoded text gives them; region holds whole code units.
qsizetype Scanner::findAllUnits(QByteArrayView region) {
    const QString text = m_plan.utf16->decode(region).value_or(QString());
    m_plan.unitMatcher->findAll(text, m_starts);
    for (qsizetype& start : m_starts)
        start *= 2;
    return static_cast<qsizetype>(m_starts.size());
}

qsizetype Scanner::findAllExact(QByteArrayView region) {
    m_starts.clear();
    const char* p = region.data();
    const char* const end = p + region.size();
    const qsizetype n = m_plan.needle.size();
    const char first = m_plan.needle.at(0);
    const char* const rest = m_plan.needle.constData() + 1;
    // The first byte found by memchr, the rest compared: a file with millions of hits pays no
    // set-up per hit, as a general search started afresh at each of them does. Where the first
    // byte keeps turning up without the rest, memmem (linear in any case) takes over.
    qsizetype misses = 0;
    while (end - p >= n) {
        const char* at;
        if (misses <= 64 + 4 * static_cast<qsizetype>(m_starts.size()))
            at = static_cast<const char*>(std::memchr(p, first, static_cast<size_t>(end - p - n + 1)));
        else
            at = static_cast<const char*>(::memmem(p, static_cast<size_t>(end - p), m_plan.needle.constData(),
                                                   static_cast<size_t>(n)));
        if (!at)
            break;
        if (std::memcmp(at + 1, rest, static_cast<size_t>(n - 1)) != 0) {
            ++misses;
            p = at + 1;
            continue;
        }
        m_starts.push_back(at - region.data());
        p = at + n;
    }
    return static_cast<qsizetype>(m_starts.size());
}

bool Scanner::readBlock() {
    const qint64 n = blockSize();
    const qsizetype old = m_buf.size();
    m_buf.resize(old + n);
    const qint64 got = readAt(m_plan.fd, m_readPos, m_buf.data() + old, n);
    if (got < 0) {
        m_failed = true;
        m_done = true;
        return false;
    }
    m_buf.resize(old + got);
    m_readPos += got;
    if (got == 0)
        m_eof = true;
    return true;
}

bool Scanner::next(QByteArray& out) {
    out.clear();
    if (m_done)
        return false;
    if (!m_started) {
        m_started = true;
        m_readPos = m_bufStart = m_scanPos = m_validEnd = m_plan.preamble;
        if (m_plan.preamble > 0) {
            out.resize(m_plan.preamble);
            if (readAt(m_plan.fd, 0, out.data(), m_plan.preamble) != m_plan.preamble) {
                m_failed = m_done = true;
                return false;
            }
            return true;
        }
    }
    if (m_copying) {
        if (!readBlock())
            return false;
        if (m_buf.isEmpty()) {
            m_done = true;
            return false;
        }
        out.swap(m_buf);
        m_buf.clear();
        m_bufStart = m_readPos;
        return true;
    }

    if (!m_eof && !readBlock())
        return false;
    const qint64 bufEnd = m_bufStart + m_buf.size();
    if (m_plan.utf8 && m_invalidAt < 0) {
        std::size_t complete = 0;
        const QByteArrayView unchecked = held(m_validEnd, bufEnd);
        const bool valid = validateUtf8Prefix(reinterpret_cast<const unsigned char*>(unchecked.data()),
                                              static_cast<std::size_t>(unchecked.size()), &complete);
        if (!valid)
            m_invalidAt = m_validEnd + static_cast<qint64>(complete);
        else
            m_validEnd += static_cast<qint64>(complete);
        // A sequence cut off by the end of the file cannot be read either.
        if (valid && m_eof && m_validEnd < bufEnd)
            m_invalidAt = m_validEnd;
    }
    qint64 wholeUnits = bufEnd;
    if (m_plan.utf16) {
        wholeUnits -= (bufEnd - m_plan.preamble) & 1;
        if (m_eof && wholeUnits < bufEnd)
            m_invalidAt = wholeUnits; // a lone last byte
    }
    const qint64 limit = m_invalidAt >= 0 ? m_invalidAt : m_plan.utf8 ? m_validEnd : wholeUnits;
    const bool last = m_eof || m_invalidAt >= 0;

    qint64 outPos = m_bufStart;
    qint64 lastEnd = m_scanPos;
    if (!m_plan.neverHits && limit > m_scanPos) {
        const QByteArrayView region = held(m_scanPos, limit);
        const qsizetype found = m_plan.folded      ? m_plan.folded->findAll(region, m_starts, m_ends)
                                : m_plan.utf16     ? findAllUnits(region)
                                                   : findAllExact(region);
        for (qsizetype i = 0; i < found; ++i) {
            const qint64 start = m_scanPos + m_starts[static_cast<size_t>(i)];
            // A hit near the end may be cut short, or may yield to a longer one: it is looked
            // at again with the next block.
            if (!last && start + m_plan.maxMatch > limit)
                break;
            const qint64 end =
                m_plan.folded ? m_scanPos + m_ends[static_cast<size_t>(i)] : start + m_plan.maxMatch;
            ++m_hits;
            out.append(held(outPos, start));
            out.append(m_plan.replacement);
            outPos = lastEnd = end;
            if (!m_plan.replaceAll) {
                // Only the first hit changes; whatever follows, readable or not, stays.
                out.append(held(outPos, bufEnd));
                m_buf.clear();
                m_bufStart = m_readPos;
                m_copying = true;
                return true;
            }
        }
    }

    if (last) {
        if (m_invalidAt >= 0) {
            // Replacing all, or nothing found before them: the file is left alone.
            m_decodeError = true;
            m_done = true;
            return false;
        }
        out.append(held(outPos, bufEnd));
        m_buf.clear();
        m_bufStart = bufEnd;
        m_done = true;
        return true;
    }

    qint64 resume = std::max(lastEnd, limit - m_plan.maxMatch + 1);
    if (m_plan.utf8) {
        // The search starts on a character.
        while (resume > lastEnd && (static_cast<unsigned char>(m_buf.at(resume - m_bufStart)) & 0xC0) == 0x80)
            --resume;
    } else if (m_plan.utf16) {
        resume -= (resume - m_plan.preamble) & 1; // on a code unit
    }
    out.append(held(outPos, resume));
    m_buf.remove(0, resume - m_bufStart);
    m_bufStart = m_scanPos = resume;
    return true;
}

// The new content as a random-access device for the safe write: read in order it is produced
// once; a read from an earlier place starts the production again. The content must come out as
// long and with as many hits as the first pass found, or the read fails and the file stays.
class NewContentDevice : public QIODevice {
public:
    NewContentDevice(const Plan& plan, qint64 length, qint64 hits) : m_plan(plan), m_length(length), m_hits(hits) {
        restart();
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_length; }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 want = pos();
        if (want < m_at)
            restart();
        qint64 given = 0;
        while (given < maxSize) {
            if (m_offset == m_piece.size()) {
                m_piece.clear();
                m_offset = 0;
                if (!m_scanner->next(m_piece)) {
                    if (m_scanner->failed() || m_scanner->decodeError())
                        return -1;
                    break;
                }
                continue;
            }
            const qint64 available = m_piece.size() - m_offset;
            if (m_at < want) { // skipping to where the reader is
                const qint64 skip = std::min(available, want - m_at);
                m_offset += skip;
                m_at += skip;
                continue;
            }
            const qint64 n = std::min(available, maxSize - given);
            std::memcpy(data + given, m_piece.constData() + m_offset, static_cast<size_t>(n));
            m_offset += n;
            m_at += n;
            given += n;
        }
        if (m_at > m_length)
            return -1;
        if (m_at == m_length && !ended())
            return -1;
        return given;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void restart() {
        m_scanner = std::make_unique<Scanner>(m_plan);
        m_piece.clear();
        m_offset = 0;
        m_at = 0;
    }
    // Nothing beyond the announced length, and the hits of the first pass.
    bool ended() {
        if (m_offset < m_piece.size())
            return false;
        QByteArray more;
        while (m_scanner->next(more))
            if (!more.isEmpty())
                return false;
        if (m_scanner->failed() || m_scanner->decodeError())
            return false;
        return m_plan.replaceAll ? m_scanner->hits() == m_hits : m_scanner->hits() > 0;
    }

    const Plan& m_plan;
    qint64 m_length;
    qint64 m_hits;
    std::unique_ptr<Scanner> m_scanner;
    QByteArray m_piece;
    qsizetype m_offset = 0;
    qint64 m_at = 0; // output offset of m_piece[m_offset]
};

// The new content is read from the file itself while it is written, so the file must get it
// through a temporary file renamed over it: a write in place would overwrite the bytes still to be
// read. The safe write goes in place for a file with other hard links, in a folder we may not
// create files in, and for a file whose owner and group we may not give the copy.
bool writtenThroughTemporary(const QString& path, const struct stat& st) {
    if (st.st_nlink != 1)
        return false;
    if (::geteuid() != 0 && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()))
        return false;
    const QString target = QFileInfo(path).canonicalFilePath();
    const QByteArray folder = QFile::encodeName(QFileInfo(target.isEmpty() ? path : target).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

} // namespace

struct StreamedReplace::Pending {
    Plan plan;
    qint64 length = 0;
    qint64 hits = 0;
    std::optional<platform::FileIdentity> identity;
    ~Pending() {
        if (plan.fd >= 0)
            ::close(plan.fd);
    }
};

StreamedReplace::StreamedReplace() = default;
StreamedReplace::~StreamedReplace() = default;

qint64 StreamedReplace::threshold() {
    const qint64 set = g_threshold.load();
    if (set > 0)
        return set;
    bool ok = false;
    const qint64 env = qEnvironmentVariable("QUORVEX_STREAM_THRESHOLD").toLongLong(&ok);
    return ok && env >= 0 ? env : kDefaultThreshold;
}

void StreamedReplace::setThreshold(qint64 bytes) { g_threshold = bytes; }
void StreamedReplace::setBlockSize(qint64 bytes) { g_block = bytes; }
int StreamedReplace::streamedFiles() { return g_streamed.load(); }

bool StreamedReplace::choose(const RunContext& context) {
    m_chosen = false;
    m_pending.reset();
    const RunState& s = context.state;
    if (s.backupMode != 0 || s.changeSink || s.askActive || context.textZ.isEmpty())
        return false;
    struct stat st {};
    if (::stat(QFile::encodeName(context.path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    m_chosen = st.st_size > threshold();
    return m_chosen;
}

bool StreamedReplace::replace(RunContext& context) {
    if (!m_chosen)
        return false;
    RunState& s = context.state;
    if (context.options.inputChoice == InputAutoDetect && s.encodingIn == EncodingTag::Binary) {
        s.fileStatus = context.tr("binární soubor", "binary file");
        return true;
    }
    const QString detectedTag = s.encodingIn, outTag = s.encodingOut, readTag = s.readTag;
    auto wholeFile = [&] {
        s.encodingIn = detectedTag;
        s.encodingOut = outTag;
        s.readTag = readTag;
        m_chosen = false;
        m_pending.reset();
        loadFileBytes(context.path, context.file);
        return false;
    };

    // Opened and checked as the whole-file path reads; anything it would complain about, it does.
    auto pending = std::make_unique<Pending>();
    Plan& plan = pending->plan;
    const QByteArray name = QFile::encodeName(context.path);
    plan.fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (plan.fd < 0 || ::fstat(plan.fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
        ::faccessat(AT_FDCWD, name.constData(), W_OK, AT_EACCESS) != 0)
        return wholeFile();
    if (!writtenThroughTemporary(context.path, st))
        return wholeFile();
    plan.size = st.st_size;
    pending->identity = platform::FileIdentity{st.st_dev, st.st_ino};

    QByteArray head(kBomProbeBytes, Qt::Uninitialized);
    const qint64 headSize = readAt(plan.fd, 0, head.data(), head.size());
    if (headSize < 0)
        return wholeFile();
    head.resize(headSize);
    const ReadEncoding read = chooseReadEncoding(context.options.inputChoice, s.encodingIn, head);
    const TextEncoding& encoding = *read.encoding;

    const bool ignoreCase = (context.flags & rfIgnoreCase) != 0;
    plan.replaceAll = (context.flags & rfReplaceAll) != 0;
    plan.preamble = std::min<qint64>(read.preambleSize, plan.size);
    switch (encoding.kind()) {
    case EncodingKind::Utf8:
    case EncodingKind::Utf8NoBom:
        plan.utf8 = true;
        if (!ignoreCase && !QStringView(context.textZ).isValidUtf16())
            return wholeFile();
        break;
    case EncodingKind::Ansi:
        if (!encoding.isSingleByte())
            return wholeFile();
        break;
    case EncodingKind::Utf16LE:
    case EncodingKind::Utf16BE:
        plan.utf16 = &encoding;
        break;
    default:
        return wholeFile();
    }
    if (plan.utf16) {
        plan.unitMatcher.emplace(context.textZ, ignoreCase);
        plan.maxMatch = context.textZ.size() * 2;
    } else if (ignoreCase) {
        plan.folded = std::make_unique<FoldedByteSearch>(context.textZ, encoding);
        if (!plan.folded->usable())
            return wholeFile();
        // Units are compared one to one; a unit takes at most three bytes of UTF-8 (a pair of
        // surrogates four), one byte of a code page.
        plan.maxMatch = context.textZ.size() * (plan.utf8 ? 3 : 1);
    } else {
        plan.needle = encoding.encode(context.textZ);
        plan.neverHits = encoding.decode(plan.needle) != context.textZ;
        plan.maxMatch = plan.needle.size();
    }
    if (plan.maxMatch <= 0)
        return wholeFile();
    plan.replacement = encoding.encode(context.textDo);
    const OutputTarget target = outputTarget(context.options.outputChoice);
    if (target.encoding && target.tag != read.tag)
        return wholeFile(); // a converted file is written whole

    s.readTag = read.tag;
    s.encodingIn = read.tag;
    s.encodingOut = read.tag;
    ++g_streamed;

    // The first pass counts the hits and the new length, and finds undecodable bytes.
    Scanner scanner(plan);
    QByteArray piece;
    qint64 length = 0;
    while (scanner.next(piece)) {
        length += piece.size();
        if (scanner.copying()) {
            length += std::max<qint64>(0, plan.size - scanner.readPos());
            break;
        }
    }
    if (scanner.failed()) {
        // Unreadable now: the whole-file path tells it as it does.
        return wholeFile();
    }
    if (scanner.decodeError()) {
        if (context.options.logging)
            context.host.log({QStringLiteral(" Chyba v převodu do textu v ") + s.readTag,
                              QStringLiteral(" Cant convert bytes to string as ") + s.readTag + QStringLiteral(" ")},
                             false);
        // Czech in both languages.
        s.fileStatus = QStringLiteral(" Chyba čtení jako ") + s.readTag;
        s.itemHits = 0;
        return true;
    }
    s.itemHits += scanner.hits();
    if (scanner.hits() == 0 || context.options.onlyShow)
        return true;
    pending->length = length;
    pending->hits = scanner.hits();
    m_pending = std::move(pending);
    return true;
}

void StreamedReplace::writeChangedFile(RunContext& context) {
    if (!m_pending)
        return;
    const std::unique_ptr<Pending> pending = std::move(m_pending);
    RunState& s = context.state;
    platform::WriteOptions write;
    write.expected = pending->identity;
    write.modificationTime = context.keptTime;
    // The new content is read from the file as it is written: never over the file itself.
    write.copyOnly = true;
    NewContentDevice device(pending->plan, pending->length, pending->hits);
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    platform::WriteFailure failure;
    if (platform::replaceFileFromDevice(context.path, device, pending->length, write, &failure))
        return;
    s.fileStatus += QLatin1Char(' ') + writeFailureStatus(failure.kind, s.czech);
    s.fileFailed = true;
    logSaveFailure(context.host, context.path, failure);
}

} // namespace quorvex::engine
