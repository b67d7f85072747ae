/*
 * Drives an EntryStore with a hand-moved clock, in-memory defaults and a recording notification
 * center, then checks what it holds, what it saves and which alert calls it makes. The loading
 * cases pass false to the fixture, fill the defaults and then call makeStore(), because the stored
 * list is read while the store is being built. The other cases act on a ready store and compare
 * items(), the decoded saved list and the recorded calls. The write counter and the call log keep
 * running within a test, so later checks take a snapshot or clear the log first.
 */
#include "store/entrylistcodec.h"
#include "store/notificationids.h"
#include "storefixture.h"

#include <QSignalSpy>
#include <QTest>

namespace {
const QString entriesKey = QStringLiteral("entries");

// Decodes what was last saved, so a check sees what a restart would load and not the store's own
// memory. A value that does not decode gives an empty list, so a size of 1 also proves that the
// saved bytes are readable.
EntryList storedList(const MemoryDefaults& defaults)
{
    const std::optional<EntryList> list =
        EntryListCodec::decode(defaults.values.value(entriesKey).toByteArray());
    return list ? *list : EntryList{};
}
} // namespace

class TestTimers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void constructionLoadsWithoutSchedulingOrSaving()
    {
        StoreFixture f(false);
        Entry stored;
        stored.id = QUuid::createUuid();
        stored.title = QStringLiteral("kept");
        stored.duration = 60;
        // Due lies 60 seconds ahead, so the entry is still active when loaded and would qualify
        // for alerts. With a past due time the empty call log below would prove little.
        stored.due = f.clock.now() + 60;
        f.defaults.values.insert(entriesKey, EntryListCodec::encode({stored}));
        f.defaults.values.insert(QStringLiteral("sync"), true);
        EntryStore& store = f.makeStore();
        QCOMPARE(store.items().size(), 1);
        QCOMPARE(store.items().at(0).title, QStringLiteral("kept"));
        QCOMPARE(store.syncing(), true);
        // The inserts above go straight into the map and are not counted, so any write seen here
        // would come from the store.
        QCOMPARE(f.defaults.writes, 0);
        QVERIFY(f.center.calls.isEmpty());
    }

    void unreadableListStartsEmptyAndIsKeptAside_data()
    {
        // The column is a QVariant because the stored type is part of the case: the text "[]" is
        // well-formed JSON, yet it counts as unreadable because it is not bytes.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("malformed json") << QVariant(QByteArray("[{\"id\":"));
        // A missing member makes the whole list unreadable, unlike the damaged title in
        // unreadableEntriesAreLeftOutAndTheListKeptAside(), which costs just its own entry.
        QTest::newRow("element without completed") << QVariant(
            QByteArray(R"([{"id":"00000000-0000-4000-8000-00000000000A","title":"","duration":1,"due":2}])"));
        QTest::newRow("text instead of data") << QVariant(QStringLiteral("[]"));
        // A parser that recursed once per bracket could exhaust the stack here, so this row also
        // checks that decoding ends in an ordinary failure.
        QTest::newRow("200,000 nested arrays") << QVariant(QByteArray(200000, '['));
        // These brackets balance, 200,000 opening and 200,000 closing, and the entry around them
        // has the members a readable one needs. The depth inside the extra member x is what makes
        // the list unreadable.
        const QByteArray deepMember = QByteArray(200000, '[') + QByteArray(200000, ']');
        QTest::newRow("deep nesting in an unknown member") << QVariant(QByteArray(
            R"([{"id":"00000000-0000-4000-8000-00000000000A","title":"","duration":1,"due":2,"completed":false,"x":)" +
            deepMember + "}]"));
    }

    void unreadableListStartsEmptyAndIsKeptAside()
    {
        QFETCH(QVariant, stored);
        StoreFixture f(false);
        f.defaults.values.insert(entriesKey, stored);
        EntryStore& store = f.makeStore();
        QVERIFY(store.items().isEmpty());
        QCOMPARE(
            store.message(),
            QStringLiteral("Your reminders could not be read. The stored list was kept in memory:entries."));
        QCOMPARE(f.defaults.keptUnreadable.value(entriesKey), stored);
        QCOMPARE(f.defaults.values.value(entriesKey), stored); // untouched until the next save
        // The first save replaces the unreadable value with a list holding the new entry alone.
        // Had the old bytes stayed, storedList() would return 0 entries.
        store.add(QString(), 60);
        QCOMPARE(storedList(f.defaults).size(), 1);
    }

    void unreadableEntriesAreLeftOutAndTheListKeptAside()
    {
        StoreFixture f(false);
        Entry stored;
        stored.id = QUuid::createUuid();
        stored.title = QStringLiteral("kept");
        stored.duration = 60;
        stored.due = f.clock.now() + 60;
        QByteArray json = EntryListCodec::encode({stored});
        // Index 1 is just behind the opening bracket, so the bad object becomes the first element
        // and its trailing comma joins it to the good one. Its title is a lone high surrogate,
        // which is valid as a JSON escape but is not valid Unicode text.
        json.insert(1, R"({"id":"00000000-0000-4000-8000-00000000000A","title":"\ud800","duration":1,)"
                       R"("due":2,"completed":false},)");
        f.defaults.values.insert(entriesKey, json);
        EntryStore& store = f.makeStore();
        QCOMPARE(store.items().size(), 1);
        QCOMPARE(store.items().at(0).id, stored.id);
        QCOMPARE(store.unreadableListCopy(), QStringLiteral("memory:entries"));
        QCOMPARE(f.defaults.keptUnreadable.value(entriesKey), QVariant(json));
        QCOMPARE(store.message(), QStringLiteral("Some reminders could not be read and were left out. The "
                                                 "stored list was kept in memory:entries."));
        // Loading drops the bad entry in memory without saving. The stored value therefore changes
        // at the add below, which writes the kept entry and the new one.
        QCOMPARE(f.defaults.writes, 0);
        store.add(QStringLiteral("new"), 60);
        QCOMPARE(storedList(f.defaults).size(), 2);
        // The copy still holds the bytes as first found, bad entry included, after the save has
        // replaced the list.
        QCOMPARE(f.defaults.keptUnreadable.value(entriesKey), QVariant(json));
    }

    void addMakesSavesSchedulesAndReturns()
    {
        StoreFixture f;
        QSignalSpy itemsChanged(f.store.get(), &EntryStore::itemsChanged);
        const Entry timer = f.store->add(QStringLiteral("  tea "), 600);
        QCOMPARE(timer.title, QStringLiteral("  tea ")); // not trimmed at creation
        QCOMPARE(timer.due, f.clock.now() + 600);
        QVERIFY(!timer.completed);
        QVERIFY(!timer.reminderId);
        QCOMPARE(itemsChanged.count(), 1);
        QCOMPARE(storedList(f.defaults).size(), 1);
        // The comparison includes order: the due request comes first, then the advance request.
        QCOMPARE(f.center.pendingIdentifiers(), (QStringList{NotificationIds::dueRequest(timer.id),
                                                             NotificationIds::advanceRequest(timer.id)}));

        // A given due time wins over now plus duration. Here due is 7200 seconds ahead while the
        // duration stays 7100, so one cannot be derived from the other.
        const Moment chosen = f.clock.now() + 7200;
        const Entry reminder = f.store->add(QStringLiteral("Dentist"), 7100, chosen);
        QCOMPARE(reminder.due, chosen);
        QCOMPARE(reminder.duration, 7100.0);
        QCOMPARE(f.store->items().last().id, reminder.id);
    }

    void renameTrimsAndReschedulesOnlyActiveEntries()
    {
        StoreFixture f;
        const Entry active = f.store->add(QString(), 600);
        // Newlines and tabs are trimmed as well as spaces. The alert already pending under the
        // same identifier must then carry the new text.
        f.store->rename(active.id, QStringLiteral(" \n Laundry \t"));
        QCOMPARE(f.store->entry(active.id)->title, QStringLiteral("Laundry"));
        QCOMPARE(f.center.pending.value(NotificationIds::dueRequest(active.id)).body,
                 QStringLiteral("Laundry"));
        QCOMPARE(storedList(f.defaults).at(0).title, QStringLiteral("Laundry"));

        // A blank title is stored as empty. "Timer" stands in for it in the alert text and does
        // not become the title.
        f.store->rename(active.id, QStringLiteral("   "));
        QCOMPARE(f.store->entry(active.id)->title, QString());
        QCOMPARE(f.center.pending.value(NotificationIds::dueRequest(active.id)).body,
                 QStringLiteral("Timer"));

        // One second past the 600 second duration, so completeExpired() completes the entry. The
        // log is cleared after that, which leaves any recorded call to the rename alone.
        f.clock.advance(601);
        f.store->completeExpired();
        f.center.calls.clear();
        const int writes = f.defaults.writes;
        f.store->rename(active.id, QStringLiteral("done"));
        QCOMPARE(f.defaults.writes, writes + 1);
        QVERIFY2(f.center.calls.isEmpty(), "a completed entry gets no alerts");

        // An unknown id changes nothing and saves nothing; the one extra write comes from the
        // rename before it.
        f.store->rename(QUuid::createUuid(), QStringLiteral("nobody"));
        QCOMPARE(f.defaults.writes, writes + 1);
    }

    void removeTakesAlertsAndKeepsOrder()
    {
        StoreFixture f;
        const Entry a = f.store->add(QStringLiteral("a"), 100);
        const Entry b = f.store->add(QStringLiteral("b"), 200);
        const Entry c = f.store->add(QStringLiteral("c"), 300);
        f.center.calls.clear();
        // The random id matches no entry and must add no identifiers to the calls.
        f.store->remove({a.id, c.id, QUuid::createUuid()});
        QCOMPARE(f.store->items().size(), 1);
        QCOMPARE(f.store->items().at(0).id, b.id);
        const QStringList expected = NotificationIds::allRequests(a.id) + NotificationIds::allRequests(c.id);
        // One call per operation covers the whole batch, with the identifiers of a before those of
        // c.
        QCOMPARE(f.center.calls.size(), 2);
        QCOMPARE(f.center.calls.at(0).operation, QStringLiteral("removePending"));
        QCOMPARE(f.center.calls.at(0).identifiers, expected);
        QCOMPARE(f.center.calls.at(1).operation, QStringLiteral("removeDelivered"));
        QCOMPARE(f.center.calls.at(1).identifiers, expected);
        QCOMPARE(storedList(f.defaults).size(), 1);

        const int writes = f.defaults.writes;
        f.store->remove({});
        QCOMPARE(f.defaults.writes, writes + 1); // an empty set still saves
    }

    void completeExpiredMarksDueEntriesOnce()
    {
        StoreFixture f;
        const Entry soon = f.store->add(QString(), 10);
        const Entry later = f.store->add(QString(), 20);
        int writes = f.defaults.writes;
        f.store->completeExpired();
        QCOMPARE(f.defaults.writes, writes); // nothing expired, nothing written

        f.clock.advance(10); // due exactly now counts as expired
        f.store->completeExpired();
        QCOMPARE(f.store->entry(soon.id)->completed, true);
        QCOMPARE(f.store->entry(later.id)->completed, false);
        QCOMPARE(f.defaults.writes, writes + 1);
        QCOMPARE(storedList(f.defaults).at(0).completed, true);

        // The entry is already completed, so a repeated call finds nothing new and writes nothing.
        writes = f.defaults.writes;
        f.store->completeExpired();
        QCOMPARE(f.defaults.writes, writes);
    }

    void failedAlertEndsInMessage()
    {
        StoreFixture f;
        f.center.failAddsWith = QStringLiteral("The notification server refused the alert.");
        QSignalSpy messages(f.store.get(), &EntryStore::messageChanged);
        // The add goes through although its alert is refused; the failure shows up in message()
        // and is not returned to the caller.
        f.store->add(QString(), 60);
        QCOMPARE(f.store->message(), QStringLiteral("The notification server refused the alert."));
        // The count is left open because one add can hand over two alerts, and each of them may
        // fail.
        QVERIFY(messages.count() >= 1);
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// below it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTimers)
#include "tst_entrystore.moc"
