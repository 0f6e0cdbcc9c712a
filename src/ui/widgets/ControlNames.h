#pragma once

#include <QString>

// Small helpers for building controls: UTF-8 captions written in the source, and a control that
// carries its name as objectName (tests and the language switch find controls by it).
namespace quorvex::ui::controls {

inline QString u8(const char* text) { return QString::fromUtf8(text); }

template <typename T>
T* named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

} // namespace quorvex::ui::controls
