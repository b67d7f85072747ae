/*
 * Sends alerts through the notification centre and compares the calls a mock server recorded, the
 * entries in the store and the state file on disk. Each test gets its own bus, state directory and
 * a server that is not yet running, which the test starts when its case needs it: first, late,
 * twice or not at all. App joins settings, clock, centre and assembly; a second App on the same
 * directory plays the next run of the program. User answers are played by having the server emit
 * its signals. Tests wait for an event before they count calls, so the order in which alerts fall
 * due matters.
 */
#include "appassembly.h"
#include "filelimits.h"
#include "freedesktopnotificationcenter.h"
#include "l10n/l10n.h"
#include "logindmock.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "notificationdaemonmock.h"
#include "pendingalertsfile.h"
#include "privatesessionbus.h"
#include "store/clock.h"
#include "store/entrylistcodec.h"
#include "store/notificationids.h"
#include "store/preferences.h"
#include "traycontroller.h"
#include "traylessnotice.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The real notification centre against python3-dbusmock's notification daemon on a private bus.
// Alerts are set a second or two ahead; no check depends on how fast anything happens.

namespace {

// An upper bound, not a delay: the waits return as soon as their condition holds, so a large value
// costs time only when a test fails.
constexpr int waitMs = 15000;

// Goes through L10n::string() before it is compared with the store's message, so the comparison
// follows the language the app runs in.
const QString refusal = QStringLiteral(
    "Turn on notifications for Brisvale Reminder in your desktop's settings to receive alerts.");

// The arguments of Notify, by position.
enum NotifyArgument { AppName, ReplacesId, Icon, Summary, Body, Actions, Hints, Timeout };

// The seconds count from the moment the request is added. The entry id is set to the identifier
// itself, so two requests belong to one entry only if a test overwrites userInfo. No category is
// set here either; tests that need one add it.
NotificationRequest request(const QString& identifier, double seconds, const QString& title)
{
    NotificationRequest r;
    r.identifier = identifier;
    r.title = title;
    r.body = QStringLiteral("Body");
    r.userInfo = {{NotificationIds::userInfoEntryId, identifier}};
    r.defaultSound = true;
    r.triggerSeconds = seconds;
    return r;
}

// An alarm with the notices the store writes, due at 09:15 by its texts.
NotificationRequest lateRequest(const QString& identifier, double seconds)
{
    // The times in the two notices are fixed text and do not follow the seconds argument. The
    // short body makes it easy to see what a notice adds: "Tea" becomes "Tea", a line break and
    // the notice.
    NotificationRequest r = request(identifier, seconds, QStringLiteral("Reminder"));
    r.body = QStringLiteral("Tea");
    r.lateNotice = QStringLiteral("Due at 09:15 — shown late");
    r.lateAsleepNotice = QStringLiteral("Due at 09:15 — shown late, the computer was asleep");
    return r;
}

// Takes one argument out of each recorded call and keeps the order of the calls, so a comparison
// checks order and count together. A call with too few arguments gives an empty string.
QStringList argumentsAt(const QList<QVariantList>& calls, NotifyArgument which)
{
    QStringList result;
    for (const QVariantList& call : calls)
        result.append(call.value(which).toString());
    return result;
}

AppAssemblyOptions assemblyOptions(UserDefaults& defaults, const Clock& clock, NotificationCenter& center)
{
    // The language and locale are pinned, as the tests compare button labels and texts in English
    // and must not depend on the machine they run on.
    AppAssemblyOptions options = AppAssemblyOptions::controllerOnly(defaults, clock, center);
    options.systemUiLanguages = {QStringLiteral("en-US")};
    options.systemLocaleName = QStringLiteral("en_US");
    return options;
}

// Plays nothing; says what it was asked to play.
struct RecordingSoundPlayer final : AlertSoundPlayer
{
    void play(const QString& eventId) override { played.append(eventId); }
    QStringList played;
};

// The whole app's side of the alerts: store, bridge and answers on the real centre.
struct App
{
    App(PrivateSessionBus& bus, const QString& stateDirectory, QVariantMap stored = {})
        : App(bus.connection(QStringLiteral("app")), stateDirectory, std::move(stored))
    {
    }
    // The comma expression for restored fills defaults as a side effect and then yields true. It
    // works because defaults is declared before restored and assembly after it, so the stored
    // values are there when the assembly is built.
    App(QDBusConnection connection, const QString& stateDirectory, QVariantMap stored = {})
        : restored((defaults.values = std::move(stored), true)),
          center(clock, stateDirectory, std::move(connection))
    {
        // These tests count the alerts they send; the no-tray notice is tested with the trays.
        defaults.setObject(TraylessNotice::shownKey, true);
        // Only the test of the real player makes sounds.
        center.setSoundPlayer(&sounds);
    }

    // Members are built from top to bottom, and each relies on earlier ones: the centre takes the
    // clock, the assembly takes defaults, clock and centre, and the spy watches the centre.
    // Destruction runs the other way, so the assembly goes before the centre it was given. Keep
    // this order when adding members.
    MemoryDefaults defaults;
    bool restored; // what an earlier run left in the settings, in place before the app reads them
    RecordingSoundPlayer sounds;
    SystemClock clock;
    FreedesktopNotificationCenter center;
    AppAssembly assembly{assemblyOptions(defaults, clock, center)};
    // This and controller are references into assembly, valid only as long as it lives.
    L10n& l10n = assembly.l10n();
    TrayController& controller = assembly.controller();
    // Records every delivery from construction on. The first argument is the request's identifier,
    // the second the id the server gave it.
    QSignalSpy delivered{&center, &FreedesktopNotificationCenter::delivered};

    EntryStore& store() { return controller.store(); }

    // The server ids of the notifications on screen, as the file keeps them.
    QList<uint> shownOnDisk()
    {
        // The file is read again on each call, so a polling comparison sees a write that lands
        // later.
        QList<uint> result;
        for (const ShownAlert& shown : PendingAlertsFile(center.stateFilePath()).load().shown)
            result.append(shown.serverId);
        return result;
    }

    // Shows what a next run would find, where center.pendingIdentifiers() shows what the running
    // centre holds. The file can lag behind memory, so tests poll this one when they expect a
    // change.
    QStringList identifiersOnDisk()
    {
        PendingAlertsFile file(center.stateFilePath());
        QStringList result;
        for (const PendingAlert& alert : file.load().alerts)
            result.append(alert.request.identifier);
        return result;
    }

