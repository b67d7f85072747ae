#include "displaycheck.h"

#include "x11connection.h"

QString displayProblem()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // offscreen, minimal, vnc and the like need no desktop; a Wayland session is taken at its word.
    if (!platform.isEmpty() && !platform.startsWith(QLatin1StringView("xcb")))
        return {};
    if (platform.isEmpty() && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    const QByteArray display = qgetenv("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral(
            "No display: the bell needs a desktop session (DISPLAY and WAYLAND_DISPLAY are not set).");
    if (!X11::openConnection())
        return QStringLiteral("Cannot open the display %1: the bell needs a running desktop session.")
            .arg(QString::fromLocal8Bit(display));
    return {};
}
