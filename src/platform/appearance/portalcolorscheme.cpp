/*
 * Keeps one answer, dark or not, from two inputs: the portal's value and the application palette.
 * The constructor takes the palette's answer, subscribes to the portal's changes and then asks for
 * the current setting without blocking. Later portal values and palette changes both go through
 * prefersDark() and are compared with m_lastDark, so changed() is emitted just when the answer
 * flips.
 */
#include "portalcolorscheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");

using SettingsMap = QMap<QString, QVariantMap>;

// The portal wraps values in variants, sometimes twice.
QVariant unwrap(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Gives nothing for a value that is not a number or lies above 2, so the callers never store a
// scheme prefersDark() does not know.
std::optional<uint> colorSchemeFrom(const QVariant& raw)
{
    const QVariant value = unwrap(raw);
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || scheme > 2)
        return std::nullopt;
    return scheme;
}

} // namespace

PortalColorScheme::PortalColorScheme(const QDBusConnection& bus, QObject* parent)
    : ColorSchemeSource(parent), m_bus(bus)
{
    // Needed before the ReadAll reply can be turned into a SettingsMap.
    qDBusRegisterMetaType<SettingsMap>();
    // The portal has no value yet, so this baseline comes from the palette.
    m_lastDark = prefersDark();
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->installEventFilter(this);
    if (!m_bus.isConnected()) {
        // Queued, so that whoever made the object can still connect to the signal after the
        // constructor returns.
        QMetaObject::invokeMethod(this, &PortalColorScheme::portalAnswered, Qt::QueuedConnection);
        return;
    }
    // Giving the service name makes the bus deliver the signal only from the portal's owner.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QDBusMessage)));
    // Sent after subscribing, so a change made while the reply is under way is not missed.
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("ReadAll"));
    call << QStringList{appearanceNamespace};
    // After two seconds without a reply the call finishes with an error, and onReadAll still runs.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, &PortalColorScheme::onReadAll);
}

void PortalColorScheme::onReadAll(QDBusPendingCallWatcher* watcher)
{
    // Deleted later because this runs inside the watcher's own signal.
    watcher->deleteLater();
    const QDBusPendingReply<SettingsMap> reply = *watcher;
    if (!reply.isError()) {
        const SettingsMap all = reply.value();
        const auto group = all.constFind(appearanceNamespace);
        if (group != all.constEnd() && group->contains(colorSchemeKey))
            setPortalValue(colorSchemeFrom(group->value(colorSchemeKey)));
    }
    // Emitted on an error too, so code waiting for the first answer is not left hanging.
    Q_EMIT portalAnswered();
}

void PortalColorScheme::onSettingChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 3 || arguments.at(0).toString() != appearanceNamespace ||
        arguments.at(1).toString() != colorSchemeKey)
        return;
    // An unreadable value leaves the last known one in place, unlike in onReadAll, where it clears
    // the value and the palette decides.
    if (const std::optional<uint> scheme = colorSchemeFrom(arguments.at(2)))
        setPortalValue(scheme);
}

void PortalColorScheme::setPortalValue(std::optional<uint> value)
{
    // Stored before prefersDark() is asked, as that reads it. Going from 0 to 2 under a light
    // palette changes the value but not the answer, so no signal follows.
    m_portalValue = value;
    const bool dark = prefersDark();
    if (dark != m_lastDark) {
        m_lastDark = dark;
        Q_EMIT changed();
    }
}

bool PortalColorScheme::paletteIsDark()
{
    // Without a GUI application there is no palette to ask, and light is assumed.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    // Judged by contrast rather than a fixed threshold: a window of lightness 40 with text of 230
    // is dark, and equal values count as light.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool PortalColorScheme::prefersDark() const
{
    // A portal that says "no preference" leaves it to the palette as well.
    if (m_portalValue && *m_portalValue != 0)
        return *m_portalValue == 1;
    return paletteIsDark();
}

bool PortalColorScheme::eventFilter(QObject* watched, QEvent* event)
{
    // While the portal says 1 or 2 a new palette does not alter the answer, and nothing is
    // emitted.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = prefersDark();
        if (dark != m_lastDark) {
            m_lastDark = dark;
            Q_EMIT changed();
        }
    }
    return ColorSchemeSource::eventFilter(watched, event);
}
