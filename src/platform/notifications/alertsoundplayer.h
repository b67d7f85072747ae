#pragma once

#include <QString>

// Plays an event sound of the desktop's sound theme, for alerts the notification server shows
// without one. Playing is best effort: a machine without sound plays nothing and says nothing.
class AlertSoundPlayer
{
public:
    virtual ~AlertSoundPlayer() = default;
    // eventId: a sound theme name such as "alarm-clock-elapsed". Returns at once.
    virtual void play(const QString& eventId) = 0;
};
