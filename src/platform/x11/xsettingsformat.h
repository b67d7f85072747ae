#pragma once

#include <QByteArray>
#include <QHash>
#include <QVariant>
#include <optional>

// The _XSETTINGS_SETTINGS property of the desktop's settings manager (freedesktop.org
// XSETTINGS): a byte order, a serial and a list of named integers, strings and colours.
namespace XSettingsFormat {

// Integers as int, strings as QByteArray; colours are left out. None when the bytes are not
// such a list, or run short of what they announce.
std::optional<QHash<QByteArray, QVariant>> decode(const QByteArray& bytes);

} // namespace XSettingsFormat
