/*
 * Runs the tray controller on in-memory defaults, a manual clock and a recording notification
 * center, and checks what passes between it and that center. A test prepares stored entries, time
 * and the permission answer, builds the app through Fixture, then calls start(), which registers
 * the category and schedules what is still due. After that, responses go in through the center's
 * handler and the effects are read from the store and from panelRequested.
 */
#include "appassembly.h"
#include "l10n/l10n.h"
#include "manualclock.h"
#include "memorydefaults.h"
#include "recordingnotificationcenter.h"
#include "store/notificationids.h"
#include "store/preferences.h"
#include "traycontroller.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The English text is also the lookup key, so it must match the controller's message character for
// character.
const QString refusal = QStringLiteral(
    "Turn on notifications for Brisvale Reminder in your desktop's settings to receive alerts.");

struct Fixture
{
    MemoryDefaults defaults;
    ManualClock clock;
    RecordingNotificationCenter center;

    // The app on these, made when the test is ready for it.
    AppAssembly& makeApp()
    {
        // The system languages are fixed so that the expected texts do not depend on the machine
        // running the test.
        AppAssemblyOptions options = AppAssemblyOptions::controllerOnly(defaults, clock, center);
        options.systemUiLanguages = {QStringLiteral("en-US")};
        options.systemLocaleName = QStringLiteral("en_US");
        app = std::make_unique<AppAssembly>(options);
        return *app;
    }
    // Declared last, so the app is destroyed before the defaults, clock and center it was built
    // on.
    std::unique_ptr<AppAssembly> app;
};

// Flattens each action to "category/action=title", so one comparison covers identifiers, titles
// and order. A category without actions adds nothing to the list.
QStringList actionTitles(const QList<NotificationCategory>& categories)
{
    QStringList result;
    for (const NotificationCategory& category : categories) {
        for (const NotificationAction& action : category.actions)
            result << category.identifier + u'/' + action.identifier + u'=' + action.title;
    }
    return result;
}

} // namespace

class TrayControllerNotificationsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUpRegistersTheCategoryInTheCurrentLanguage()
    {
        Fixture f;
        TrayController& controller = f.makeApp().controller();
        controller.start();
        QVERIFY(f.center.handler != nullptr);
        QCOMPARE(
            actionTitles(f.center.categories),
            (QStringList{QStringLiteral("zaved/five=In 5 minutes"), QStringLiteral("zaved/hour=In an hour"),
                         QStringLiteral("zaved/tomorrow=Tomorrow"), QStringLiteral("zaved/done=Done")}));
        QCOMPARE(f.center.defaultActionTitle, QStringLiteral("Open"));

        f.app->preferences().setUiLanguage(QStringLiteral("da"));
        // Nothing waits for events before the next comparison, so the category must be registered
        // again by the time this call returns.
        f.app->l10n().postLanguageChanged();
        QCOMPARE(
            actionTitles(f.center.categories),
            (QStringList{QStringLiteral("zaved/five=Om 5 minutter"), QStringLiteral("zaved/hour=Om en time"),
                         QStringLiteral("zaved/tomorrow=I morgen"), QStringLiteral("zaved/done=Udført")}));
        QCOMPARE(f.center.defaultActionTitle, QStringLiteral("Åbn"));
    }

    void authorizationRestoresSchedulesOrExplains_data()
    {
        QTest::addColumn<bool>("granted");
        QTest::newRow("granted") << true;
        QTest::newRow("refused") << false;
    }
    void authorizationRestoresSchedulesOrExplains()
    {
        QFETCH(bool, granted);
        Fixture f;
        Entry active;
        Entry expired;
        {
            // Entries stored by an earlier run.
            Preferences preferences(f.defaults);
            L10n l10n(preferences, {QStringLiteral("en-US")}, QStringLiteral("en_US"));
            // The earlier run has its own center, so what add() schedules there cannot be mistaken
            // for requests of the app under test.
            RecordingNotificationCenter earlier;
            EntryStore store(f.defaults, earlier, l10n, f.clock);
            active = store.add(QStringLiteral("Active"), 600.0);
            expired = store.add(QStringLiteral("Expired"), 10.0);
        }
        // Of the 600 seconds of the active entry 540 remain; the 10-second one ran out 50 seconds
        // ago.
        f.clock.advance(60.0);
        f.center.grantAuthorization = granted;
        TrayController& controller = f.makeApp().controller();
        // Building the app schedules nothing, so what is pending later comes from start().
        QVERIFY(f.center.pending.isEmpty());
        controller.start();

        if (granted) {
            // Two requests for the active entry and none for the expired one.
            QCOMPARE(f.center.pendingIdentifiers(),
                     (QStringList{NotificationIds::dueRequest(active.id),
                                  NotificationIds::advanceRequest(active.id)}));
            QCOMPARE(controller.store().message(), QString());
        } else {
            QVERIFY(f.center.pending.isEmpty());
            QCOMPARE(controller.store().message(), f.app->l10n().string(refusal));
            // Two empty strings would pass the comparison above, so the message must also hold
            // text.
            QVERIFY(!controller.store().message().isEmpty());
        }
    }

    void answersThroughTheCentreReachTheStore()
    {
        Fixture f;
        TrayController& controller = f.makeApp().controller();
        controller.start();
        QSignalSpy panel(&controller, &TrayController::panelRequested);
        const Entry entry = controller.store().add(QStringLiteral("Tea"), 60.0);
        const QVariantMap userInfo{{NotificationIds::userInfoEntryId, entry.idText()}};
        int completions = 0;

        // Answering "hour" adds a second entry with the same title and 3600 seconds, after the
        // original, without asking for the panel.
        f.center.handler->handleResponse({QStringLiteral("hour"), entry.idText(), userInfo},
                                         [&completions] { ++completions; });
        // The completion may arrive through the event loop, so the test waits for it before
        // reading the store.
        QTRY_COMPARE(completions, 1);
        QCOMPARE(controller.store().items().size(), 2);
        QCOMPARE(controller.store().items().at(1).title, QStringLiteral("Tea"));
        QCOMPARE(controller.store().items().at(1).duration, 3600.0);
        QCOMPARE(panel.size(), 0);

        // A click on the advance alert, which has only the click.
        f.center.handler->handleResponse(
            {QStringLiteral("default"), NotificationIds::advanceRequest(entry.id), userInfo},
            [&completions] { ++completions; });
        QTRY_COMPARE(completions, 2);
        QCOMPARE(panel.size(), 1);
        // A plain click opens the panel but adds no entry, so the count stays at two.
        QCOMPARE(controller.store().items().size(), 2);
    }
};

QTEST_GUILESS_MAIN(TrayControllerNotificationsTest)
#include "tst_traycontrollernotifications.moc"
