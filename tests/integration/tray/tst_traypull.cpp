/*
 * Drives a tray icon with synthetic pointer and keyboard input on a virtual display and checks the
 * overlay, panel, tooltip and stored entries that result. main picks the tray edge and starts the
 * run; the one fixture is started in initTestCase and shared by the tests, with init resetting it
 * in between. Input reaches the controller as events some time after it is sent, so expected
 * changes are polled with the QTRY macros. Where nothing should happen there is nothing to poll
 * for, so settle lets time pass before the check.
 */
#include "tooltipwindow.h"
#include "tray/statusitem.h"
#include "traycontroller.h"
#include "trayfixture.h"
#include "trayview/anchoredpanel.h"
#include "trayview/ropeoverlay.h"

#include <QQuickItem>
#include <QQuickWindow>

// The pull and the panel with the tray at the top of the screen, as a user drives them.
class TestTrayPull : public QObject
{
    Q_OBJECT
public:
    explicit TestTrayPull(const VirtualDisplay& display) : m_display(display), m_fixture(display) {}

private:
    // Held by reference, so the display must outlive this object; the tests read the screen size
    // from it.
    const VirtualDisplay& m_display;
    TrayFixture m_fixture;

    TrayController& controller() { return m_fixture.controller(); }
    // The window can be null, so that is tested first. isVisible comes before winId, which would
    // otherwise create a native window for one that was never shown.
    bool panelShown()
    {
        QQuickWindow* window = controller().panel().window();
        return window && window->isVisible() && TrayFixture::viewable(window->winId());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        // The bell is docked in the tray's bar at the top.
        QVERIFY(m_fixture.bar().contains(m_fixture.bell()));
        // The frame checks below expect the panel 3 points under the bar's bottom, which holds
        // only for a bar at the top edge.
        QCOMPARE(m_fixture.bar().top(), 0.0);
        QVERIFY(!controller().clockRunning());
        QVERIFY(!m_fixture.screenshot(QStringLiteral("tray-bell.png")).isEmpty());
    }

    // Qt Test calls this before each test function and again before each data row, so the rows of
    // clickElsewhereHides also start with a hidden panel and no entries.
    void init()
    {
        m_fixture.moveAway();
        controller().panel().hide();
        m_fixture.clearEntries();
        TrayFixture::settle(100);
    }

    // One pull is sampled at two depths: 72 points down the caption reads "In 5m", and 100 points
    // down the release stores 600 seconds, which is 10 × 60 and shows as "10m".
    void pullMakesTenMinuteTimerThenPrompt()
    {
        m_fixture.pressAndDrag(0, 72);
        // The overlay is null until a pull starts. It must be exposed, not merely visible, because
        // a screenshot of it follows.
        QTRY_VERIFY(controller().overlay() && controller().overlay()->isExposed());
        QCOMPARE(controller().overlay()->rope().caption, QStringLiteral("In 5m"));
        const QString rope = m_fixture.screenshot(QStringLiteral("rope-mid-pull.png"));
        QVERIFY(!rope.isEmpty());
        qInfo("rope mid-pull: %s", qPrintable(rope));

        m_fixture.moveFromBell(0, 100);
        TrayFixture::settle(60);
        m_fixture.release();

        // Waiting for the size comes first: constFirst on an empty list is not allowed, and a
        // failed wait leaves the function here.
        QTRY_COMPARE(m_fixture.storedEntries().size(), 1);
        const Entry stored = m_fixture.storedEntries().constFirst();
        QCOMPARE(stored.title, QString());
        QCOMPARE(stored.duration, 600.0);
        QVERIFY(!stored.completed);
        // The rope snaps back, then the quick title prompt opens under the bell.
        QTRY_VERIFY(panelShown());
        QVERIFY(controller().lastActiveTitle());
        QVERIFY(!controller().overlay());
        const QRectF frame = controller().panel().frame();
        QCOMPARE(frame.top(), m_fixture.bar().bottom() + 3);
        QVERIFY(frame.right() <= m_display.options().size.width() - 4);
        QCOMPARE(controller().currentCountdownLabel(), QStringLiteral("10m"));
        QVERIFY(controller().clockRunning());
        qInfo("quick title prompt: %s",
              qPrintable(m_fixture.screenshot(QStringLiteral("quick-title-prompt.png"))));

        // A title typed into the prompt names the timer, once the prompt has the keyboard.
        QTRY_VERIFY(controller().panel().window()->isActive());
        m_fixture.xdotool({QStringLiteral("type"), QStringLiteral("Tea")});
        m_fixture.xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        // The entry has been there since the release, so this waits only for its empty title to
        // change.
        QTRY_COMPARE(m_fixture.storedEntries().constFirst().title, QStringLiteral("Tea"));
        QTRY_VERIFY(!panelShown());
        // This tray keeps the icon's slot as it is: the countdown is drawn inside it, not cut off.
        QVERIFY(m_fixture.bar().contains(m_fixture.bell()));
        // A bell 24 high must stay under 36 wide, so a slot stretched to fit the countdown text
        // would fail.
        QVERIFY(m_fixture.bell().width() < m_fixture.bell().height() * 1.5);
        qInfo("countdown in the tray: %s", qPrintable(m_fixture.screenshot(QStringLiteral("pill.png"))));
    }

