#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QList>
#include <QVariantMap>

// What a tray host reads of a com.canonical.dbusmenu menu, taken apart by hand from the reply, so
// the reading does not share its code with the writing.
namespace DBusMenuProbe {

inline const QString interface = QStringLiteral("com.canonical.dbusmenu");

struct Line
{
    int id = 0;
    QVariantMap properties;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
    bool separator() const { return properties.value(QStringLiteral("type")).toString() == u"separator"; }
};

struct Layout
{
    bool ok = false;
    QString signature;
    uint revision = 0;
    QVariantMap rootProperties;
    QList<Line> lines;
};

inline QDBusMessage call(QDBusConnection bus, const QString& service, const QString& path,
                         const QString& method, const QVariantList& arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // The menu may be served by this very thread: wait with its events running.
    return bus.call(message, QDBus::BlockWithGui, 5000);
}

inline Layout layout(QDBusConnection bus, const QString& service, const QString& path)
{
    Layout result;
    const QDBusMessage reply = call(bus, service, path, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        result.signature = reply.errorMessage();
        return result;
    }
    result.signature = reply.signature();
    result.revision = reply.arguments().at(0).toUInt();
    const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
    int rootId = -1;
    root.beginStructure();
    root >> rootId >> result.rootProperties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant wrapped;
        root >> wrapped;
        const QDBusArgument child = wrapped.variant().value<QDBusArgument>();
        Line line;
        child.beginStructure();
        child >> line.id >> line.properties;
        child.beginArray();
        while (!child.atEnd()) {
            QDBusVariant grandChild;
            child >> grandChild;
        }
        child.endArray();
        child.endStructure();
        result.lines.append(line);
    }
    root.endArray();
    root.endStructure();
    result.ok = rootId == 0;
    return result;
}

// "clicked" on a line, as a host sends it when the user chooses it.
inline QDBusMessage click(QDBusConnection bus, const QString& service, const QString& path, int id)
{
    return call(bus, service, path, QStringLiteral("Event"),
                {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
}

inline const Line* find(const Layout& layout, const QString& label)
{
    for (const Line& line : layout.lines) {
        if (line.label() == label)
            return &line;
    }
    return nullptr;
}

} // namespace DBusMenuProbe
