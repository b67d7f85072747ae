/*
 * Tests whether the build's feed address and key allow updates and, if they do, makes one Updater.
 * Both start and checkForUpdates make it when m_controller is still null, so whichever is called
 * first creates it and the other finds it there.
 */
#include "reminderupdates.h"

#include "strictbase64.h"

#include <QUrl>

ReminderUpdates::ReminderUpdates(AppInformation information, L10n& l10n, const Clock& clock,
                                 UpdaterOptions options, QObject* parent)
    : QObject(parent), m_information(std::move(information)), m_l10n(l10n), m_clock(clock),
      m_options(std::move(options))
{
}

ReminderUpdates::~ReminderUpdates() = default;

bool ReminderUpdates::isConfigured(const QString& feedAddress, const QString& publicKey)
{
    if (feedAddress.isEmpty())
        return false;
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl feed(feedAddress, QUrl::StrictMode);
    if (!feed.isValid() || feed.scheme().toLower() != u"https" || feed.host().isEmpty())
        return false;
    if (publicKey.isEmpty())
        return false;
    const auto key = decodeStrictBase64(publicKey);
    // An Ed25519 public key is 32 bytes, 44 characters in padded Base64.
    return key && key->size() == 32;
}

bool ReminderUpdates::isConfigured() const
{
    return isConfigured(m_information.updateFeedAddress, m_information.updatePublicKey);
}

void ReminderUpdates::start()
{
    if (isConfigured() && !m_controller)
        createController();
}

void ReminderUpdates::checkForUpdates()
{
    if (isConfigured() && !m_controller)
        createController();
    if (m_controller)
        m_controller->checkForUpdates();
}

void ReminderUpdates::createController()
{
    // An unreadable version becomes the null version; the updater is made all the same.
    const QVersionNumber version = SignedFeed::parseVersion(m_information.version).value_or(QVersionNumber());
    m_controller =
        std::make_unique<Updater>(QUrl(m_information.updateFeedAddress, QUrl::StrictMode),
                                  decodeStrictBase64(m_information.updatePublicKey).value_or(QByteArray()),
                                  version, m_l10n, m_clock, m_options);
    // Started before the signal, so a slot that asks controller() finds a running updater.
    m_controller->startUpdater();
    Q_EMIT controllerCreated();
}
