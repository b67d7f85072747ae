#pragma once

#include <QColor>
#include <QImage>
#include <cstdint>
#include <optional>

// The colours of the XEmbed tray the bell sits in, so the template bell can be drawn dark on a
// light tray and light on a dark one.
namespace TrayAppearance {

// The foreground the tray manager asks icons to use (_NET_SYSTEM_TRAY_COLORS), where it sets one.
std::optional<QColor> trayForeground(std::uint32_t manager);
// The tray's colour just around one of our windows, as the screen shows it now.
std::optional<QColor> backgroundAround(std::uint32_t window);
// The ink that stands out on background.
QColor inkFor(const QColor& background);
// The ink for a bell drawn over behind: the tray's own foreground where it stands out there
// (a tray may name a foreground its pseudo-transparent background does not match), else inkFor.
QColor inkOn(const QColor& behind, const std::optional<QColor>& trayForeground);
// The mean colour of image's pixels, what a bell drawn over all of it is seen against.
QColor averageOf(const QImage& image);

} // namespace TrayAppearance
