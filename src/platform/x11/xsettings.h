#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <xcb/xcb.h>

namespace X11 {

// The desktop's XSETTINGS on connection c's default screen, as its settings manager (xfsettingsd,
// gsd-xsettings…) publishes them now; empty when none runs or what it publishes cannot be read.
QHash<QByteArray, QVariant> xsettings(xcb_connection_t* c);

} // namespace X11
