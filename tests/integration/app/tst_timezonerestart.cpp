// The real binary with its reminders mirrored into a list, restarted in another time zone: every
// synced reminder keeps its moment, and the to-dos say it in UTC so other clients read it right.
#include "notificationdaemonmock.h"
#include "plistformat.h"
#include "privatesessionbus.h"
#include "store/preferences.h"
#include "vtodo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

// The first instance runs in UTC and its listing is the reference; one start in each other zone is
// then compared with it, title by title. All starts share m_home, so the stored reminders pass
// from one to the next.
class TestTimeZoneRestart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    PrivateSessionBus m_bus;
    // Made in initTestCase(), once the bus runs. Declared after m_bus, so it is destroyed before
    // the bus it refers to.
    std::unique_ptr<NotificationDaemonMock> m_daemon;

    QProcessEnvironment environment(const QString& zone) const
    {
        QProcessEnvironment env = m_bus.appEnvironment(m_home.path());
        // Replaces an inherited TZ for the child process only; the test itself stays in the
        // machine's zone.
        env.insert("TZ", zone);
        return env;
    }

    // Empty output stands for a timeout or a non-zero exit code, but also for a success that
    // prints nothing, so a check for emptiness suits only commands that print.
    QByteArray run(const QString& zone, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(environment(zone));
        process.start(BRISVALE_APP_BINARY, arguments);
        if (!process.waitForFinished(30000)) {
            process.kill();
            // Waits again after the kill, so the process has ended before its object is destroyed.
            process.waitForFinished();
            return {};
        }
        return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
    }

    // Each listed entry's moment, by title.
    QMap<QString, QDateTime> listed(const QString& zone) const
    {
        // A failed run leaves this empty, which the polling test below takes as not ready yet.
        // Titles are the keys, so two entries of one title would become one.
        QMap<QString, QDateTime> moments;
        const QJsonArray entries = QJsonDocument::fromJson(run(zone, {"--list", "--json"})).array();
        for (const QJsonValue& value : entries) {
            const QJsonObject entry = value.toObject();
            moments.insert(entry.value("title").toString(),
                           QDateTime::fromString(entry.value("due").toString(), Qt::ISODate));
        }
        return moments;
    }

    QList<QByteArray> todoTexts() const
    {
        QList<QByteArray> texts;
        const QDir list(m_home.filePath("data/brisvale-reminder/reminders/reminders"));
        for (const QString& name : list.entryList({QStringLiteral("*.ics")}, QDir::Files)) {
            QFile file(list.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                texts.append(file.readAll());
        }
        return texts;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        m_daemon = std::make_unique<NotificationDaemonMock>(m_bus);
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        QVERIFY(QDir().mkpath(m_home.filePath("data/brisvale-reminder/reminders/reminders")));
        QVERIFY(QDir().mkpath(m_home.filePath("config/brisvale-reminder")));
        // Its own runtime folder, so that no other instance of the app on this machine answers.
        QVERIFY(QDir().mkpath(m_home.filePath("runtime")));
        QFile::setPermissions(m_home.filePath("runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile defaults(m_home.filePath("config/brisvale-reminder/defaults.plist"));
        QVERIFY(defaults.open(QIODevice::WriteOnly));
        // The file is closed, and with that flushed, when the function returns, before a test
        // starts the app.
        defaults.write(PlistFormat::write({{PreferenceKeys::sync, true}}));
    }

    void remindersKeepTheirMomentsInAnotherZone()
    {
        // Both timers lie far enough ahead not to fall due while the test runs.
        QVERIFY(!run("UTC", {"--start", "45m", "--title", "Tea"}).isEmpty());
        QVERIFY(!run("UTC", {"--start", "2h", "--title", "Bread"}).isEmpty());
        // The to-do files may appear after the commands have returned, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(todoTexts().size(), 2, 15000);
        const QMap<QString, QDateTime> before = listed("UTC");
        // QMap sorts its keys, so Bread comes first although Tea was created first.
        QCOMPARE(before.keys(), (QStringList{"Bread", "Tea"}));
        for (const QByteArray& text : todoTexts()) {
            const auto todo = VTodo::parse(text);
            QVERIFY(todo && todo->due());
            QVERIFY2(todo->due()->timeZone == QTimeZone::utc(), text.constData());
        }
        // Ends the instance started under UTC, so that the loop's own start is the one running in
        // the new zone.
        run("UTC", {"--quit"});

        for (const QString& zone : {QStringLiteral("Europe/Berlin"), QStringLiteral("America/New_York")}) {
            QProcess app;
            app.setProcessEnvironment(environment(zone));
            app.start(BRISVALE_APP_BINARY, {});
            QVERIFY(app.waitForStarted());
            QMap<QString, QDateTime> after;
            // Each retry lists again and keeps the result in after, so the moments compared below
            // come from the same listing whose titles matched.
            QTRY_COMPARE_WITH_TIMEOUT((after = listed(zone)).keys(), before.keys(), 15000);
            // Seconds since the epoch do not depend on the zone: 12:45 in UTC reads 13:45 in
            // Berlin in winter, yet both give the same number.
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QCOMPARE(after.value(it.key()).toSecsSinceEpoch(), it.value().toSecsSinceEpoch());
            run(zone, {"--quit"});
            // The quit comes from a second process; waiting here makes sure this instance is gone
            // before the next zone's start.
            QVERIFY(app.waitForFinished(15000));
        }
    }
};

QTEST_GUILESS_MAIN(TestTimeZoneRestart)
#include "tst_timezonerestart.moc"
