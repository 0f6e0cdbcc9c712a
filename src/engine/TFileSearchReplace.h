#pragma once

#include "encoding/EncodingChoices.h"
#include "engine/ContentReplacer.h"
#include "engine/RunContext.h"

namespace quorvex::engine {

// Changes one plain text file for one find/replace pair: reads it in its reading encoding,
// counts and replaces the hits, and writes it back only when something was found and "jen ukaž"
// is off - backed up before its first change in the run and converted to the output encoding.
// The new content is complete before the file is touched, and replaces it in one step.
class TFileSearchReplace {
public:
    // `context.file` holds the bytes read for this item; a file we may not write is refused.
    explicit TFileSearchReplace(RunContext& context);

    bool isOpen() const { return m_context.file.writable && m_context.file.readable; }

    void Replace(ContentReplacer& replacer);

    const encoding::TextEncoding* FEncoding = nullptr;
    const encoding::TextEncoding* OriginEncoding = nullptr;
    int PreambleSize = 0;

private:
    RunContext& m_context;
};

// The entry for one plain text file and one item: binary files, the common backup file's
// preparation, the hand-over to the in-memory processor, and the replace itself.
void replaceInTextFile(RunContext& context, ContentReplacer& replacer, InMemoryProcessor* inMemory);

} // namespace quorvex::engine
