/*
 * Runs the app binary several times over one temporary home and one private bus, so the files
 * under that home carry the state from one process to the next. A first run creates a
 * thirty-minute timer and leaves an instance behind, which is then told to quit. With that process
 * gone, the test moves the due moment in the defaults and the moments in the pending alerts back
 * by the same amount. A last start then has its Notify calls read from the mock daemon, where the
 * wording is checked.
 */
#include "notificationdaemonmock.h"
#include "pendingalertsfile.h"
#include "plistdefaults.h"
#include "privatesessionbus.h"
#include "store/entrylistcodec.h"
#include "store/preferences.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <signal.h>
#include <unistd.h>

// The real binary against python3-dbusmock's notification daemon on a private bus: an alert whose
// moment passed while the app did not run (stopped, the computer off) says, once shown, that it
// is late. The passing time is made by moving the stored moments back, as a clock would.
class TestLateAlertProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    PrivateSessionBus m_bus;

    QProcessEnvironment environment() const { return m_bus.appEnvironment(m_home.path()); }

    // Gives the exit code, or -1 when the program did not start, crashed or was still running
    // after 30 seconds, so comparing with 0 catches all of these.
    int run(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(BRISVALE_APP_BINARY, arguments);
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit
                   ? process.exitCode()
                   : -1;
    }

    // Gives 0 when the lock file cannot be opened, holds no number or names a process that is
    // gone.
    pid_t instancePid() const
    {
        QFile lock(m_home.filePath(QStringLiteral("runtime/brisvale-reminder-%1.lock").arg(::getuid())));
        if (!lock.open(QIODevice::ReadOnly))
            return 0;
        const pid_t pid = lock.readLine().trimmed().toInt();
        // Signal 0 delivers nothing and only asks whether the process exists. The test for a
        // positive number has to come first, because kill() takes 0 as the caller's own process
        // group and would succeed.
        return pid > 0 && ::kill(pid, 0) == 0 ? pid : 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_home.filePath("runtime")));
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
    }

    void anAlertDueWhileTheAppWasDownSaysItIsLate()
    {
        NotificationDaemonMock daemon(m_bus);
        QVERIFY2(daemon.start(), qPrintable(daemon.errorString()));
        QCOMPARE(run({"--new", "tea 30m"}), 0);
        // Taken before the quit, while the lock still names the instance; the wait below needs the
        // number to see the process disappear.
        const pid_t first = instancePid();
        QVERIFY(first != 0);
        QCOMPARE(run({"--quit"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(::kill(first, 0), -1, 20000);

        // Thirty-three minutes on: the timer fell due three minutes ago.
        constexpr double passed = 33 * 60;
        {
            // The block ends this object's life before the app starts and opens the same file.
            PlistDefaults defaults(m_home.filePath("config/brisvale-reminder/defaults.plist"));
            std::optional<EntryList> entries =
                EntryListCodec::decode(defaults.object(PreferenceKeys::entries).toByteArray());
            // A due moment 1800 s after creation becomes 1800 - 1980 = 180 s before it.
            QVERIFY(entries && entries->size() == 1);
            (*entries)[0].due = entries->at(0).due + -passed;
            defaults.setObject(PreferenceKeys::entries, EntryListCodec::encode(*entries));
        }
        PendingAlertsFile file(m_home.filePath("state/brisvale-reminder/pending-alerts.json"));
        PendingAlertsFile::LoadResult pending = file.load();
        QCOMPARE(pending.alerts.size(), 2); // the heads-up and the alarm
        for (PendingAlert& alert : pending.alerts)
            alert.moment = alert.moment + -passed;
        // The shown part goes back as it was loaded, so only the moments differ.
        QString error;
        QVERIFY2(file.save(pending.alerts, pending.shown, &error), qPrintable(error));

        // Not through run(), which waits for the program to end: this instance has to stay up
        // while its notifications are polled.
        QProcess app;
        app.setProcessEnvironment(environment());
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(BRISVALE_APP_BINARY, {});
        QVERIFY(app.waitForStarted());
        // The alarm, by its summary; the heads-up shown before it, as late, has no time of its own.
        QString alarm;
        QStringList headsUps;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // Every poll walks the full list of calls again, so without this the same bodies
                // would pile up. Arguments 3 and 4 of Notify are the summary and the body.
                headsUps.clear();
                for (const QVariantList& call : daemon.calls(QStringLiteral("Notify"))) {
                    if (call.value(3).toString() == QStringLiteral("Reminder"))
                        alarm = call.value(4).toString();
                    else
                        headsUps.append(call.value(4).toString());
                }
                return !alarm.isEmpty();
            }(),
            20000);
        for (const QString& body : std::as_const(headsUps))
            QCOMPARE(body, QStringLiteral("tea"));
        // The time must be one piece without plain spaces, as in "Due at 14:05 — shown late".
        QVERIFY2(
            QRegularExpression(QStringLiteral("^tea\\nDue at \\S+ — shown late$")).match(alarm).hasMatch(),
            qPrintable(alarm));

        ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
    }
};

QTEST_GUILESS_MAIN(TestLateAlertProcess)
#include "tst_latealertprocess.moc"
