#pragma once

#include "panel/colorscheme.h"

#include <QDBusConnection>
#include <optional>

class QDBusMessage;
class QDBusPendingCallWatcher;

// The desktop's colour scheme from the XDG desktop portal's settings (org.freedesktop.appearance
// color-scheme), followed through its change signal. Until the portal answers, and on a desktop
// without one, the application palette decides: a dark window colour means dark.
class PortalColorScheme final : public ColorSchemeSource
{
    Q_OBJECT
public:
    explicit PortalColorScheme(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                               QObject* parent = nullptr);

    bool prefersDark() const override;
    // The portal's last value: 0 no preference, 1 dark, 2 light; none while it has not answered.
    std::optional<uint> portalValue() const { return m_portalValue; }

Q_SIGNALS:
    // The first answer of ReadAll arrived (or failed); for tests and start-up ordering.
    void portalAnswered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void onSettingChanged(const QDBusMessage& message);

private:
    void onReadAll(QDBusPendingCallWatcher* watcher);
    void setPortalValue(std::optional<uint> value);
    static bool paletteIsDark();

    QDBusConnection m_bus;
    std::optional<uint> m_portalValue;
    bool m_lastDark = false;
};
