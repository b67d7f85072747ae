#include "updatessection.h"

#include "l10n/l10n.h"
#include "reminderupdates.h"

UpdatesSection::UpdatesSection(ReminderUpdates& updates, L10n& l10n, QObject* parent)
    : UpdatesOffer(parent), m_updates(updates), m_l10n(l10n)
{
    connect(&m_l10n, &L10n::languageChanged, this, &UpdatesSection::changed);
    connect(&m_updates, &ReminderUpdates::controllerCreated, this, &UpdatesSection::followController);
    followController();
}

void UpdatesSection::followController()
{
    if (Updater* controller = m_updates.controller())
        connect(controller, &Updater::changed, this, &UpdatesSection::changed, Qt::UniqueConnection);
    Q_EMIT changed();
}

bool UpdatesSection::configured() const
{
    return m_updates.isConfigured();
}

bool UpdatesSection::canCheck() const
{
    if (!m_updates.isConfigured())
        return false;
    const Updater* controller = m_updates.controller();
    return !controller || controller->canCheckForUpdates();
}

QString UpdatesSection::title() const
{
    return m_l10n.string(QStringLiteral("UPDATES"));
}

QString UpdatesSection::buttonText() const
{
    return m_l10n.string(QStringLiteral("Check for Updates…"));
}

// The keys stay whole so the string-table check finds them.
// clang-format off
QString UpdatesSection::hint() const
{
    if (configured())
        return m_l10n.string(QStringLiteral("Check Brisvale Reminder's signed update feed for a newer version."));
    // Users cannot rebuild the app: they are told what they can do. How a build enables updates is in README.md.
    return m_l10n.string(QStringLiteral("This copy of Brisvale Reminder does not check for updates itself."));
}

QString UpdatesSection::explanation() const
{
    if (configured())
        return m_l10n.string(QStringLiteral("The updater checks for signed updates of Brisvale Reminder and offers secure installation."));
    return joinSentences(m_l10n.string(QStringLiteral("Updates are not configured yet.")),
                         m_l10n.string(QStringLiteral("Get newer versions the way you installed this one, for example through your package manager.")));
}
// clang-format on

void UpdatesSection::checkForUpdates()
{
    // While a check runs, this brings its window forward instead.
    m_updates.checkForUpdates();
}
