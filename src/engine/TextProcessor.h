#pragma once

#include "encoding/TextEncoding.h"
#include "engine/RunContext.h"

#include <QByteArrayView>
#include <QString>

namespace quorvex::engine {

// A file's content loaded as one text for special definitions and ask mode.
struct LoadedText {
    bool ok = false;
    QString text;
    const encoding::TextEncoding* encoding = nullptr; // what it was read with
    bool readAsUtf8NoBom = false; // by the input choice or the detection's tag
    bool readAsAnsi = false;      // by the input choice or the detection's tag
};

// Reads the bytes as the input choice and the detection's tag say: UTF-8 without a mark, ANSI,
// or by the byte-order mark (UTF-8, UTF-16 LE/BE), ANSI without one. Fails only for bytes that
// are not valid in a strict UTF-8 or UTF-16 reading.
LoadedText loadTextForProcessing(QByteArrayView bytes, int inputChoice, const QString& encodingInTag);

// The encoding a processed text is written in: the output choice, or how it was read.
const encoding::TextEncoding& writingEncodingFor(int outputChoice, const LoadedText& loaded);

// The processor of files with a special definition or in ask mode: loads the whole file as one
// text with CR LF line breaks, applies the definition (asking before changes in ask mode) and
// leaves the new content in the run's context.
class TextProcessor final : public InMemoryProcessor {
public:
    void process(RunContext& context) override;
};

} // namespace quorvex::engine
