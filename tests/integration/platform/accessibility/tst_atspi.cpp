// The running app as a screen reader meets it (the system's Python, where python3-pyatspi lives): its tree
// read through AT-SPI (pyatspi) on an accessibility bus of the test's own, over a real tray on Xvfb. The
// panel is opened by pressing the bell through AT-SPI, as a screen-reader user would.
#include "privatesessionbus.h"
#include "virtualdisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

namespace {

// Every object of the tree, depth first.
void walk(const QJsonObject& node, const std::function<void(const QJsonObject&)>& visit)
{
    visit(node);
    for (const QJsonValue& child : node.value(QStringLiteral("children")).toArray())
        walk(child.toObject(), visit);
}

QList<QJsonObject> withRole(const QJsonObject& tree, const QString& role)
{
    QList<QJsonObject> found;
    walk(tree, [&](const QJsonObject& node) {
        if (node.value(QStringLiteral("role")).toString() == role)
            found.append(node);
    });
    return found;
}

std::optional<QJsonObject> named(const QJsonObject& tree, const std::function<bool(const QString&)>& match)
{
    std::optional<QJsonObject> found;
    walk(tree, [&](const QJsonObject& node) {
        if (!found && match(node.value(QStringLiteral("name")).toString()))
            found = node;
    });
    return found;
}

bool hasState(const QJsonObject& node, const char* state)
{
    return node.value(QStringLiteral("states")).toArray().contains(QString::fromLatin1(state));
}

} // namespace

class AtspiTest : public QObject
{
    Q_OBJECT

    VirtualDisplay m_display;
    PrivateSessionBus m_bus;
    QTemporaryDir m_home;
    QProcess m_app;
    QProcessEnvironment m_env;

