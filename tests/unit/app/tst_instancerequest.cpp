// The request that asks the running instance how a sync round ended: only a round number it could
// have given is taken, and the number survives the trip.
#include "app/instancerequest.h"

#include <QTest>

// The three tables work alike: a JSON line is decoded, and an accepted request is encoded and
// decoded again to show that the field survives both directions. A refused line must give no
// request and, for rounds and rules, a non-empty error.
class TestInstanceRequest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Zero can stand for refusal in the round column because zero is itself not a valid round.
    void syncResultRequests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<qint64>("round"); // 0: refused
        QTest::newRow("a round") << QByteArray(R"({"command":"sync-result","round":3})") << qint64(3);
        // 2^32 + 1, which would come back as 1 if the number were cut to 32 bits on the way.
        QTest::newRow("a large round")
            << QByteArray(R"({"command":"sync-result","round":4294967297})") << qint64(4294967297);
        QTest::newRow("no round") << QByteArray(R"({"command":"sync-result"})") << qint64(0);
        QTest::newRow("round zero") << QByteArray(R"({"command":"sync-result","round":0})") << qint64(0);
        QTest::newRow("negative") << QByteArray(R"({"command":"sync-result","round":-2})") << qint64(0);
        QTest::newRow("fraction") << QByteArray(R"({"command":"sync-result","round":1.5})") << qint64(0);
        // Text that looks like a number isn't converted; the JSON type has to be right.
        QTest::newRow("text") << QByteArray(R"({"command":"sync-result","round":"3"})") << qint64(0);
        // Doubles stop holding every whole number exactly past 2^53, and 1e300 is far beyond that
        // and beyond quint64 too.
        QTest::newRow("past exact numbers")
            << QByteArray(R"({"command":"sync-result","round":1e300})") << qint64(0);
        // A field that belongs to another command makes the whole request invalid instead of being
        // ignored.
        QTest::newRow("round on sync-now") << QByteArray(R"({"command":"sync-now","round":3})") << qint64(0);
    }

    void syncResultRequests()
    {
        QFETCH(QByteArray, line);
        QFETCH(qint64, round);
        const InstanceRequestDecode decoded = decodeInstanceRequest(line);
        // Refused rows end here, since there is no request to look into below.
        if (round == 0) {
            QVERIFY(!decoded.request);
            QVERIFY(!decoded.error.isEmpty());
            return;
        }
        QVERIFY2(decoded.request, qPrintable(decoded.error));
        QCOMPARE(decoded.request->kind, InstanceRequest::Kind::SyncResult);
        QCOMPARE(decoded.request->round, quint64(round));
        // Encoding must give a line that the decoder takes again, so a change to one side needs
        // the same change to the other.
        const InstanceRequestDecode again = decodeInstanceRequest(decoded.request->encode());
        QVERIFY(again.request);
        QCOMPARE(again.request->round, quint64(round));
    }

    void repeatRules_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("rule"); // "": refused
        QTest::newRow("at, weekdays")
            << QByteArray(R"({"command":"at","time":"09:15","repeat":"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"})")
            << "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR";
        QTest::newRow("start, every 45 minutes")
            << QByteArray(R"({"command":"start","seconds":60,"repeat":"FREQ=MINUTELY;INTERVAL=45"})")
            << "FREQ=MINUTELY;INTERVAL=45";
        QTest::newRow("not a rule") << QByteArray(R"({"command":"at","time":"09:15","repeat":"often"})")
                                    << "";
        QTest::newRow("not text") << QByteArray(R"({"command":"at","time":"09:15","repeat":1})") << "";
        // SECONDLY is a frequency in the iCalendar standard, so being well formed isn't enough:
        // the rule must also be of a kind the command line makes.
        QTest::newRow("a rule the command line never makes")
            << QByteArray(R"({"command":"at","time":"09:15","repeat":"FREQ=SECONDLY"})") << "";
        // In a raw string \r\n stays as JSON escapes, so the request is one line on the wire and
        // the break appears only once the value is decoded.
        QTest::newRow("a second line smuggled in")
            << QByteArray(R"({"command":"at","time":"09:15","repeat":"FREQ=DAILY\r\nX:y"})") << "";
        // A rule goes with at and start; on a list request it is refused.
        QTest::newRow("on a list") << QByteArray(R"({"command":"list","repeat":"FREQ=DAILY"})") << "";
    }

    void repeatRules()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, rule);
        const InstanceRequestDecode decoded = decodeInstanceRequest(line);
        if (rule.isEmpty()) {
            QVERIFY(!decoded.request);
            QVERIFY(!decoded.error.isEmpty());
            return;
        }
        QVERIFY2(decoded.request, qPrintable(decoded.error));
        QCOMPARE(decoded.request->repeat, rule);
        // The rule must come back character for character, semicolons and commas included.
        QCOMPARE(decodeInstanceRequest(decoded.request->encode()).request->repeat, rule);
    }

    void wordsRequests_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("words"); // "" when refused
        QTest::newRow("words") << QByteArray(R"({"command":"new","words":"tea 4m"})") << "tea 4m";
        QTest::newRow("none") << QByteArray(R"({"command":"new"})") << "";
        QTest::newRow("only spaces") << QByteArray(R"({"command":"new","words":"  "})") << "";
        QTest::newRow("not text") << QByteArray(R"({"command":"new","words":4})") << "";
        QTest::newRow("a line break") << QByteArray(R"({"command":"new","words":"tea\n4m"})") << "";
        // The title belongs inside the words, so a separate title field is refused, as --title is
        // beside --new on the command line.
        QTest::newRow("with a title") << QByteArray(R"({"command":"new","words":"4m","title":"tea"})") << "";
        QTest::newRow("words on start")
            << QByteArray(R"({"command":"start","seconds":60,"words":"x"})") << "";
    }

    void wordsRequests()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, words);
        const InstanceRequestDecode decoded = decodeInstanceRequest(line);
        // Checks both directions at once: rows with words must be accepted and rows without must
        // be refused.
        QCOMPARE(decoded.request.has_value(), !words.isEmpty());
        if (!decoded.request)
            return;
        QCOMPARE(decoded.request->words, words);
        QCOMPARE(decodeInstanceRequest(decoded.request->encode()).request->words, words);
    }
};

// Only decoding and encoding run here, with no socket and no running instance.
QTEST_GUILESS_MAIN(TestInstanceRequest)
#include "tst_instancerequest.moc"