    void backWithinFivePointsMakesNothing()
    {
        m_fixture.pressAndDrag(0, 60);
        QTRY_VERIFY(controller().overlay() && controller().overlay()->isVisible());
        m_fixture.moveFromBell(0, 30);
        TrayFixture::settle(30);
        m_fixture.moveFromBell(0, 3);
        // No null check here: back at 3 points with the button still down, the overlay is hidden
        // but still exists. It is expected to be null only after the release.
        QTRY_VERIFY(!controller().overlay()->isVisible());
        m_fixture.release();
        // The store is empty already, so checking at once would miss an entry made late by the
        // release.
        TrayFixture::settle(300);
        QVERIFY(m_fixture.storedEntries().isEmpty());
        QVERIFY(!panelShown());
        QVERIFY(!controller().overlay());
        QVERIFY(!controller().gesture().inProgress());
    }

    void escapeMakesNothing()
    {
        m_fixture.pressAndDrag(0, 80);
        QTRY_VERIFY(controller().overlay() && controller().overlay()->isVisible());
        m_fixture.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        // Gone at once, without snapping back.
        QTRY_VERIFY(!controller().overlay());
        // Checked while the button is still held: Escape itself must end the gesture, and the
        // release that follows must not store anything.
        QVERIFY(!controller().gesture().inProgress());
        m_fixture.release();
        TrayFixture::settle(300);
        QVERIFY(m_fixture.storedEntries().isEmpty());
        QVERIFY(!panelShown());
    }

    void clickOpensSecondClickCloses()
    {
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        // This flag tells the two ways of opening apart: false after a plain click, true for the
        // prompt after a pull.
        QVERIFY(!controller().lastActiveTitle());
        const QRectF frame = controller().panel().frame();
        QCOMPARE(frame.top(), m_fixture.bar().bottom() + 3);
        qInfo("open panel: %s", qPrintable(m_fixture.screenshot(QStringLiteral("panel-open.png"))));

        m_fixture.clickBell();
        QTRY_VERIFY(!panelShown());
        // A second click that both dismissed the panel and toggled it would close it and open it
        // again; the wait and the repeated check catch that.
        TrayFixture::settle(300);
        QVERIFY(!panelShown());
        QVERIFY(m_fixture.storedEntries().isEmpty());
        // The next opening makes its content afresh; the closed panel keeps none.
        QVERIFY(!controller().panel().content());
    }

