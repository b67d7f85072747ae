/*
 * Runs sync rounds between a local folder and a live Xandikos process, and checks both sides after
 * each change. Discovery comes first: it creates the list and leaves its address in a member that
 * the later test, sync() and other() depend on, so the order of the slots matters. sync() runs the
 * engine over the folder, while other() sends plain requests to the same collection as a second
 * client would. Server, folder and list live through the whole run, so each step starts from what
 * the step before it left.
 */
#include "caldavsync.h"
#include "davclient.h"
#include "discovery.h"
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "store/preferences.h"
#include "vdirreminders.h"
#include "xandikosserver.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The uid decides whether a second PUT changes an item or describes another one. Both arguments go
// in unescaped, so a comma, semicolon or line break in the summary would need escaping by the
// caller.
QByteArray todoText(const QByteArray& uid, const QByteArray& summary)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//Second client//EN\r\nBEGIN:VTODO\r\nUID:" +
           uid + "\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:" + summary +
           "\r\nDUE:20261205T090000Z\r\nSTATUS:NEEDS-ACTION\r\nEND:VTODO\r\nEND:VCALENDAR\r\n";
}

const QList<QPair<QByteArray, QByteArray>> calendarType{{"Content-Type", "text/calendar; charset=utf-8"}};

} // namespace

// The same engine against a second server, Xandikos: discovery, a list made by the app, and
// changes both ways, each side reading what the other wrote.
class TestXandikos : public QObject
{
    Q_OBJECT

    XandikosServer server;
    QTemporaryDir home;
    MemoryDefaults defaults;
    // Built from defaults, and l10n is built from this, so the three must stay declared in this
    // order.
    Preferences preferences{defaults};
    L10n l10n{preferences, {QStringLiteral("en")}, QStringLiteral("en_US")};
    // Empty until discoveryFindsTheHomeAndMakesAList() fills it.
    QUrl list;

    QString root() const { return home.filePath(QStringLiteral("reminders")); }
    QString folder() const { return root() + QStringLiteral("/errands"); }

    AccountRoundResult sync()
    {
        // A new round is built from the same paths on each call, so the round object itself
        // carries nothing over from the call before.
        AccountRound round;
        round.accountId = QStringLiteral("user");
        round.server = server.root();
        round.user = QStringLiteral("user");
        round.lists.append({list, folder(), home.filePath(QStringLiteral("errands.json")), QString()});
        return runAccountRound(round);
    }

    // What another client reads or writes, at the item's address.
    DavReply other(const QByteArray& method, const QString& name, const QByteArray& body = QByteArray())
    {
        DavClient client(server.root(), QString(), QString());
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!body.isEmpty())
            headers = calendarType;
        // The name is resolved as a relative address: against ".../errands/" the name "phone.ics"
        // gives ".../errands/phone.ics". Without the closing slash it would replace the last part
        // of the path instead.
        return client.send(method, list.resolved(QUrl(name)), body, headers);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A proxy named in the environment could otherwise be asked for the requests to 127.0.0.1.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"})
            qunsetenv(name);
        QVERIFY2(server.start(), qPrintable(server.errorString()));
        QVERIFY(QDir().mkpath(folder()));
    }

    void discoveryFindsTheHomeAndMakesAList()
    {
        DavClient client(server.root(), QStringLiteral("user"), QString());
        const DiscoveryResult found = discoverLists(client, server.root());
        QCOMPARE(found.failure, DavFailure::None);
        QVERIFY(found.home.isValid());
        DavReply reply;
        list = makeTaskList(client, found.home, QStringLiteral("Errands"), reply);
        QVERIFY2(list.isValid(), qPrintable(QString::number(reply.status)));
        // Asks the server a second time, so the check rests on what it now lists and not on what
        // makeTaskList() returned.
        const DiscoveryResult again = discoverLists(client, server.root());
        const bool listed =
            std::any_of(again.lists.cbegin(), again.lists.cend(), [this](const DiscoveredList& known) {
                return known.url.path() == list.path() && known.name == QLatin1String("Errands");
            });
        QVERIFY(listed);
    }

    void changesGoBothWays()
    {
        // Stops here when the discovery slot failed or was not run, for instance when this slot
        // alone is picked on the command line.
        QVERIFY(list.isValid());
        auto reminders = std::make_unique<VdirReminders>(root(), l10n);
        Reminder made;
        made.calendarIdentifier = QStringLiteral("errands");
        made.title = QStringLiteral("Post the parcel");
        made.dueDateComponents = DueDateComponents{2026, 12, 4, 10, 30, 0, QTimeZone::utc()};
        QCOMPARE(reminders->save(made), QString());

        // Made here: it is there, as written.
        AccountRoundResult result = sync();
        QCOMPARE(result.failure, DavFailure::None);
        // value(0) gives a default result when the round reports no list, so an empty answer fails
        // the comparison and does not read out of bounds.
        QCOMPARE(result.lists.value(0).uploaded, 1);
        // The test never sets the identifier itself; it is read from the reminder after the save.
        const QString ours = made.calendarItemIdentifier + QStringLiteral(".ics");
        DavReply there = other("GET", ours);
        QVERIFY2(there.ok(), qPrintable(QString::number(there.status)));
        QVERIFY(there.body.contains("SUMMARY:Post the parcel"));

        // Renamed here.
        made.title = QStringLiteral("Post the big parcel");
        QCOMPARE(reminders->save(made), QString());
        QCOMPARE(sync().failure, DavFailure::None);
        QVERIFY(other("GET", ours).body.contains("SUMMARY:Post the big parcel"));

        // Made there by another client, then renamed there.
        QVERIFY(other("PUT", QStringLiteral("phone.ics"), todoText("phone-1", "Call Ann")).ok());
        result = sync();
        QCOMPARE(result.failure, DavFailure::None);
        QCOMPARE(result.lists.value(0).downloaded, 1);
        QCOMPARE(reminders->calendarItem(QStringLiteral("phone-1")).reminder.title,
                 std::optional<QString>(QStringLiteral("Call Ann")));
        // Same address and same UID as before, so this is a change to a known item.
        QVERIFY(other("PUT", QStringLiteral("phone.ics"), todoText("phone-1", "Call Ann back")).ok());
        QCOMPARE(sync().failure, DavFailure::None);
        QTRY_COMPARE(reminders->calendarItem(QStringLiteral("phone-1")).reminder.title,
                     std::optional<QString>(QStringLiteral("Call Ann back")));

        // Nothing changed: one request, nothing fetched.
        result = sync();
        QCOMPARE(result.failure, DavFailure::None);
        QCOMPARE(result.requests, 1);
        QCOMPARE(result.itemsFetched, 0);

        // Deleted there, and deleted here.
        QVERIFY(other("DELETE", QStringLiteral("phone.ics")).ok());
        // One deletion on each side before a single round, which must carry both across and count
        // one each.
        QCOMPARE(reminders->remove(made), QString());
        result = sync();
        QCOMPARE(result.failure, DavFailure::None);
        QCOMPARE(result.lists.value(0).removedLocally, 1);
        QCOMPARE(result.lists.value(0).removedOnServer, 1);
        QCOMPARE(other("GET", ours).status, 404);
        QCOMPARE(QDir(folder()).entryList({QStringLiteral("*.ics")}, QDir::Files), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestXandikos)
#include "tst_xandikos.moc"
