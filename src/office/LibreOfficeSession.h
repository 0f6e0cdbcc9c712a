#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

class QProcess;
class QTemporaryDir;

namespace quorvex::office {

// One headless LibreOffice for a whole run, driven through the Python helper. Everything it
// touches lives in a private temporary folder (mode 0700): the helper, its own profile (so a
// LibreOffice the user has open is neither used nor disturbed), and the documents' working
// copies. Every wait has a time-out; a LibreOffice that does not answer is killed with its whole
// process group, and so is any left over when the session ends.
class LibreOfficeSession {
public:
    LibreOfficeSession();
    ~LibreOfficeSession();
    LibreOfficeSession(const LibreOfficeSession&) = delete;
    LibreOfficeSession& operator=(const LibreOfficeSession&) = delete;

    // Starts LibreOffice and the helper unless they run already. A start that failed is not
    // tried again in the same session: the same error comes back at once.
    bool start(QString* errorText);
    bool running() const;

    struct Reply {
        bool ok = false;
        bool loadFailed = false; // the document could not be opened
        qint64 hits = 0;
        bool saved = false;      // the changed document was stored at the request's "out"
        QString error;
    };
    // Sends one request and waits for its reply (at most the request time-out).
    Reply request(const QJsonObject& request);

    // The private folder for the working copies (valid while running).
    QString folder() const;

    // Asks LibreOffice to quit, and ends whatever is still running after a short wait.
    void shutdown();

    // Time-outs, from QUORVEX_OFFICE_TIMEOUT_MS when set (tests), else generous ones.
    static int startTimeoutMs();
    static int requestTimeoutMs();

private:
    bool readLine(QByteArray* line, int timeoutMs);
    void kill();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QProcess> m_office;
    std::unique_ptr<QProcess> m_helper;
    QString m_startError; // the start failed with this
};

} // namespace quorvex::office
