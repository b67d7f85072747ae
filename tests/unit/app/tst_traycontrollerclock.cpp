/*
 * Runs the tray controller on a settings file in a temporary directory, with a clock that moves
 * only by hand. Entries are loaded from the file into the store, start() makes the first pass over
 * them, and what it completes is written back. After that the tests call refreshCountdownLabel()
 * themselves instead of waiting for a tick. The controller's clock is expected to run while an
 * entry counts down and to sleep when none does.
 */
#include "appassembly.h"
#include "manualclock.h"
#include "plistdefaults.h"
#include "recordingnotificationcenter.h"
#include "store/preferences.h"
#include "storedentries.h"
#include "traycontroller.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fixes language and locale so that label texts such as "5m" do not depend on the machine. The
// arguments are taken by reference, and each test declares them before the app so that they
// outlive it.
AppAssemblyOptions options(UserDefaults& defaults, const Clock& clock, NotificationCenter& center)
{
    AppAssemblyOptions options = AppAssemblyOptions::controllerOnly(defaults, clock, center);
    options.systemUiLanguages = {QStringLiteral("en-US")};
    options.systemLocaleName = QStringLiteral("en-US");
    return options;
}

} // namespace

class TestTrayControllerClock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstTickCompletesExpiredEntriesAndRewritesTheStoredForm()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.plist");
        QVERIFY(QFile::copy(BRISVALE_FIXTURES_DIR "/defaults-with-entries.plist", path));
        // QFile::copy carries the permissions over, so a copy of a read-only fixture could not be
        // saved to without this.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        PlistDefaults defaults(path);
        // 800000000 lies between the two stored due times, 700000000.5 and 2000000000.25: one
        // entry has expired and the other still waits.
        ManualClock clock(Moment::fromReferenceSeconds(800000000.0));
        RecordingNotificationCenter center;
        AppAssembly app(options(defaults, clock, center));
        TrayController& controller = app.controller();
        QCOMPARE(controller.store().items().size(), 2);

        controller.start();

        // Reads the file and not the store, which shows that start() has already saved by the time
        // it returns.
        const QJsonArray entries = storedEntries(path);
        QCOMPARE(entries.size(), 2);
        const QJsonObject expired = entries.at(0).toObject();
        QCOMPARE(expired.value("id").toString(), QStringLiteral("3F2504E0-4F89-41D3-9A0C-0305E82C3301"));
        QCOMPARE(expired.value("completed").toBool(), true);
        QCOMPARE(expired.value("due").toDouble(), 700000000.5);
        QCOMPARE(expired.value("duration").toDouble(), 300.0);
        // The key itself must be absent; an empty value under it would fail too.
        QVERIFY(!expired.contains("reminderID"));
        const QJsonObject waiting = entries.at(1).toObject();
        QCOMPARE(waiting.value("id").toString(), QStringLiteral("9B2E4C1A-7D3F-4E8A-B1C2-D3E4F5A6B7C8"));
        QCOMPARE(waiting.value("completed").toBool(), false);
        // QCOMPARE allows doubles a relative error of about 10^-12, here some 0.002 seconds, so a
        // lost quarter second would still be caught.
        QCOMPARE(waiting.value("due").toDouble(), 2000000000.25);
        QCOMPARE(waiting.value("reminderID").toString(), QStringLiteral("x-apple-reminder://1"));
        QVERIFY2(!waiting.contains("note"), "unknown members are gone after the save");
        // The count also catches a leftover member under a name other than "note".
        QCOMPARE(waiting.keys().size(), 6);

        // The other settings are untouched and keep their types.
        QCOMPARE(defaults.object("dragScale"), QVariant(1.4));
        QCOMPARE(defaults.object("advanceAlert"), QVariant(QStringLiteral("yes please")));
        QVERIFY(controller.currentCountdownLabel().has_value());
        QVERIFY(controller.clockRunning());
    }

    void clockSleepsWhileNothingCountsDown()
    {
        QTemporaryDir dir;
        // No file exists at this path yet, so the store starts empty.
        PlistDefaults defaults(dir.filePath("defaults.plist"));
        ManualClock clock;
        RecordingNotificationCenter center;
        AppAssembly app(options(defaults, clock, center));
        TrayController& controller = app.controller();
        Preferences& preferences = app.preferences();
        // Attached before start(), so that a label change made during it would be counted.
        QSignalSpy labels(&controller, &TrayController::countdownLabelChanged);

        controller.start();
        QVERIFY(!controller.clockRunning());
        QVERIFY(!controller.currentCountdownLabel());
        QCOMPARE(labels.count(), 0);

        controller.store().add(QString(), 250);
        QVERIFY2(controller.clockRunning(), "an added entry wakes the clock");
        controller.refreshCountdownLabel();
        // 250 seconds are 4 minutes 10 seconds, so minutes are rounded up.
        QCOMPARE(controller.currentCountdownLabel(), std::optional<QString>(QStringLiteral("5m")));
        QCOMPARE(labels.count(), 1);
        controller.refreshCountdownLabel();
        QCOMPARE(labels.count(), 1); // an unchanged label redraws nothing

        clock.advance(191); // 59 s left: seconds now
        controller.refreshCountdownLabel();
        QCOMPARE(controller.currentCountdownLabel(), std::optional<QString>(QStringLiteral("59s")));

        // Switching the countdown off clears the label while the entry is still active. It is
        // switched on again so that the missing label at the end can only come from expiry.
        preferences.setCountdown(false);
        controller.refreshCountdownLabel();
        QVERIFY(!controller.currentCountdownLabel());
        preferences.setCountdown(true);

        // 191 + 59 = 250, the full duration: an entry is complete at its due moment, not only
        // after it.
        clock.advance(59);
        controller.refreshCountdownLabel();
        QVERIFY(controller.store().items().at(0).completed);
        QVERIFY(!controller.currentCountdownLabel());
        QVERIFY2(!controller.clockRunning(), "nothing active: the clock sleeps");
    }
};

QTEST_GUILESS_MAIN(TestTrayControllerClock)
#include "tst_traycontrollerclock.moc"
