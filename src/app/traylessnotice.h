#pragma once

#include <QObject>
#include <QTimer>

class L10n;
class NotificationCenter;
class StatusItem;
class UserDefaults;

// With no tray at all the bell cannot be seen: after a short wait, one notification says that it
// will appear when a tray starts and that starting the app again opens its panel. Said once, not
// at every start of a session without a tray; a tray showing the bell makes it say so again the
// next time one is missing.
class TraylessNotice : public QObject
{
    Q_OBJECT
public:
    static inline const QString shownKey = QStringLiteral("traylessNoticeShown");
    static inline const QString requestIdentifier = QStringLiteral("brisvale-reminder.no-tray");
    static constexpr int waitMs = 10000;

    TraylessNotice(StatusItem& status, NotificationCenter& center, UserDefaults& defaults, const L10n& l10n,
                   QObject* parent = nullptr);

    void setWaitMs(int ms) { m_wait.setInterval(ms); }
    bool waiting() const { return m_wait.isActive(); }

private:
    void dockedChanged(bool docked);
    void notify();

    StatusItem& m_status;
    NotificationCenter& m_center;
    UserDefaults& m_defaults;
    const L10n& m_l10n;
    QTimer m_wait;
};
