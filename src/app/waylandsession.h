#pragma once

// In a Wayland session the app runs through XWayland, where the panel, the prompt and the rope
// can be placed and the bell can dock into an XEmbed tray or show as a StatusNotifierItem. It
// picks the xcb platform itself unless the user chose one; without XWayland Qt falls back to
// Wayland, where only the StatusNotifierItem works. Call before the application object exists.
namespace WaylandSession {
void preferXWayland();
} // namespace WaylandSession
