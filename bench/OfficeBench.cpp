// A replacement run over 1,000 DOCX documents of about 100 KB each, 30 % of them holding the find
// text, beside a plain text run over the same document.xml parts extracted to files, in the same
// session. Every measured run starts from a fresh copy of its corpus and a `sync`.
//
//   bench_office [runs=3] [documents=1000] [corpus=word|random]
//
// "word": paragraphs as Word writes them (paragraph and run properties, revision ids, several
// runs per paragraph) around text of real words, which compresses about as a real document does.
// "random": one run per paragraph of random letters, which compresses only about 1.85:1 and so
// makes unpacking and packing cost the most.
//
// The corpora live in $QUORVEX_BENCH_DIR/office (default /tmp/quorvex-bench-corpus/office).
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"
#include "office/ZipArchive.h"
#include "platform/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>

using namespace quorvex;
using namespace quorvex::engine;

namespace {

const QString kNeedle = QStringLiteral("Quorvex");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// A document.xml of Word's shape with random words: about 100 KB once deflated.
QByteArray documentXml(QRandomGenerator& random, bool withNeedle) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzáčďéěíňóřšťúůýž";
    const QString alphabet = QString::fromUtf8(letters);
    int paragraph = 0;
    while (xml.size() < 170 * 1024) {
        QString text;
        for (int w = 0; w < 40; ++w) {
            const int length = 2 + int(random.bounded(9));
            for (int i = 0; i < length; ++i)
                text += alphabet.at(int(random.bounded(alphabet.size())));
            text += u' ';
        }
        if (withNeedle && paragraph % 50 == 7)
            text += kNeedle + QStringLiteral(" ");
        xml += "<w:p><w:r><w:t xml:space=\"preserve\">" + text.toUtf8() + "</w:t></w:r></w:p>";
        ++paragraph;
    }
    return xml + "</w:body></w:document>";
}

// Words of a text, the frequent ones more often (about as in natural language).
const QStringList& vocabulary() {
    static const QStringList words = QStringLiteral(
        "a the of and to in is that it for on with as was by be this are or at from have an not which "
        "but all were when we there can more one their if has been will would so about what up out other "
        "report project company customer contract price delivery quarter meeting result budget team plan "
        "a v se na je že s z do o k to i by jako pro ale jsou jeho nebo podle při tak už jen "
        "smlouva zákazník dodávka cena projekt zpráva výsledek rozpočet tým plán schůze čtvrtletí firma "
        "příliš žluťoučký kůň úpěl ďábelské ódy řešení období společnost objednávka faktura termín "
        "management strategy development performance analysis revenue growth market product service")
                                         .split(u' ', Qt::SkipEmptyParts);
    return words;
}

QString sentence(QRandomGenerator& random, int words) {
    const QStringList& known = vocabulary();
    QString text;
    for (int w = 0; w < words; ++w) {
        const double r = random.generateDouble();
        QString word = known.at(int(r * r * r * known.size()));
        if (w == 0)
            word[0] = word[0].toUpper();
        text += word + (w + 1 == words ? QStringLiteral(". ") : QStringLiteral(" "));
    }
    return text;
}

// A document.xml as Word writes it, about 100 KB once deflated.
QByteArray wordDocumentXml(QRandomGenerator& random, bool withNeedle) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                     "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"><w:body>";
    // Word marks each editing session with a revision id; a document has a few dozen.
    QList<QByteArray> rsids;
    for (int i = 0; i < 24; ++i)
        rsids << QByteArray::number(0x00100000 + random.bounded(0x00EFFFFF), 16).toUpper().rightJustified(8, '0');
    auto rsid = [&] { return rsids.at(int(random.bounded(rsids.size()))); };
    int paragraph = 0;
    while (xml.size() < 100 * 1024 * 10) {
        const QByteArray id = QByteArray::number(random.generate(), 16).toUpper().rightJustified(8, '0');
        xml += "<w:p w14:paraId=\"" + id + "\" w14:textId=\"77777777\" w:rsidR=\"" + rsid() + "\" w:rsidRDefault=\"" +
               rsid() + "\" w:rsidP=\"" + rsid() +
               "\"><w:pPr><w:spacing w:after=\"120\" w:line=\"276\" w:lineRule=\"auto\"/><w:jc w:val=\"both\"/>"
               "<w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Calibri\"/><w:sz w:val=\"22\"/>"
               "<w:lang w:val=\"cs-CZ\"/></w:rPr></w:pPr>";
        const int runs = 1 + int(random.bounded(4));
        for (int r = 0; r < runs; ++r) {
            QString text = sentence(random, 6 + int(random.bounded(14)));
            if (withNeedle && paragraph % 40 == 7 && r == 0)
                text += kNeedle + QStringLiteral(" ");
            const bool bold = random.bounded(8) == 0;
            xml += "<w:r w:rsidRPr=\"" + rsid() + "\"><w:rPr><w:rFonts w:ascii=\"Calibri\" w:hAnsi=\"Calibri\" "
                   "w:cs=\"Calibri\"/>" + QByteArray(bold ? "<w:b/><w:bCs/>" : "") +
                   "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"cs-CZ\"/></w:rPr>"
                   "<w:t xml:space=\"preserve\">" + text.toUtf8() + "</w:t></w:r>";
        }
        xml += "</w:p>";
        ++paragraph;
    }
    return xml + "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:body></w:document>";
}

struct Corpus {
    QString docxMaster;
    QString xmlMaster;
};

