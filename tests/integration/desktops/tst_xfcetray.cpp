/*
 * Shows the app's bell in a real xfce4-panel, first as a StatusNotifierItem and then docked
 * through XEmbed, and judges it mainly by counting pixels in screenshots. initTestCase writes the
 * panel's settings, then starts the compositor, the settings service and the panel, in that order.
 * Those processes are members shared by the slots, and two slots stop and restart one of them, so
 * it must be running again for what follows. The app home is shared too, which is why the XEmbed
 * slots clear the timers first.
 */
#include "compositor.h"
#include "desktopfixture.h"
#include "privatesessionbus.h"
#include "tray/statusitem.h"
#include "traycontroller.h"
#include "xembedtraywatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The disc behind the bell. The tests find a StatusNotifierItem bell by this colour, since the
// host draws it and the app has no window there to ask.
const QColor pillTan(223, 186, 146);
const QColor espresso(54, 43, 39);

// A light panel with only the system tray, at the top of the screen.
const char* panelChannel = R"(<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array"><value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=640;y=13"/>
      <property name="length" type="uint" value="100"/>
      <property name="size" type="uint" value="26"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="0.93"/><value type="double" value="0.93"/>
        <value type="double" value="0.91"/><value type="double" value="1"/>
      </property>
      <property name="plugin-ids" type="array"><value type="int" value="1"/></property>
    </property>
  </property>
  <property name="plugins" type="empty"><property name="plugin-1" type="string" value="systray"/></property>
</channel>
)";

// The daemon lives outside PATH, in a folder that depends on the distribution and architecture.
// The first path that exists wins; an empty result means it is not installed, and initTestCase
// stops on that.
QString xfconfd()
{
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd", "/usr/lib/aarch64-linux-gnu/xfce4/xfconf/xfconfd",
          "/usr/libexec/xfce4/xfconf/xfconfd", "/usr/lib/xfce4/xfconf/xfconfd"}) {
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return QString();
}

} // namespace

// xfce4-panel's own tray on Xvfb with a compositor: the bell as a StatusNotifierItem and docked
// through XEmbed, as a new user sees it, clicks it and watches its countdown; then the XEmbed bell
// as the compositor stops and starts again (the tray offers its ARGB visual all along).
class TestXfceTray : public QObject
{
    Q_OBJECT
public:
    TestXfceTray(const VirtualDisplay& display, PrivateSessionBus& bus) : m_display(display), m_bus(bus) {}

private:
    const VirtualDisplay& m_display;
    PrivateSessionBus& m_bus;
    // Holds the channel file that xfconfd reads, so it has to last through the panel's restart.
    QTemporaryDir m_panelHome;
    QTemporaryDir m_appHome;
    QProcess m_xfconfd;
    QProcess m_panel;
    QProcess m_compositor;

    // True once the compositor is seen to be running, not merely launched: it still has to connect
    // to the display after its process starts. The same QProcess serves every start, so an earlier
    // run must have finished before this is called.
    bool startCompositor()
    {
        QProcessEnvironment environment = m_bus.peerEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        m_compositor.setProcessEnvironment(environment);
        m_compositor.start(QStringLiteral("xcompmgr"), {});
        return m_compositor.waitForStarted() && QTest::qWaitFor([] { return compositorRunning(); }, 10000);
    }

    // Waits for the exit and then for compositorRunning to turn false, so a caller that gets true
    // can test the app's uncomposited state or start the compositor again.
    bool stopCompositor()
    {
        m_compositor.terminate();
        return m_compositor.waitForFinished(5000) &&
               QTest::qWaitFor([] { return !compositorRunning(); }, 10000);
    }

