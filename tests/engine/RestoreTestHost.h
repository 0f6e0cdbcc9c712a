/*
 * Stands in for the restore's host in tests. Each output call appends plain text to a string list,
 * so a test can compare exactly what the restore showed, in order. ask() copies every field of the
 * question before it returns the preset answer. inEnglish chooses which side of each LocalText is
 * recorded.
 */
#pragma once

#include "core/LocalText.h"
#include "core/Question.h"
#include "engine/Restore.h"

#include <QStringList>

namespace quorvex::test {

// Records what the restore shows and answers its question.
class FakeHost : public engine::RestoreHost {
public:
    bool inEnglish = false;
    int answer = 1;
    QStringList logLines;
    QStringList messages;
    QStringList progress;
    int asked = 0;
    QString askedCaption, askedText;
    int askedHeight = 0;
    QStringList askedButtons;
    bool buttonDisabled = false;

    bool english() const override { return inEnglish; }
    // A call without newLine glues its text onto the last line. On an empty log it starts the
    // first line instead, so last() is never reached on an empty list.
    void log(const LocalText& text, bool newLine) override {
        if (newLine || logLines.isEmpty())
            logLines << text.pick(inEnglish);
        else
            logLines.last() += text.pick(inEnglish);
    }
    void showProgress(qint64 maximum) override { progress << QStringLiteral("show %1").arg(maximum); }
    void setProgress(qint64 position) override { progress << QString::number(position); }
    void hideProgress() override { progress << QStringLiteral("hide"); }
    void processEvents() override {}
    void message(const LocalText& text) override { messages << text.pick(inEnglish); }
    void disableRestoreButton() override { buttonDisabled = true; }
    int ask(const Question& question) override {
        ++asked;
        askedCaption = question.caption;
        askedText = question.text;
        askedHeight = question.height;
        askedButtons = question.buttons;
        askedStandardButtons = question.standardButtons;
        return answer;
    }
    unsigned askedStandardButtons = 0;
};

} // namespace quorvex::test
