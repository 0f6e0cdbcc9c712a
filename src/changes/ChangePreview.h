#pragma once

#include "engine/ReplaceTypes.h"
#include "engine/SpecialParameters.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace quorvex::changes {

// What an only-show run would have written, file by file, worked out by the run itself: the same
// options, queue rows and special definitions, with "jen ukaž" off, no backup and no questions
// (ask-before-change answers "change all"), and the new content handed over instead of written.
// Office documents are left out: their parts are stored back into the archive, which a preview
// must not touch.
struct PreviewInput {
    engine::ReplaceOptions options; // as the only-show run took them
    QList<engine::QueueItem> queue;
    engine::SpecialParameters parameters;
};

struct FileChange {
    QString path;
    QByteArray before; // the file as it is
    QByteArray after;  // what the real run would write
};

// Runs the preview over `input.options.files` (or only `onlyFiles` when given). `onChange` is
// called on the run's own thread for every file the run would change, in list order. `whileWaiting`
// is called now and then on the calling thread until the run ends (a window keeps itself responsive).
// Returns the number of files looked at.
int previewChanges(const PreviewInput& input, const std::function<void(const FileChange&)>& onChange,
                   const QStringList& onlyFiles = {}, const std::function<void()>& whileWaiting = {});

// A file's bytes as text for reading: the encoding as the run would read it (`inputChoice`:
// 0 detect, 1 UTF-8, 2 ANSI), the byte-order mark left out.
QString decodedForView(const QByteArray& bytes, int inputChoice);

} // namespace quorvex::changes
