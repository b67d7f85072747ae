/*
 * Checks the arithmetic behind the pulled rope without painting anything: where the label box and
 * its text go, how far a pull has come as a fraction, which colour belongs to that fraction, and
 * how closely the covering rectangles follow the rope. A slot ending in _data fills a table, and
 * Qt Test runs the slot of the same name once for each row. The two are joined only by column
 * names and types, so they have to change together.
 */
#include "tray/ropegeometry.h"
#include "tray/warmpalette.h"

#include <QTest>
#include <cmath>
#include <limits>

Q_DECLARE_METATYPE(PullDirection)

class TestRopeGeometry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void labelBox_data()
    {
        // Rows stream their values in the order of these columns, and the types must match
        // exactly, hence 70.0 for a double and not 70.
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<QSizeF>("bounds");
        QTest::addColumn<double>("captionWidth");
        QTest::addColumn<double>("deadlineWidth");
        QTest::addColumn<QRectF>("expected");

        const QSizeF screen(1920, 1080);
        // Box width: the wider text + 30; height 74.
        QTest::newRow("left of the pointer, centred on it")
            << QPointF(800, 500) << screen << 70.0 << 90.0 << QRectF(800 - 120 - 12, 463, 120, 74);
        QTest::newRow("exactly enough room on the left")
            << QPointF(135, 500) << screen << 90.0 << 50.0 << QRectF(3, 463, 120, 74);
        // Together with the row before, this pins the limit: 135 - 120 - 12 leaves 3 and stays on
        // the left, 134 would leave 2, so the box flips to 134 + 12 = 146.
        QTest::newRow("too close to the left edge: right of it")
            << QPointF(134, 500) << screen << 90.0 << 50.0 << QRectF(146, 463, 120, 74);
        // Flipped, the box would run from 112 to 232, past the width of 200. It moves back to 200
        // - 4 - 120 = 76, even though it then lies over the pointer.
        QTest::newRow("right of it, kept 4 inside the right edge")
            << QPointF(100, 500) << QSizeF(200, 1080) << 90.0 << 50.0 << QRectF(76, 463, 120, 74);
        QTest::newRow("near the top: 2 below it")
            << QPointF(800, 10) << screen << 90.0 << 50.0 << QRectF(668, 2, 120, 74);
        QTest::newRow("near the bottom: 4 above it")
            << QPointF(800, 1075) << screen << 90.0 << 50.0 << QRectF(668, 1080 - 78, 120, 74);
        // A height of 74 can't fit in 60: the top limit asks for 2, the bottom one for 60 - 4 - 74
        // = -18, and the latter has to prevail.
        QTest::newRow("no room for both: the bottom wins")
            << QPointF(800, 30) << QSizeF(1920, 60) << 90.0 << 50.0 << QRectF(668, -18, 120, 74);
        QTest::newRow("a wider deadline sets the width")
            << QPointF(800, 500) << screen << 40.0 << 110.0 << QRectF(800 - 140 - 12, 463, 140, 74);
    }

    void labelBox()
    {
        QFETCH(QPointF, end);
        QFETCH(QSizeF, bounds);
        QFETCH(double, captionWidth);
        QFETCH(double, deadlineWidth);
        QFETCH(QRectF, expected);
        QCOMPARE(RopeGeometry::labelBox(end, bounds, captionWidth, deadlineWidth), expected);
    }

    void textLinesSitAroundTheMiddle()
    {
        const QRectF box(100, 200, 120, 74);
        // Caption's bottom 3 above the middle, deadline's 22 below it.
        QCOMPARE(RopeGeometry::captionLineBottom(box), 234.0);
        QCOMPARE(RopeGeometry::deadlineLineBottom(box), 259.0);
        QCOMPARE(RopeGeometry::textLeft(box), 115.0);
    }

    void depthFraction_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end");
        QTest::addColumn<PullDirection>("direction");
        QTest::addColumn<double>("expected");

        const auto down = PullDirection::Down;
        QTest::newRow("at the bottom edge") << QPointF(500, 80) << QPointF(500, 1080) << down << 1.0;
        QTest::newRow("half way") << QPointF(500, 80) << QPointF(900, 580) << down << 0.5;
        QTest::newRow("a few points") << QPointF(500, 80) << QPointF(500, 90) << down << 0.01;
        QTest::newRow("above the start") << QPointF(500, 80) << QPointF(500, 40) << down << 0.0;
        QTest::newRow("past the edge") << QPointF(500, 80) << QPointF(500, 2000) << down << 1.0;
        // Only 0.5 is left to the edge and all of it is travelled, yet the result is 0.5 and not
        // 1: so short a distance counts as 1 in the division.
        QTest::newRow("start on the bottom edge: not divided")
            << QPointF(500, 1079.5) << QPointF(500, 1080) << down << 0.5;
        QTest::newRow("not a number")
            << QPointF(500, 80) << QPointF(500, std::numeric_limits<double>::quiet_NaN()) << down << 0.0;
        QTest::newRow("upward to the top edge")
            << QPointF(500, 1000) << QPointF(500, 0) << PullDirection::Up << 1.0;
        QTest::newRow("upward half way")
            << QPointF(500, 1000) << QPointF(500, 500) << PullDirection::Up << 0.5;
    }

    void depthFraction()
    {
        QFETCH(QPointF, start);
        QFETCH(QPointF, end);
        QFETCH(PullDirection, direction);
        QFETCH(double, expected);
        const double t = RopeGeometry::depthFraction(start, end, QRectF(0, 0, 1920, 1080), direction);
        // An absolute tolerance also works for the rows expecting 0, where a relative comparison
        // would not. A NaN result fails, as it compares false.
        QVERIFY2(std::abs(t - expected) < 1e-9, qPrintable(QString::number(t)));
    }

    void gradientRunsCreamTanUmber()
    {
        auto rgb = [](double t) {
            const auto c = WarmPalette::gradientAt(t);
            return Rgb{static_cast<int>(std::lround(c[0] * 255)), static_cast<int>(std::lround(c[1] * 255)),
                       static_cast<int>(std::lround(c[2] * 255))};
        };
        QCOMPARE(rgb(0), WarmPalette::cream);
        QCOMPARE(rgb(0.5), WarmPalette::tan);
        QCOMPARE(rgb(1), WarmPalette::umber);
        // The extra parentheses keep the macro from splitting its arguments at the commas inside
        // the braces.
        QCOMPARE(rgb(0.1), (Rgb{245, 227, 205}));
        QCOMPARE(rgb(std::numeric_limits<double>::quiet_NaN()), WarmPalette::cream);
    }

    void longDiagonalCoversAStripNotItsBox()
    {
        const QPointF start(100, 30);
        const QPointF end(1500, 1000);
        double area = 0;
        // Overlapping rectangles are counted twice, so the sum can only overstate the covered
        // area. The limit is a tenth of the 1400 by 970 bounding box, 135800.
        for (const QRectF& rect : RopeGeometry::ropeCover(start, end))
            area += rect.width() * rect.height();
        QVERIFY2(area < 0.1 * 1400 * 970, qPrintable(QString::number(area)));
    }
};

QTEST_GUILESS_MAIN(TestRopeGeometry)
#include "tst_ropegeometry.moc"
