#pragma once

#include "core/StyledText.h"

#include <QByteArray>
#include <QByteArrayView>

namespace quorvex {

// Rich text as an RTF document: ASCII only, one font, a colour table with every colour the text
// uses (\cf0 is the editor's default colour), \b for bold, \par for line breaks and \uN? for
// everything outside printable ASCII. Like a rich-text editor control, the document closes with
// the paragraph mark of its last paragraph, which is not part of the text; readRtf drops it again.
QByteArray writeRtf(const StyledText& text);

// Reads RTF as rich-text editors write it (colours and bold are kept, everything else is dropped).
// Bytes that do not start with "{\rtf" (after an optional UTF-8 byte-order mark and blanks) are
// plain text: UTF-8 when they are valid UTF-8, ANSI otherwise. Never fails: damaged documents
// give whatever text can be made of them.
StyledText readRtf(QByteArrayView bytes);

} // namespace quorvex
