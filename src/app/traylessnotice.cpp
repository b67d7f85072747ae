/*
 * Posts a notification when the bell has had no tray for the whole wait. The timer carries the
 * wait, and a stored flag carries from one start to the next whether the notice has been given.
 */
#include "traylessnotice.h"

#include "l10n/l10n.h"
#include "store/notificationcenter.h"
#include "store/userdefaults.h"
#include "tray/statusitem.h"

TraylessNotice::TraylessNotice(StatusItem& status, NotificationCenter& center, UserDefaults& defaults,
                               const L10n& l10n, QObject* parent)
    : QObject(parent), m_status(status), m_center(center), m_defaults(defaults), m_l10n(l10n)
{
    m_wait.setSingleShot(true);
    m_wait.setInterval(waitMs);
    connect(&m_wait, &QTimer::timeout, this, &TraylessNotice::notify);
    connect(&m_status, &StatusItem::dockedChanged, this, &TraylessNotice::dockedChanged);
    // Takes in the state at construction, since the signal cannot tell of docking that happened
    // before the connection was made.
    dockedChanged(m_status.hasButton());
}

void TraylessNotice::dockedChanged(bool docked)
{
    if (docked) {
        m_wait.stop();
        if (m_defaults.object(shownKey).toBool())
            m_defaults.removeObject(shownKey);
        return;
    }
    // Starting a timer that already runs begins the full wait again.
    if (!m_defaults.object(shownKey).toBool())
        m_wait.start();
}

void TraylessNotice::notify()
{
    if (m_status.hasButton() || m_defaults.object(shownKey).toBool())
        return;
    // Set before the request goes out, and the callback ignores the result, so the notice counts
    // as given however delivery ends.
    m_defaults.setObject(shownKey, true);
    NotificationRequest request;
    request.identifier = requestIdentifier;
    request.title = QStringLiteral("Brisvale Reminder");
    // clang-format off
    request.body = m_l10n.string(QStringLiteral("No tray was found. The bell will appear when a tray starts. Start Brisvale Reminder again to open its panel."));
    // clang-format on
    m_center.add(request, [](const QString&) {});
}
