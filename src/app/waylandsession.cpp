/*
 * Writes a platform list into the environment for Qt to read; a QT_QPA_PLATFORM that is set but
 * empty is left alone.
 */
#include "waylandsession.h"

#include <QByteArray>
#include <QtGlobal>

namespace WaylandSession {

void preferXWayland()
{
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb;wayland"));
}

} // namespace WaylandSession