Corpus makeCorpus(const QString& root, int documents, const QByteArray& templateDocx, bool wordLike) {
    Corpus c{root + "/docx-master", root + "/xml-master"};
    if (QFile::exists(c.docxMaster + QStringLiteral("/d%1.docx").arg(documents - 1)))
        return c;
    QDir(root).removeRecursively();
    QDir().mkpath(c.docxMaster);
    QDir().mkpath(c.xmlMaster);
    QRandomGenerator random(20);
    for (int i = 0; i < documents; ++i) {
        const bool needle = i % 10 < 3; // 30 %
        const QByteArray xml = wordLike ? wordDocumentXml(random, needle) : documentXml(random, needle);
        office::ZipArchive zip;
        zip.open(templateDocx, nullptr);
        zip.replace(QStringLiteral("word/document.xml"), xml, nullptr);
        writeAll(c.docxMaster + QStringLiteral("/d%1.docx").arg(i), zip.commit(nullptr).value_or(QByteArray()));
        writeAll(c.xmlMaster + QStringLiteral("/d%1.xml").arg(i), xml);
    }
    return c;
}

QStringList freshCopy(const QString& master, const QString& work) {
    QDir(work).removeRecursively();
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), master, work});
    QProcess::execute(QStringLiteral("sync"), {});
    QStringList files;
    for (const QString& name : QDir(work).entryList(QDir::Files, QDir::Name))
        files << work + u'/' + name;
    return files;
}

// The CPU time (user and system) of this process so far: on a shared machine the wall time of a
// run swings with its neighbours' load, its CPU time much less.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double timedRun(const QStringList& files, bool officeXml, int* found, double* cpu) {
    ReplaceOptions o;
    o.findText = kNeedle;
    o.replaceText = QStringLiteral("Zorvex");
    o.caseSensitive = true;
    o.officeXml = officeXml;
    o.logging = false;
    o.files = files;
    RecordingRunHost host;
    Tnahraz worker(o, host);
    // Office documents go file by file; the plain run would use every core. Both go file by file
    // here (QUORVEX_BENCH_THREADS sets otherwise), so that the ratio shows what the ZIP path costs.
    worker.setPrepareThreads(qEnvironmentVariableIntValue("QUORVEX_BENCH_THREADS"));
    QElapsedTimer t;
    const double cpuBefore = cpuSeconds();
    t.start();
    worker.start();
    worker.wait();
    const double seconds = t.nsecsElapsed() / 1e9;
    *cpu = cpuSeconds() - cpuBefore;
    *found = host.summary().filesLookedAt - host.summary().notFound;
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int documents = argc > 2 ? std::max(10, atoi(argv[2])) : 1000;
    const QString kind = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("word");
    if (kind != QLatin1String("word") && kind != QLatin1String("random")) {
        std::fprintf(stderr, "corpus is word or random\n");
        return 1;
    }
    const QString root = qEnvironmentVariable("QUORVEX_BENCH_DIR", QStringLiteral("/tmp/quorvex-bench-corpus")) +
                         QStringLiteral("/office/") + kind;
    QByteArray templateDocx = readAll(QStringLiteral(QUORVEX_TEST_DATA "/report.docx"));
    {
        // The template's header and footer hold the find text too: theirs goes, so that only the
        // 30 % have hits.
        office::ZipArchive zip;
        zip.open(templateDocx, nullptr);
        for (const QString& part : {QStringLiteral("word/header1.xml"), QStringLiteral("word/footer1.xml")}) {
            QByteArray xml = zip.read(part, nullptr).value_or(QByteArray());
            zip.replace(part, xml.replace(kNeedle.toUtf8(), "Acme"), nullptr);
        }
        templateDocx = zip.commit(nullptr).value_or(QByteArray());
    }
    if (templateDocx.isEmpty()) {
        std::fprintf(stderr, "template document missing\n");
        return 1;
    }
    const Corpus corpus = makeCorpus(root, documents, templateDocx, kind == QLatin1String("word"));
    qint64 docxBytes = 0, xmlBytes = 0;
    for (const QFileInfo& f : QDir(corpus.docxMaster).entryInfoList(QDir::Files))
        docxBytes += f.size();
    for (const QFileInfo& f : QDir(corpus.xmlMaster).entryInfoList(QDir::Files))
        xmlBytes += f.size();
    std::printf("%s corpus: %d documents, %.1f KB each on average (document.xml %.1f KB), 30 %% with the text\n",
                qPrintable(kind), documents, docxBytes / 1024.0 / documents, xmlBytes / 1024.0 / documents);

    QDir().mkpath(root + "/data");
    platform::setDataFolder(root + "/data");
    std::vector<double> docx, xml, docxCpu, xmlCpu;
    for (int r = 0; r < runs; ++r) {
        int found = 0;
        double cpu = 0;
        docx.push_back(timedRun(freshCopy(corpus.docxMaster, root + "/docx-work"), true, &found, &cpu));
        docxCpu.push_back(cpu);
        std::printf("run %d: DOCX %.3f s, CPU %.3f s (%d with hits)", r + 1, docx.back(), cpu, found);
        xml.push_back(timedRun(freshCopy(corpus.xmlMaster, root + "/xml-work"), false, &found, &cpu));
        xmlCpu.push_back(cpu);
        std::printf(", plain XML %.3f s, CPU %.3f s (%d with hits)\n", xml.back(), cpu, found);
        std::fflush(stdout);
    }
    const double d = median(docx), x = median(xml);
    std::printf("median: DOCX %.3f s, plain XML %.3f s, ratio %.2f\n", d, x, d / x);
    const double dc = median(docxCpu), xc = median(xmlCpu);
    std::printf("median CPU: DOCX %.3f s, plain XML %.3f s, ratio %.2f\n", dc, xc, dc / xc);
    return 0;
}
