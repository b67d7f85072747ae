/*
 * Looks up X11 atoms and selection owners over Qt's connection, waiting for the server's reply
 * when it has to ask. Atoms are remembered in unsynchronised statics, while selection owners are
 * asked for anew.
 */
#include "x11atoms.h"

#include "x11connection.h"

#include <QHash>
#include <cstdlib>
#include <memory>

namespace X11 {

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

} // namespace

xcb_atom_t atom(const QByteArray& name)
{
    static xcb_connection_t* askedOn = nullptr;
    static QHash<QByteArray, xcb_atom_t> known;
    xcb_connection_t* c = connection();
    if (!c)
        return XCB_NONE;
    // Atom numbers belong to one server, so those learned on an earlier connection are dropped.
    if (c != askedOn) {
        known.clear();
        askedOn = c;
    }
    if (const auto found = known.constFind(name); found != known.constEnd())
        return *found;
    const Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.constData()),
                              nullptr),
        &std::free);
    // A failed request isn't remembered, so the next call for this name asks again.
    if (!reply)
        return XCB_NONE;
    known.insert(name, reply->atom);
    return reply->atom;
}

xcb_window_t selectionOwner(xcb_atom_t selection)
{
    xcb_connection_t* c = connection();
    if (!c || selection == XCB_NONE)
        return XCB_NONE;
    const Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr), &std::free);
    return owner ? owner->owner : XCB_NONE;
}

} // namespace X11