    void hoverShowsTooltip()
    {
        m_fixture.click(m_fixture.bell().center() + QPointF(0, 200)); // only to move there
        m_fixture.xdotool({QStringLiteral("mousemove"),
                           QString::number(qRound(m_fixture.bell().center().x())),
                           QString::number(qRound(m_fixture.bell().center().y()))});
        TooltipWindow* tip = nullptr;
        // The macro evaluates its expression again on each try, so the lambda is called in place
        // and scans the current windows every time. It leaves the match in tip for the checks
        // below.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QWindowList windows = QGuiApplication::topLevelWindows();
                for (QWindow* window : windows) {
                    if (auto* candidate = qobject_cast<TooltipWindow*>(window);
                        candidate && candidate->isVisible())
                        tip = candidate;
                }
                return tip != nullptr;
            }(),
            5000);
        QCOMPARE(tip->text(), QStringLiteral("Click to view reminders · Drag down to set a timer"));
        // The tooltip hangs below the bell. For the right edge, QRect::right() is left + width -
        // 1, so a tip at 100 that is 50 wide gives 149 and needs the added 1.
        QVERIFY(tip->geometry().top() >= m_fixture.bell().bottom());
        // Near the screen's right edge it stays 4 points inside, as the panel does.
        QVERIFY(tip->geometry().right() + 1 <= m_display.options().size.width() - 4);
        m_fixture.moveAway();
        QTRY_VERIFY(!tip->isVisible());
    }

    void pullFromThePanelsHandle()
    {
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        // Once the panel has taken its content's size.
        QTRY_VERIFY(
            controller().panel().frame().contains(m_fixture.panelItemCentre(QStringLiteral("pullHintCard"))));
        TrayFixture::settle(200);
        // Taken once, after the panel has settled, and reused for every move, since the panel and
        // this item go away during the pull.
        const QPointF grip = m_fixture.panelItemCentre(QStringLiteral("pullHintCard"));
        m_fixture.xdotool({QStringLiteral("mousemove"), QString::number(qRound(grip.x())),
                           QString::number(qRound(grip.y())), QStringLiteral("mousedown"),
                           QStringLiteral("1")});
        QTRY_VERIFY(controller().gesture().inProgress());
        QVERIFY(controller().gesture().fromHandle());
        // Still open until the pull reaches 5 points.
        m_fixture.xdotool({QStringLiteral("mousemove"), QString::number(qRound(grip.x())),
                           QString::number(qRound(grip.y()) + 3)});
        TrayFixture::settle(100);
        QVERIFY(panelShown());
        // Moves in steps to 20, 40, 60, 80 and 100, ending at the depth that also gives 600
        // seconds when pulling from the bell.
        for (int dy = 20; dy <= 100; dy += 20) {
            m_fixture.xdotool({QStringLiteral("mousemove"), QString::number(qRound(grip.x())),
                               QString::number(qRound(grip.y()) + dy)});
            TrayFixture::settle(20);
        }
        QTRY_VERIFY(!panelShown());
        QTRY_VERIFY(controller().overlay() && controller().overlay()->isVisible());
        m_fixture.release();

        QTRY_COMPARE(m_fixture.storedEntries().size(), 1);
        QCOMPARE(m_fixture.storedEntries().constFirst().duration, 600.0);
        // The real prompt follows in the anchored window; Escape with no title drops the timer.
        QTRY_VERIFY(panelShown());
        QVERIFY(controller().lastActiveTitle());
        // The title field shows that this is the prompt and not the full panel opened again.
        QVERIFY(m_fixture.panelItem(QStringLiteral("titleField")));
        QTRY_VERIFY(controller().panel().window()->isActive());
        m_fixture.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(m_fixture.storedEntries().isEmpty());
        QTRY_VERIFY(!panelShown());
    }

    // Buttons are X11 numbers: 1 is left, 3 is right.
    void clickElsewhereHides_data()
    {
        QTest::addColumn<bool>("onTray");
        QTest::addColumn<int>("button");
        QTest::newRow("left click on the desktop") << false << 1;
        QTest::newRow("right click on the desktop") << false << 3;
        QTest::newRow("left click on the tray's bar") << true << 1;
    }

    void clickElsewhereHides()
    {
        QFETCH(bool, onTray);
        QFETCH(int, button);
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        // A click inside the panel (on its header's title) is ours and keeps it.
        m_fixture.click(controller().panel().frame().topLeft() + QPointF(120, 30));
        // The panel is already showing, so the pause is needed to notice a hide that comes late.
        TrayFixture::settle(200);
        QVERIFY(panelShown());

        const QPointF elsewhere =
            onTray ? QPointF(m_fixture.bar().left() + 4, m_fixture.bar().center().y()) : QPointF(200, 600);
        m_fixture.click(elsewhere, button);
        QTRY_VERIFY(!panelShown());
    }
};

int main(int argc, char** argv)
{
    VirtualDisplay::Options options;
    options.trayEdge = QStringLiteral("top");
    return runTrayTest<TestTrayPull>(argc, argv, options);
}

#include "tst_traypull.moc"
