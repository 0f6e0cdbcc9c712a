#pragma once

#include "occurrences/OccurrenceHost.h"
#include "occurrences/ByteOccurrenceSearch.h"
#include "occurrences/OccurrenceSearch.h"
#include "encoding/TextEncoding.h"

#include <QStringList>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace quorvex::occurrences {

// The occurrence search worker: reads every file of its own copy of the list, finds the search
// text and cuts out the surroundings of each find. Rows go to the host in batches so that the
// window is never called once per row; pause and stop are flags polled between files and finds.
class Tvyskyt : public QThread {
public:
    Tvyskyt(QStringList paths, OccurrenceOptions options, OccurrenceHost& host, QObject* parent = nullptr);

    void setPauseRequested(bool on) { m_pause.store(on); }
    bool pauseRequested() const { return m_pause.load(); }
    void requestStop() { m_stop.store(true); }

    // The whole search on the calling thread (run() calls it; tests call it directly).
    void searchAll();

protected:
    void run() override { searchAll(); }

private:
    // Waits while paused; false when told to stop.
    bool checkPause();
    void searchFile(const QString& path);
    // Hands one find over as a row; false when the batch is to end the file's search.
    void addRow(const QString& path, const TextFind& find, QStringView text);
    void flushRows(bool force);

    QStringList m_paths;
    OccurrenceOptions m_options;
    OccurrenceHost& m_host;
    OccurrenceMatcher m_matcher;
    ByteOccurrenceSearch m_utf8Bytes;   // valid UTF-8 files, searched without decoding them
    ByteOccurrenceSearch m_ansiBytes;   // the same for the single-byte ANSI code page
    std::atomic<bool> m_pause{false};
    std::atomic<bool> m_stop{false};

    int x = 0;
    int celkem_vyskytu = 0;
    int souboru_s_nalezem = 0;
    OccurrenceSummary m_summary;
    QList<OccurrenceRow> m_batch;
    QElapsedTimer m_sinceFlush;
};

// The decoding a search reads a file with, from the detected encoding name; nullptr for a
// binary file.
const encoding::TextEncoding* occurrenceDecoding(const QString& encodingName);

} // namespace quorvex::occurrences
