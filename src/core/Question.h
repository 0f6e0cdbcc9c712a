#pragma once

#include <QString>
#include <QStringList>

namespace quorvex {

// A question a worker puts to the user through its host: the window shows it as its question
// dialog (button captions chosen by the asker, in the active language) and hands back the
// 1-based number of the pressed button, or -1 when the dialog was closed without one.
struct Question {
    enum class Kind { Warning, Error, Information, Confirmation, Custom };
    // The standard buttons behind the captions; they decide Enter and Esc. Whatever set is
    // passed, the buttons stand from left to right in this order.
    enum Button : unsigned {
        Yes = 1u << 0,
        No = 1u << 1,
        OK = 1u << 2,
        Cancel = 1u << 3,
        Abort = 1u << 4,
        Retry = 1u << 5,
        Ignore = 1u << 6,
        All = 1u << 7,
        NoToAll = 1u << 8,
        YesToAll = 1u << 9,
        Help = 1u << 10,
        Close = 1u << 11,
    };

    QString caption;
    QString text;
    int height = 140;
    QStringList buttons;
    Kind kind = Kind::Confirmation;
    unsigned standardButtons = 0;
};

} // namespace quorvex
