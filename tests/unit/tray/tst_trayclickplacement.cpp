/*
 * Checks how a click position reported by a tray host becomes a place for the panel: first whether
 * the position is believable, then the anchor and direction it leads to, and last the fallback
 * when there is no tray. Everything is computed from rectangles passed in, so no real screen is
 * needed.
 */
#include "tray/trayclickplacement.h"

#include <QTest>

// Where a StatusNotifierItem host's click puts the panel, on a 1366×768 screen whose bars reserve
// 32 px at the top.
class TestTrayClickPlacement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyClicksOnABarAtAnEdgeAreTrusted_data()
    {
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("top bar, right") << QPointF(1300, 16) << true;
        QTest::newRow("bottom bar") << QPointF(1300, 752) << true;
        QTest::newRow("left vertical bar") << QPointF(20, 400) << true;
        // Being near an edge is not enough: this point is 10 from the left and 14 from the top, as
        // a position measured within the icon would be, and has to be refused.
        QTest::newRow("inside the icon, waybar") << QPointF(10, 14) << false;
        QTest::newRow("the middle of the screen") << QPointF(683, 384) << false;
        // The height alone would fit the top bar, but 3000 lies beyond the width of 1366.
        QTest::newRow("off every screen") << QPointF(3000, 16) << false;
    }

    void onlyClicksOnABarAtAnEdgeAreTrusted()
    {
        QFETCH(QPointF, click);
        QFETCH(bool, trusted);
        QCOMPARE(TrayClickPlacement::isPlausibleClick(click, QRectF(0, 0, 1366, 768)), trusted);
    }

    void thePanelHangsFromTheNearerEdge_data()
    {
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<bool>("upward");
        QTest::newRow("in the top bar: below it") << QPointF(1300, 16) << QPointF(1300, 32) << false;
        // The work area runs from 32 to 736, so a click at 752 is in the bottom bar and the anchor
        // moves up to 736, the bar's inner edge.
        QTest::newRow("in the bottom bar: above it") << QPointF(1300, 752) << QPointF(1300, 736) << true;
        QTest::newRow("below the bar: past the click")
            << QPointF(1300, 100) << QPointF(1300, 100 + TrayClickPlacement::clickClearance) << false;
    }

    void thePanelHangsFromTheNearerEdge()
    {
        QFETCH(QPointF, click);
        QFETCH(QPointF, anchor);
        QFETCH(bool, upward);
        const auto placement =
            TrayClickPlacement::atClick(click, QRectF(0, 0, 1366, 768), QRectF(0, 32, 1366, 704));
        QCOMPARE(placement.anchor, anchor);
        // The direction travels through the table as a bool, which needs no metatype declaration
        // for the enum.
        QCOMPARE(placement.direction == PullDirection::Up, upward);
    }

    // No tray: the top centre, under a reserved bar, or clear of one the work area leaves out.
    void withoutATrayTheTopCentre()
    {
        const QRectF screen(0, 0, 1366, 768);
        // The middle is 1366 / 2 = 683. Where the work area equals the screen, no bar is known,
        // and a fixed clearance replaces the bar's height.
        QCOMPARE(TrayClickPlacement::topCentre(screen, QRectF(0, 32, 1366, 736)).anchor, QPointF(683, 32));
        QCOMPARE(TrayClickPlacement::topCentre(screen, screen).anchor,
                 QPointF(683, TrayClickPlacement::undescribedBarClearance));
    }
};

QTEST_GUILESS_MAIN(TestTrayClickPlacement)
#include "tst_trayclickplacement.moc"
