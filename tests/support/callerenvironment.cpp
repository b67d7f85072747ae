#include <cstdlib>
#include <initializer_list>

// Tests start their own peers (a private bus, a virtual display); nothing of the caller's desktop
// may leak in, whether the binary runs under CTest, scripts/test or by hand. Linked into every test
// binary as an object, so this runs before main.
namespace {

[[maybe_unused]] const bool callerDesktopForgotten = [] {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
        ::unsetenv(name);
    return true;
}();

} // namespace
