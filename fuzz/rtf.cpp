// RTF as stored in qx.cfg, the history and the queue file: any bytes must give a well-formed
// styled text, and what the writer makes of it must read back the same.
#include "FuzzCheck.h"
#include "core/Rtf.h"

#include <cstdint>
#include <cstdlib>
#include <cstdio>

using namespace quorvex;
using quorvex::fuzz::check;

namespace {

void checkRuns(const StyledText& t) {
    qsizetype covered = 0;
    for (qsizetype i = 0; i < t.runs.size(); ++i) {
        check(t.runs[i].length > 0, "empty run");
        if (i > 0) check(!(t.runs[i].colour == t.runs[i - 1].colour && t.runs[i].bold == t.runs[i - 1].bold), "equal neighbours");
        covered += t.runs[i].length;
    }
    check(covered == t.text.size(), "runs do not cover the text");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const StyledText read = readRtf(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));
    checkRuns(read);
    const StyledText again = readRtf(writeRtf(read));
    checkRuns(again);
    check(again == read, "written and read again differs");
    return 0;
}
