#pragma once

#include "tray/pulldirection.h"

#include <QQmlPropertyMap>
#include <QtQmlIntegration/qqmlintegration.h>

class L10n;

// The panel's fixed texts in the interface language, by a short name the QML binds to
// (texts.quickStart). Looked up again, and every binding refreshed, when the language changes.
// The texts that name the pull's direction follow the tray: down from a tray at the top of the
// screen, up from one at the bottom.
class PanelTexts : public QQmlPropertyMap
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the panel's model.")
public:
    // bellPullable: false where the tray's host cannot pass a drag on, so the pull starts from the card.
    explicit PanelTexts(const L10n& l10n, PullDirection direction = PullDirection::Down,
                        QObject* parent = nullptr, bool bellPullable = true);

    void retranslate();

private:
    const L10n& m_l10n;
    PullDirection m_direction;
    bool m_bellPullable = true;
};