    // The tree of the app now, or an empty object (and a warning) when it cannot be read.
    QJsonObject tree()
    {
        QProcess reader;
        reader.setProcessEnvironment(m_env);
        reader.start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ATSPI_TREE_SCRIPT), QStringLiteral("brisvale-reminder"), QStringLiteral("dump")});
        if (!reader.waitForFinished(30000) || reader.exitCode() != 0) {
            qWarning("%s", reader.readAllStandardError().constData());
            return {};
        }
        return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    }

    bool press(const QString& name)
    {
        QProcess presser;
        presser.setProcessEnvironment(m_env);
        presser.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(ATSPI_TREE_SCRIPT), QStringLiteral("brisvale-reminder"),
                       QStringLiteral("press"), name});
        const bool done = presser.waitForFinished(30000) && presser.exitCode() == 0;
        if (!done)
            qWarning("press %s: %s", qPrintable(name), presser.readAllStandardError().constData());
        return done;
    }

    // Waits until the tree holds an object whose name matches.
    QJsonObject waitFor(const std::function<bool(const QString&)>& match, int timeoutMs = 20000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            const QJsonObject now = tree();
            if (named(now, match))
                return now;
            QTest::qWait(300);
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase()
    {
        VirtualDisplay::Options options;
        options.compositor = false;
        // A laptop's screen, where the settings page has to scroll.
        options.size = QSize(1366, 768);
        QVERIFY2(m_display.start(options), qPrintable(m_display.error()));
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));

        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DISPLAY"), m_display.name());
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_home.filePath(QStringLiteral("state")));
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        m_env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("0"));
        m_env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("config/brisvale-reminder"))));
        // The stored entries of the fixture, in English.
        QFile fixture(QStringLiteral(BRISVALE_FIXTURES_DIR "/defaults-with-entries.plist"));
        QVERIFY(fixture.open(QIODevice::ReadOnly));
        QByteArray defaults = fixture.readAll();
        defaults.replace("<key>uiLanguage</key>\n\t<string>da</string>",
                         "<key>uiLanguage</key>\n\t<string>en</string>");
        QFile stored(m_home.filePath(QStringLiteral("config/brisvale-reminder/defaults.plist")));
        QVERIFY(stored.open(QIODevice::WriteOnly));
        QVERIFY(stored.write(defaults) == defaults.size());
        stored.close();

        // The accessibility bus and its registry, as a desktop session starts them.
        QProcess* launcher =
            m_bus.startPeer(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                            {QStringLiteral("--launch-immediately")}, QStringLiteral("org.a11y.Bus"));
        QVERIFY2(launcher, "at-spi-bus-launcher did not take org.a11y.Bus");

        QProcessEnvironment appEnv = m_env;
        appEnv.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
        appEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_app.setProcessEnvironment(appEnv);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(QStringLiteral(BRISVALE_APP_BINARY), {});
        QVERIFY(m_app.waitForStarted());
    }

    void cleanupTestCase()
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.terminate();
            if (!m_app.waitForFinished(10000))
                m_app.kill();
        }
        m_bus.stop();
        m_display.stop();
    }

    // The bell is a button named as the status icon, with its countdown, and pressing it opens
    // the panel.
    void bellIsAButtonWithItsCountdown()
    {
        const QJsonObject before =
            waitFor([](const QString& name) { return name.startsWith(u"Brisvale Reminder:"); });
        QVERIFY2(!before.isEmpty(), "no bell with a countdown in the tree");
        const QJsonObject bell =
            *named(before, [](const QString& name) { return name.startsWith(u"Brisvale Reminder:"); });
        QCOMPARE(bell.value(QStringLiteral("role")).toString(), QStringLiteral("push button"));
        QVERIFY2(bell.value(QStringLiteral("description")).toString().contains(QStringLiteral("Drag down")),
                 qPrintable(bell.value(QStringLiteral("description")).toString()));

        QVERIFY(press(bell.value(QStringLiteral("name")).toString()));
        const QJsonObject open = waitFor([](const QString& name) { return name == u"New reminder"; });
        QVERIFY2(!open.isEmpty(), "the panel did not open");
    }

    // Every control is named by its purpose, static texts cannot take the focus, and the
    // form's steppers say what they set and its value.
    void panelControlsAreNamed()
    {
        QVERIFY(press(QStringLiteral("New reminder")));
        const QJsonObject panel = waitFor([](const QString& name) { return name.startsWith(u"Hour, "); });
        QVERIFY2(!panel.isEmpty(), "the form's hour is not named");
        QVERIFY(named(panel, [](const QString& name) { return name.startsWith(u"Minute, "); }));
        QVERIFY(named(panel, [](const QString& name) { return name == u"Previous day"; }));
        QVERIFY(named(panel, [](const QString& name) { return name == u"Next day"; }));
        QVERIFY(!named(panel, [](const QString& name) { return name.startsWith(u"Deadline −1"); }));
        // The Repeat picker says what it sets and what it is set to.
        const std::optional<QJsonObject> repeat =
            named(panel, [](const QString& name) { return name == u"Repeats"; });
        QVERIFY2(repeat, "the form's Repeat picker is not named");
        QCOMPARE(repeat->value(QStringLiteral("role")).toString(), QStringLiteral("combo box"));
        QCOMPARE(repeat->value(QStringLiteral("description")).toString(), QStringLiteral("Never"));

        // The checks below have something to check: the page's texts are in the tree.
        QVERIFY(withRole(panel, QStringLiteral("label")).size() >= 3);
        QVERIFY(withRole(panel, QStringLiteral("push button")).size() >= 10);
        for (const char* role : {"push button", "spin button", "check box", "combo box", "scroll bar", "text",
                                 "alert", "dialog"}) {
            for (const QJsonObject& node : withRole(panel, QString::fromLatin1(role)))
                QVERIFY2(!node.value(QStringLiteral("name")).toString().isEmpty(),
                         qPrintable(QStringLiteral("a %1 without a name").arg(QLatin1String(role))));
        }
        for (const char* role : {"label", "static", "heading"}) {
            for (const QJsonObject& node : withRole(panel, QString::fromLatin1(role)))
                QVERIFY2(!hasState(node, "focusable"),
                         qPrintable(node.value(QStringLiteral("name")).toString() +
                                    QStringLiteral(" takes the focus")));
        }
        QVERIFY(press(QStringLiteral("Cancel")));
    }

    // On the settings page the scroll bar is named and "Check for Updates…", drawn disabled in a
    // build without an update feed, is reported disabled.
    void settingsReportWhatTheyShow()
    {
        QVERIFY(press(QStringLiteral("Settings")));
        const QJsonObject page = waitFor([](const QString& name) { return name == u"Check for Updates…"; });
        QVERIFY2(!page.isEmpty(), "no settings page");
        const QJsonObject updates =
            *named(page, [](const QString& name) { return name == u"Check for Updates…"; });
        QVERIFY2(!hasState(updates, "enabled") && !hasState(updates, "sensitive"),
                 qPrintable(QJsonDocument(updates).toJson(QJsonDocument::Compact)));
        const QList<QJsonObject> bars = withRole(page, QStringLiteral("scroll bar"));
        QVERIFY(!bars.isEmpty());
        QVERIFY(std::any_of(bars.cbegin(), bars.cend(), [](const QJsonObject& bar) {
            return bar.value(QStringLiteral("name")).toString() == u"Scroll settings";
        }));
    }

    // By keyboard alone the settings page scrolls with the focus: after every Tab the control
    // that has it lies inside the panel on the screen, as AT-SPI reports them.
    void tabKeepsTheFocusOnScreen()
    {
        QStringList reached;
        for (int tab = 0; tab < 30; ++tab) {
            QProcess key;
            key.setProcessEnvironment(m_env);
            key.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Tab")});
            QVERIFY(key.waitForFinished(10000));
            QTest::qWait(250);
            QProcess reader;
            reader.setProcessEnvironment(m_env);
            reader.start(QStringLiteral("/usr/bin/python3"),
                         {QStringLiteral(ATSPI_TREE_SCRIPT), QStringLiteral("brisvale-reminder"),
                          QStringLiteral("focus")});
            QVERIFY(reader.waitForFinished(30000));
            if (reader.exitCode() != 0)
                continue; // between two controls
            const QJsonObject answer = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
            const QJsonObject focused = answer.value(QStringLiteral("focused")).toObject();
            const QJsonObject window = answer.value(QStringLiteral("window")).toObject();
            const auto rect = [](const QJsonObject& o) {
                return QRect(o.value(QStringLiteral("x")).toInt(), o.value(QStringLiteral("y")).toInt(),
                             o.value(QStringLiteral("width")).toInt(),
                             o.value(QStringLiteral("height")).toInt());
            };
            const QRect control = rect(focused);
            const QRect panel = rect(window);
            if (control.isEmpty() || focused.value(QStringLiteral("role")).toString() == u"frame")
                continue;
            reached.append(focused.value(QStringLiteral("name")).toString());
            QVERIFY2(panel.contains(control) && QRect(0, 0, 1366, 768).contains(control),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside the panel at %6,%7 %8x%9")
                                    .arg(reached.last())
                                    .arg(control.x())
                                    .arg(control.y())
                                    .arg(control.width())
                                    .arg(control.height())
                                    .arg(panel.x())
                                    .arg(panel.y())
                                    .arg(panel.width())
                                    .arg(panel.height())));
        }
        // The walk went down the page to the controls at its end.
        QVERIFY2(reached.contains(QStringLiteral("Open at login")), qPrintable(reached.join(u", ")));
    }
};

QTEST_GUILESS_MAIN(AtspiTest)
#include "tst_atspi.moc"
