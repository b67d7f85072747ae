#include "virtualdisplay.h"
#include "xembedtraywatch.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

// trayer on Xvfb, a tray that passes drags, and an xembedsniproxy of the same user: one that
// serves another display (a second session of the user's) leaves the tray as it is; one on the
// app's own display means the tray is the proxy's. The proxy is not installed here: a program
// under its name stands in, since its name and its display are all the watch reads of it.
class TestProxyDisplay : public QObject
{
    Q_OBJECT
public:
    explicit TestProxyDisplay(const VirtualDisplay& display) : m_display(display) {}

private:
    const VirtualDisplay& m_display;
    QTemporaryDir m_dir;

    bool startProxy(QProcess& proxy, const QString& display)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display);
        proxy.setProcessEnvironment(environment);
        proxy.start(m_dir.filePath(QStringLiteral("xembedsniproxy")), {QStringLiteral("60")});
        return proxy.waitForStarted();
    }

    static void stop(QProcess& process)
    {
        process.kill();
        process.waitForFinished();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), m_dir.filePath(QStringLiteral("xembedsniproxy"))));
        QVERIFY(QFile::setPermissions(m_dir.filePath(QStringLiteral("xembedsniproxy")),
                                      QFile::ReadOwner | QFile::ExeOwner));
        XEmbedTrayWatch watch;
        QVERIFY(watch.trayPresent());
        QVERIFY(!watch.trayTakesNoDrag());
    }

    void onlyAProxyOnOurDisplayCounts_data()
    {
        QTest::addColumn<QString>("proxyDisplay");
        QTest::addColumn<bool>("counts");
        const QString ours = m_display.name();
        QTest::newRow("another display") << QStringLiteral(":4242") << false;
        QTest::newRow("ours") << ours << true;
        QTest::newRow("ours, screen 0") << ours + QStringLiteral(".0") << true;
        QTest::newRow("ours through unix:") << QStringLiteral("unix") + ours << true;
    }

    void onlyAProxyOnOurDisplayCounts()
    {
        QFETCH(QString, proxyDisplay);
        QFETCH(bool, counts);
        QProcess proxy;
        QVERIFY(startProxy(proxy, proxyDisplay));
        XEmbedTrayWatch watch;
        QVERIFY(watch.trayPresent());
        QCOMPARE(watch.trayTakesNoDrag(), counts);
        stop(proxy);
    }
};

int main(int argc, char** argv)
{
    VirtualDisplay display;
    VirtualDisplay::Options options;
    options.compositor = false;
    if (!display.start(options)) {
        std::fprintf(stderr, "cannot start the virtual display: %s\n", qPrintable(display.error()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    TestProxyDisplay test(display);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_proxydisplay.moc"
