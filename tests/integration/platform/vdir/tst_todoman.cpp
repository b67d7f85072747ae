#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/clock.h"
#include "store/entrystore.h"
#include "store/notificationids.h"
#include "store/preferences.h"
#include "vdirreminders.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <optional>

// Our store and todoman, the to-do program of the vdir world, on the same folder.
class TestTodoman : public QObject
{
    Q_OBJECT

    MemoryDefaults defaults;
    // Members are initialized in declaration order, and each takes a reference or value from the
    // one above: defaults, then preferences, then l10n.
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US")};
    SystemClock clock;
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<RecordingNotificationCenter> center;
    std::unique_ptr<VdirReminders> database;
    std::unique_ptr<EntryStore> store;
    QString root;

    std::optional<QString> todoman(const QStringList& arguments, const QString& editor = QString())
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home->path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home->filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home->filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home->filePath(QStringLiteral("data")));
        // todoman sets its time locale from these; C.UTF-8 is on every machine.
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        if (!editor.isEmpty())
            environment.insert(QStringLiteral("EDITOR"), editor);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("todoman"), arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            qWarning().noquote() << "todoman" << arguments << "failed:" << process.readAllStandardError();
            return std::nullopt;
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Asks for status ANY because a plain list leaves out completed to-dos. A failed run gives
    // empty text, which parses to an empty array, so a failure looks like an empty list here and
    // shows up in the callers' size or id checks.
    QJsonArray todos()
    {
        return QJsonDocument::fromJson(todoman({QStringLiteral("--porcelain"), QStringLiteral("list"),
                                                QStringLiteral("--status"), QStringLiteral("ANY")})
                                           .value_or(QString())
                                           .toUtf8())
            .array();
    }

    QString todomanId(const QString& summary)
    {
        const QJsonArray items = todos();
        for (const QJsonValue& item : items) {
            if (item[QStringLiteral("summary")].toString() == summary)
                return QString::number(item[QStringLiteral("id")].toInt());
        }
        return QString();
    }

    static QDateTime localMinute(Moment moment)
    {
        const QDateTime local = moment.toDateTime().toLocalTime();
        return QDateTime(local.date(), QTime(local.time().hour(), local.time().minute()), Qt::LocalTime);
    }

