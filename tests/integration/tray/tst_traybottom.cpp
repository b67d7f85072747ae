#include "delegate.h"
#include "menubar/anchoredpanel.h"
#include "menubar/statusitem.h"
#include "menubar/tetheroverlay.h"
#include "trayfixture.h"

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

    Delegate& delegate() { return m_fixture.delegate(); }
    bool panelShown()
    {
        QQuickWindow* window = delegate().panel().window();
        return window && window->isVisible() && TrayFixture::viewable(window->winId());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start(false));
        TrayFixture::settle(300);
        QVERIFY(!delegate().status()->hasButton());
        // With no bell to hang from, the panel opens at the top centre of the screen.
        delegate().presentPanel(std::nullopt);
        QTRY_VERIFY(panelShown());
        const QRectF alone = delegate().panel().window()->geometry();
        QCOMPARE(alone.center().x(), m_display.options().size.width() / 2.0);
        QVERIFY(alone.top() < 10);
        delegate().panel().orderOut();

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
        delegate().panel().orderOut();
        m_fixture.clearEntries();
        TrayFixture::settle(100);
    }

    void pullUpwardMakesTimerPromptAbove()
    {
        // Downward from a bottom tray is no pull at all.
        m_fixture.pressAndDrag(0, 20);
        TrayFixture::settle(60);
        QVERIFY(!delegate().overlay() || !delegate().overlay()->isVisible());
        m_fixture.moveFromBell(0, -50);
        TrayFixture::settle(30);
        m_fixture.moveFromBell(0, -100);
        QTRY_VERIFY(delegate().overlay() && delegate().overlay()->isExposed());
        QCOMPARE(delegate().overlay()->tether().caption, QStringLiteral("In 10m"));
        qInfo("rope upward: %s", qPrintable(m_fixture.screenshot(QStringLiteral("rope-upward.png"))));
        m_fixture.release();

        QTRY_COMPARE(m_fixture.storedEntries().size(), 1);
        QCOMPARE(m_fixture.storedEntries().constFirst().duration, 600.0);
        QTRY_VERIFY(panelShown());
        QVERIFY(delegate().lastActiveTitle());
        QCOMPARE(delegate().panel().frame().bottom(), m_fixture.bar().top() - 3);
        // Escape in the prompt closes it and drops the untitled timer; the key goes where X puts
        // the keyboard, so the prompt must have it first.
        QTRY_VERIFY(delegate().panel().window()->isActive());
        m_fixture.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(m_fixture.storedEntries().isEmpty());
        QTRY_VERIFY(!panelShown());
    }

    void clickOpensPanelAbove()
    {
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        QCOMPARE(delegate().panel().frame().bottom(), m_fixture.bar().top() - 3);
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
