#pragma once

#include "appinformation.h"
#include "updater.h"

#include <QObject>
#include <memory>

class Clock;
class L10n;

// Owns the updater, made only when the build names a secure feed and a well-formed key, and at
// most once; the settings page asks it whether updates are configured and to check.
class ReminderUpdates : public QObject
{
    Q_OBJECT
public:
    ReminderUpdates(AppInformation information, L10n& l10n, const Clock& clock, UpdaterOptions options = {},
                    QObject* parent = nullptr);
    ~ReminderUpdates() override;

    // An https feed address with a host, and a key that is Base64 of exactly 32 bytes.
    static bool isConfigured(const QString& feedAddress, const QString& publicKey);
    // Read afresh on every call.
    bool isConfigured() const;

    // At start-up: makes the updater when configured, which then checks on its own schedule.
    void start();
    // From "Check for Updates…": makes the updater first when needed, then asks it to check.
    void checkForUpdates();

    Updater* controller() const { return m_controller.get(); }

Q_SIGNALS:
    void controllerCreated();

private:
    void createController();

    AppInformation m_information;
    L10n& m_l10n;
    const Clock& m_clock;
    UpdaterOptions m_options;
    std::unique_ptr<Updater> m_controller;
};
