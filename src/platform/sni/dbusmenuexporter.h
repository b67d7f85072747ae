#pragma once

#include "dbusmenutypes.h"
#include "tray/traymenu.h"

#include <QDBusContext>
#include <QObject>

class DBusMenuAdaptor;

// The bell's menu as com.canonical.dbusmenu: the object a StatusNotifierItem names in its Menu
// property. Hosts read the layout and send the clicks; a change of the lines' texts is sent as
// changed properties, a change of which lines there are as a new layout.
class DBusMenuExporter : public QObject, protected QDBusContext
{
    Q_OBJECT
public:
    static inline const QString objectPath = QStringLiteral("/Menu");

    explicit DBusMenuExporter(QObject* parent = nullptr);

    void setMenu(const TrayMenu& menu);
    const TrayMenu& menu() const { return m_menu; }
    uint revision() const { return m_revision; }

    // What the adaptor answers. An id the menu does not have gives nothing.
    std::optional<DBusMenuLayoutItem> layout(int parentId, int depth, const QStringList& names) const;
    std::optional<QVariantMap> properties(int id, const QStringList& names) const;
    // An event from the host; false for an id the menu does not have.
    bool event(int id, const QString& eventId);
    // Whether the menu changed while the host was told it is about to show.
    bool aboutToShow(int id);
    // Answers the host's call being served with an error.
    void refuse(const QString& why);

Q_SIGNALS:
    void chosen(int id);
    void aboutToShowRequested();

private:
    DBusMenuAdaptor* m_adaptor;
    TrayMenu m_menu;
    uint m_revision = 1;
};
