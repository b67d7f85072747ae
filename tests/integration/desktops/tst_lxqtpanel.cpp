/*
 * Runs a real lxqt-panel against the app on a virtual display and a private session bus, and
 * checks which of the panel's two trays the bell takes and how it behaves there. initTestCase
 * starts the panel and waits until both trays answer; the slots then share that process until
 * cleanupTestCase ends it. Two slots start an app of their own in one shared home, so what one
 * stores can reach the next. The first finds the bell by colour in screenshots and clicks it; the
 * second works the exported menu over D-Bus.
 */
#include "dbusmenuprobe.h"
#include "desktopfixture.h"
#include "desktopstatusitem.h"
#include "privatesessionbus.h"
#include "snistatusitem.h"
#include "store/preferences.h"
#include "traycontroller.h"
#include "trayview/anchoredpanel.h"
#include "xembedtraywatch.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QColor pillTan(223, 186, 146);
// Read here only to check its contents; the panel finds it by itself through XDG_CONFIG_DIRS.
const QString defaultConfig = QStringLiteral("/usr/share/lxqt/panel.conf");

} // namespace

// LXQt's panel as Debian sets it up: a bar at the bottom with both its XEmbed tray and its
// StatusNotifierItem host. Its XEmbed tray draws the icons itself and passes no drag, so the
// bell goes to the host, opens the panel at the bar, and offers its menu there.
class TestLxqtPanel : public QObject
{
    Q_OBJECT
public:
    TestLxqtPanel(const VirtualDisplay& display, PrivateSessionBus& bus) : m_display(display), m_bus(bus) {}

private:
    const VirtualDisplay& m_display;
    PrivateSessionBus& m_bus;
    QTemporaryDir m_panelHome;
    QTemporaryDir m_appHome;
    QProcess m_panel;

    // The bar along the bottom of the 1280×800 screen.
    static QRect bar() { return QRect(0, 768, 1280, 32); }