private Q_SLOTS:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        root = home->filePath(QStringLiteral("data/brisvale-reminder/reminders"));
        QVERIFY(QDir().mkpath(home->filePath(QStringLiteral("config/todoman"))));
        QFile config(home->filePath(QStringLiteral("config/todoman/config.py")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(
            "path = \"" + root.toUtf8() +
            "/*\"\ndate_format = \"%Y-%m-%d\"\ntime_format = \"%H:%M\"\ndefault_list = \"Reminders\"\n"
            // Otherwise a new to-do is due in a day.
            "default_due = 0\n");
        config.close();

        // The test object lives through all the tests, so settings and entries kept in defaults
        // would otherwise leak into the next one.
        defaults.values.clear();
        center = std::make_unique<RecordingNotificationCenter>();
        database = std::make_unique<VdirReminders>(root, l10n);
        store = std::make_unique<EntryStore>(defaults, *center, l10n, clock);
        store->setRemindersDatabase(database.get());
        // As the app does: every change in the folder is read back.
        connect(database.get(), &RemindersDatabase::changed, store.get(), &EntryStore::reconcile);
        store->setSyncEnabled(true);
        QTRY_VERIFY(store->syncing());
        QCOMPARE(store->message(), QString());
    }

    void cleanup()
    {
        // The store goes first because it holds a plain pointer to the database; the folder goes
        // last, as QTemporaryDir deletes it when destroyed.
        store.reset();
        database.reset();
        home.reset();
    }

    void aNewTimerShowsInTodoman()
    {
        // The entry has no title of its own; the file must still carry a summary, which is the
        // "Timer" checked below.
        const Entry entry = store->add(QString(), 3600);
        const QJsonArray items = todos();
        QCOMPARE(items.size(), 1);
        const QJsonObject todo = items.at(0).toObject();
        QCOMPARE(todo[QStringLiteral("summary")].toString(), QStringLiteral("Timer"));
        QCOMPARE(todo[QStringLiteral("list")].toString(), QStringLiteral("Reminders"));
        QCOMPARE(todo[QStringLiteral("completed")].toBool(), false);
        const auto due =
            QDateTime::fromSecsSinceEpoch(todo[QStringLiteral("due")].toInteger(), Qt::LocalTime);
        QCOMPARE(localMinute(Moment::fromDateTime(due)), localMinute(entry.due));
        QVERIFY(todoman({QStringLiteral("list")}).value_or(QString()).contains(QStringLiteral("Timer")));
    }

    void doneInTodomanCompletesTheEntry()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 3600);
        // Makes sure the advance alert existed, so that finding it gone afterwards means
        // something.
        QVERIFY(center->pending.contains(NotificationIds::advanceRequest(entry.id)));
        QVERIFY(todoman({QStringLiteral("done"), todomanId(QStringLiteral("Tea"))}).has_value());

        QTRY_VERIFY(store->entry(entry.id)->completed);
        QVERIFY(!center->pending.contains(NotificationIds::dueRequest(entry.id)));
        QVERIFY(!center->pending.contains(NotificationIds::advanceRequest(entry.id)));
        QCOMPARE(store->entry(entry.id)->title, QStringLiteral("Tea"));
    }

    // todoman shows a repeating entry as a series; its "done" closes the occurrence under the same
    // UID and carries the series on in a new to-do of its own, so the entry here ends as done and
    // moves on no further: the series is not doubled.
    void doneInTodomanOnASeriesIsNotDoubled()
    {
        const Entry entry =
            store->add(QStringLiteral("Standup"), 3600, std::nullopt, QStringLiteral("FREQ=DAILY"));
        QVERIFY(todoman({QStringLiteral("list")}).value_or(QString()).contains(QStringLiteral("⟳Standup")));
        QVERIFY(todoman({QStringLiteral("done"), todomanId(QStringLiteral("Standup"))}).has_value());

        QTRY_VERIFY(store->entry(entry.id)->completed);
        QVERIFY(!store->entry(entry.id)->repeat);
        QVERIFY(!center->pending.contains(NotificationIds::dueRequest(entry.id)));
        int open = 0;
        for (const QJsonValue& todo : todos())
            open += todo.toObject().value(QStringLiteral("completed")).toBool() ? 0 : 1;
        QCOMPARE(open, 1);
    }

    void aNewDueTimeInTodomanMovesTheEntry()
    {
        const QDateTime due = localMinute(clock.now() + 7200);
        const Entry entry = store->add(QStringLiteral("Tea"), 7200, Moment::fromDateTime(due));
        const QDateTime later = due.addSecs(1800);
        center->calls.clear();
        QVERIFY(todoman({QStringLiteral("edit"), todomanId(QStringLiteral("Tea")), QStringLiteral("--due"),
                         later.toString(QStringLiteral("yyyy-MM-dd HH:mm"))})
                    .has_value());

        QTRY_COMPARE(store->entry(entry.id)->due.toDateTime(), later.toUTC());
        QVERIFY(!store->entry(entry.id)->completed);
        const NotificationRequest alert = center->pending.value(NotificationIds::dueRequest(entry.id));
        // The first due time lay at most 7200 seconds ahead, cut to the minute. The new one is
        // 1800 later, between about 8940 and 9000, so a trigger above 7200 can only come from the
        // new time.
        QVERIFY2(alert.triggerSeconds > 7200, "the alert moved with the entry");
    }

    void aNewTitleInTodomanRenamesTheEntry()
    {
        const Entry entry = store->add(QString(), 3600);
        // todoman edits a title only in its editor: a scripted one here.
        const QString editor = QStringLiteral("sed -i -e 's/^SUMMARY:.*/SUMMARY:Green tea/'");
        // With --raw the editor gets the iCalendar text itself, where sed finds the SUMMARY line
        // to replace.
        QVERIFY(todoman({QStringLiteral("edit"), QStringLiteral("--raw"), todomanId(QStringLiteral("Timer"))},
                        editor)
                    .has_value());

        QTRY_COMPARE(store->entry(entry.id)->title, QStringLiteral("Green tea"));
        QCOMPARE(center->pending.value(NotificationIds::dueRequest(entry.id)).body,
                 QStringLiteral("Green tea"));
    }

    void deletingInTodomanDeletesTheEntry()
    {
        // A second entry shows that only the deleted to-do's entry goes, not everything in the
        // store.
        const Entry kept = store->add(QStringLiteral("Kept"), 3600);
        const Entry entry = store->add(QStringLiteral("Tea"), 3600);
        QVERIFY(todoman({QStringLiteral("delete"), QStringLiteral("--yes"), todomanId(QStringLiteral("Tea"))})
                    .has_value());

        QTRY_VERIFY(!store->entry(entry.id));
        QVERIFY(store->entry(kept.id));
        QVERIFY(!center->pending.contains(NotificationIds::dueRequest(entry.id)));
        // An alert already on screen must be withdrawn too, not just the pending one, so the
        // recorded calls are searched for the entry's due identifier.
        const auto removedDelivered = [&] {
            for (const RecordingNotificationCenter::Call& call : std::as_const(center->calls)) {
                if (call.operation == QStringLiteral("removeDelivered") &&
                    call.identifiers.contains(NotificationIds::dueRequest(entry.id)))
                    return true;
            }
            return false;
        };
        QVERIFY(removedDelivered());
    }

    void syncOffAndOnUpdatesTheSameTodos()
    {
        const Entry tea = store->add(QStringLiteral("Tea"), 3600);
        store->add(QStringLiteral("Coffee"), 3600);
        store->setSyncEnabled(false);
        store->rename(tea.id, QStringLiteral("Green tea"));
        QCOMPARE(todos().size(), 2);
        QVERIFY(!todomanId(QStringLiteral("Tea")).isEmpty());

        store->setSyncEnabled(true);
        QTRY_VERIFY(store->syncing());
        const QJsonArray items = todos();
        QCOMPARE(items.size(), 2);
        QVERIFY(!todomanId(QStringLiteral("Green tea")).isEmpty());
        // Counts files on disk as well: writing fresh ones instead of reusing those linked to the
        // entries would leave four.
        QCOMPARE(QDir(root + QStringLiteral("/reminders")).entryList({QStringLiteral("*.ics")}).size(), 2);
    }

    void aDamagedFileLeavesItsEntryAlone()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 3600);
        const QString path = root + u'/' + QStringLiteral("reminders/") +
                             *store->entry(entry.id)->reminderId + QStringLiteral(".ics");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QByteArray whole = file.readAll();
        // Cutting the file in half leaves it without its ending, as a half-finished write would.
        // The entry and its alert must survive that, whereas removing the file below is a real
        // deletion.
        QVERIFY(file.resize(whole.size() / 2));
        file.close();
        // No event loop runs between the cut and wait(), so the spy is in place in time. init
        // connected reconcile before it, so the store has been told by the time wait() returns.
        QSignalSpy changed(database.get(), &RemindersDatabase::changed);
        QVERIFY(changed.wait());
        QVERIFY(store->entry(entry.id));
        QVERIFY(center->pending.contains(NotificationIds::dueRequest(entry.id)));

        QVERIFY(QFile::remove(path));
        QTRY_VERIFY(!store->entry(entry.id));
    }

    void aToDoMadeInTodomanBecomesAReminder()
    {
        const Entry own = store->add(QStringLiteral("Own"), 3600);
        const QDateTime due = localMinute(clock.now() + 7200);
        QVERIFY(todoman({QStringLiteral("new"), QStringLiteral("--due"),
                         due.toString(QStringLiteral("yyyy-MM-dd HH:mm")), QStringLiteral("Call the vet")})
                    .has_value());
        QVERIFY(todoman({QStringLiteral("new"), QStringLiteral("Someday")}).has_value());

        QTRY_COMPARE(store->items().size(), 2);
        const Entry vet = store->items().at(1);
        QCOMPARE(vet.title, QStringLiteral("Call the vet"));
        QCOMPARE(vet.due.toDateTime(), due.toUTC());
        QVERIFY(!vet.completed);
        QVERIFY(EntryStore::isImported(vet));
        QCOMPARE(center->pending.value(NotificationIds::dueRequest(vet.id)).body,
                 QStringLiteral("Call the vet"));
        QVERIFY(center->pending.contains(NotificationIds::advanceRequest(vet.id)));
        QVERIFY(store->entry(own.id));

        // Done here is done in todoman.
        store->markDone(vet.id);
        // Read without polling: markDone must have written the file by the time it returns.
        const QJsonArray items = todos();
        QCOMPARE(items.size(), 3);
        for (const QJsonValue& item : items) {
            const QString summary = item[QStringLiteral("summary")].toString();
            QCOMPARE(item[QStringLiteral("completed")].toBool(), summary == QStringLiteral("Call the vet"));
        }
        QVERIFY(todoman({QStringLiteral("list")}).value_or(QString()).contains(QStringLiteral("Someday")));
        QVERIFY(
            !todoman({QStringLiteral("list")}).value_or(QString()).contains(QStringLiteral("Call the vet")));
    }

    void doneHereIsCompletedInTheFile()
    {
        const Entry entry = store->add(QStringLiteral("Tea"), 60);
        // The file's stamp holds whole seconds, so the lower bound needs slack. If now is
        // 10:00:05.900, the stamp may read 10:00:05, earlier than now; with this second and the
        // one taken off below, the bound is 10:00:03.900.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        store->markDone(entry.id);
        QCOMPARE(todos().at(0)[QStringLiteral("completed")].toBool(), true);
        QFile file(root + QStringLiteral("/reminders/") + *store->entry(entry.id)->reminderId +
                   QStringLiteral(".ics"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(QStringLiteral("STATUS:COMPLETED\r\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("PERCENT-COMPLETE:100\r\n")), qPrintable(text));
        // The digits after the colon keep this from matching the STATUS:COMPLETED line.
        const QRegularExpressionMatch completed =
            QRegularExpression(QStringLiteral("COMPLETED:(\\d{8}T\\d{6}Z)\r\n")).match(text);
        QVERIFY2(completed.hasMatch(), qPrintable(text));
        const QDateTime at = QDateTime::fromString(completed.captured(1), QStringLiteral("yyyyMMddTHHmmssZ"));
        QVERIFY(at.isValid());
        // The trailing Z means UTC, but the format treats it as plain text, so the date and time
        // are put together again as UTC before comparing.
        QVERIFY(QDateTime(at.date(), at.time(), Qt::UTC) >= before.addSecs(-1));

        // A restart reads it back as done, not only expired.
        EntryStore restarted(defaults, *center, l10n, clock);
        // A second store on the same defaults and folder stands for the restarted app. It is not
        // connected to the changed signal, so reconcile is called by hand.
        restarted.setRemindersDatabase(database.get());
        restarted.reconcile();
        QVERIFY(restarted.entry(entry.id)->done);
    }
};

// Needs no display, but still provides the application object and event loop that the polling
// macros and signal spy depend on.
QTEST_GUILESS_MAIN(TestTodoman)
#include "tst_todoman.moc"
