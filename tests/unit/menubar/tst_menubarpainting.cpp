/*
 * Paints the menu bar's rope and its bell pill into transparent off-screen images and checks
 * single pixels for colour and opacity. The rope tests build a Tether with rope(), draw it through
 * painted() and read the result at the tether's own coordinates, since the image is as large as
 * the bounds handed to TetherPainter. Pill tests draw through BellPainter in the same manner,
 * while the splitting of a duration label into lines is compared as plain strings. The tests share
 * no changing state, so their order does not matter.
 */
#include "menubar/bellpainter.h"
#include "menubar/palettecolors.h"
#include "menubar/tetherpainter.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// Lets a Tether travel through a QVariant, which the test table's Tether column and QFETCH rely
// on. It has to stand at global scope, ahead of their use.
Q_DECLARE_METATYPE(Tether)

namespace {

const QRectF bounds(0, 0, 800, 600);

Tether rope(QPointF start, QPointF end, bool retracting = false)
{
    Tether tether;
    tether.start = start;
    tether.end = end;
    // Both texts are filled in for retracting ropes too, so a missing label can only come from the
    // flag.
    tether.caption = QStringLiteral("In 1h 25m 30s");
    tether.deadline = QStringLiteral("At 10:42 PM");
    tether.retracting = retracting;
    return tether;
}

QImage painted(const Tether& tether)
{
    QImage image(bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // Starting from full transparency means that a non-zero alpha anywhere is something the
    // painter drew.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The region spans the whole image, so stray drawing is not hidden by asking for a smaller
    // area.
    TetherPainter::paint(painter, tether, bounds, PullDirection::Down, QRegion(bounds.toRect()));
    return image;
}

} // namespace

class TestMenuBarPainting : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ropeStaysInsideItsCoverage_data()
    {
        QTest::addColumn<Tether>("tether");
        QTest::newRow("straight down") << rope(QPointF(400, 10), QPointF(400, 300));
        QTest::newRow("long diagonal") << rope(QPointF(20, 10), QPointF(780, 590));
        QTest::newRow("near the left edge") << rope(QPointF(5, 10), QPointF(8, 200));
        QTest::newRow("near the bottom right") << rope(QPointF(700, 10), QPointF(795, 598));
        QTest::newRow("retracting") << rope(QPointF(400, 10), QPointF(300, 200), true);
    }

    // Anything drawn outside the coverage would never be erased when the rope moves on.
    void ropeStaysInsideItsCoverage()
    {
        QFETCH(Tether, tether);
        const QImage image = painted(tether);
        const QRegion coverage = TetherPainter::coverage(tether, bounds);
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y) {
            // The cast holds because the image format stores each pixel as one 32-bit QRgb.
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(line[x]) == 0)
                    continue;
                ++drawn;
                if (!coverage.contains(QPoint(x, y)))
                    QFAIL(qPrintable(QStringLiteral("drawn outside the coverage at %1,%2").arg(x).arg(y)));
            }
        }
        // Guards against an empty image, which would pass the loop. The shortest rope in the table
        // is about 190 points long and 4 wide, so some 760 pixels are expected from its band
        // alone.
        QVERIFY(drawn > 500);
    }

    void endKnobColouredByDepth()
    {
        // At the bottom edge the loose end is umber; a few points down it is nearly cream.
        const QImage deep = painted(rope(QPointF(400, 0), QPointF(400, 599.5)));
        QCOMPARE(QColor(deep.pixel(400, 596)).rgb(), PaletteColors::color(WarmPalette::umber).rgb());
        const QImage shallow = painted(rope(QPointF(400, 0), QPointF(400, 6)));
        const QColor near(shallow.pixel(400, 6));
        const QColor cream = PaletteColors::color(WarmPalette::cream);
        // The end lies 6 points down a height of 600, so a slight shift from cream is allowed.
        QVERIFY(std::abs(near.red() - cream.red()) <= 2 && std::abs(near.green() - cream.green()) <= 2);
    }

    void retractingRopeHasNoLabel()
    {
        const Tether pulling = rope(QPointF(400, 10), QPointF(400, 300));
        const QRectF box = TetherPainter::labelBox(pulling, bounds);
        const QPoint inside = box.center().toPoint();
        // Proves that the label is drawn at this point; otherwise the zero alpha expected below
        // would say nothing.
        QVERIFY(qAlpha(painted(pulling).pixel(inside)) > 0);
        Tether retracting = pulling;
        retracting.retracting = true;
        QCOMPARE(qAlpha(painted(retracting).pixel(inside)), 0);
    }

    void bandIsFourPointsWideOverItsShadow()
    {
        const QImage image = painted(rope(QPointF(400, 10), QPointF(400, 300)));
        // Across the rope at y = 150: the band covers x 398 to 402, the shadow 0.75 more each side.
        for (int x = 398; x < 402; ++x)
            QCOMPARE(qAlpha(image.pixel(x, 150)), 255);
        // Pixel x spans x to x + 1, so the shadow fills three quarters of columns 397 and 402 and
        // leaves 396 and 403 untouched.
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
        // The rope runs off to the right, so this pixel to the left bounds how far the drawing at
        // the press may spread.
        QCOMPARE(qAlpha(image.pixel(123 - 9, 40)), 0);
    }

    // A second number starts a new line, with or without a space before it. Words in between stay
    // on the first line and the space at the break is dropped: "1 t og 30 m" gives "1 t og" and
    // "30 m".
    void squareLines_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("hours and minutes")
            << QStringLiteral("1h 30m") << QStringList{QStringLiteral("1h"), QStringLiteral("30m")};
        QTest::newRow("minutes") << QStringLiteral("25m") << QStringList{QStringLiteral("25m")};
        QTest::newRow("seconds") << QStringLiteral("45s") << QStringList{QStringLiteral("45s")};
        QTest::newRow("no spaces") << QStringLiteral("1小时30分钟")
                                   << QStringList{QStringLiteral("1小时"), QStringLiteral("30分钟")};
        QTest::newRow("words between")
            << QStringLiteral("1 t og 30 m") << QStringList{QStringLiteral("1 t og"), QStringLiteral("30 m")};
        QTest::newRow("Arabic-Indic digits")
            << QStringLiteral("١ س و٣٠ د") << QStringList{QStringLiteral("١ س و"), QStringLiteral("٣٠ د")};
    }

    void squareLines()
    {
        QFETCH(QString, label);
        QFETCH(QStringList, lines);
        QCOMPARE(BellPainter::squareLines(label), lines);
    }

    void longerPillGrowsToTheRight()
    {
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
        // Two pixels past the short pill's width, at mid-height of the 22-pixel image, the short
        // pill has ended while the long one is still being drawn.
        QCOMPARE(qAlpha(shortPill.pixel(static_cast<int>(shortWidth) + 2, 11)), 0);
        QVERIFY(qAlpha(longPill.pixel(static_cast<int>(shortWidth) + 2, 11)) > 0);
    }
};

// Painting text needs a GUI application object for its fonts, so the guiless main would not do
// here.
QTEST_MAIN(TestMenuBarPainting)
#include "tst_menubarpainting.moc"
