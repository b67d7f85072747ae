#include "tray/statusitem.h"
#include "tray/trayclickplacement.h"
#include "traycontroller.h"
#include "trayfixture.h"
#include "trayview/anchoredpanel.h"
#include "trayview/panelshadow.h"
#include "trayview/ropeoverlay.h"

#include <QQuickItem>
#include <QQuickWindow>

// A tray that starts after the app, at the bottom of the screen: the bell docks when it comes,
// the pull goes upward and the panel stands above the bell.
class TestTrayBottom : public QObject
{
    Q_OBJECT
public:
    explicit TestTrayBottom(VirtualDisplay& display) : m_display(display), m_fixture(display) {}

private:
    VirtualDisplay& m_display;
    TrayFixture m_fixture;

    TrayController& controller() { return m_fixture.controller(); }
    bool panelShown()
    {
        QQuickWindow* window = controller().panel().window();
        return window && window->isVisible() && TrayFixture::viewable(window->winId());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start(false));
        TrayFixture::settle(300);
        QVERIFY(!controller().status()->hasButton());
        // With no bell to hang from, the panel opens at the top centre of the screen.
        controller().presentPanel(std::nullopt);
        QTRY_VERIFY(panelShown());
        const QRectF alone = controller().panel().window()->geometry();
        QCOMPARE(alone.center().x(), m_display.options().size.width() / 2.0);
        QVERIFY(alone.top() <= TrayClickPlacement::undescribedBarClearance);
        controller().panel().hide();

        QVERIFY2(m_display.startTray(), qPrintable(m_display.error()));
        QVERIFY(m_fixture.waitUntilDocked());
        const double height = m_display.options().size.height();
        QCOMPARE(m_fixture.bar().bottom(), height);
        QVERIFY(m_fixture.bar().contains(m_fixture.bell()));
        qInfo("bell at the bottom: %s",
              qPrintable(m_fixture.screenshot(QStringLiteral("tray-bottom-bell.png"))));
    }

    void init()
    {
        m_fixture.moveAway();
        controller().panel().hide();
        m_fixture.clearEntries();
        TrayFixture::settle(100);
    }

    void pullUpwardMakesTimerPromptAbove()
    {
        // Downward from a bottom tray is no pull at all.
        m_fixture.pressAndDrag(0, 20);
        TrayFixture::settle(60);
        QVERIFY(!controller().overlay() || !controller().overlay()->isVisible());
        m_fixture.moveFromBell(0, -50);
        TrayFixture::settle(30);
        m_fixture.moveFromBell(0, -100);
        QTRY_VERIFY(controller().overlay() && controller().overlay()->isExposed());
        QCOMPARE(controller().overlay()->rope().caption, QStringLiteral("In 10m"));
        qInfo("rope upward: %s", qPrintable(m_fixture.screenshot(QStringLiteral("rope-upward.png"))));
        m_fixture.release();

        QTRY_COMPARE(m_fixture.storedEntries().size(), 1);
        QCOMPARE(m_fixture.storedEntries().constFirst().duration, 600.0);
        QTRY_VERIFY(panelShown());
        QVERIFY(controller().lastActiveTitle());
        QCOMPARE(controller().panel().frame().bottom(), m_fixture.bar().top() - 3);
        // Escape in the prompt closes it and drops the untitled timer; the key goes where X puts
        // the keyboard, so the prompt must have it first.
        QTRY_VERIFY(controller().panel().window()->isActive());
        m_fixture.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(m_fixture.storedEntries().isEmpty());
        QTRY_VERIFY(!panelShown());
    }

    void expandingARowKeepsTheEdgeAtTheBell()
    {
        // One reminder: the panel still has room to grow above it.
        QList<Entry> entries{controller().store().add(QStringLiteral("Tea"), 600.0)};
        TrayFixture::settle(300);
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        TrayFixture::settle(200);
        const QRectF before = controller().panel().frame();
        QCOMPARE(before.bottom(), m_fixture.bar().top() - 3);
        QQuickItem* card = m_fixture.panelItem(QStringLiteral("card-") + entries.first().idText());
        QVERIFY(card);
        const QPointF header = card->mapToGlobal(QPointF(card->width() / 2, 14));
        m_fixture.click(header);
        QTRY_VERIFY(controller().panel().frame().height() > before.height());
        TrayFixture::settle(200);
        // The panel grew upward: its edge at the bell, and the window X shows, stayed put.
        const QRectF after = controller().panel().frame();
        QCOMPARE(after.bottom(), before.bottom());
        QVERIFY(after.top() < before.top());
        QCOMPARE(controller().panel().window()->geometry().bottom(),
                 qRound(m_fixture.bar().top() - 3) - 1 +
                     (controller().panel().composited() ? qRound(PanelShadow::reachBottom) : 0));
        qInfo("row expanded over a bottom tray: %s",
              qPrintable(m_fixture.screenshot(QStringLiteral("bottom-tray-expanded.png"))));
    }

    void clickOpensPanelAbove()
    {
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        QCOMPARE(controller().panel().frame().bottom(), m_fixture.bar().top() - 3);
        m_fixture.clickBell();
        QTRY_VERIFY(!panelShown());
    }
};

int main(int argc, char** argv)
{
    VirtualDisplay::Options options;
    options.tray = false;
    options.trayEdge = QStringLiteral("bottom");
    return runTrayTest<TestTrayBottom>(argc, argv, options);
}

#include "tst_traybottom.moc"
