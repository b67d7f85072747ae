#include "updatewindow.h"

#include "logcategories.h"
#include "updater.h"

#include <QEvent>
#include <QQmlError>

UpdateWindow::UpdateWindow(Updater& updater) : m_updater(updater)
{
    setFlags(Qt::Dialog);
    setResizeMode(QQuickView::SizeViewToRootObject);
    setInitialProperties({{QStringLiteral("updater"), QVariant::fromValue<QObject*>(&updater)}});
    setSource(QUrl(QStringLiteral("qrc:/brisvale/updates/UpdateWindow.qml")));
    for (const QQmlError& error : errors())
        qCWarning(lcUpdates, "%s", qPrintable(error.toString()));
    setTitle(updater.title());
    connect(&updater, &Updater::changed, this, [this] { setTitle(m_updater.title()); });
}

bool UpdateWindow::event(QEvent* event)
{
    // Closed by the window manager: the same as the Close button.
    if (event->type() == QEvent::Close) {
        // The updater takes the window down itself, once the event is done.
        event->ignore();
        m_updater.dismiss();
        return true;
    }
    return QQuickView::event(event);
}
