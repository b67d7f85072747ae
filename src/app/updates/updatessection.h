#pragma once

#include "updatesoffer.h"

#include <QString>

class L10n;
class ReminderUpdates;

// The updates section of the settings page: whether updates are configured, whether a check can
// start now, the section's texts in the interface language, and the check.
class UpdatesSection : public UpdatesOffer
{
    Q_OBJECT
public:
    UpdatesSection(ReminderUpdates& updates, L10n& l10n, QObject* parent = nullptr);

    bool configured() const override;
    bool canCheck() const override;
    QString title() const override;
    QString buttonText() const override;
    QString hint() const override;
    QString explanation() const override;

    void checkForUpdates() override;

private:
    void followController();

    ReminderUpdates& m_updates;
    L10n& m_l10n;
};
