#pragma once

#include "engine/RunContext.h"
#include "office/LibreOfficeSession.h"
#include "office/OfficeParts.h"

namespace quorvex::office {

// DOC and XLS documents in the replacement run ("extra DOC XLS"), through LibreOffice: one
// session for the whole run, started at the first such document and ended with the run. Per
// item the content in hand goes to a private working copy; LibreOffice replaces there (Writer:
// its find and replace; Calc: the text of every text cell) and stores a new copy, which becomes
// the content the next item sees. The run writes the document once after its last item, with
// the program's safe replacement. "jen ukaž" stores nothing; nothing is ever shown.
class OfficeAutomationRun {
public:
    void process(engine::RunContext& context, BinaryOfficeKind kind);
    void shutdown() { m_session.shutdown(); }

private:
    LibreOfficeSession m_session;
};

} // namespace quorvex::office
