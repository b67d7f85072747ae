#pragma once

// Whether a compositor blends windows with what lies below them, so a translucent panel shows
// the desktop rather than black. On X11 that is whoever owns _NET_WM_CM_S<screen>; Wayland always
// composites; other platforms (offscreen) are taken as without.
bool compositorRunning();