    // Gives null when the status is no DesktopStatusItem or its current item is of another kind;
    // qobject_cast also passes a null on, so the caller needs one check.
    static SniStatusItem* sniItem(TrayController& controller)
    {
        auto* desktop = qobject_cast<DesktopStatusItem*>(controller.status());
        return desktop ? qobject_cast<SniStatusItem*>(desktop->current()) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The default configuration loads both trays.
        QFile config(defaultConfig);
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray text = config.readAll();
        // A panel without one of the trays would otherwise show up only as a timeout in the waits
        // below.
        QVERIFY(text.contains("statusnotifier") && text.contains("type=tray"));

        QProcessEnvironment environment = m_bus.peerEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_display.name());
        // A fresh configuration folder, so no saved panel settings take precedence over the
        // packaged defaults.
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_panelHome.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_panelHome.filePath(QStringLiteral("cache")));
        // As startlxqt sets it, so that the defaults under /usr/share are read.
        environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("/etc/xdg:/usr/share"));
        m_panel.setProcessEnvironment(environment);
        m_panel.setStandardOutputFile(QProcess::nullDevice());
        if (!qEnvironmentVariableIsSet("BRISVALE_TEST_PEER_OUTPUT"))
            m_panel.setStandardErrorFile(QProcess::nullDevice());
        m_panel.start(QStringLiteral("lxqt-panel"), {});
        QVERIFY(m_panel.waitForStarted());
        // A started process has no trays yet. One shows on the bus and the other on the X server,
        // so each gets its own wait.
        QVERIFY(m_bus.waitForName(QStringLiteral("org.kde.StatusNotifierWatcher"), true, 15000));
        QVERIFY(QTest::qWaitFor([] { return XEmbedTrayWatch().trayPresent(); }, 15000));
    }

    // Asks first and kills after five seconds. The last wait lets the process end before its
    // QProcess is destroyed.
    void cleanupTestCase()
    {
        m_panel.terminate();
        if (!m_panel.waitForFinished(5000)) {
            m_panel.kill();
            m_panel.waitForFinished();
        }
    }

    void trayTakesNoDrag()
    {
        XEmbedTrayWatch watch;
        // Checked first, because an answer about drags means nothing without a tray to ask about.
        QVERIFY(watch.trayPresent());
        QVERIFY(watch.trayTakesNoDrag());
    }

    void autoTakesTheStatusNotifierItem()
    {
        DesktopApp app(m_appHome.path(), TrayChoice::Mode::Auto);
        app.clearTimers();
        QTRY_VERIFY_WITH_TIMEOUT(app.controller().status()->hasButton(), 10000);
        auto* desktop = qobject_cast<DesktopStatusItem*>(app.controller().status());
        QVERIFY(desktop);
        QCOMPARE(desktop->kind(), TrayChoice::Kind::Sni);
        QVERIFY(!app.controller().bellCanBePulled());

        QRect icon;
        // The box is assigned inside the condition: each try grabs the screen again, and the box
        // that passes is the click target below.
        QTRY_VERIFY_WITH_TIMEOUT(
            (icon = Screen::boxOf(Screen::grab(m_display, QStringLiteral("lxqt-bell.png")), bar(), pillTan))
                    .width() >= 10,
            10000);

        // A click opens the panel at the bar, above it; a second one closes it.
        QSignalSpy clicked(app.controller().status(), &StatusItem::clicked);
        Screen::click(m_display, icon.center());
        QTRY_VERIFY_WITH_TIMEOUT(!clicked.isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(app.panelShown(), 5000);
        // The press that opened the panel may also reach the app as one outside it; the pause
        // gives a late close time to happen.
        QTest::qWait(600);
        QVERIFY(app.panelShown());
        const QRect panel = app.controller().panel().frame().toRect();
        // The bar's top is 768, so the panel's bottom may lie from 709 to 768: 760 passes, 700
        // floats too high.
        QVERIFY2(panel.bottom() <= bar().top() && panel.bottom() > bar().top() - 60,
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(panel.x())
                                .arg(panel.y())
                                .arg(panel.width())
                                .arg(panel.height())));
        // Centred within 130 pixels of the bell, or pushed against the right edge of the 1280
        // pixel wide screen.
        QVERIFY(std::abs(panel.center().x() - icon.center().x()) < 130 || panel.right() >= 1270);
        QCOMPARE(app.controller().pullDirection(), PullDirection::Up);
        Screen::click(m_display, icon.center());
        QTRY_VERIFY_WITH_TIMEOUT(!app.panelShown(), 5000);
    }

    void menuThroughTheApp()
    {
        DesktopApp app(m_appHome.path(), TrayChoice::Mode::Sni);
        app.clearTimers();
        QTRY_VERIFY_WITH_TIMEOUT(app.controller().status()->hasButton(), 10000);
        SniStatusItem* item = sniItem(app.controller());
        QVERIFY(item);
        QDBusConnection host = m_bus.connection(QStringLiteral("menu-host"));
        const QString service = item->serviceName();
        const QString path = QStringLiteral("/Menu");

        DBusMenuProbe::Layout layout = DBusMenuProbe::layout(host, service, path);
        QVERIFY2(layout.ok, qPrintable(layout.signature));
        QStringList labels;
        // Separators are skipped, so the comparison covers the labels and their order.
        for (const DBusMenuProbe::Line& line : layout.lines) {
            if (!line.separator())
                labels.append(line.label());
        }
        QCOMPARE(labels, (QStringList{"Open panel", "5 min", "15 min", "1 hour", "New reminder…", "Settings",
                                      "Quit Brisvale Reminder"}));

        // A quick start from the menu starts a timer, and the countdown heads the menu.
        QCOMPARE(DBusMenuProbe::click(host, service, path, DBusMenuProbe::find(layout, "5 min")->id).type(),
                 QDBusMessage::ReplyMessage);
        QTRY_COMPARE(app.controller().currentCountdownLabel().value_or(QString()), QStringLiteral("5m"));
        // Read again, because the layout in hand was taken before the timer started and has no
        // countdown line.
        layout = DBusMenuProbe::layout(host, service, path);
        QCOMPARE(layout.lines.first().label(), QStringLiteral("5m"));
        QVERIFY(!layout.lines.first().enabled());

        // "Open panel" opens it at the bar; the line then says "Close panel" and closes it.
        DBusMenuProbe::click(host, service, path, DBusMenuProbe::find(layout, "Open panel")->id);
        QTRY_VERIFY_WITH_TIMEOUT(app.panelShown(), 5000);
        QVERIFY(app.controller().panel().frame().bottom() <= bar().top());
        layout = DBusMenuProbe::layout(host, service, path);
        const DBusMenuProbe::Line* close = DBusMenuProbe::find(layout, "Close panel");
        QVERIFY(close);
        DBusMenuProbe::click(host, service, path, close->id);
        QTRY_VERIFY_WITH_TIMEOUT(!app.panelShown(), 5000);

        // The menu follows the interface language.
        app.controller().store().preferences().setUiLanguage(QStringLiteral("fr"));
        QTRY_VERIFY(DBusMenuProbe::find(DBusMenuProbe::layout(host, service, path), "Ouvrir le panneau"));
        // The home is shared, so language and timers are put back for whichever app starts there
        // next.
        app.controller().store().preferences().setUiLanguage(QString());
        app.clearTimers();
    }
};

int main(int argc, char** argv)
{
    VirtualDisplay::Options options;
    // A screen has one XEmbed tray at a time, and here it has to be the panel's.
    options.tray = false;
    return runDesktopTest<TestLxqtPanel>(argc, argv, options);
}

#include "tst_lxqtpanel.moc"
