/*
 * Pins the curve that turns the length of a pull into a timer's seconds, first by distance alone
 * and then through pointer positions. In the second table the straight-line distance from the
 * origin is scaled by the stored sensitivity and by the Alt key before the curve applies, so each
 * row can be checked against the first table.
 */
#include "memorydefaults.h"
#include "store/preferences.h"
#include "tray/durationcurve.h"

#include <QTest>
#include <cmath>

class TestDurationCurve : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void curveTable_data()
    {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("seconds");
        QTest::newRow("0: lower bound") << 0.0 << 5.0;
        QTest::newRow("1") << 1.0 << 5.0;
        QTest::newRow("10") << 10.0 << 40.0;
        QTest::newRow("12") << 12.0 << 50.0;
        // On a straight line through 72 points = 300 s, 13.8 points give 57.5 s, halfway between
        // 55 and 60, and the upper step is taken.
        QTest::newRow("13.8: half step away from zero") << 13.8 << 60.0;
        QTest::newRow("72: segment bound inclusive") << 72.0 << 300.0;
        QTest::newRow("73") << 73.0 << 300.0;
        // The curve steepens after 72 points: the next 28 add another 300 s.
        QTest::newRow("100") << 100.0 << 600.0;
        QTest::newRow("118") << 118.0 << 840.0;
        QTest::newRow("156") << 156.0 << 1500.0;
        QTest::newRow("171") << 171.0 << 1800.0;
        QTest::newRow("172") << 172.0 << 1860.0;
        QTest::newRow("300") << 300.0 << 178.0 * 60;
        QTest::newRow("1400") << 1400.0 << 86400.0;
        QTest::newRow("1410: not capped") << 1410.0 << 86400.0 + 11 * 60;
        QTest::newRow("negative") << -40.0 << 5.0;
        // NaN compares false with every number, so an ordinary lower-bound test could let it
        // through; it has to end at the minimum too.
        QTest::newRow("not a number") << std::nan("") << 5.0;
    }

    void curveTable()
    {
        QFETCH(double, distance);
        QFETCH(double, seconds);
        QCOMPARE(DurationCurve::durationForDistance(distance, 1.0), seconds);
    }

    void pullScalesWithSensitivityAndAlt_data()
    {
        QTest::addColumn<QVariant>("dragScale");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("seconds");
        const QPointF origin(500, 20);
        // 144 / 2 = 72 points, which is 300 s in the table above.
        QTest::newRow("alt halves the distance") << QVariant() << true << origin + QPointF(0, 144) << 300.0;
        QTest::newRow("sensitivity 1.4") << QVariant(1.4) << false << origin + QPointF(0, 100) << 1200.0;
        // 100 * 0.7 = 70 points lie at about 292 s on the line, and here the result is a whole
        // minute, 300 s.
        QTest::newRow("sensitivity 0.7") << QVariant(0.7) << false << origin + QPointF(0, 100) << 300.0;
        QTest::newRow("sideways counts the same")
            << QVariant() << false << origin + QPointF(-100, 0) << 600.0;
        // The square root of 60² + 80² is 100, the same as a straight pull of 100.
        QTest::newRow("diagonal is straight-line")
            << QVariant() << false << origin + QPointF(60, 80) << 600.0;
        QTest::newRow("mistyped sensitivity")
            << QVariant(QStringLiteral("fast")) << false << origin + QPointF(0, 100) << 600.0;
    }

    void pullScalesWithSensitivityAndAlt()
    {
        QFETCH(QVariant, dragScale);
        QFETCH(bool, alt);
        QFETCH(QPointF, point);
        QFETCH(double, seconds);
        MemoryDefaults defaults;
        // An invalid variant means the key is absent, so those rows run on the default
        // sensitivity; the mistyped text must give the same result as that default.
        if (dragScale.isValid())
            defaults.values.insert(QStringLiteral("dragScale"), dragScale);
        const Preferences preferences(defaults);
        QCOMPARE(DurationCurve::pullDuration(preferences, alt, point, QPointF(500, 20)), seconds);
    }
};

QTEST_GUILESS_MAIN(TestDurationCurve)
#include "tst_durationcurve.moc"