    // The docked bell on the light bar: dark ink that stands out, and never a black square.
    static QString bellLooksRight(const QImage& shot, const QRect& bell)
    {
        // A bell that is not docked, or not yet in place, is reported as such instead of being
        // judged by pixels from elsewhere.
        if (shot.isNull() || bell.isEmpty() || !bar().contains(bell))
            return QStringLiteral("no bell in the bar");
        // Three pixels to the right of the bell lies bare panel, which gives the grey the ink is
        // measured against.
        const int panelGrey = qGray(shot.pixel(bell.right() + 3, bell.center().y()));
        // The configured panel colour is about 237, 237, 232, a grey of 236, so ink is what falls
        // below about 146.
        const int ink = Screen::countDarker(shot, bell, panelGrey - 90);
        const int black = Screen::countDarker(shot, bell, 20);
        // A bell of 22 by 22 has 484 pixels, so 121 black ones already fail it. A miss returns the
        // measured figures for the failure message; an empty string means the bell passed.
        if (panelGrey < 200 || ink < 8 || black >= bell.width() * bell.height() / 4)
            return QStringLiteral("bar %1, ink %2, black %3 of %4")
                .arg(panelGrey)
                .arg(ink)
                .arg(black)
                .arg(bell.width() * bell.height());
        return QString();
    }

    // Serves both the first start and the restart, and returns true when the panel's watcher is on
    // the bus and its XEmbed tray is on the screen.
    bool startPanel()
    {
        QProcessEnvironment environment = m_bus.peerEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        // xfconfd looks for the channel file under this folder, so the path must match the one
        // initTestCase writes to, and the daemon needs the same environment as the panel.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_panelHome.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_panelHome.filePath(QStringLiteral("cache")));
        for (QProcess* process : {&m_xfconfd, &m_panel}) {
            process->setProcessEnvironment(environment);
            process->setStandardOutputFile(QProcess::nullDevice());
            if (!qEnvironmentVariableIsSet("BRISVALE_TEST_PEER_OUTPUT"))
                process->setStandardErrorFile(QProcess::nullDevice());
        }
        // The panel asks xfconfd for its settings as it starts, so the daemon's name must be on
        // the bus first. On a restart the daemon is still running and is kept.
        if (m_xfconfd.state() == QProcess::NotRunning) {
            m_xfconfd.start(xfconfd(), {});
            if (!m_xfconfd.waitForStarted() || !m_bus.waitForName(QStringLiteral("org.xfce.Xfconf")))
                return false;
        }
        // The option keeps the panel from waiting for a window manager at startup.
        m_panel.start(QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
        return m_panel.waitForStarted() &&
               m_bus.waitForName(QStringLiteral("org.kde.StatusNotifierWatcher"), true, 15000) &&
               QTest::qWaitFor([] { return XEmbedTrayWatch().trayPresent(); }, 15000);
    }

    // Leaves xfconfd running, so the next startPanel finds the same settings. A panel that ignores
    // the request for five seconds is killed.
    void stopPanel()
    {
        m_panel.terminate();
        if (!m_panel.waitForFinished(5000)) {
            m_panel.kill();
            m_panel.waitForFinished();
        }
    }

    // Asks the watcher itself which items it knows, independently of what the app believes. A
    // failed call gives an empty list, just like a watcher without items, so callers compare with
    // a list known to hold an entry.
    QStringList registeredItems()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierWatcher")
            << QStringLiteral("RegisteredStatusNotifierItems");
        const QDBusReply<QDBusVariant> reply = m_bus.connection(QStringLiteral("probe")).call(get);
        return reply.isValid() ? reply.value().variant().toStringList() : QStringList();
    }

    // The top bar, where the panel is.
    static QRect bar() { return QRect(0, 0, 1280, 30); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(!xfconfd().isEmpty());
        QVERIFY(
            QDir().mkpath(m_panelHome.filePath(QStringLiteral("config/xfce4/xfconf/xfce-perchannel-xml"))));
        QFile channel(
            m_panelHome.filePath(QStringLiteral("config/xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml")));
        QVERIFY(channel.open(QIODevice::WriteOnly));
        channel.write(panelChannel);
        // Closing writes out the buffered text; xfconfd, started further down, must find the whole
        // file.
        channel.close();
        QVERIFY(startCompositor());
        QVERIFY(startPanel());
    }

    void cleanupTestCase()
    {
        stopPanel();
        // Already stopped if the compositor slot failed between its stop and its start.
        if (m_compositor.state() != QProcess::NotRunning)
            stopCompositor();
        // Ended after the panel, which depends on it.
        m_xfconfd.terminate();
        m_xfconfd.waitForFinished(5000);
    }

