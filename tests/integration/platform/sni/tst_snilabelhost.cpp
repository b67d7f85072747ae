#include "privatesessionbus.h"
#include "snistatusitem.h"
#include "snitypes.h"
#include "sniwatcher.h"
#include "testwatcher.h"
#include "trayview/bellpainter.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

// The icon a host draws while a timer runs: the countdown drawn into it, except where the host
// writes the label beside the icon (Ayatana's indicator service, GNOME Shell), where it is the
// plain bell and the label carries the countdown. Read over a private bus, as a host reads it.
class TestSniLabelHost : public QObject
{
    Q_OBJECT

private:
    static inline const QString ayatanaService =
        QStringLiteral("/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service");
    static constexpr int iconSize = 48;

    PrivateSessionBus m_bus;
    std::unique_ptr<SniStatusItem> m_item;

    QVariant itemProperty(const QString& name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(m_item->serviceName(), SniStatusItem::objectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << name;
        const QDBusMessage reply =
            m_bus.connection(QStringLiteral("host")).call(get, QDBus::BlockWithGui, 5000);
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    QByteArray hostIcon()
    {
        const SniPixmaps pixmaps = qdbus_cast<SniPixmaps>(itemProperty(QStringLiteral("IconPixmap")));
        for (const SniPixmap& pixmap : pixmaps) {
            if (pixmap.width == iconSize)
                return pixmap.bytes;
        }
        return {};
    }

    static QByteArray painted(const std::optional<QString>& label)
    {
        return SniPixmap::fromImage(BellPainter::trayIcon(iconSize, label)).bytes;
    }

    // The item counts down, as the app makes it; the host sees the label in every case.
    void countDown(const QString& label)
    {
        m_item->showCountdown(label);
        QTRY_COMPARE(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), label);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(ayatanaService))
            QFAIL("ayatana-indicator-application is needed (scripts/setup installs it)");
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        m_item = std::make_unique<SniStatusItem>(m_bus.connection(QStringLiteral("app")));
        QVERIFY(painted(QStringLiteral("5m")) != painted(std::nullopt));
    }

    void ordinaryHostGetsTheCountdownInTheIcon()
    {
        TestWatcher watcher(m_bus.connection(QStringLiteral("watcher")));
        QVERIFY(watcher.start());
        QTRY_VERIFY(m_item->hasButton());
        countDown(QStringLiteral("5m"));
        QTRY_COMPARE(hostIcon(), painted(QStringLiteral("5m")));
        QVERIFY(!m_item->labelBesideIcon());
        m_item->showCountdown(std::nullopt);
        QTRY_COMPARE(hostIcon(), painted(std::nullopt));
    }

    // The real service of Ayatana's (and Unity's) application indicators, whose panels write the
    // label: the icon stays the bell while the label counts; once the service is gone and a
    // watcher that does not show labels takes over, the countdown is back in the icon.
    void ayatanaIndicatorsGetThePlainBell()
    {
        QSignalSpy docked(m_item.get(), &StatusItem::dockedChanged);
        QProcess* service = m_bus.startPeer(ayatanaService, {}, SniWatcher::service);
        QVERIFY(service);
        QVERIFY(m_bus.waitForName(QStringLiteral("org.ayatana.indicator.application")));
        QTRY_VERIFY(m_item->labelBesideIcon());
        QTRY_VERIFY(m_item->hasButton());

        countDown(QStringLiteral("12m"));
        QCOMPARE(hostIcon(), painted(std::nullopt));
        countDown(QStringLiteral("11m"));
        QCOMPARE(hostIcon(), painted(std::nullopt));

        m_bus.stopPeer(service);
        QTRY_VERIFY(!m_item->hasButton());
        TestWatcher watcher(m_bus.connection(QStringLiteral("watcher-after-ayatana")));
        QVERIFY(watcher.start());
        QTRY_VERIFY(m_item->hasButton());
        QTRY_VERIFY(!m_item->labelBesideIcon());
        QTRY_COMPARE(hostIcon(), painted(QStringLiteral("11m")));
        m_item->showCountdown(std::nullopt);
    }

    // GNOME Shell's extension runs the watcher inside the shell, the process that owns
    // org.gnome.Shell. The test's process plays both; another process owning the watcher beside
    // a shell (a stand-alone watcher, the extension off) is an ordinary host.
    void watcherInsideTheShellGetsThePlainBell()
    {
        QDBusConnection shell = m_bus.connection(QStringLiteral("shell"));
        QVERIFY(shell.registerService(QStringLiteral("org.gnome.Shell")));

        QProcess* standAlone =
            m_bus.startPeer(QStringLiteral("/usr/bin/python3"),
                            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                             QStringLiteral(STANDALONE_WATCHER_TEMPLATE)},
                            SniWatcher::service);
        QVERIFY(standAlone);
        QTRY_VERIFY(m_item->hasButton());
        countDown(QStringLiteral("3m"));
        QTRY_COMPARE(hostIcon(), painted(QStringLiteral("3m")));
        QVERIFY(!m_item->labelBesideIcon());
        m_bus.stopPeer(standAlone);

        TestWatcher watcher(m_bus.connection(QStringLiteral("watcher-in-shell")));
        QVERIFY(watcher.start());
        QTRY_VERIFY(m_item->labelBesideIcon());
        QTRY_COMPARE(hostIcon(), painted(std::nullopt));
        QCOMPARE(itemProperty(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("3m"));

        // The shell goes (the session ends it first): the label may no longer be shown.
        QVERIFY(shell.unregisterService(QStringLiteral("org.gnome.Shell")));
        QTRY_VERIFY(!m_item->labelBesideIcon());
        QTRY_COMPARE(hostIcon(), painted(QStringLiteral("3m")));
    }

    void cleanupTestCase()
    {
        m_item.reset();
        m_bus.stop();
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TestSniLabelHost test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snilabelhost.moc"
