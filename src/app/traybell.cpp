/*
 * Owns the tray item and works out, from where it sits, which way a pull runs and what the tooltip
 * says. Until install has made the item, both rectangles and the direction are empty and
 * canBePulled is false.
 */
#include "traybell.h"

#include "desktopstatusitem.h"
#include "l10n/l10n.h"
#include "screens.h"
#include "tray/statusitem.h"

TrayBell::TrayBell() = default;

TrayBell::~TrayBell() = default;

StatusItem& TrayBell::install(TrayChoice::Mode mode)
{
    // A second call would destroy the first item and leave references returned earlier dangling.
    m_status = std::make_unique<DesktopStatusItem>(mode);
    return *m_status;
}

std::optional<QRectF> TrayBell::bellRect() const
{
    return m_status ? m_status->screenRect() : std::nullopt;
}

std::optional<QRectF> TrayBell::barRect() const
{
    return m_status ? m_status->barRect() : std::nullopt;
}

// Falls back from the bar to the bell's own rectangle, and is empty when neither is known or no
// screen contains its centre.
std::optional<PullDirection> TrayBell::pullDirection() const
{
    const std::optional<QRectF> bar = barRect() ? barRect() : bellRect();
    const std::optional<QRectF> screen = bar ? Screens::containing(bar->center()) : std::nullopt;
    return screen ? std::optional(Pull::directionFor(*bar, *screen)) : std::nullopt;
}

bool TrayBell::canBePulled() const
{
    return m_status && m_status->hasButton() && m_status->canBePulled();
}

// An empty direction compares unequal to Up, so it reads as down.
QString TrayBell::toolTip(const L10n& l10n) const
{
    if (m_status && !m_status->canBePulled())
        return l10n.string(QStringLiteral("Click to view reminders"));
    // It names the way the pull goes from where the tray is.
    return pullDirection() == std::optional(PullDirection::Up)
               ? l10n.string(QStringLiteral("Click to view reminders · Drag up to set a timer"))
               : l10n.string(QStringLiteral("Click to view reminders · Drag down to set a timer"));
}
