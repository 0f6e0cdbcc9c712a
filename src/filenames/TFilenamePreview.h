#pragma once

#include "filenames/NameRules.h"

#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>

namespace quorvex::filenames {

// What the preview works on: a copy taken when it starts.
struct PreviewInput {
    QStringList entries; // list entries as shown (with their encoding prefix while the display is on)
    bool encodingDisplay = false;
    NameRule rule;
};

struct PreviewResult {
    quint64 generation = 0;
    QStringList oldPaths;
    QStringList newPaths;
    QVector<bool> unsafe; // the new name would leave the folder: the rename refuses it
    qint64 changed = 0;   // files the rename would give another name
};

// Computes every new name of the list in the background. The result goes to `deliver` from the
// worker thread, tagged with the preview's generation; a stopped preview delivers nothing, and
// neither does one with an empty list or an empty find text. Nothing here ever waits for the
// window, so the window can drop a preview at any time without waiting for it.
class TFilenamePreview : public QThread {
    Q_OBJECT
public:
    using Deliver = std::function<void(std::shared_ptr<PreviewResult>)>;

    TFilenamePreview(PreviewInput input, quint64 generation, Deliver deliver, QObject* parent = nullptr);

    void stop() { m_stop.store(true); }
    bool stopped() const { return m_stop.load(); }

    // The preview of `input` computed on the calling thread; nullptr when there is nothing to show.
    static std::shared_ptr<PreviewResult> compute(const PreviewInput& input, const std::atomic<bool>* stop = nullptr);

protected:
    void run() override;

private:
    PreviewInput m_input;
    quint64 m_generation;
    Deliver m_deliver;
    std::atomic<bool> m_stop{false};
};

} // namespace quorvex::filenames
