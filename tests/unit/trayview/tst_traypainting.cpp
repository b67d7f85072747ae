/*
 * Paints ropes, countdowns, icons and pills into images in memory and inspects the pixels. The
 * images begin fully transparent, so an alpha above 0 marks what a painter has touched; that is
 * how the tests find stray drawing, missing labels and exact edges. The rope tests share one set
 * of bounds and two helpers, one building a rope and one painting it. The countdown tests mostly
 * check the computed layout instead, over several slot sizes and pixel ratios.
 */
#include "trayview/bellpainter.h"
#include "trayview/palettecolors.h"
#include "trayview/ropepainter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

Q_DECLARE_METATYPE(Rope)

namespace {

// The painting surface and the bounds given to the painter are the same, so rope coordinates are
// pixel coordinates, and the bottom edge that the depth colour refers to is at 600.
const QRectF bounds(0, 0, 800, 600);

Rope rope(QPointF start, QPointF end, bool retracting = false)
{
    Rope rope;
    rope.start = start;
    rope.end = end;
    rope.caption = QStringLiteral("In 1h 25m 30s");
    rope.deadline = QStringLiteral("At 10:42 PM");
    rope.retracting = retracting;
    return rope;
}

// The direction is fixed to Down and the region spans the whole image, so nothing is left out
// because of a partial repaint.
QImage painted(const Rope& rope)
{
    QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    RopePainter::paint(painter, rope, bounds, PullDirection::Down, QRegion(bounds.toRect()));
    return image;
}

} // namespace

class TestTrayPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ropeStaysInsideItsCoverage_data()
    {
        QTest::addColumn<Rope>("rope");
        QTest::newRow("straight down") << rope(QPointF(400, 10), QPointF(400, 300));
        QTest::newRow("long diagonal") << rope(QPointF(20, 10), QPointF(780, 590));
        QTest::newRow("near the left edge") << rope(QPointF(5, 10), QPointF(8, 200));
        QTest::newRow("near the bottom right") << rope(QPointF(700, 10), QPointF(795, 598));
        QTest::newRow("retracting") << rope(QPointF(400, 10), QPointF(300, 200), true);
    }

    // Anything drawn outside the coverage would never be erased when the rope moves on.
    void ropeStaysInsideItsCoverage()
    {
        QFETCH(Rope, rope);
        const QImage image = painted(rope);
        const QRegion coverage = RopePainter::coverage(rope, bounds);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            // The format has 32 bits per pixel, which is what allows a line to be read as QRgb;
            // constScanLine avoids detaching the image.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) == 0)
                    continue;
                ++drawn;
                // Even the faintest antialiased edge pixel counts as drawn, so the coverage has to
                // include the soft rim too.
                if (!coverage.contains(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("drawn outside the coverage at %1,%2").arg(x).arg(y)));
            }
        }
        // Without a minimum, a painter that drew nothing would pass.
        QVERIFY(drawn > 500);
    }

    void endKnobColouredByDepth()
    {
        // At the bottom edge the loose end is umber; a few points down it is nearly cream.
        const QImage deep = painted(rope(QPointF(400, 0), QPointF(400, 599.5)));
        // Comparing through rgb() leaves 8 bits per channel, while QColor equality would also see
        // finer differences and the colour model. The end at 599.5 is 0.999 of the way down.
        QCOMPARE(QColor(deep.pixel(400, 596)).rgb(), PaletteColors::color(WarmPalette::umber).rgb());
        const QImage shallow = painted(rope(QPointF(400, 0), QPointF(400, 6)));
        const QColor near(shallow.pixel(400, 6));
        const QColor cream = PaletteColors::color(WarmPalette::cream);
        // At 6 of 600 points the fraction is 0.01, already a little off pure cream, hence the
        // tolerance of 2.
        QVERIFY(std::abs(near.red() - cream.red()) <= 2 && std::abs(near.green() - cream.green()) <= 2);
    }

    void retractingRopeHasNoLabel()
    {
        const Rope pulling = rope(QPointF(400, 10), QPointF(400, 300));
        const QRectF box = RopePainter::labelBox(pulling, bounds);
        // The box lies beside the rope, so only the label can colour its centre. The position is
        // taken from the pulling rope and reused for the retracting one, which differs in nothing
        // but the flag.
        const QPoint inside = box.center().toPoint();
        QVERIFY(qAlpha(painted(pulling).pixel(inside)) > 0);
        Rope retracting = pulling;
        retracting.retracting = true;
        QCOMPARE(qAlpha(painted(retracting).pixel(inside)), 0);
    }

    void bandIsFourPointsWideOverItsShadow()
    {
        const QImage image = painted(rope(QPointF(400, 10), QPointF(400, 300)));
        // Across the rope at y = 150: the band covers x 398 to 402, the shadow 0.75 more each side.
        for (int x = 398; x < 402; ++x)
            QCOMPARE(qAlpha(image.pixel(x, 150)), 255);
        // Pixel 397 spans 397 to 398 and the shadow begins at 397.25, so it is partly covered; 402
        // mirrors it on the right. Both must show something, but stay under half opacity.
        for (int x : {397, 402}) {
            QVERIFY(qAlpha(image.pixel(x, 150)) > 0);
            QVERIFY(qAlpha(image.pixel(x, 150)) < 128);
        }
        QCOMPARE(qAlpha(image.pixel(396, 150)), 0);
        QCOMPARE(qAlpha(image.pixel(403, 150)), 0);
    }

    void ropeStartsAtThePress()
    {
        const QImage image = painted(rope(QPointF(123, 40), QPointF(300, 400)));
        QCOMPARE(QColor(image.pixel(123, 40)).rgb(), PaletteColors::color(WarmPalette::cream).rgb());
        // Nine pixels to the left must be clear, which bounds the size of the knob and shows it is
        // not shifted to that side.
        QCOMPARE(qAlpha(image.pixel(123 - 9, 40)), 0);
    }

    void squareLineChoices_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("split");
        QTest::newRow("hours and minutes")
            << QStringLiteral("1h 30m") << QStringList{QStringLiteral("1h"), QStringLiteral("30m")};
        // An empty list stands for a label that has no second choice.
        QTest::newRow("minutes") << QStringLiteral("25m") << QStringList();
        QTest::newRow("seconds") << QStringLiteral("45s") << QStringList();
        // Without spaces, the break has to be found where the second number begins.
        QTest::newRow("no spaces") << QStringLiteral("1小时30分钟")
                                   << QStringList{QStringLiteral("1小时"), QStringLiteral("30分钟")};
        QTest::newRow("Chinese unit under its number")
            << QStringLiteral("6分钟") << QStringList{QStringLiteral("6"), QStringLiteral("分钟")};
        QTest::newRow("words between")
            << QStringLiteral("1 t og 30 m") << QStringList{QStringLiteral("1 t og"), QStringLiteral("30 m")};
        // Digits of other scripts must be recognised as numbers too, or this label would not be
        // split.
        QTest::newRow("Arabic-Indic digits")
            << QStringLiteral("١ س و٣٠ د") << QStringList{QStringLiteral("١ س و"), QStringLiteral("٣٠ د")};
    }

    // The whole label on one line comes first; a split, where there is one, second.
    void squareLineChoices()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, split);
        const QList<QStringList> choices = BellPainter::squareLineChoices(label);
        QCOMPARE(choices.first(), QStringList{label});
        QCOMPARE(choices.size() > 1 ? choices.at(1) : QStringList(), split);
    }

    void squareCountdownFitsItsSlot_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("ratio");
        for (const char* label :
             {"5m", "59s", "25m", "1h 30m", "6分钟", "1小时30分钟", "٥ د", "1 گھنٹہ اور 30 منٹ"}) {
            // Each label appears at both ratios, and the row name carries both values so that a
            // failure can be traced.
            for (const double ratio : {1.0, 2.0})
                QTest::addRow("%s at %g", label, ratio) << QString::fromUtf8(label) << ratio;
        }
    }

    // Text as large as the slot allows, inside a disc that hugs it and lies inside the slot, for
    // every slot from a small tray to a large one and at scale 2: nothing is clipped.
    void squareCountdownFitsItsSlot()
    {
        QFETCH(QString, label);
        QFETCH(double, ratio);
        double previous = 0;
        for (const int side : {16, 22, 24, 32, 48, 64}) {
            // The image has side * ratio pixels but keeps side logical units: 24 at ratio 2 is 48
            // pixels wide, and the slot stays 24.
            QImage device(side * ratio, side * ratio, QImage::Format_ARGB32_Premultiplied);
            device.setDevicePixelRatio(ratio);
            const QRectF slot(0, 0, side, side);
            const BellPainter::SquareCountdownLayout layout =
                BellPainter::squareCountdownLayout(label, slot, &device);
            const QString where = QStringLiteral("%1 in %2 px").arg(label).arg(side);
            QVERIFY2(!layout.lines.isEmpty(), qPrintable(where));
            QVERIFY2(slot.contains(layout.disc), qPrintable(where));
            // The rounded corners reach in by 0.29 of their radius; the glyphs stay clear of them.
            const double corner = 0.2929 * layout.radius - 0.01;
            // On its diagonal, a rounded corner lies (1 - 1/√2) = 0.2929 of the radius in from
            // both sides. For a radius of 8 the disc shrinks by about 2.33 on every side, and ink
            // within that rectangle can't cross the arc. The 0.01 allows for rounding.
            QVERIFY2(layout.disc.adjusted(corner, corner, -corner, -corner).contains(layout.ink),
                     qPrintable(where));
            // The text takes most of the slot along one side.
            QVERIFY2(std::max(layout.ink.width(), layout.ink.height()) >= 0.62 * side, qPrintable(where));
            // The sides are visited in ascending order, so each must give a strictly larger font
            // than the one before; starting from 0 also demands a positive size for the first.
            QVERIFY2(layout.pixelSize > previous,
                     qPrintable(where + QStringLiteral(": grows with the tray")));
            previous = layout.pixelSize;
        }
    }

    void squareCountdownIsLegibleInASmallTray()
    {
        QImage device(24, 24, QImage::Format_ARGB32_Premultiplied);
        // "5m" stands about 10 px tall in a 24 px slot (it was 7).
        const auto minutes =
            BellPainter::squareCountdownLayout(QStringLiteral("5m"), QRectF(0, 0, 24, 24), &device);
        QVERIFY2(minutes.ink.height() >= 9.5, qPrintable(QString::number(minutes.ink.height())));
        // The Chinese unit goes under its number, where it is larger than on one line.
        const auto chinese =
            BellPainter::squareCountdownLayout(QStringLiteral("6分钟"), QRectF(0, 0, 24, 24), &device);
        QCOMPARE(chinese.lines, (QStringList{QStringLiteral("6"), QStringLiteral("分钟")}));
        QVERIFY2(chinese.pixelSize >= 9, qPrintable(QString::number(chinese.pixelSize)));
    }

    // Painted, nothing of the countdown falls outside its slot, whatever the pixel ratio.
    void squareCountdownPaintsInsideTheSlot()
    {
        for (const double ratio : {1.0, 2.0}) {
            // The slot covers x from 8 to 32 of 40 and the full height, so only the strips on the
            // left and right can reveal an overflow. At ratio 2 those limits become 16 and 64 in
            // device pixels, the unit in which pixel() counts.
            QImage image(QSize(40, 24) * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            BellPainter::paintSquareCountdown(painter, QRectF(8, 0, 24, 24), QStringLiteral("1h 30m"));
            painter.end();
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const bool inside = x >= 8 * ratio && x < 32 * ratio;
                    if (!inside)
                        QCOMPARE(qAlpha(image.pixel(x, y)), 0);
                }
            }
            // The slot's centre, 8 + 12 = 20 across and 12 down, must be painted, or an empty
            // image would pass.
            QVERIFY(qAlpha(image.pixel(20 * ratio, 12 * ratio)) > 0);
        }
    }

    void trayIconsHaveTheirSizeAndKeepTheirColours()
    {
        // The opaque sample sits three quarters of the way down, with integer division: for 22
        // that is x 11 and y 11 + 5 = 16.
        for (const int size : {16, 22, 48}) {
            const QImage bell = BellPainter::trayIcon(size, std::nullopt);
            QCOMPARE(bell.size(), QSize(size, size));
            // The disc is opaque in the middle and the corners stay clear.
            QCOMPARE(qAlpha(bell.pixel(size / 2, size / 2 + size / 4)), 255);
            QCOMPARE(qAlpha(bell.pixel(0, 0)), 0);
            // QImage compares contents here, so a label has to change the picture and not merely
            // be accepted.
            QVERIFY(BellPainter::trayIcon(size, QStringLiteral("5m")) != bell);
        }
    }

    void longerPillGrowsToTheRight()
    {
        // Both pills are drawn at scale 1 on canvases of equal size, so their pixels can be
        // compared column by column.
        auto pill = [](const QString& label) {
            QImage image(240, 22, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            BellPainter::paintPill(painter, label, 1.0);
            return image;
        };
        const QImage shortPill = pill(QStringLiteral("5m"));
        const QImage longPill = pill(QStringLiteral("23h 59m"));
        // The bell and the start of the text keep their places: the first 30 points are equal.
        QCOMPARE(shortPill.copy(0, 0, 30, 22), longPill.copy(0, 0, 30, 22));
        const double shortWidth = BellPainter::pillWidth(QStringLiteral("5m"), 1.0, &shortPill);
        const double longWidth = BellPainter::pillWidth(QStringLiteral("23h 59m"), 1.0, &longPill);
        QVERIFY(longWidth > shortWidth);
        // The sample lies 2 pixels past the end of the short pill at mid-height: clear there, but
        // painted in the long one, which shows that the added width is on the right.
        QCOMPARE(qAlpha(shortPill.pixel(static_cast<int>(shortWidth) + 2, 11)), 0);
        QVERIFY(qAlpha(longPill.pixel(static_cast<int>(shortWidth) + 2, 11)) > 0);
    }
};

// Measuring and drawing text needs fonts, and those need a GUI application, so the guiless main
// would not do here.
QTEST_MAIN(TestTrayPainting)
#include "tst_traypainting.moc"
