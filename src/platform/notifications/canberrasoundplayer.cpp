#include "canberrasoundplayer.h"

#include "logcategories.h"
#include "x11connection.h"
#include "xsettings.h"

#include <alsa/asoundlib.h>
#include <canberra.h>

namespace {

// ALSA reports every failure on stderr, several lines for each sound on a machine without a sound
// card; a missing sound is no news to anyone there.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// libcanberra's own default, for desktops that name no theme.
const QByteArray defaultTheme = "freedesktop";

struct DesktopSounds
{
    bool enabled = true;
    QByteArray theme = defaultTheme;
};

// What the desktop chose in its sound settings, as it tells GTK applications: asked at each sound,
// which is rare, so a change made since is heard at once.
DesktopSounds desktopSounds()
{
    DesktopSounds sounds;
    const X11::OwnConnection c = X11::openConnection();
    if (!c)
        return sounds;
    const QHash<QByteArray, QVariant> settings = X11::xsettings(c.get());
    const QVariant enabled = settings.value("Net/EnableEventSounds");
    if (enabled.typeId() == QMetaType::Int)
        sounds.enabled = enabled.toInt() != 0;
    const QVariant theme = settings.value("Net/SoundThemeName");
    if (theme.typeId() == QMetaType::QByteArray && !theme.toByteArray().isEmpty())
        sounds.theme = theme.toByteArray();
    return sounds;
}

// One context for the process, made at the first sound and kept to the end, as GTK's own sound
// support keeps it: destroying it unloads the sound driver even while a playback thread of that
// driver is still finishing, which crashes. Null when the library cannot be set up.
ca_context* processContext()
{
    static ca_context* const context = [] {
        snd_lib_error_set_handler(ignoreAlsaError);
        ca_context* made = nullptr;
        int result = ca_context_create(&made);
        if (result == CA_SUCCESS)
            result = ca_context_change_props(made, CA_PROP_APPLICATION_NAME, "Brisvale Reminder",
                                             CA_PROP_APPLICATION_ID, BRISVALE_APP_ID,
                                             CA_PROP_APPLICATION_ICON_NAME, BRISVALE_APP_ID, nullptr);
        if (result == CA_SUCCESS)
            result = ca_context_open(made);
        if (result == CA_SUCCESS)
            return made;
        qCWarning(lcNotifications, "alert sounds cannot be played: %s", ca_strerror(result));
        if (made)
            ca_context_destroy(made);
        return static_cast<ca_context*>(nullptr);
    }();
    return context;
}

} // namespace

void CanberraSoundPlayer::play(const QString& eventId)
{
    const DesktopSounds desktop = desktopSounds();
    ca_context* context = desktop.enabled ? processContext() : nullptr;
    if (!context)
        return;
    // A theme without the sound falls back to the freedesktop theme's.
    ca_context_change_props(context, CA_PROP_CANBERRA_XDG_THEME_NAME, desktop.theme.constData(), nullptr);
    // No sound device, or no theme with the sound: nothing is heard, and there is nothing to tell.
    ca_context_play(context, 0, CA_PROP_EVENT_ID, eventId.toUtf8().constData(), nullptr);
}
