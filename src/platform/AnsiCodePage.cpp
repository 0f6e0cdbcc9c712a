#include "platform/AnsiCodePage.h"

#include <QStringDecoder>
#include <QtGlobal>

namespace quorvex::platform {

QByteArray ansiCodePageName() {
    const QByteArray wanted = qgetenv("QUORVEX_ANSI_CODEPAGE").trimmed();
    if (wanted.isEmpty()) return QByteArray(kDefaultAnsiCodePage);
    if (!QStringDecoder(wanted.constData()).isValid()) {
        // Say it once per process; falling back silently would make a typo very hard to find.
        static const bool warned = [&] {
            qWarning("QUORVEX_ANSI_CODEPAGE=%s is not an encoding this system knows; using %s",
                     wanted.constData(), kDefaultAnsiCodePage);
            return true;
        }();
        Q_UNUSED(warned);
        return QByteArray(kDefaultAnsiCodePage);
    }
    return wanted;
}

} // namespace quorvex::platform
