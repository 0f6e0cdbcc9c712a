/*
 * Computes what the rename would make of every list entry, either on a worker thread or directly
 * through compute. Each entry loses its encoding prefix first. The counters are built once and
 * carried through ChangeName as in the rename run, so the previewed numbers match. run stamps the
 * result with its generation and passes it to the deliver callback unless stopped.
 */
#include "filenames/TFilenamePreview.h"

#include "encoding/EncodingDetection.h"

namespace quorvex::filenames {

TFilenamePreview::TFilenamePreview(PreviewInput input, quint64 generation, Deliver deliver, QObject* parent)
    : QThread(parent), m_input(std::move(input)), m_generation(generation), m_deliver(std::move(deliver)) {}

std::shared_ptr<PreviewResult> TFilenamePreview::compute(const PreviewInput& input, const std::atomic<bool>* stop) {
    if (input.entries.isEmpty() || input.rule.find.isEmpty()) return nullptr;
    auto result = std::make_shared<PreviewResult>();
    const qsizetype n = input.entries.size();
    result->oldPaths.reserve(n);
    result->newPaths.reserve(n);
    result->unsafe.reserve(n);
    QList<TCounter> counters = BuildCounters(input.rule.replace);
    for (qsizetype i = 0; i < n; ++i) {
        // The stop flag is checked only every 256 entries (i = 0, 256, 512, …).
        if (stop != nullptr && (i & 255) == 0 && stop->load()) return nullptr;
        const QString path = encoding::StripEncodingPrefix(input.entries.at(i), input.encodingDisplay);
        const NameChange change = ChangeName(input.rule, path, counters);
        result->oldPaths.append(path);
        result->newPaths.append(change.newPath);
        result->unsafe.append(!change.safe);
        // Unsafe names are not counted, since the rename refuses them.
        if (change.safe && change.newPath != path) ++result->changed;
    }
    return result;
}

void TFilenamePreview::run() {
    std::shared_ptr<PreviewResult> result = compute(m_input, &m_stop);
    // This check is repeated because a stop that arrives after the last in-loop check must still
    // discard the result.
    if (!result || m_stop.load()) return;
    result->generation = m_generation;
    if (m_deliver) m_deliver(std::move(result));
}

} // namespace quorvex::filenames
