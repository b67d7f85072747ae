#pragma once

#include "alertsoundplayer.h"

struct ca_context;

// Event sounds through libcanberra, as desktop applications play them: looked up by name in the
// desktop's sound theme, not at all when the desktop turned event sounds off (both from its
// XSETTINGS, where GTK applications read them too), played on a thread of the library's own.
class CanberraSoundPlayer final : public AlertSoundPlayer
{
public:
    CanberraSoundPlayer() = default;
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(const QString& eventId) override;

private:
    bool open();

    ca_context* m_context = nullptr;
    bool m_failed = false; // the library could not be set up: no sound in this run
};
