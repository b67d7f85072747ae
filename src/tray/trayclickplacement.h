#pragma once

#include "tray/pulldirection.h"

#include <QPointF>
#include <QRectF>

// Where the panel hangs when the tray reports only a click position (StatusNotifierItem hosts),
// or when there is no tray at all.
namespace TrayClickPlacement {

// How far from a click inside a bar of unknown height the panel keeps, so it does not cover it.
inline constexpr double clickClearance = 12.0;

struct Placement
{
    QPointF anchor;
    PullDirection direction = PullDirection::Down;
};

// The largest icon a tray draws; a host that reports a click this close to the origin reports it
// inside the icon (waybar sends Activate(10, 14)), not on the screen.
inline constexpr double largestIcon = 64.0;
// How far from a screen edge a tray's bar may reach.
inline constexpr double deepestBar = 128.0;

// Whether a position a tray host reported can be a click on a bar at an edge of the screen it lies
// on. Otherwise the pointer tells better where the click was.
bool isPlausibleClick(QPointF click, const QRectF& screen);

// At the click, hanging from the nearer of the screen's top and bottom edges: from the edge of
// the work area when the click lies in a bar that reserves its room, else just past the click.
Placement atClick(QPointF click, const QRectF& screen, const QRectF& workArea);

// Room kept below the top of a screen whose work area reserves nothing there: some desktops
// (weston) draw a bar without describing it in the work area.
inline constexpr double undescribedBarClearance = 40.0;

// No tray: at the top centre of the work area, clear of a bar the work area does not describe.
Placement topCentre(const QRectF& screen, const QRectF& workArea);

} // namespace TrayClickPlacement