    void statusNotifierItem()
    {
        DesktopApp app(m_appHome.path(), TrayChoice::Mode::Sni);
        QTRY_VERIFY_WITH_TIMEOUT(app.controller().status()->hasButton(), 10000);
        // A host reports clicks on the icon but no drags, so the card in the panel offers the pull
        // instead.
        QVERIFY(!app.controller().bellCanBePulled());
        QCOMPARE(app.controller().pullCardHint(), QStringLiteral("Drag this card to set a timer"));

        // The bell on its disc, in colour on the dark panel: not a dark block.
        QRect icon;
        QTRY_VERIFY_WITH_TIMEOUT(
            (icon =
                 Screen::boxOf(Screen::grab(m_display, QStringLiteral("xfce-sni-bell.png")), bar(), pillTan))
                    .width() >= 12,
            5000);
        const QImage plain = Screen::grab(m_display, QStringLiteral("xfce-sni-bell.png"));
        // For a box of 24 by 24, or 576 pixels, this asks for more than 192 in the disc's colour
        // and, below, fewer than 144 near black.
        QVERIFY(Screen::countNear(plain, icon, pillTan) > icon.width() * icon.height() / 3);
        QVERIFY(Screen::countDarker(plain, icon, 30) < icon.width() * icon.height() / 4);

        // A click opens the panel under the bell; a second one closes it.
        QSignalSpy clicked(app.controller().status(), &StatusItem::clicked);
        // The spy is attached before the click, so a signal that comes at once is counted. Waiting
        // for it separately tells a click the host never passed on from a panel that did not open.
        Screen::click(m_display, icon.center());
        QTRY_VERIFY_WITH_TIMEOUT(!clicked.isEmpty(), 5000);
        // Open, and still open once the press itself has reached the outside-click monitor.
        QTRY_VERIFY_WITH_TIMEOUT(app.panelShown(), 5000);
        QTest::qWait(600);
        QVERIFY(app.panelShown());
        // The sheet: with a compositor the window also holds its shadow.
        const QRect panel = app.controller().panel().frame().toRect();
        QVERIFY2(panel.top() >= icon.bottom() && panel.top() < 60, qPrintable(QString::number(panel.top())));
        // The panel is centred near the bell, or held at the right edge when the bell sits too
        // close to it.
        QVERIFY(std::abs(panel.center().x() - icon.center().x()) < 130 || panel.right() >= 1270);
        Screen::click(m_display, icon.center());
        QTRY_VERIFY_WITH_TIMEOUT(!app.panelShown(), 5000);

        // The countdown is drawn into the icon: dark digits on the disc.
        app.addTimer(295);
        // 295 seconds are 4 minutes 55 seconds, and the label shows 5m rather than cutting that
        // down to 4m.
        QCOMPARE(app.controller().currentCountdownLabel().value_or(QString()), QStringLiteral("5m"));
        QTRY_VERIFY_WITH_TIMEOUT(
            Screen::countNear(Screen::grab(m_display, QStringLiteral("xfce-sni-countdown.png")), icon,
                              espresso, 30) > 15,
            5000);

        // xfce4-panel restarts: a new watcher, and the bell registers with it again.
        const QStringList before = registeredItems();
        // The bus is private, so the app's bell is the one item expected here.
        QCOMPARE(before.size(), 1);
        stopPanel();
        // The loss has to be seen before the panel returns; otherwise the last check could pass on
        // the state from before the restart.
        QTRY_VERIFY_WITH_TIMEOUT(!app.controller().status()->hasButton(), 5000);
        QVERIFY(startPanel());
        // The same single entry as before: the running app registered again under its old name and
        // left no second item.
        QTRY_COMPARE_WITH_TIMEOUT(registeredItems(), before, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(app.controller().status()->hasButton(), 5000);
    }

    void xembed()
    {
        DesktopApp app(m_appHome.path(), TrayChoice::Mode::XEmbed);
        app.clearTimers();
        QTRY_VERIFY_WITH_TIMEOUT(app.controller().status()->hasButton(), 10000);
        QVERIFY(app.controller().bellCanBePulled());
        QRect bell;
        QTRY_VERIFY_WITH_TIMEOUT(
            (bell = app.controller().status()->screenRect().value_or(QRectF()).toRect()).width() > 0, 5000);
        // A docked window can have a size before the tray has put it in place, so this waits for
        // its position too and keeps the last one read.
        QTRY_VERIFY2_WITH_TIMEOUT(
            bar().contains(bell = app.controller().status()->screenRect().value_or(QRectF()).toRect()),
            qPrintable(QStringLiteral("%1,%2 %3x%4")
                           .arg(bell.x())
                           .arg(bell.y())
                           .arg(bell.width())
                           .arg(bell.height())),
            5000);

        qInfo("bell at %d,%d %dx%d", bell.x(), bell.y(), bell.width(), bell.height());
        // Ink that stands out from the panel around it, never a black square.
        QTest::qWait(400);
        QImage shot = Screen::grab(m_display, QStringLiteral("xfce-xembed-bell.png"));
        const int area = bell.width() * bell.height();
        const int panelGrey = qGray(shot.pixel(bell.right() + 3, bell.center().y()));
        // Works for either shade of panel: a grey of 236 counts pixels darker than 146, a grey of
        // 40 counts pixels lighter than 130.
        const int ink = panelGrey > 128 ? Screen::countDarker(shot, bell, panelGrey - 90)
                                        : Screen::countLighter(shot, bell, panelGrey + 90);
        QVERIFY2(ink >= 8, "the bell stands out from the panel");
        QVERIFY2(Screen::countDarker(shot, bell, 20) < area / 4, "not a black square");

        Screen::click(m_display, bell.center());
        QTRY_VERIFY_WITH_TIMEOUT(app.panelShown(), 5000);
        app.controller().panel().hide();

        app.addTimer(295);
        QCOMPARE(app.controller().currentCountdownLabel().value_or(QString()), QStringLiteral("5m"));
        // This tray keeps the icon square: the countdown as large as the slot allows, on its disc.
        QTest::qWait(1000);
        const QImage counting = Screen::grab(m_display, QStringLiteral("xfce-xembed-countdown.png"));
        QVERIFY(!counting.isNull());
        // Asked for again, because the tray may have resized or moved the slot when the countdown
        // appeared.
        const QRect slot = app.controller().status()->screenRect().value_or(QRectF()).toRect();
        // A slot of 22 by 22 needs more than 60 pixels of the disc's colour.
        QVERIFY2(Screen::countNear(counting, slot, pillTan) > slot.width() * slot.height() / 8,
                 "the countdown's disc");
        QVERIFY2(Screen::countNear(counting, slot, espresso, 30) > 15, "the countdown's digits");
    }

    void xembedFollowsTheCompositor()
    {
        DesktopApp app(m_appHome.path(), TrayChoice::Mode::XEmbed);
        app.clearTimers();
        QTRY_VERIFY_WITH_TIMEOUT(app.controller().status()->hasButton(), 10000);
        // Looks again for up to eight seconds, since the bell is redrawn some time after the
        // compositor changes. The wait's own result is dropped: the last reason in why tells the
        // caller both whether and how it failed.
        auto check = [&](const QString& name) {
            QString why;
            (void)QTest::qWaitFor(
                [&] {
                    // Read on each try, as the bell's place may change while it adapts.
                    const QRect bell = app.controller().status()->screenRect().value_or(QRectF()).toRect();
                    why = bellLooksRight(Screen::grab(m_display, name), bell);
                    return why.isEmpty();
                },
                8000);
            return why;
        };
        // A user turns compositing off: the bell gets a window of the tray's own background.
        QVERIFY(stopCompositor());
        QString why = check(QStringLiteral("xfce-xembed-no-compositor.png"));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // And on again: the bell is translucent once more, still in the bar and still clickable.
        QVERIFY(startCompositor());
        why = check(QStringLiteral("xfce-xembed-compositor-again.png"));
        QVERIFY2(why.isEmpty(), qPrintable(why));
        // A bell that looks right might still take no input, so it is clicked where it stands now.
        const QRect bell = app.controller().status()->screenRect().value_or(QRectF()).toRect();
        Screen::click(m_display, bell.center());
        QTRY_VERIFY_WITH_TIMEOUT(app.panelShown(), 5000);
        app.controller().panel().hide();
    }
};

int main(int argc, char** argv)
{
    VirtualDisplay::Options options;
    // Leaves the screen's single XEmbed tray to xfce4-panel.
    options.tray = false;
    // Started and stopped by the test.
    options.compositor = false;
    return runDesktopTest<TestXfceTray>(argc, argv, options);
}

#include "tst_xfcetray.moc"
