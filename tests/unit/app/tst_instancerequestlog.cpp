/*
 * Checks the record of answered requests that gives a repeat its earlier answer. A lookup needs
 * both the id and the line to match, and beyond a fixed capacity the oldest id is dropped first.
 */
#include "instancerequestlog.h"

#include <QTest>

class TestInstanceRequestLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void aRepeatGetsTheFirstAnswer()
    {
        InstanceRequestLog log;
        QVERIFY(!log.answerTo("a", "start 60"));
        log.remember("a", "start 60", "made");
        QCOMPARE(log.answerTo("a", "start 60"), std::optional<QByteArray>("made"));
        // Another request under a used id is no repeat.
        QVERIFY(log.knows("a"));
        QVERIFY(!log.answerTo("a", "start 61"));
        // A second line under the same id must not displace the first, whose answer stays "made".
        log.remember("a", "start 61", "made again");
        QCOMPARE(log.answerTo("a", "start 60"), std::optional<QByteArray>("made"));
    }

    void theOldestAreForgotten()
    {
        InstanceRequestLog log;
        // Running up to and including capacity adds one entry too many, so only "0" has to go.
        for (qsizetype i = 0; i <= InstanceRequestLog::capacity; ++i)
            log.remember(QString::number(i), "line", QByteArray::number(i));
        QVERIFY(!log.knows("0"));
        QCOMPARE(log.answerTo("1", "line"), std::optional<QByteArray>("1"));
        QCOMPARE(log.answerTo(QString::number(InstanceRequestLog::capacity), "line"),
                 std::optional<QByteArray>(QByteArray::number(InstanceRequestLog::capacity)));
    }
};

QTEST_GUILESS_MAIN(TestInstanceRequestLog)
#include "tst_instancerequestlog.moc"
