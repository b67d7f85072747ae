// The colour scheme read from a settings portal on a private session bus: the peer is
// python3-dbusmock serving org.freedesktop.portal.Desktop, started and stopped by the test.
#include "portalcolorscheme.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include <csignal>

using namespace Qt::StringLiterals;

// Runs a private dbus-daemon and, for the tests that need one, a python3-dbusmock portal on it,
// then checks that a scheme object reports what the portal or the palette says. The address read
// in initTestCase is shared by the scheme's connection and by the child processes, so nothing
// works before it is set. A portal test goes in a fixed order: start the portal, give it a ReadAll
// answer, make the scheme, then send signals. The portal is stopped after each test, while the bus
// lasts for the whole run.
class PortalColorSchemeTest : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN calls this before it builds the application, which is when the platform plugin is
    // chosen; in initTestCase it would come too late.
    static void initMain() { qputenv("QT_QPA_PLATFORM", "offscreen"); }

private:
    QString m_address;
    // Stays 0 until the daemon has reported its pid. cleanupTestCase tests for that, since kill
    // with pid 0 would signal the test's own process group.
    qint64 m_busPid = 0;
    QProcess m_portal;

    QProcessEnvironment busEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, m_address);
        environment.remove(u"DISPLAY"_s);
        return environment;
    }

    // Runs gdbus against the private bus; returns whether it succeeded.
    bool gdbus(const QStringList& arguments)
    {
        QProcess process;
        process.setProcessEnvironment(busEnvironment());
        process.start(u"gdbus"_s, arguments);
        // waitForFinished is also false when gdbus could not be started, so a missing tool ends
        // here too.
        if (!process.waitForFinished(10000) || process.exitCode() != 0) {
            qWarning("gdbus %s: %s", qPrintable(arguments.join(u' ')),
                     process.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    bool mock(const QString& method, const QStringList& arguments)
    {
        // The "--" ends gdbus's options, so an argument that begins with a dash is still passed on
        // as a value. The portal must own its name by now.
        return gdbus(QStringList{u"call"_s, u"-e"_s, u"-d"_s, u"org.freedesktop.portal.Desktop"_s, u"-o"_s,
                                 u"/org/freedesktop/portal/desktop"_s, u"-m"_s,
                                 u"org.freedesktop.DBus.Mock."_s + method, u"--"_s} +
                     arguments);
    }

    // The portal's answer to ReadAll; nothing for a portal without the appearance namespace.
    bool answerReadAll(std::optional<uint> scheme)
    {
        // The value is Python source that the mock runs as the method's body; variant_level=1
        // wraps the number in the variant that a{sa{sv}} asks for. The choice is by presence, not
        // by value: 0 still gives a color-scheme entry, and only an empty optional gives the other
        // namespace.
        const QString value = scheme ? u"{'org.freedesktop.appearance': {'color-scheme': "
                                       u"dbus.UInt32(%1, variant_level=1)}}"_s.arg(*scheme)
                                     : u"{'org.freedesktop.other': {'x': dbus.UInt32(1, variant_level=1)}}"_s;
        return mock(u"AddMethod"_s, {u"org.freedesktop.portal.Settings"_s, u"ReadAll"_s, u"as"_s,
                                     u"a{sa{sv}}"_s, u"ret = "_s + value});
    }

    bool emitSettingChanged(const QString& key, uint value)
    {
        // EmitSignal takes a list of variants, hence the angle brackets round each element. The
        // value has two pairs because the signal's third argument is itself a variant: 1 becomes
        // <<uint32 1>>.
        return mock(u"EmitSignal"_s,
                    {u"org.freedesktop.portal.Settings"_s, u"SettingChanged"_s, u"ssv"_s,
                     u"[<'org.freedesktop.appearance'>, <'%1'>, <<uint32 %2>>]"_s.arg(key).arg(value)});
    }

    void startPortal()
    {
        m_portal.setProcessEnvironment(busEnvironment());
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.start(u"/usr/bin/python3"_s,
                       {u"-m"_s, u"dbusmock"_s, u"org.freedesktop.portal.Desktop"_s,
                        u"/org/freedesktop/portal/desktop"_s, u"org.freedesktop.portal.Settings"_s});
        QVERIFY(m_portal.waitForStarted());
        QDBusConnection bus = connection();
        // A started process has not yet claimed its name, and a call sent before that would find
        // no portal.
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(u"org.freedesktop.portal.Desktop"_s),
                                 15000);
    }

    // Can be called twice, as after the last test, when cleanup and then cleanupTestCase call it.
    // The final wait lets m_portal reach NotRunning, so that the next test can start it again.
    void stopPortal()
    {
        if (m_portal.state() == QProcess::NotRunning)
            return;
        m_portal.terminate();
        if (!m_portal.waitForFinished(5000))
            m_portal.kill();
        m_portal.waitForFinished(5000);
    }

    // Qt hands back the existing connection when the name is already in use, so all callers share
    // one.
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, u"portal-test"_s); }

    std::unique_ptr<PortalColorScheme> makeScheme()
    {
        auto scheme = std::make_unique<PortalColorScheme>(connection());
        // The wait takes the first answer out of the way, so a spy made by the caller counts only
        // later changes. After a timeout the scheme is still returned, and the test's own checks
        // decide.
        QSignalSpy answered(scheme.get(), &PortalColorScheme::portalAnswered);
        if (!answered.wait(10000))
            qWarning("the portal did not answer");
        return scheme;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty() ||
            !QFile::exists(u"/usr/bin/python3"_s))
            QFAIL("dbus-daemon and python3-dbusmock are needed (scripts/setup installs them)");
        QProcess daemon;
        // With --fork the started process exits once the bus is up, so waitForFinished returns
        // while the daemon runs on; the printed pid is then the means to stop it.
        daemon.start(u"dbus-daemon"_s, {u"--session"_s, u"--fork"_s, u"--print-address=1"_s,
                                        u"--print-pid=1"_s, u"--nopidfile"_s});
        QVERIFY(daemon.waitForFinished(10000));
        const QStringList lines = QString::fromUtf8(daemon.readAllStandardOutput()).split(u'\n');
        QVERIFY(lines.size() >= 2);
        m_address = lines.at(0).trimmed();
        // toLongLong gives 0 for text that is no number, which the check below rejects.
        m_busPid = lines.at(1).trimmed().toLongLong();
        QVERIFY(!m_address.isEmpty() && m_busPid > 0);
        QVERIFY(connection().isConnected());
    }

    void cleanupTestCase()
    {
        stopPortal();
        QDBusConnection::disconnectFromBus(u"portal-test"_s);
        if (m_busPid > 0)
            ::kill(static_cast<pid_t>(m_busPid), SIGTERM);
    }

    void cleanup() { stopPortal(); }

    void withoutAPortalThePaletteDecides()
    {
        auto scheme = makeScheme();
        QVERIFY(!scheme->portalValue());
        QVERIFY(!scheme->prefersDark());

        QSignalSpy changed(scheme.get(), &ColorSchemeSource::changed);
        QPalette dark;
        // A window of 30 under text of 230 makes a dark palette.
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
        QGuiApplication::setPalette(dark);
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(scheme->prefersDark());
        // Puts the default palette back for the tests that follow, and is itself the second
        // change.
        QGuiApplication::setPalette(QPalette());
        QTRY_COMPARE(changed.count(), 2);
    }

    void readsTheSchemeAtStart_data()
    {
        QTest::addColumn<std::optional<uint>>("portal");
        QTest::addColumn<bool>("dark");
        QTest::addRow("dark") << std::optional<uint>(1) << true;
        QTest::addRow("light") << std::optional<uint>(2) << false;
        // 0 and no value both mean not dark, but portalValue has to keep them apart.
        QTest::addRow("no preference") << std::optional<uint>(0) << false;
        QTest::addRow("no appearance settings") << std::optional<uint>() << false;
    }

    void readsTheSchemeAtStart()
    {
        QFETCH(std::optional<uint>, portal);
        QFETCH(bool, dark);
        startPortal();
        // The answer must be in place before the scheme is made, because the scheme asks at its
        // start.
        QVERIFY(answerReadAll(portal));
        auto scheme = makeScheme();
        QCOMPARE(scheme->portalValue(), portal);
        QCOMPARE(scheme->prefersDark(), dark);
    }

    void followsTheChangeSignal()
    {
        startPortal();
        QVERIFY(answerReadAll(2));
        auto scheme = makeScheme();
        QVERIFY(!scheme->prefersDark());
        QSignalSpy changed(scheme.get(), &ColorSchemeSource::changed);

        QVERIFY(emitSettingChanged(u"color-scheme"_s, 1));
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(scheme->prefersDark());

        // Another key of the namespace, or the same value again, changes nothing.
        QVERIFY(emitSettingChanged(u"accent-color"_s, 2));
        QVERIFY(emitSettingChanged(u"color-scheme"_s, 1));
        // From 2 at the start, the color-scheme signals 1, 1, 2 make two changes: to dark, then
        // back to light.
        QVERIFY(emitSettingChanged(u"color-scheme"_s, 2));
        QTRY_COMPARE(changed.count(), 2);
        QVERIFY(!scheme->prefersDark());
    }

    void ignoresTheSignalFromAnotherSender()
    {
        startPortal();
        QVERIFY(answerReadAll(2));
        auto scheme = makeScheme();
        QSignalSpy changed(scheme.get(), &ColorSchemeSource::changed);
        // gdbus emits it from its own connection, not from the portal's.
        QVERIFY(gdbus({u"emit"_s, u"-e"_s, u"-o"_s, u"/org/freedesktop/portal/desktop"_s, u"-s"_s,
                       u"org.freedesktop.portal.Settings.SettingChanged"_s, u"org.freedesktop.appearance"_s,
                       u"color-scheme"_s, u"<uint32 1>"_s}));
        // Delivered or not, it must leave the scheme alone; the portal's own signal still counts.
        QTest::qWait(300);
        // A count of 0 holds from the first moment, so a retrying compare would prove nothing; the
        // fixed wait gives a stray signal time to arrive.
        QCOMPARE(changed.count(), 0);
        QVERIFY(!scheme->prefersDark());
        QVERIFY(emitSettingChanged(u"color-scheme"_s, 1));
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(scheme->prefersDark());
    }
};

QTEST_MAIN(PortalColorSchemeTest)
#include "tst_portalcolorscheme.moc"
