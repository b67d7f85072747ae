#include "desktopfixture.h"
#include "desktopstatusitem.h"
#include "swaysession.h"
#include "traycontroller.h"
#include "trayview/anchoredpanel.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/qguiapplication_platform.h>
#include <cstdio>
#include <xcb/xcb.h>

namespace {

const QColor pillTan(223, 186, 146);

} // namespace

// sway with waybar's tray, the app through Xwayland as on a Wayland desktop: the bell shows in
// waybar, a click opens the panel and a second closes it, and a right click shows the bell's menu.
class TestSwayWaybar : public QObject
{
    Q_OBJECT
public:
    explicit TestSwayWaybar(SwaySession& session) : m_session(session) {}

private:
    SwaySession& m_session;
    QTemporaryDir m_appHome;

    static QRect bar() { return QRect(0, 0, SwaySession::width, SwaySession::barHeight); }
    // Below the bar under the bell, where waybar opens the menu.
    static QRect underTheBell(const QRect& icon)
    {
        return QRect(icon.center().x() - 260, SwaySession::barHeight + 2, 260 + 20, 220);
    }

    // Mapped on Xwayland, so that sway shows it; Qt's own flag says only what was asked.
    static bool panelViewable(DesktopApp& app)
    {
        QQuickWindow* window = app.controller().panel().window();
        if (!window || !window->isVisible())
            return false;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11->connection();
        xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window->winId())), nullptr);
        const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
        return viewable;
    }

    static QString debugRect(const QRect& r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    QRect bellIcon(const QString& shot) { return Screen::boxOf(m_session.grab(shot), bar(), pillTan); }

private Q_SLOTS:
    void initTestCase()
    {
        QDBusConnection bus =
            QDBusConnection::connectToBus(m_session.busAddress(), QStringLiteral("sway-test"));
        QVERIFY(bus.isConnected());
        // waybar's tray is the watcher and its host.
        QTRY_VERIFY_WITH_TIMEOUT(
            bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value(),
            15000);
    }

    void bellClickAndMenu()
    {
        DesktopApp app(m_appHome.path(), TrayChoice::Mode::Auto);
        app.clearTimers();
        QTRY_VERIFY_WITH_TIMEOUT(app.controller().status()->hasButton(), 10000);
        auto* desktop = qobject_cast<DesktopStatusItem*>(app.controller().status());
        QVERIFY(desktop);
        QCOMPARE(desktop->kind(), TrayChoice::Kind::Sni);

        // The bell at the right end of the bar.
        QRect icon;
        QTRY_VERIFY_WITH_TIMEOUT((icon = bellIcon(QStringLiteral("sway-bell.png"))).width() >= 14, 10000);
        QVERIFY2(icon.left() > SwaySession::width - 80, qPrintable(QString::number(icon.left())));
        QVERIFY(std::abs(icon.width() - icon.height()) <= 2);

        // waybar sends Activate; the panel opens, and the second click closes it.
        QSignalSpy clicked(app.controller().status(), &StatusItem::clicked);
        QVERIFY(m_session.click(icon.center()));
        QTRY_VERIFY_WITH_TIMEOUT(!clicked.isEmpty(), 5000);
        QVERIFY(clicked.first().at(2).toBool());
        QTRY_VERIFY_WITH_TIMEOUT(panelViewable(app), 5000);
        // At the top centre, under the bar: waybar gives the click inside the icon, and Xwayland's
        // pointer stays where it last left an X window, so nothing says where the bell is.
        const QRect frame = app.controller().panel().frame().toRect();
        QVERIFY2(QRect(0, 0, SwaySession::width, SwaySession::height).contains(frame),
                 qPrintable(debugRect(frame)));
        QVERIFY2(frame.top() >= SwaySession::barHeight && frame.top() < SwaySession::barHeight + 40,
                 qPrintable(debugRect(frame)));
        QVERIFY2(std::abs(frame.center().x() - SwaySession::width / 2) <= 2, qPrintable(debugRect(frame)));
        // It stays open; the next click then comes after GTK's double-click time, as a user's
        // second click does (waybar activates again on a double click).
        QTest::qWait(600);
        QVERIFY(panelViewable(app));
        QCOMPARE(clicked.size(), 1);
        m_session.grab(QStringLiteral("sway-panel.png"));
        QVERIFY(m_session.click(icon.center()));
        QTRY_COMPARE_WITH_TIMEOUT(clicked.size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!app.panelShown(), 5000);

        // The right click: waybar shows the exported menu under the bell; a click elsewhere
        // closes it.
        const int lightBefore =
            Screen::countLighter(m_session.grab(QStringLiteral("sway-no-menu.png")), underTheBell(icon), 200);
        QVERIFY(m_session.click(icon.center(), 3));
        QTRY_VERIFY_WITH_TIMEOUT(Screen::countLighter(m_session.grab(QStringLiteral("sway-menu.png")),
                                                      underTheBell(icon), 200) > lightBefore + 20000,
                                 5000);
        QVERIFY(!app.panelShown());
        QVERIFY(m_session.click(QPoint(100, SwaySession::height / 2)));
        QTRY_VERIFY_WITH_TIMEOUT(Screen::countLighter(m_session.grab(QStringLiteral("sway-menu-closed.png")),
                                                      underTheBell(icon), 200) <= lightBefore + 100,
                                 5000);

        // A timer: waybar shows no label, so the countdown is drawn into the icon, a pill wider
        // than the bell's disc.
        app.addTimer(300);
        QRect pill;
        QTRY_VERIFY_WITH_TIMEOUT(
            (pill = bellIcon(QStringLiteral("sway-countdown.png"))).width() >= pill.height() + 4, 10000);
        app.clearTimers();
    }
};

int main(int argc, char** argv)
{
    SwaySession session;
    if (!session.start()) {
        std::fprintf(stderr, "cannot start sway with waybar: %s\n", qPrintable(session.error()));
        return 1;
    }
    qputenv("DISPLAY", session.xwaylandDisplay().toLocal8Bit());
    qputenv("DBUS_SESSION_BUS_ADDRESS", session.busAddress().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    // As in the session: the app is an X client, and knows it runs on Wayland.
    qputenv("WAYLAND_DISPLAY", session.waylandDisplay().toLocal8Bit());
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestSwayWaybar test(session);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_swaywaybar.moc"
