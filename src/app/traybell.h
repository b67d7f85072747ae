#pragma once

#include "tray/pulldirection.h"
#include "tray/traychoice.h"

#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class L10n;
class StatusItem;

// The bell in the tray and where it sits: the pull goes away from the tray's edge, and the
// tooltip says which way.
class TrayBell
{
public:
    TrayBell();
    ~TrayBell();

    // Into the kind of tray chosen; once, at start.
    StatusItem& install(TrayChoice::Mode mode);
    StatusItem* status() const { return m_status.get(); }

    std::optional<QRectF> bellRect() const;
    std::optional<QRectF> barRect() const;
    // Away from the tray's edge: up from a tray at the bottom of its screen, else down; nothing
    // while the tray tells nothing of where the bell is.
    std::optional<PullDirection> pullDirection() const;
    // Where the bell cannot be pulled, or there is no bell, the pull starts from the panel's pull
    // card.
    bool canBePulled() const;
    QString toolTip(const L10n& l10n) const;

private:
    std::unique_ptr<StatusItem> m_status;
};
