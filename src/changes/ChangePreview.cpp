/*
 * Runs the replace engine as a preview and collects, per file, the current bytes beside the bytes
 * the run would write, and decodes file bytes for display. previewChanges copies the options,
 * turns their side-effect switches off, and hands the run a change sink. The sink reads each file
 * as it is now and reports only the files whose content would differ. decodedForView reads the
 * bytes the way the run would and falls back to Latin-1.
 */
#include "changes/ChangePreview.h"

#include "encoding/EncodingChoices.h"
#include "encoding/EncodingDetection.h"
#include "encoding/TextEncoding.h"
#include "engine/RecordingRunHost.h"
#include "engine/Tnahraz.h"

#include <QFile>

namespace quorvex::changes {

int previewChanges(const PreviewInput& input, const std::function<void(const FileChange&)>& onChange,
                   const QStringList& onlyFiles, const std::function<void()>& whileWaiting) {
    // Works on a copy, so the caller's options stay as given; an empty onlyFiles keeps the
    // options' own file list.
    engine::ReplaceOptions o = input.options;
    o.onlyShow = false;
    o.backupOn = false;
    o.ask = false;
    o.keepTime = false;
    o.officeXml = false;
    o.officeAutomation = false;
    o.logging = false;
    if (!onlyFiles.isEmpty()) o.files = onlyFiles;

    engine::RecordingRunHost host;
    host.queue = input.queue;
    host.parameters = input.parameters;
    // Every question is answered with ChangeAll, so none waits for the user.
    host.askAnswers = {engine::AskAnswer::ChangeAll};
    engine::Tnahraz run(o, host);
    run.setChangeSink([&onChange](const QString& path, const QByteArray& content) {
        FileChange change;
        change.path = path;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) change.before = file.readAll();
        change.after = content;
        // When the file cannot be opened, before stays empty, so any non-empty new content is
        // reported as a change from nothing.
        if (change.before != change.after) onChange(change);
    });
    run.start();
    // With a callback, the wait is cut into 50 ms steps so whileWaiting runs about twenty times a
    // second; without one, it waits in 60 s steps until wait returns true.
    while (!run.wait(whileWaiting ? 50 : 60000))
        if (whileWaiting) whileWaiting();
    return run.x_;
}

QString decodedForView(const QByteArray& bytes, int inputChoice) {
    const QString tag = encoding::runTagOf(encoding::detectEncodingNameOf(bytes));
    const encoding::ReadEncoding read =
        encoding::chooseReadEncoding(inputChoice, tag, QByteArrayView(bytes).first(std::min<qsizetype>(bytes.size(), 100)));
    if (read.encoding) {
        // Clamped so that a preamble longer than the data cannot slice past its end.
        const int skip = std::min<int>(read.preambleSize, int(bytes.size()));
        if (const std::optional<QString> text = read.encoding->decode(QByteArrayView(bytes).sliced(skip))) return *text;
    }
    // Reached when no encoding was chosen or decoding failed; Latin-1 maps every byte to a
    // character, so there is always text to show.
    return QString::fromLatin1(bytes);
}

} // namespace quorvex::changes
