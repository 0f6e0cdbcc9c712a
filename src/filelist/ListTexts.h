#pragma once

#include "core/LocalText.h"

#include <QString>

// The working list's messages and log lines in both languages, and the rule that shortens the
// list of refused paths for its message box.
namespace quorvex::filelist::texts {

// Refused paths are collected as "\r\n" + path each; a longer collection than this is cut.
inline constexpr qsizetype kRefusedTextLimit = 600;

// The first kRefusedTextLimit characters + "...a další..." when the text is longer; else as is.
QString cutRefusedText(const QString& refused);

LocalText counter(int entries);                               // "celkem: N"
LocalText refusedDuplicates(int count, const QString& refused); // message after a browser add
LocalText addRecursivelyQuestion(const QString& folder);
LocalText confirmCaption();
LocalText interrupted();
LocalText accessDenied(const QString& path);
LocalText alreadyListed(const QString& path);
// A name the program cannot carry (see RawNames.h), shown with its bad bytes as \xNN.
LocalText invalidFileName(const QString& shownPath);
LocalText notFoundDropped();
LocalText nothingMatchedMask(const QString& mask);
LocalText filesAdded(int count);
LocalText filesRemoved(int count);
LocalText markedWithMask(int count, const QString& mask);
LocalText markCaption();
LocalText unmarkCaption();
LocalText maskPrompt();
LocalText findCaption();
LocalText findPrompt();
LocalText searchTextNotFound();

} // namespace quorvex::filelist::texts
