/*
 * Checks where a panel goes, given a screen area, an anchor on the tray bar, a wanted size and the
 * side it opens to. The panel is centred on the anchor 3 points from the bar, then held 4 points
 * inside the area, giving up height if there is too little room. Without an area, an anchor or a
 * positive size there is no frame. The last test checks how the opening side is derived from the
 * bar's place on its screen.
 */
#include "tray/panelplacement.h"

#include <QTest>

// The metatype declarations let these types be used as test data columns, and they must stand
// before the first such use.
Q_DECLARE_METATYPE(PullDirection)
Q_DECLARE_METATYPE(std::optional<QRectF>)
Q_DECLARE_METATYPE(std::optional<QPointF>)

class TestPanelPlacement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void frame_data()
    {
        QTest::addColumn<std::optional<QRectF>>("display");
        QTest::addColumn<std::optional<QPointF>>("anchor");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<PullDirection>("direction");
        QTest::addColumn<std::optional<QRectF>>("expected");

        const std::optional<QRectF> screen = QRectF(0, 0, 1920, 1080);
        const auto down = PullDirection::Down;
        QTest::newRow("centred under the bell, 3 below the bar")
            << screen << std::optional<QPointF>(QPointF(960, 26)) << QSizeF(300, 400) << down
            << std::optional<QRectF>(QRectF(810, 29, 300, 400));
        // Centred, the panel would start at 1900 - 150 = 1750; the right margin moves it back to
        // 1920 - 4 - 300 = 1616.
        QTest::newRow("near the right edge stays 4 inside")
            << screen << std::optional<QPointF>(QPointF(1900, 26)) << QSizeF(300, 400) << down
            << std::optional<QRectF>(QRectF(1616, 29, 300, 400));
        QTest::newRow("near the left edge stays 4 inside")
            << screen << std::optional<QPointF>(QPointF(20, 26)) << QSizeF(300, 400) << down
            << std::optional<QRectF>(QRectF(4, 29, 300, 400));
        // The right margin asks for 200 - 4 - 300 = -104 and the left one for 4. The left limit
        // must be applied last, or the panel would begin off the screen.
        QTest::newRow("narrower screen: the left margin wins")
            << std::optional<QRectF>(QRectF(0, 0, 200, 600)) << std::optional<QPointF>(QPointF(100, 26))
            << QSizeF(300, 400) << down << std::optional<QRectF>(QRectF(4, 29, 300, 400));
        // The edges are the screen's own, not the desktop's: 1920 + 1280 - 4 - 300 = 2896.
        QTest::newRow("second screen's own edges")
            << std::optional<QRectF>(QRectF(1920, 0, 1280, 1024)) << std::optional<QPointF>(QPointF(3180, 24))
            << QSizeF(300, 200) << down << std::optional<QRectF>(QRectF(2896, 27, 300, 200));
        // Opening upward, the panel's bottom is 3 above the anchor: 1054 - 3 - 400 = 651.
        QTest::newRow("tray at the bottom: above the bar")
            << screen << std::optional<QPointF>(QPointF(960, 1054)) << QSizeF(300, 400) << PullDirection::Up
            << std::optional<QRectF>(QRectF(810, 651, 300, 400));
        // 1366×768 with the tray's 26 points reserved at the top or the bottom.
        const std::optional<QRectF> workTop = QRectF(0, 26, 1366, 742);
        const std::optional<QRectF> workBottom = QRectF(0, 0, 1366, 742);
        // The area ends at 26 + 742 = 768, so the panel may reach 764; from its top at 29 that
        // leaves 735 of the 998 wanted.
        QTest::newRow("too tall below the bar: held 4 above the work area's bottom")
            << workTop << std::optional<QPointF>(QPointF(1300, 26)) << QSizeF(390, 998) << down
            << std::optional<QRectF>(QRectF(972, 29, 390, 735));
        // The bottom is fixed at 742 - 3 = 739 and the top may not pass 4, which again leaves 735.
        QTest::newRow("too tall above the bar: held 4 below the work area's top")
            << workBottom << std::optional<QPointF>(QPointF(1300, 742)) << QSizeF(390, 998)
            << PullDirection::Up << std::optional<QRectF>(QRectF(972, 4, 390, 735));
        // A height of just 735 must pass unshortened, which guards the limit against being off by
        // one.
        QTest::newRow("exactly the room there is")
            << workTop << std::optional<QPointF>(QPointF(683, 26)) << QSizeF(390, 735) << down
            << std::optional<QRectF>(QRectF(488, 29, 390, 735));
        // The left margin counts from the area's own edge: 48 + 4 = 52.
        QTest::newRow("work area beside a side panel")
            << std::optional<QRectF>(QRectF(48, 0, 1318, 768)) << std::optional<QPointF>(QPointF(60, 26))
            << QSizeF(390, 300) << down << std::optional<QRectF>(QRectF(52, 29, 390, 300));
        QTest::newRow("no screen") << std::optional<QRectF>() << std::optional<QPointF>(QPointF(960, 26))
                                   << QSizeF(300, 400) << down << std::optional<QRectF>();
        QTest::newRow("no anchor") << screen << std::optional<QPointF>() << QSizeF(300, 400) << down
                                   << std::optional<QRectF>();
        // A zero or negative size gives no frame at all, rather than an empty rectangle a caller
        // might show.
        QTest::newRow("no width") << screen << std::optional<QPointF>(QPointF(960, 26)) << QSizeF(0, 400)
                                  << down << std::optional<QRectF>();
        QTest::newRow("no height") << screen << std::optional<QPointF>(QPointF(960, 26)) << QSizeF(300, -1)
                                   << down << std::optional<QRectF>();
    }

    void frame()
    {
        QFETCH(std::optional<QRectF>, display);
        QFETCH(std::optional<QPointF>, anchor);
        QFETCH(QSizeF, size);
        QFETCH(PullDirection, direction);
        QFETCH(std::optional<QRectF>, expected);
        QCOMPARE(PanelPlacement::frame(display, anchor, size, direction), expected);
    }

    void growingContentKeepsTopEdge()
    {
        const QRectF screen(0, 0, 1920, 1080);
        const auto small =
            PanelPlacement::frame(screen, QPointF(960, 26), QSizeF(300, 200), PullDirection::Down);
        const auto large =
            PanelPlacement::frame(screen, QPointF(960, 26), QSizeF(300, 500), PullDirection::Down);
        // Both tops are 26 + 3 = 29, so a panel growing while open does not move away from the
        // bar.
        QCOMPARE(small->top(), large->top());
        // Above a bottom tray it is the bottom edge that stays.
        const auto smallUp =
            PanelPlacement::frame(screen, QPointF(960, 1054), QSizeF(300, 200), PullDirection::Up);
        const auto largeUp =
            PanelPlacement::frame(screen, QPointF(960, 1054), QSizeF(300, 500), PullDirection::Up);
        // QRectF's bottom is y plus height, so both are 1051: 851 + 200 and 551 + 500.
        QCOMPARE(smallUp->bottom(), largeUp->bottom());
    }

    void directionFollowsTheBar()
    {
        const QRectF screen(0, 0, 1920, 1080);
        QCOMPARE(Pull::directionFor(QRectF(0, 0, 1920, 26), screen), PullDirection::Down);
        QCOMPARE(Pull::directionFor(QRectF(0, 1054, 1920, 26), screen), PullDirection::Up);
        // The bar is judged against its own screen, here one that begins at x = 1920.
        QCOMPARE(Pull::directionFor(QRectF(1920, 1054, 1280, 26), QRectF(1920, 0, 1280, 1080)),
                 PullDirection::Up);
    }
};

QTEST_GUILESS_MAIN(TestPanelPlacement)
#include "tst_panelplacement.moc"
