#pragma once

#include "alertsoundplayer.h"

// Event sounds through libcanberra, as desktop applications play them: looked up by name in the
// desktop's sound theme, not at all when the desktop turned event sounds off (both from its
// XSETTINGS, where GTK applications read them too), played on a thread of the library's own.
class CanberraSoundPlayer final : public AlertSoundPlayer
{
public:
    void play(const QString& eventId) override;
};
