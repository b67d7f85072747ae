/*
 * Fetches the settings in a chain of requests: two atoms, the window that owns the screen's
 * settings selection, then the property on that window, whose bytes go to XSettingsFormat::decode.
 * Each step waits for the server's reply, and a missing answer ends in an empty hash.
 */
#include "xsettings.h"

#include "x11connection.h"
#include "xsettingsformat.h"

#include <cstdlib>
#include <memory>

namespace X11 {

namespace {

// xcb allocates replies with malloc, so they are released with free, not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t internAtom(xcb_connection_t* c, const QByteArray& name)
{
    // The 0 asks the server to create a name it does not know yet, so XCB_NONE here means that the
    // request failed.
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()),
                              nullptr),
        &std::free);
    return reply ? reply->atom : XCB_NONE;
}

// Far more than any desktop publishes, in 32-bit units.
constexpr uint32_t longestProperty = 1 << 20;

} // namespace

QHash<QByteArray, QVariant> xsettings(xcb_connection_t* c)
{
    if (!c)
        return {};
    const xcb_atom_t selection = internAtom(c, "_XSETTINGS_S" + QByteArray::number(defaultScreen()));
    const xcb_atom_t property = internAtom(c, "_XSETTINGS_SETTINGS");
    if (selection == XCB_NONE || property == XCB_NONE)
        return {};
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    if (!owner || owner->owner == XCB_NONE)
        return {};
    // A manager that quits between the two requests leaves an error, which is simply no reply.
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, owner->owner, property, XCB_ATOM_ANY, 0, longestProperty), nullptr),
        &std::free);
    // A window without the property still gets a reply, with format 0, and ends here too.
    if (!reply || reply->format != 8)
        return {};
    const QByteArray bytes(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           xcb_get_property_value_length(reply.get()));
    return XSettingsFormat::decode(bytes).value_or(QHash<QByteArray, QVariant>());
}

} // namespace X11
