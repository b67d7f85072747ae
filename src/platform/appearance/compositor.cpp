/*
 * Chooses the test by Qt's platform name: a "wayland" prefix means yes, anything else asks X11.
 */
#include "compositor.h"

#include "x11selections.h"

#include <QGuiApplication>

bool compositorRunning()
{
    if (QGuiApplication::platformName().startsWith(u"wayland"))
        return true;
    return X11::compositingManagerRunning();
}