    // The server id of the alert with this identifier, once the server has it.
    uint waitForDelivery(const QString& identifier, int timeoutMs = waitMs)
    {
        // Zero stands for "not delivered yet"; the notification specification rules it out as a
        // server id. It is also what the caller gets when the time runs out, so callers compare
        // the result with 0.
        uint id = 0;
        // The result is not needed, as id already tells whether the wait succeeded.
        [[maybe_unused]] const bool seen = QTest::qWaitFor(
            [&] {
                // The whole record is searched on each pass, so a delivery from before this call
                // counts as well. There is no early exit: if an identifier was delivered twice,
                // the latest id wins.
                for (const QList<QVariant>& signal : std::as_const(delivered)) {
                    if (signal.at(0).toString() == identifier)
                        id = signal.at(1).toUInt();
                }
                return id != 0;
            },
            timeoutMs);
        return id;
    }
};

} // namespace

// Qt Test calls init() and cleanup() around each data row as well as each plain slot, so rows
// share neither bus nor server nor state file.
class FreedesktopNotificationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The app is not installed here: no icon theme holds its icon.
        QVERIFY(m_data.isValid());
        // Both paths lie in a temporary directory and are never created, so a search for icons
        // there finds nothing. The variables stay set for the whole run;
        // theIconGoesByNameOnceInstalled() changes one for its own duration and puts it back.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.filePath(QStringLiteral("home"))));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(m_data.filePath(QStringLiteral("system"))));
    }

    void init()
    {
        m_bus = std::make_unique<PrivateSessionBus>();
        QVERIFY2(m_bus->start(), qPrintable(m_bus->errorString()));
        // Only built here. Starting it is left to the tests, because some need a bus without a
        // server first.
        m_daemon = std::make_unique<NotificationDaemonMock>(*m_bus);
        m_state = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        // The server was built on the bus, so it goes first.
        m_daemon.reset();
        m_bus.reset();
        m_state.reset();
    }

    void dueAndAdvanceAlertsCarryTheirContent()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        // Due in 302 s, so its advance alert comes after 2 s; the due alert stays pending.
        const Entry tea = app.store().add(QStringLiteral("Tea"), 302.0);
        // Due after 1 s, with no advance alert, since five minutes earlier has already passed. It
        // comes a second before the advance alert for "Tea", which is why it is call 0 below and
        // the advance alert is call 1.
        const Entry untitled = app.store().add(QString(), 1.0);

        QVERIFY(app.waitForDelivery(NotificationIds::advanceRequest(tea.id)) != 0);
        QVERIFY(app.waitForDelivery(NotificationIds::dueRequest(untitled.id)) != 0);
        const QList<QVariantList> calls = m_daemon->calls(QStringLiteral("Notify"));
        QCOMPARE(calls.size(), 2);

        const QVariantList& due = calls.at(0);
        QCOMPARE(due.value(AppName).toString(), QStringLiteral("Brisvale Reminder"));
        // Zero asks the server for a new bubble instead of replacing one.
        QCOMPARE(due.value(ReplacesId).toUInt(), 0u);
        QCOMPARE(due.value(Summary).toString(), QStringLiteral("Reminder"));
        // An entry without a title still gets a body text.
        QCOMPARE(due.value(Body).toString(), QStringLiteral("Timer"));
        // The list alternates key and label, so ten strings make five actions. The "default" key
        // is a click on the bubble itself; the other keys come back in ActionInvoked and decide
        // what the store does.
        QCOMPARE(due.value(Actions).toStringList(),
                 (QStringList{QStringLiteral("default"), QStringLiteral("Open"), QStringLiteral("five"),
                              QStringLiteral("In 5 minutes"), QStringLiteral("hour"),
                              QStringLiteral("In an hour"), QStringLiteral("tomorrow"),
                              QStringLiteral("Tomorrow"), QStringLiteral("done"), QStringLiteral("Done")}));
        // The alarm stays until answered; the heads-up before it leaves by itself.
        QCOMPARE(due.value(Timeout).toInt(), -1);
        // Urgency 2 is critical, which the specification says should not expire by itself. A
        // timeout of -1 leaves the matter to the server, so the two values belong together.
        QCOMPARE(due.value(Hints).toMap().value(QStringLiteral("urgency")).value<uchar>(), uchar(2));

        const QVariantList& advance = calls.at(1);
        QCOMPARE(advance.value(Summary).toString(), QStringLiteral("Reminder in 5 minutes"));
        QCOMPARE(advance.value(Body).toString(), QStringLiteral("Tea"));
        QCOMPARE(advance.value(Actions).toStringList(),
                 (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));
        QCOMPARE(advance.value(Hints).toMap().value(QStringLiteral("urgency")).value<uchar>(), uchar(1));
        // In milliseconds, so the heads-up stays for one minute.
        QCOMPARE(advance.value(Timeout).toInt(), 60000);

        for (const QVariantList& call : calls) {
            const QVariantMap hints = call.value(Hints).toMap();
            // The specification wants a single byte here. value<uchar>() above would also convert
            // a wider integer, so the type needs a check of its own.
            QCOMPARE(hints.value(QStringLiteral("urgency")).typeId(), QMetaType::UChar);
            QCOMPARE(hints.value(QStringLiteral("sound-name")).toString(),
                     QStringLiteral("alarm-clock-elapsed"));
            // The server plays it.
            QVERIFY(!hints.contains(QStringLiteral("suppress-sound")));
            QCOMPARE(hints.value(QStringLiteral("desktop-entry")).toString(),
                     QStringLiteral(BRISVALE_APP_ID));
            // Not installed: the icon travels as pixels.
            QCOMPARE(call.value(Icon).toString(), QString());
            QVERIFY(hints.contains(QStringLiteral("image-data")));
            // The structure arrives still packed. Its fields are width, height, bytes per row,
            // alpha flag, bits per sample, channels and the pixel bytes, and they have to be read
            // in exactly that order.
            const auto image = qvariant_cast<QDBusArgument>(hints.value(QStringLiteral("image-data")));
            QCOMPARE(image.currentSignature(), QStringLiteral("(iiibiiay)"));
            int width = 0, height = 0, stride = 0, bits = 0, channels = 0;
            bool alpha = false;
            QByteArray pixels;
            image.beginStructure();
            image >> width >> height >> stride >> alpha >> bits >> channels >> pixels;
            image.endStructure();
            QCOMPARE(width, 64);
            QCOMPARE(height, 64);
            QVERIFY(alpha);
            QCOMPARE(bits, 8);
            QCOMPARE(channels, 4);
            // The row length comes from the message because rows may be padded. Without padding,
            // 64 pixels of 4 bytes make 256 bytes a row and 16384 in all.
            QCOMPARE(pixels.size(), qsizetype(stride) * height);
            QVERIFY(pixels.count('\0') < pixels.size()); // something is drawn
        }

        // What is still ahead is held, and on disk.
        const QStringList ahead{NotificationIds::dueRequest(tea.id)};
        // The advance alert has been shown, so only the due alert remains, about 300 s ahead.
        QCOMPARE(app.center.pendingIdentifiers(), ahead);
        QTRY_COMPARE_WITH_TIMEOUT(app.identifiersOnDisk(), ahead, waitMs);
        // The body must be in the file too: a later run has to be able to show the alert from what
        // is stored there.
        PendingAlertsFile file(app.center.stateFilePath());
        QCOMPARE(file.load().alerts.at(0).request.body, QStringLiteral("Tea"));
    }

    void addingAPendingIdentifierReplacesIt()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        const QString id = QStringLiteral("A");
        // Each add must report an empty error, also the one that replaces a pending alert.
        auto noError = [](const QString& error) { QCOMPARE(error, QString()); };
        app.center.add(request(id, 1.0, QStringLiteral("first")), noError);
        app.center.add(request(id, 2.0, QStringLiteral("second")), noError);
        // "B" falls due last and serves as the marker: once it is delivered, the alerts due before
        // it have had their turn, and the calls can be counted without a further pause.
        app.center.add(request(QStringLiteral("B"), 2.5, QStringLiteral("after")), noError);
        // Three requests were added under two identifiers.
        QCOMPARE(app.center.pendingIdentifiers().size(), 2);

        QVERIFY(app.waitForDelivery(QStringLiteral("B")) != 0);
        // Had "first" not been replaced it would have come a second before the others.
        QCOMPARE(argumentsAt(m_daemon->calls(QStringLiteral("Notify")), Summary),
                 (QStringList{QStringLiteral("second"), QStringLiteral("after")}));
    }

    void removingPendingAndDeliveredAlerts()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        const Entry a = app.store().add(QStringLiteral("A"), 1.0);
        const Entry b = app.store().add(QStringLiteral("B"), 1.5);
        const Entry c = app.store().add(QStringLiteral("C"), 2.0);
        // Removed at once, well before its 1.5 s are up, so its alert must never reach the server.
        app.store().remove({b.id});
        // Identifiers nobody added must be ignored, both as pending and as delivered ones.
        app.center.removePendingRequests({QStringLiteral("nothing"), QStringLiteral("nothing.fiveMinutes")});
        app.center.removeDeliveredNotifications({QStringLiteral("nothing")});

        const uint shownA = app.waitForDelivery(NotificationIds::dueRequest(a.id));
        QVERIFY(shownA != 0);
        // "C" is due after "B" would have been, so its delivery shows that "B" is not merely late.
        QVERIFY(app.waitForDelivery(NotificationIds::dueRequest(c.id)) != 0);
        QCOMPARE(argumentsAt(m_daemon->calls(QStringLiteral("Notify")), Body),
                 (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
        QVERIFY(app.center.pendingIdentifiers().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(app.identifiersOnDisk(), QStringList(), waitMs);

        // Deleting the entry takes its shown alert off the screen.
        app.store().remove({a.id});
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_daemon->calls(QStringLiteral("CloseNotification")).isEmpty(); }, waitMs));
        const QList<QVariantList> closed = m_daemon->calls(QStringLiteral("CloseNotification"));
        // Just one call: neither the unknown identifier nor "B", which was never on screen, may
        // cause a close.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.at(0).value(0).toUInt(), shownA);
    }

    void answersReachTheStore_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<double>("seconds"); // 0: the click, which makes no entry
        QTest::newRow("five") << QStringLiteral("five") << 300.0;
        QTest::newRow("hour") << QStringLiteral("hour") << 3600.0;
        // The number only selects the snooze branch. This row is checked by calendar day, as a
        // local day can last 23 or 25 hours when the clocks change.
        QTest::newRow("tomorrow") << QStringLiteral("tomorrow") << 86400.0;
        QTest::newRow("click") << QStringLiteral("default") << 0.0;
        QTest::newRow("done") << QStringLiteral("done") << -1.0; // -1: marks the entry done
    }
    void answersReachTheStore()
    {
        QFETCH(QString, action);
        QFETCH(double, seconds);
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        QSignalSpy panel(&app.controller, &TrayController::panelRequested);
        const Entry tea = app.store().add(QStringLiteral("Tea"), 1.0);
        const uint shown = app.waitForDelivery(NotificationIds::dueRequest(tea.id));
        QVERIFY(shown != 0);

        // The time is taken before the answer is sent and again once the entry exists. The entry's
        // start lies between the two, so its due time can be checked without a guess about speed.
        const Moment before = app.clock.now();
        QVERIFY2(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                      {QVariant::fromValue(shown), action}),
                 qPrintable(m_daemon->errorString()));
        // Answered, it leaves the screen, whatever the server would do by itself.
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_daemon->calls(QStringLiteral("CloseNotification")).isEmpty(); }, waitMs));
        QCOMPARE(m_daemon->calls(QStringLiteral("CloseNotification")).at(0).value(0).toUInt(), shown);
        if (seconds == 0.0) {
            QTRY_COMPARE_WITH_TIMEOUT(panel.size(), 1, waitMs);
            // A click opens the panel and leaves the list as it was.
            QCOMPARE(app.store().items().size(), 1);
            return;
        }
        if (seconds < 0) {
            QTRY_VERIFY_WITH_TIMEOUT(app.store().entry(tea.id)->done, waitMs);
            // Marking as done changes the entry in place: nothing is added, and the panel stays
            // shut.
            QCOMPARE(app.store().items().size(), 1);
            QCOMPARE(panel.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(app.store().items().size(), 2, waitMs);
        const Moment after = app.clock.now();
        // The snooze is a second entry after the answered one, which stays in the list.
        const Entry made = app.store().items().at(1);
        QCOMPARE(made.title, QStringLiteral("Tea"));
        if (action == NotificationIds::actionTomorrow) {
            // addDays() keeps the local time of day, so an answer at 10:00 gives 10:00 on the next
            // day, also across a clock change.
            const QDateTime from = before.toDateTime().toLocalTime();
            const QDateTime due = made.due.toDateTime().toLocalTime();
            QVERIFY(due >= from.addDays(1) && due <= after.toDateTime().toLocalTime().addDays(1));
        } else {
            QCOMPARE(made.duration, seconds);
            // With the answer sent at second 100 and the entry seen at 100.4, a snooze of 300 must
            // be due between 400 and 400.4.
            QVERIFY(made.due >= before + seconds && made.due <= after + seconds);
        }
        // The new entry has its own alert waiting, so the snooze will sound again.
        QVERIFY(app.center.pendingIdentifiers().contains(NotificationIds::dueRequest(made.id)));
        QCOMPARE(panel.size(), 0);
    }

    // A due alert is shown, the app quits and starts again, and the bubble is answered then.
    void answersOnAnAlertFromBeforeARestart_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("entryKept");
        QTest::addColumn<bool>("serverRestarted");
        QTest::newRow("snooze") << QStringLiteral("five") << true << false;
        QTest::newRow("click") << QStringLiteral("default") << true << false;
        // Its bubble is closed all the same.
        QTest::newRow("entry gone") << QStringLiteral("five") << false << false;
        // The new server's ids are its own: the same number is not our bubble.
        QTest::newRow("server restarted") << QStringLiteral("five") << true << true;
    }
    void answersOnAnAlertFromBeforeARestart()
    {
        QFETCH(QString, action);
        QFETCH(bool, entryKept);
        QFETCH(bool, serverRestarted);
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        QVariantMap stored;
        // The first run is over when this returns: its App has been destroyed, while its bubble is
        // still on the server's screen and its id in the state file.
        const uint shown = showAlertAndQuit(stored);
        QVERIFY(shown != 0);
        // Takes the entries out of the settings the next run starts from, while the state file
        // still knows the bubble.
        if (!entryKept)
            stored.remove(PreferenceKeys::entries);
        // Its ids start over: the number may be another app's bubble now.
        if (serverRestarted)
            QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        // Drops what the first run caused. A GetCapabilities call left in the record would end the
        // wait below before the new App had asked anything.
        QVERIFY(m_daemon->clearCalls());

        App app(*m_bus, m_state->path(), stored);
        app.controller.start();
        QSignalSpy panel(&app.controller, &TrayController::panelRequested);
        // The app has heard from the server, so it knows who that is.
        QVERIFY(QTest::qWaitFor([&] { return !m_daemon->calls(QStringLiteral("GetCapabilities")).isEmpty(); },
                                waitMs));
        const Moment before = app.clock.now();
        QVERIFY2(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                      {QVariant::fromValue(shown), action}),
                 qPrintable(m_daemon->errorString()));

        if (serverRestarted) {
            // That nothing happens cannot be waited for, so the test allows some time for a wrong
            // reaction to show before it looks.
            QTest::qWait(300);
            QVERIFY(m_daemon->calls(QStringLiteral("CloseNotification")).isEmpty());
            QCOMPARE(app.store().items().size(), 1);
            QCOMPARE(panel.size(), 0);
            // The old id has no meaning on the new server, so it has to leave the file as well.
            QTRY_COMPARE_WITH_TIMEOUT(app.shownOnDisk(), QList<uint>(), waitMs);
            return;
        }
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_daemon->calls(QStringLiteral("CloseNotification")).isEmpty(); }, waitMs));
        const QList<QVariantList> closed = m_daemon->calls(QStringLiteral("CloseNotification"));
        // Exactly one close, even though the bubble was sent by an earlier run.
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.at(0).value(0).toUInt(), shown);
        QTRY_COMPARE_WITH_TIMEOUT(app.shownOnDisk(), QList<uint>(), waitMs);
        if (!entryKept) {
            // The bubble is already closed here; the pause gives a snooze made by mistake the time
            // to appear.
            QTest::qWait(200);
            QVERIFY(app.store().items().isEmpty());
            QCOMPARE(panel.size(), 0);
        } else if (action == NotificationResponse::defaultActionIdentifier) {
            QTRY_COMPARE_WITH_TIMEOUT(panel.size(), 1, waitMs);
            QCOMPARE(app.store().items().size(), 1);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(app.store().items().size(), 2, waitMs);
            const Entry made = app.store().items().at(1);
            // The title comes from the stored entry, since this run never added one itself.
            QCOMPARE(made.title, QStringLiteral("Tea"));
            QCOMPARE(made.duration, 300.0);
            // The upper bound is read after the entry was seen, so it cannot lie before the moment
            // the entry was made.
            QVERIFY(made.due >= before + 300.0 && made.due <= app.clock.now() + 300.0);
            QCOMPARE(panel.size(), 0);
        }
    }

    // Deleted at start-up, before the app has heard which server runs (the reminder list is read
    // back first): the bubble still goes.
    void deletingAnEntryAtStartClosesItsAlertFromBeforeARestart()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        QVariantMap stored;
        const uint shown = showAlertAndQuit(stored);
        QVERIFY(shown != 0);
        QVERIFY(m_daemon->clearCalls());

        // controller.start() is not called, and the test does not wait between this line and the
        // removal. That puts the removal as early as the test can, so add no wait in between.
        App app(*m_bus, m_state->path(), stored);
        QCOMPARE(app.store().items().size(), 1);
        app.store().remove({app.store().items().at(0).id});
        QVERIFY(QTest::qWaitFor(
            [&] { return !m_daemon->calls(QStringLiteral("CloseNotification")).isEmpty(); }, waitMs));
        // The id can only come from the state file, as this run has delivered nothing.
        QCOMPARE(m_daemon->calls(QStringLiteral("CloseNotification")).at(0).value(0).toUInt(), shown);
        QTRY_COMPARE_WITH_TIMEOUT(app.shownOnDisk(), QList<uint>(), waitMs);
    }

    void aBubbleClosedByTheServerIsForgotten()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        const Entry tea = app.store().add(QStringLiteral("Tea"), 0.5);
        const uint shown = app.waitForDelivery(NotificationIds::dueRequest(tea.id));
        QVERIFY(shown != 0);
        // The id must be seen on disk first. Otherwise the empty list at the end could also mean
        // that it had never been written.
        QTRY_COMPARE_WITH_TIMEOUT(app.shownOnDisk(), QList<uint>{shown}, waitMs);
        // The arguments are the id and a reason; 2 means that the user dismissed the bubble.
        QVERIFY(m_daemon->emitSignal(QStringLiteral("NotificationClosed"), QStringLiteral("uu"),
                                     {QVariant::fromValue(shown), QVariant::fromValue(2u)}));
        QTRY_COMPARE_WITH_TIMEOUT(app.shownOnDisk(), QList<uint>(), waitMs);
    }

    // A server that plays no sound leaves it to the app, which tells the server it does.
    void theAppPlaysTheSoundWhenTheServerPlaysNone_data()
    {
        QTest::addColumn<QString>("capabilities");
        QTest::addColumn<QStringList>("played");
        // In the order the alerts fall due: the heads-up after 0.5 s, then the alarm after 1 s.
        const QStringList both{QStringLiteral("message-new-instant"), QStringLiteral("alarm-clock-elapsed")};
        QTest::newRow("xfce4-notifyd, dunst") << QStringLiteral("body actions persistence") << both;
        QTest::newRow("without buttons either") << QStringLiteral("body") << both;
        QTest::newRow("server with sound")
            << QStringLiteral("body actions sound persistence") << QStringList();
    }
    void theAppPlaysTheSoundWhenTheServerPlaysNone()
    {
        QFETCH(QString, capabilities);
        QFETCH(QStringList, played);
        QVERIFY2(m_daemon->start(capabilities), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        NotificationRequest headsUp =
            request(QStringLiteral("E.fiveMinutes"), 0.5, QStringLiteral("Reminder in 5 minutes"));
        NotificationRequest alarm = request(QStringLiteral("E"), 1.0, QStringLiteral("Reminder"));
        alarm.categoryIdentifier = NotificationIds::category;
        // Silent by request: neither the server nor the app plays anything.
        NotificationRequest silent = request(QStringLiteral("S"), 1.0, QStringLiteral("Silent"));
        silent.defaultSound = false;
        // The requests go straight to the centre, so the store has no part in which alerts exist
        // or which of them sound.
        for (const NotificationRequest& r : {headsUp, alarm, silent})
            app.center.add(r, [](const QString&) {});

        QVERIFY(app.waitForDelivery(headsUp.identifier) != 0);
        QVERIFY(app.waitForDelivery(alarm.identifier) != 0);
        QVERIFY(app.waitForDelivery(silent.identifier) != 0);
        // Compared only after all three deliveries, so a sound played for the silent alert would
        // show up in the list.
        QCOMPARE(app.sounds.played, played);
        for (const QVariantList& call : m_daemon->calls(QStringLiteral("Notify"))) {
            const QVariantMap hints = call.value(Hints).toMap();
            const bool sounding = call.value(Summary).toString() != QStringLiteral("Silent");
            QCOMPARE(hints.contains(QStringLiteral("sound-name")), sounding);
            // The hint must be true just when the app makes the sound itself. For the server with
            // sound, played is empty and the expected value is false, which a missing hint gives
            // too.
            QCOMPARE(hints.value(QStringLiteral("suppress-sound")).toBool(), sounding && !played.isEmpty());
            if (hints.contains(QStringLiteral("suppress-sound")))
                QCOMPARE(hints.value(QStringLiteral("suppress-sound")).typeId(), QMetaType::Bool);
        }
    }

    void answersFromAnyoneButTheServerAreIgnored()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        QSignalSpy panel(&app.controller, &TrayController::panelRequested);
        const Entry tea = app.store().add(QStringLiteral("Tea"), 1.0);
        const uint shown = app.waitForDelivery(NotificationIds::dueRequest(tea.id));
        QVERIFY(shown != 0);

        // Another client on the bus sends the server's signal in its own name.
        QDBusConnection intruder = m_bus->connection(QStringLiteral("intruder"));
        // Path, interface, member and arguments match the real signal, so the sender is the one
        // thing left by which the centre can tell them apart.
        QDBusMessage forged = QDBusMessage::createSignal(FreedesktopNotificationCenter::objectPath,
                                                         FreedesktopNotificationCenter::interfaceName,
                                                         QStringLiteral("ActionInvoked"));
        forged << shown << QStringLiteral("five");
        QVERIFY(intruder.send(forged));
        // The answer itself matters little; the blocking call is the point. The bus handles one
        // connection's messages in order, so once it has replied here it has also dealt with the
        // forged signal, and the server's signals below come later.
        QVERIFY(intruder.interface()
                    ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                    .value());
        // The server itself, about an id it never gave us, an answer the alert does not offer,
        // and with the wrong argument types.
        QVERIFY(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                     {QVariant::fromValue(shown + 1000u), QStringLiteral("five")}));
        // The right id, but a key that is not among the alert's buttons.
        QVERIFY(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                     {QVariant::fromValue(shown), QStringLiteral("fifteen")}));
        // The right number, but sent as a string, so the signature is "ss" where "us" is expected.
        QVERIFY(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("ss"),
                                     {QString::number(shown), QStringLiteral("five")}));
        // Then a real answer, which arrives after all of the above.
        QVERIFY(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                     {QVariant::fromValue(shown), QStringLiteral("hour")}));

        // D-Bus keeps the order of messages from one sender, so when this answer has taken effect
        // the server's earlier signals have arrived too.
        QTRY_COMPARE_WITH_TIMEOUT(app.store().items().size(), 2, waitMs);
        QTest::qWait(200);
        QCOMPARE(app.store().items().size(), 2);
        // Tells which answer made the entry: the forged one and the one with wrong types asked for
        // "five" and would have given 300.
        QCOMPARE(app.store().items().at(1).duration, 3600.0);
        QCOMPARE(panel.size(), 0);
    }

    void theAlarmReplacesItsHeadsUp()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        // As the store makes them for an entry: the heads-up, then the alarm with its answers.
        NotificationRequest headsUp =
            request(QStringLiteral("E.fiveMinutes"), 1.0, QStringLiteral("Reminder in 5 minutes"));
        // request() had put "E.fiveMinutes" here. The heads-up and the alarm must name the same
        // entry, as their identifiers differ.
        headsUp.userInfo = {{NotificationIds::userInfoEntryId, QStringLiteral("E")}};
        NotificationRequest alarm = request(QStringLiteral("E"), 2.5, QStringLiteral("Reminder"));
        alarm.userInfo = headsUp.userInfo;
        // Set on the alarm only, as the heads-up offers no answers to choose from.
        alarm.categoryIdentifier = NotificationIds::category;
        // Another entry's heads-up stays.
        NotificationRequest other = request(QStringLiteral("F.fiveMinutes"), 1.0, QStringLiteral("Other"));
        app.center.add(headsUp, [](const QString&) {});
        app.center.add(other, [](const QString&) {});
        app.center.add(alarm, [](const QString&) {});

        const uint first = app.waitForDelivery(headsUp.identifier);
        QVERIFY(first != 0);
        QVERIFY(app.waitForDelivery(alarm.identifier) != 0);
        const QList<QVariantList> calls = m_daemon->calls(QStringLiteral("Notify"));
        QCOMPARE(calls.size(), 3);
        QCOMPARE(calls.at(2).value(Summary).toString(), QStringLiteral("Reminder"));
        // The two heads-ups are due at 1 s and the alarm at 2.5 s, so the alarm is the third call.
        // It names the first bubble's id, so the server swaps the content in place and does not
        // stack a second bubble.
        QCOMPARE(calls.at(2).value(ReplacesId).toUInt(), first);
        QCOMPARE(calls.at(2).value(Hints).toMap().value(QStringLiteral("urgency")).value<uchar>(), uchar(2));
    }

    void theIconGoesByNameOnceInstalled()
    {
        QTemporaryDir data;
        // hicolor is the theme that icon lookup falls back to, so an icon placed there is found
        // whatever theme is chosen.
        QVERIFY(QDir().mkpath(data.filePath(QStringLiteral("icons/hicolor/scalable/apps"))));
        QVERIFY(QFile::copy(
            BRISVALE_SOURCE_DIR "/resources/icons/ReminderBrand.svg",
            data.filePath(QStringLiteral("icons/hicolor/scalable/apps/" BRISVALE_APP_ID ".svg"))));
        const QByteArray before = qgetenv("XDG_DATA_DIRS");
        // Put in front of the existing value and set before the App is built, so the icon is in
        // reach however early it is looked up.
        qputenv("XDG_DATA_DIRS", QFile::encodeName(data.path()) + ":" + before);
        // The checks below leave the function when they fail; the guard puts the old value back on
        // that path too, so later tests do not see the icon.
        const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_DIRS", before); });

        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.center.add(request(QStringLiteral("A"), 0.5, QStringLiteral("Named")), [](const QString&) {});
        QVERIFY(app.waitForDelivery(QStringLiteral("A")) != 0);
        const QVariantList call = m_daemon->calls(QStringLiteral("Notify")).at(0);
        QCOMPARE(call.value(Icon).toString(), QStringLiteral(BRISVALE_APP_ID));
        // A name and pixels exclude each other: once the server can find the icon, no image is
        // sent.
        QVERIFY(!call.value(Hints).toMap().contains(QStringLiteral("image-data")));
    }

    void aRefusedAlertIsTriedAgainUntilShown()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        // The server refuses the first two alerts it is sent, then shows them as usual.
        QVERIFY2(m_daemon->replaceMethod(QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"),
                                         QStringLiteral("u"),
                                         QStringLiteral("self.refusals = getattr(self, 'refusals', 0) + 1\n"
                                                        "if self.refusals <= 2:\n"
                                                        "    raise dbus.exceptions.DBusException('busy', "
                                                        "name='org.freedesktop.Notifications.Error.Busy')\n"
                                                        "ret = 7\n")),
                 qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        // One expectation for each refusal, as each call covers a single message. A message that
        // never comes fails the test, so the two also require two warnings.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("did not show alert A .*trying again")));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("did not show alert A .*trying again")));
        app.center.add(request(QStringLiteral("A"), 0.5, QStringLiteral("Persistent")),
                       [](const QString&) {});

        // 1 s and 2 s apart; on disk all the while, so a restart would not lose it either.
        QTRY_COMPARE_WITH_TIMEOUT(app.center.retryingIdentifiers(), QStringList{QStringLiteral("A")}, waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(app.identifiersOnDisk(), QStringList{QStringLiteral("A")}, waitMs);
        // 7 is what the replaced method returns at its third call, so the id comes from the
        // attempt that succeeded.
        QCOMPARE(app.waitForDelivery(QStringLiteral("A")), 7u);
        // Two refusals and the one that was shown; after success there is no further attempt.
        QCOMPARE(m_daemon->calls(QStringLiteral("Notify")).size(), 3);
        QVERIFY(app.center.retryingIdentifiers().isEmpty());
        // Being refused keeps the alert in the file, being shown takes it out.
        QTRY_COMPARE_WITH_TIMEOUT(app.identifiersOnDisk(), QStringList(), waitMs);
    }

    // A full disk: the alert stays in memory and reaches the file once there is room again.
    void aFailedWriteIsTriedAgainUntilItLands()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        // Shortened so that several attempts fit into the short wait below.
        app.center.setSaveRetryInterval(std::chrono::milliseconds(100));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("pending alerts: cannot write")));
        {
            // The limit of zero bytes holds for this block only; leaving the block is what makes
            // room again.
            FileSizeLimit full(0);
            QString error;
            app.center.add(request(QStringLiteral("A"), 600, QStringLiteral("Later")),
                           [&error](const QString& e) { error = e; });
            // The failure reaches the caller of add() through its callback. The callback writes to
            // a variable of this block, so the test waits for it before the block ends.
            QTRY_VERIFY(!error.isEmpty());
            // At 100 ms apart, 250 ms leaves room for two retries.
            QTest::qWait(250); // retries fail while the disk stays full
        }
        // Looked at right after the limit is lifted and before the test waits again: no failed
        // attempt may have left an alert in the file.
        QVERIFY(app.identifiersOnDisk().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(app.identifiersOnDisk(), QStringList{QStringLiteral("A")}, waitMs);
    }

    // Longer than D-Bus's usual 25 s, so this test takes half a minute.
    void aLateAnswerStillBringsTheSnoozeButtons()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        // The method blocks for 27 s, just beyond the usual limit, and then answers with id 41.
        QVERIFY(m_daemon->replaceMethod(QStringLiteral("Notify"), QStringLiteral("susssasa{sv}i"),
                                        QStringLiteral("u"), QStringLiteral("time.sleep(27)\nret = 41\n")));
        App app(*m_bus, m_state->path());
        app.controller.start();
        const Entry tea = app.store().add(QStringLiteral("Tea"), 0.5);
        // The default wait of 15 s would end before the answer comes, so this call passes 45 s.
        QCOMPARE(app.waitForDelivery(NotificationIds::dueRequest(tea.id), 45000), 41u);
        // Sent once: waiting for a slow server does not stack copies on its screen.
        QCOMPARE(m_daemon->calls(QStringLiteral("Notify")).size(), 1);

        // The late answer must still have tied id 41 to the entry, or this snooze would find
        // nothing to act on.
        QVERIFY(m_daemon->emitSignal(QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                                     {QVariant::fromValue(41u), QStringLiteral("five")}));
        QTRY_COMPARE_WITH_TIMEOUT(app.store().items().size(), 2, waitMs);
        QCOMPARE(app.store().items().at(1).duration, 300.0);
    }

    // The session's notification server starts after the app has given up asking (autostart races).
    void aServerStartedLaterGrantsAndRestores()
    {
        MemoryDefaults defaults;
        Entry later;
        later.id = QUuid::createUuid();
        later.title = QStringLiteral("Later");
        later.duration = 600.0;
        // Due in ten minutes, which puts the heads-up five minutes ahead. Neither moment has
        // passed when the server appears, so both identifiers are expected at the end.
        later.due = Moment::fromDateTime(QDateTime::currentDateTimeUtc()) + 600.0;
        // The entry is stored before the assembly is built, as if an earlier run had left it.
        defaults.values.insert(QStringLiteral("entries"), EntryListCodec::encode({later}));
        SystemClock clock;
        FreedesktopNotificationCenter center(clock, m_state->path(),
                                             m_bus->connection(QStringLiteral("app")));
        AppAssembly assembly(assemblyOptions(defaults, clock, center));
        L10n& l10n = assembly.l10n();
        TrayController& controller = assembly.controller();
        controller.start();
        // The refusal is shown once the app has no answer left to wait for; only then does the
        // server appear.
        QTRY_COMPARE_WITH_TIMEOUT(controller.store().message(), l10n.string(refusal), waitMs);
        // While there is no server, the entry's alerts are not held as pending.
        QVERIFY(center.pendingIdentifiers().isEmpty());

        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        // The app withdraws its message by itself once the server is there; the user does not have
        // to do anything.
        QTRY_COMPARE_WITH_TIMEOUT(controller.store().message(), QString(), waitMs);
        QTRY_COMPARE_WITH_TIMEOUT(
            center.pendingIdentifiers(),
            (QStringList{NotificationIds::advanceRequest(later.id), NotificationIds::dueRequest(later.id)}),
            waitMs);
    }

    void noServerMeansRefusal_data()
    {
        QTest::addColumn<bool>("busAtAll");
        QTest::newRow("bus without a server") << true;
        QTest::newRow("no bus at all") << false;
    }
    void noServerMeansRefusal()
    {
        QFETCH(bool, busAtAll);
        // Connecting to a path that does not exist gives a connection object that is not
        // connected, so the centre must cope with a bus that never answers.
        App app(busAtAll ? m_bus->connection(QStringLiteral("app"))
                         : QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                         QStringLiteral("nowhere")),
                m_state->path());
        app.controller.start();
        QTRY_COMPARE_WITH_TIMEOUT(app.store().message(), app.l10n.string(refusal), waitMs);
        // Were the translated text empty, the comparison above would hold before anything was
        // shown.
        QVERIFY(!app.store().message().isEmpty());
    }

    void alertsWaitForAServerThatAppearsLater()
    {
        App app(*m_bus, m_state->path());
        // Added to the centre directly. The controller is not started, so the alert's fate is up
        // to the centre alone.
        app.center.add(request(QStringLiteral("A"), 1.0, QStringLiteral("Waiting")), [](const QString&) {});
        // Its moment passes with nobody to show it.
        QTest::qWait(1500);
        QVERIFY(app.delivered.isEmpty());
        // A moment that has passed does not drop the alert; it stays pending until someone can
        // show it.
        QCOMPARE(app.center.pendingIdentifiers(), QStringList{QStringLiteral("A")});

        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        QVERIFY(app.waitForDelivery(QStringLiteral("A")) != 0);
        // Shown once, although it was overdue when the server came.
        QCOMPARE(argumentsAt(m_daemon->calls(QStringLiteral("Notify")), Summary),
                 QStringList{QStringLiteral("Waiting")});
        QVERIFY(app.center.pendingIdentifiers().isEmpty());
    }

    void aServerThatRestartsIsAskedAgainWhatItCanShow()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        App app(*m_bus, m_state->path());
        app.controller.start();
        const Entry first = app.store().add(QStringLiteral("First"), 1.0);
        QVERIFY(app.waitForDelivery(NotificationIds::dueRequest(first.id)) != 0);

        // A server without buttons that reads markup in bodies.
        QVERIFY2(m_daemon->start(QStringLiteral("body body-markup")), qPrintable(m_daemon->errorString()));
        // The characters & and < mean something in markup, so they show whether the body is
        // escaped for this server.
        const Entry second = app.store().add(QStringLiteral("Tea & <cake>"), 1.0);
        QVERIFY(app.waitForDelivery(NotificationIds::dueRequest(second.id)) != 0);
        const QList<QVariantList> calls = m_daemon->calls(QStringLiteral("Notify"));
        // The record belongs to the server now running, so the alert shown by the one before it
        // does not count.
        QCOMPARE(calls.size(), 1);
        // "actions" is missing from the capabilities this server was started with, so no buttons
        // may be sent, although the alarm normally has five actions.
        QCOMPARE(calls.at(0).value(Actions).toStringList(), QStringList());
        QCOMPARE(calls.at(0).value(Body).toString(), QStringLiteral("Tea &amp; &lt;cake&gt;"));
    }

    void anAlertDueWhileStoppedIsShownAtTheNextStart()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        {
            // The end of this block is the app quitting; what the second App knows it has to read
            // from the state directory.
            App stopped(*m_bus, m_state->path());
            stopped.center.add(request(QStringLiteral("missed"), 1.0, QStringLiteral("Missed")),
                               [](const QString&) {});
            stopped.center.add(request(QStringLiteral("ahead"), 3600.0, QStringLiteral("Ahead")),
                               [](const QString&) {});
        }
        // Long enough for the alert due after 1 s to be missed while no App exists.
        QTest::qWait(1500);
        QVERIFY(m_daemon->calls(QStringLiteral("Notify")).isEmpty());

        App next(*m_bus, m_state->path());
        // Checked right after construction, without a wait: the file has to be read by then, and
        // the overdue alert counts as pending until it is shown.
        QCOMPARE(next.center.pendingIdentifiers().size(), 2);
        QVERIFY(next.waitForDelivery(QStringLiteral("missed")) != 0);
        QCOMPARE(argumentsAt(m_daemon->calls(QStringLiteral("Notify")), Summary),
                 QStringList{QStringLiteral("Missed")});
        // The missed alert leaves the list, the one an hour ahead stays.
        QCOMPARE(next.center.pendingIdentifiers(), QStringList{QStringLiteral("ahead")});
    }

    // The moment passed while no process ran: shown at the next start, saying it is late but not why.
    void anAlertShownAfterItsMomentSaysItIsLate()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        // Stands still unless advanced, so the lateness below is exact to the second, however long
        // the test takes.
        ManualClock clock(Moment::fromDateTime(QDateTime::currentDateTimeUtc()));
        {
            FreedesktopNotificationCenter stopped(clock, m_state->path(),
                                                  m_bus->connection(QStringLiteral("app")));
            stopped.add(lateRequest(QStringLiteral("missed"), 600.0), [](const QString&) {});
            stopped.add(lateRequest(QStringLiteral("just"), 601.0), [](const QString&) {});
        }
        // The first is 61 s late when the app comes back, the second only 60 s.
        clock.advance(661.0);
        // Uses the same clock and state directory, so it finds both alerts overdue at once.
        FreedesktopNotificationCenter next(clock, m_state->path(), m_bus->connection(QStringLiteral("app")));
        QSignalSpy delivered(&next, &FreedesktopNotificationCenter::delivered);
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 2, waitMs);
        // The limit lies between the two: 60 s late still passes as on time and keeps the plain
        // body, 61 s gets the notice. The order is that of the due times.
        QCOMPARE(argumentsAt(m_daemon->calls(QStringLiteral("Notify")), Body),
                 (QStringList{QStringLiteral("Tea\nDue at 09:15 — shown late"), QStringLiteral("Tea")}));
    }

    // logind said the computer went to sleep before the moment: the alert says so once it wakes.
    void anAlertTheComputerSleptThroughSaysSo()
    {
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->errorString()));
        // A second private bus takes the place of the system bus, on which logind announces sleep;
        // notifications stay on the session bus.
        PrivateSessionBus systemBus;
        QVERIFY2(systemBus.start(), qPrintable(systemBus.errorString()));
        LogindMock logind(systemBus);
        QVERIFY2(logind.start(), qPrintable(logind.errorString()));

        ManualClock clock(Moment::fromDateTime(QDateTime::currentDateTimeUtc()));
        FreedesktopNotificationCenter center(clock, m_state->path(),
                                             m_bus->connection(QStringLiteral("app")));
        center.watchSleep(systemBus.connection(QStringLiteral("app")));
        QSignalSpy delivered(&center, &FreedesktopNotificationCenter::delivered);
        center.add(lateRequest(QStringLiteral("slept"), 600.0), [](const QString&) {});

        QVERIFY2(logind.prepareForSleep(true), qPrintable(logind.errorString()));
        // The centre must have noted the sleep before the clock moves, or the alert's moment would
        // pass while it believes the computer is awake.
        QTRY_VERIFY_WITH_TIMEOUT(center.sleepLog().isAsleep(), waitMs);
        // The alert was due after 600 s, so it is 3000 s late on waking.
        clock.advance(3600.0);
        // The jump of the clock alone shows nothing; the delivery is expected from the wake-up
        // signal.
        QVERIFY(delivered.isEmpty());
        // Waking is a moment to look at what is due, whatever the wall-clock timer does.
        QVERIFY2(logind.prepareForSleep(false), qPrintable(logind.errorString()));
        QTRY_COMPARE_WITH_TIMEOUT(delivered.size(), 1, waitMs);
        QVERIFY(!center.sleepLog().isAsleep());
        // The sleeping variant of the notice is used here, where
        // anAlertShownAfterItsMomentSaysItIsLate() gets the one without a reason.
        QCOMPARE(argumentsAt(m_daemon->calls(QStringLiteral("Notify")), Body),
                 QStringList{QStringLiteral("Tea\nDue at 09:15 — shown late, the computer was asleep")});
    }

    void unreadableStateIsSetAsideAndReported()
    {
        const QString path = m_state->filePath(QStringLiteral("pending-alerts.json"));
        QFile file(path);
        // JSON that breaks off in the middle, as a write cut short would leave it.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("{\"version\": 1, \"alerts\": [{") > 0);
        file.close();
        // This also makes the warning compulsory: the test fails when no message matches.
        QTest::ignoreMessage(
            QtWarningMsg, QRegularExpression(QStringLiteral(
                              "pending-alerts\\.json could not be read .*; it was moved to .*unreadable")));
        App app(*m_bus, m_state->path());
        QVERIFY(app.center.pendingIdentifiers().isEmpty());
        // Matched by pattern, since the end of the name is not fixed.
        const QStringList kept =
            QDir(m_state->path()).entryList({QStringLiteral("pending-alerts.unreadable-*")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile copy(m_state->filePath(kept.at(0)));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The set-aside copy must hold the same bytes, so nothing the user had is lost by moving
        // it.
        QCOMPARE(copy.readAll(), QByteArray("{\"version\": 1, \"alerts\": [{"));
    }

    void anAlertThatCannotBeSavedIsReportedToTheStore()
    {
        // A plain file where the state folder should be.
        const QString blocker = m_state->filePath(QStringLiteral("state"));
        // Nothing can be created below a plain file, whatever rights the user running the test
        // has.
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Construction must get through without a usable directory; the problem shows only when an
        // alert has to be saved.
        App app(*m_bus, blocker);
        app.store().add(QStringLiteral("Tea"), 60.0);
        // The message names the path, so the user can see which place is blocked.
        QTRY_VERIFY_WITH_TIMEOUT(app.store().message().contains(blocker), waitMs);
    }

private:
    // A due alert shown, its id on disk, and the app quit; stored gets what the app left in its
    // settings. Returns the bubble's server id, 0 when it did not come.
    uint showAlertAndQuit(QVariantMap& stored)
    {
        App first(*m_bus, m_state->path());
        first.controller.start();
        const Entry tea = first.store().add(QStringLiteral("Tea"), 0.5);
        const uint shown = first.waitForDelivery(NotificationIds::dueRequest(tea.id));
        // Delivery alone is not enough. The id has to be in the file before the App goes, or the
        // next run would know nothing of the bubble.
        if (shown == 0 || !QTest::qWaitFor([&] { return first.shownOnDisk() == QList<uint>{shown}; }, waitMs))
            return 0;
        // Copied while the App still exists, as its settings live in memory and go with it.
        stored = first.defaults.values;
        return shown;
    }

    // Kept for the whole run, unlike the three below, which init() makes anew and cleanup()
    // clears.
    QTemporaryDir m_data;
    std::unique_ptr<PrivateSessionBus> m_bus;
    std::unique_ptr<NotificationDaemonMock> m_daemon;
    std::unique_ptr<QTemporaryDir> m_state;
};

// Runs on a QCoreApplication: its event loop serves the timers and D-Bus signals, and no display
// is needed.
QTEST_GUILESS_MAIN(FreedesktopNotificationsTest)
#include "tst_freedesktopnotifications.moc"
