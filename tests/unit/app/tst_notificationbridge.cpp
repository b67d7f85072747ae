/*
 * Follows a notification answer from the thread it arrives on to the owner's callback.
 * handleResponse returns before anything is delivered; the callback runs later, from the main
 * thread's event loop. The completion must run once whether or not there is still an owner or a
 * bridge to take the answer. The tests therefore let the event loop turn with QTRY_COMPARE before
 * they judge the outcome.
 */
#include "notificationbridge.h"

#include <QTest>
#include <QThread>
#include <memory>

namespace {

// One call of the owner's callback, with the thread it ran on so that it can be compared with the
// main one.
struct Answer
{
    QString entryId;
    QString action;
    QThread* thread = nullptr;
};

NotificationResponse response(const QString& action, const QString& request, const QVariantMap& userInfo)
{
    return {action, request, userInfo};
}

const QString entryId = QStringLiteral("5C4E2F9A-3B1D-4E8F-9A2B-1C3D5E7F9A0B");

} // namespace

class NotificationBridgeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answerReachesTheOwnerLaterOnTheMainThreadAndCompletesOnce_data()
    {
        QTest::addColumn<bool>("fromAnotherThread");
        QTest::newRow("main thread") << false;
        QTest::newRow("other thread") << true;
    }
    void answerReachesTheOwnerLaterOnTheMainThreadAndCompletesOnce()
    {
        QFETCH(bool, fromAnotherThread);
        NotificationBridge bridge;
        QObject owner;
        QList<Answer> answers;
        bridge.setOwner(&owner, [&answers](const QString& id, const QString& action) {
            answers.append({id, action, QThread::currentThread()});
        });
        // Atomic because the completion is handed over from another thread in one row, and shared
        // so that a closure still queued after a failed check has a live counter.
        auto completions = std::make_shared<std::atomic_int>(0);
        const NotificationResponse r =
            response(QStringLiteral("five"), entryId, {{QStringLiteral("entryID"), entryId}});
        if (fromAnotherThread) {
            std::unique_ptr<QThread> thread(QThread::create(
                [&bridge, r, completions] { bridge.handleResponse(r, [completions] { ++*completions; }); }));
            thread->start();
            // wait() blocks the main thread without running its event loop, so nothing can be
            // delivered yet. A bridge that held its caller until the owner had answered would run
            // into the five seconds here.
            QVERIFY(thread->wait(5000));
        } else {
            bridge.handleResponse(r, [completions] { ++*completions; });
            // Nothing reaches the owner inside the centre's call.
            QVERIFY(answers.isEmpty());
            QCOMPARE(completions->load(), 0);
        }
        QTRY_COMPARE(completions->load(), 1);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.at(0).entryId, entryId);
        QCOMPARE(answers.at(0).action, QStringLiteral("five"));
        QCOMPARE(answers.at(0).thread, QThread::currentThread());
        // Keeps the event loop turning a little longer, so that a second completion still in the
        // queue would show up.
        QTest::qWait(50);
        QCOMPARE(completions->load(), 1);
    }

    void entryIdComesFromUserInfoWhenItIsText_data()
    {
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::addColumn<QString>("expected");
        // The suffix makes the request differ from the bare entry id, so the result shows which of
        // the two sources was used.
        const QString request = entryId + QStringLiteral(".fiveMinutes");
        QTest::newRow("text") << QVariantMap{{QStringLiteral("entryID"), entryId}} << entryId;
        QTest::newRow("absent") << QVariantMap{} << request;
        // A QVariant holding 42 converts to the text "42", so the type itself has to be checked,
        // not whether it can be converted.
        QTest::newRow("not text") << QVariantMap{{QStringLiteral("entryID"), 42}} << request;
        // The key differs only in the case of its last letter, and that is enough for it not to
        // count.
        QTest::newRow("other key") << QVariantMap{{QStringLiteral("entryId"), entryId}} << request;
    }
    void entryIdComesFromUserInfoWhenItIsText()
    {
        QFETCH(QVariantMap, userInfo);
        QFETCH(QString, expected);
        const NotificationResponse r =
            response(QStringLiteral("default"), entryId + QStringLiteral(".fiveMinutes"), userInfo);
        QCOMPARE(NotificationBridge::entryIdText(r), expected);
    }

    void ownerOrBridgeGoneStillCompletes_data()
    {
        QTest::addColumn<bool>("dropBridge");
        QTest::newRow("owner gone") << false;
        QTest::newRow("bridge gone") << true;
    }
    void ownerOrBridgeGoneStillCompletes()
    {
        QFETCH(bool, dropBridge);
        auto bridge = std::make_unique<NotificationBridge>();
        auto owner = std::make_unique<QObject>();
        int answers = 0;
        int completions = 0;
        bridge->setOwner(owner.get(), [&answers](const QString&, const QString&) { ++answers; });
        // The response is still waiting when the owner or bridge is destroyed below, because no
        // event loop runs in between.
        bridge->handleResponse(response(QStringLiteral("hour"), entryId, {}),
                               [&completions] { ++completions; });
        if (dropBridge)
            bridge.reset();
        else
            owner.reset();
        QTRY_COMPARE(completions, 1);
        // The callback may refer to things that went with its owner, so it must not run even
        // though the completion does.
        QCOMPARE(answers, 0);
    }

    void withoutOwnerOnlyCompletes()
    {
        NotificationBridge bridge;
        int completions = 0;
        bridge.handleResponse(response(QStringLiteral("default"), entryId, {}),
                              [&completions] { ++completions; });
        QTRY_COMPARE(completions, 1);
    }

    // The second call does nothing, so code paths that overlap may each complete the same
    // response.
    void completionRunsOnlyOnce()
    {
        int calls = 0;
        NotificationCompletion completion([&calls] { ++calls; });
        completion.call();
        completion.call();
        QCOMPARE(calls, 1);
    }
};

QTEST_GUILESS_MAIN(NotificationBridgeTest)
#include "tst_notificationbridge.moc"
