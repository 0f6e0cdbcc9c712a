// qx_zaloha.dat as the restore scans it. The scanner reads a file, so each input goes through one.
#include "FuzzCheck.h"
#include "engine/Restore.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace quorvex;
using quorvex::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Both are static, so each fuzzing process makes one temporary folder and overwrites the same
    // file for every input.
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("qx_zaloha.dat"));
    {
        // The inner scope closes the file, so all bytes are on disk before the scan reads it.
        QFile file(path);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate), "cannot write the input file");
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size), "short write");
    }
    const engine::BackupScan scan = engine::scanBackupFile(path);
    check(scan.ok, "scan failed");
    check(scan.fileSize == qint64(size), "wrong size");
    qint64 end = 0;
    for (const engine::BackupRecord& r : scan.records) {
        check(!r.path.isEmpty(), "record without a path");
        // Records must come in ascending order without overlap; end holds where the previous
        // record's content stopped.
        check(r.contentOffset >= end && r.contentLength >= 0, "records overlap");
        end = r.contentOffset + r.contentLength;
        check(end <= scan.fileSize, "content past the end");
    }
    // The parity of the size picks the flag, so both values get exercised.
    engine::restoreQuestion(scan.records, size % 2 == 0);
    return 0;
}
