#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QString>

// One icon image as StatusNotifierItem sends it: (iiay), ARGB32 in network byte order.
struct SniPixmap
{
    int width = 0;
    int height = 0;
    QByteArray bytes;

    static SniPixmap fromImage(const QImage& image);
};
using SniPixmaps = QList<SniPixmap>;

// The item's tooltip: (sa(iiay)ss) icon name, icon images, title, description.
struct SniToolTip
{
    QString iconName;
    SniPixmaps pixmaps;
    QString title;
    QString description;

    bool operator==(const SniToolTip& other) const
    {
        return iconName == other.iconName && title == other.title && description == other.description;
    }
};

Q_DECLARE_METATYPE(SniPixmap)
Q_DECLARE_METATYPE(SniToolTip)

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);

namespace SniTypes {
// Once, before any of the types crosses the bus.
void registerMetaTypes();
} // namespace SniTypes
