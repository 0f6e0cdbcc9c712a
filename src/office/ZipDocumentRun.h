#pragma once

#include "engine/ReplaceTypes.h"
#include "engine/RunContext.h"
#include "engine/RunHost.h"
#include "engine/RunState.h"
#include "platform/SafeReplace.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace quorvex::office {

// A DOCX, XLSX or PPTX document in the replacement run. The archive is read from memory; each
// part that holds text is handed to the run's items exactly like a text file (read and written
// as UTF-8 whatever the run's encodings, and never backed up), and the document is written once,
// after its last part, when a part changed and "jen ukaž" is off. A damaged archive, an unsafe
// entry name or a changed part that is not well-formed XML leaves the document untouched with an
// error status and a log line.
struct ZipDocumentRun {
    ZipDocumentRun(const engine::ReplaceOptions& o, engine::RunState& s, engine::ReplaceRunHost& h)
        : options(o), state(s), host(h) {}

    const engine::ReplaceOptions& options;
    engine::RunState& state;
    engine::ReplaceRunHost& host;
    platform::ReplaceBatch* batch = nullptr; // the run's batch; null: written at once
    int batchTag = 0;                        // the document's Results row
    std::optional<timespec> keptTime;        // "zachovej čas"

    // Runs every item over one part (its bytes in `part`, changed in place) with the options
    // given; returns (item index, hits) for each item that ran.
    using PartItems = std::function<QList<QPair<int, qint64>>(engine::FileBytes& part,
                                                              const engine::ReplaceOptions& partOptions)>;

    // Processes the document; returns its hits over all parts and items. `state.fileStatus`
    // and `state.fileCounts` hold the document's status and per-item counts (summed over the
    // parts) afterwards.
    qint64 process(const QString& path, const PartItems& items);

    // The document's new content waits in the batch: a failed commit gives it the store status.
    bool writeQueued = false;
};

// The status of a document whose new content could not be stored (without a leading blank).
QString storeFailureStatus(bool czech);
// The status of a document whose archive or parts could not be read.
QString readFailureStatus(bool czech);

} // namespace quorvex::office
