/*
 * Checks which alerts a store leaves pending for a timer, and with what text, against a fixture
 * whose clock the tests set and whose notification center records its calls and pending requests.
 * An entry can have two requests, a due alert and an earlier advance alert, found by identifiers
 * derived from its id. Entries go in through schedule or add; the tests then move the clock or
 * change a preference and read the center again. The call log keeps growing, so a test that looks
 * at its first call starts from a new fixture or clears the log beforehand.
 */
#include "store/notificationids.h"
#include "store/titletext.h"
#include "storefixture.h"

#include <QSignalSpy>
#include <QTest>

class TestScheduling : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The advance alert fires 300 s before the due moment and needs a trigger above zero: 600 s
    // ahead gives 600 - 300 = 300, 301 s gives 1, and 300 s would give 0, so none is made.
    void requestsFollowTheDueMoment_data()
    {
        QTest::addColumn<double>("secondsAhead");
        QTest::addColumn<bool>("advanceSetting");
        QTest::addColumn<double>("advanceTrigger"); // < 0: no advance request
        QTest::addColumn<double>("dueTrigger");     // < 0: no due request
        QTest::newRow("ten minutes") << 600.0 << true << 300.0 << 600.0;
        QTest::newRow("exactly 300 s: no advance") << 300.0 << true << -1.0 << 300.0;
        QTest::newRow("301 s: advance after 1 s") << 301.0 << true << 1.0 << 301.0;
        // A due moment still ahead gets a trigger of at least one second, so 0.4 s becomes 1.0. A
        // moment already passed is not raised to that minimum: it gets no request.
        QTest::newRow("0.4 s: one-second trigger") << 0.4 << true << -1.0 << 1.0;
        QTest::newRow("setting off") << 600.0 << false << -1.0 << 600.0;
        QTest::newRow("passed") << -5.0 << true << -1.0 << -1.0;
    }

    void requestsFollowTheDueMoment()
    {
        QFETCH(double, secondsAhead);
        QFETCH(bool, advanceSetting);
        QFETCH(double, advanceTrigger);
        QFETCH(double, dueTrigger);
        StoreFixture f;
        f.preferences.setAdvanceAlert(advanceSetting);
        Entry entry;
        entry.id = QUuid::createUuid();
        entry.due = f.clock.now() + secondsAhead;
        const QString dueId = NotificationIds::dueRequest(entry.id);
        const QString advanceId = NotificationIds::advanceRequest(entry.id);
        // Old requests are planted under both identifiers. Without them a row that expects no
        // request would pass even if schedule left an earlier one behind.
        f.center.pending.insert(dueId, {});
        f.center.pending.insert(advanceId, {});

        f.store->schedule(entry);

        // The old advance request is withdrawn first, and alone. Adding cannot be relied on to
        // replace it, because with the setting off or 300 s or less to go no new one is added.
        QCOMPARE(f.center.calls.at(0).operation, QStringLiteral("removePending"));
        QCOMPARE(f.center.calls.at(0).identifiers, QStringList{advanceId});
        QCOMPARE(f.center.pending.contains(advanceId), advanceTrigger >= 0);
        // QHash-style value() returns a default-built request for a missing key, so the fields are
        // compared only in rows that expect a request.
        if (advanceTrigger >= 0) {
            const NotificationRequest advance = f.center.pending.value(advanceId);
            QCOMPARE(advance.triggerSeconds, advanceTrigger);
            QCOMPARE(advance.title, QStringLiteral("Reminder in 5 minutes"));
            QCOMPARE(advance.categoryIdentifier, QString());
        }
        // In the passed row the planted due request must be gone too, although nothing takes its
        // place.
        QCOMPARE(f.center.pending.contains(dueId), dueTrigger >= 0);
        if (dueTrigger >= 0) {
            const NotificationRequest due = f.center.pending.value(dueId);
            QCOMPARE(due.triggerSeconds, dueTrigger);
            QCOMPARE(due.title, QStringLiteral("Reminder"));
            // The entry was given no title, so the body falls back to "Timer".
            QCOMPARE(due.body, QStringLiteral("Timer"));
            QCOMPARE(due.categoryIdentifier, QStringLiteral("zaved"));
            // The alert carries the entry's id as text, which lets whoever receives it find the
            // entry again.
            QCOMPARE(due.userInfo.value(QStringLiteral("entryID")).toString(), entry.idText());
            QVERIFY(due.defaultSound);
        }
    }

    // The notices are written when the alert is made, in its language, with the due time as the
    // locale writes it; the heads-up gets none.
    void dueAlertCarriesItsLateNotices_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("late");
        QTest::addColumn<QString>("asleep");
        QTest::newRow("English") << QString() << QStringLiteral("Due at 9:15 AM — shown late")
                                 << QStringLiteral("Due at 9:15 AM — shown late, the computer was asleep");
        QTest::newRow("French") << QStringLiteral("fr") << QStringLiteral("Prévu à 09:15 — affiché en retard")
                                << QStringLiteral(
                                       "Prévu à 09:15 — affiché en retard, l’ordinateur était en veille");
    }

    void dueAlertCarriesItsLateNotices()
    {
        QFETCH(QString, language);
        QFETCH(QString, late);
        QFETCH(QString, asleep);
        StoreFixture f;
        // Comes before add, because add writes the notices into the request.
        f.preferences.setUiLanguage(language);
        const Moment due = Moment::fromDateTime(QDateTime(QDate(2026, 5, 11), QTime(9, 15), Qt::LocalTime));
        // add counts its 3600 s from the clock, so the clock is put at 8:15 to make the entry due
        // at the 9:15 that the notices name.
        f.clock.set(due + -3600.0);
        const Entry entry = f.store->add(QStringLiteral("Tea"), 3600);

        const NotificationRequest alarm = f.center.pending.value(NotificationIds::dueRequest(entry.id));
        QCOMPARE(alarm.lateNotice, late);
        QCOMPARE(alarm.lateAsleepNotice, asleep);
        const NotificationRequest headsUp = f.center.pending.value(NotificationIds::advanceRequest(entry.id));
        QCOMPARE(headsUp.lateNotice, QString());
        QCOMPARE(headsUp.lateAsleepNotice, QString());
    }

    // A title of nothing but spaces names nothing: the entry is an untitled timer.
    void titleOfSpacesIsUntitled()
    {
        StoreFixture f;
        const Entry entry = f.store->add(QStringLiteral("   "), 60);
        QCOMPARE(entry.title, QString());
        QCOMPARE(f.center.pending.value(NotificationIds::dueRequest(entry.id)).body, QStringLiteral("Timer"));
    }

    void hugeTitleIsStoredWholeButAlertedInPart()
    {
        StoreFixture f;
        const QString huge(1 << 20, u'h');
        const Entry entry = f.store->add(huge, 600);
        QCOMPARE(f.store->entry(entry.id)->title.size(), huge.size());
        const QString body = f.center.pending.value(NotificationIds::dueRequest(entry.id)).body;
        // The limit includes the closing ellipsis, U+2026: the shortened text and that character
        // together must fit in maximumShown, while the store keeps all 1,048,576 characters.
        QVERIFY(body.size() <= TitleText::maximumShown);
        QVERIFY(body.endsWith(QChar(0x2026)));
    }

    void alertsAreWrittenInTheLanguageOfTheirMoment()
    {
        StoreFixture f;
        f.preferences.setUiLanguage(QStringLiteral("da"));
        const Entry entry = f.store->add(QString(), 600);
        const NotificationRequest due = f.center.pending.value(NotificationIds::dueRequest(entry.id));
        QCOMPARE(due.title, f.l10n.string(QStringLiteral("Reminder")));
        // The comparison above would also hold if the lookup fell back to English; this rules that
        // out.
        QVERIFY(due.title != QStringLiteral("Reminder"));
    }

    void resetAndRestoreRebuildActiveEntries()
    {
        StoreFixture f;
        const Entry far = f.store->add(QString(), 900);
        const Entry near = f.store->add(QString(), 200);
        const Entry done = f.store->add(QString(), 30);
        // After 60 s the first entry has 840 s left, the second 140 s, and the third, due at 30 s,
        // has expired and is completed by the next call.
        f.clock.advance(60);
        f.store->completeExpired();

        f.preferences.setAdvanceAlert(false);
        // Changing the setting already reschedules, so the log is cleared to make the first
        // recorded call the one from resetSchedules.
        f.center.calls.clear();
        f.store->resetSchedules();
        // A reset withdraws the advance alerts of all three entries in one call, the completed one
        // included, in the order they were added. The extra parentheses keep the commas inside the
        // braces from splitting the macro's arguments.
        QCOMPARE(f.center.calls.at(0).identifiers, (QStringList{NotificationIds::advanceRequest(far.id),
                                                                NotificationIds::advanceRequest(near.id),
                                                                NotificationIds::advanceRequest(done.id)}));
        for (const QString& id : f.center.pendingIdentifiers())
            QVERIFY2(!id.endsWith(NotificationIds::advanceSuffix), qPrintable(id));

        f.preferences.setAdvanceAlert(true);
        f.store->resetSchedules();
        // 840 s left is more than 300 s, so this entry gets its advance alert back.
        QVERIFY(f.center.pending.contains(NotificationIds::advanceRequest(far.id)));
        QVERIFY(!f.center.pending.contains(NotificationIds::advanceRequest(near.id))); // 140 s left

        f.center.calls.clear();
        f.store->restoreSchedules();
        // Restoring keeps the advance alerts: only the entry being scheduled anew has its own replaced.
        QCOMPARE(f.center.calls.at(0).identifiers, QStringList{NotificationIds::advanceRequest(far.id)});
        // A completed entry must not be alerted again, so no add call may name its due request.
        for (const auto& call : f.center.calls) {
            if (call.operation == u"add")
                QVERIFY(!call.identifiers.contains(NotificationIds::dueRequest(done.id)));
        }
    }

    // The setting takes effect at once, with no panel open; the same value again changes nothing.
    void advanceAlertSettingReschedulesActiveEntries()
    {
        StoreFixture f;
        const Entry entry = f.store->add(QString(), 900);
        const QString advance = NotificationIds::advanceRequest(entry.id);
        QVERIFY(f.center.pending.contains(advance));

        f.preferences.setAdvanceAlert(false);
        QVERIFY(!f.center.pending.contains(advance));
        QVERIFY(f.center.pending.contains(NotificationIds::dueRequest(entry.id)));
        // Clearing the log here makes an empty log prove that setting the same value caused no
        // call to the center.
        f.center.calls.clear();
        f.preferences.setAdvanceAlert(false);
        QVERIFY(f.center.calls.isEmpty());

        // The entry added earlier regains its advance alert from the setting alone, without being
        // added again or reset by hand.
        f.preferences.setAdvanceAlert(true);
        QVERIFY(f.center.pending.contains(advance));
    }

    // A new interface language is announced to the app once, with no panel open.
    void aNewLanguageIsAnnouncedOnce()
    {
        StoreFixture f;
        // The spy counts only signals sent after it is made, so it must exist before the language
        // changes.
        QSignalSpy posted(&f.l10n, &L10n::languageChanged);
        f.preferences.setUiLanguage(QStringLiteral("da"));
        QCOMPARE(posted.count(), 1);
        f.preferences.setUiLanguage(QStringLiteral("da"));
        QCOMPARE(posted.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestScheduling)
#include "tst_scheduling.moc"
