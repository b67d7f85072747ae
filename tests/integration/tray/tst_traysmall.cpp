#include "tray/statusitem.h"
#include "traycontroller.h"
#include "trayfixture.h"
#include "trayview/anchoredpanel.h"

#include <QImage>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <algorithm>
#include <cstdlib>
#include <xcb/xcb.h>

// The real panel on a small screen (1366×768), and its corners on a desktop without and with a
// compositor, which starts and stops while the panel shows.
class TestTraySmall : public QObject
{
    Q_OBJECT
public:
    explicit TestTraySmall(VirtualDisplay& display) : m_display(display), m_fixture(display) {}

private:
    VirtualDisplay& m_display;
    TrayFixture m_fixture;
    QImage m_desktop; // with the bell, no panel and no compositor

    TrayController& controller() { return m_fixture.controller(); }
    bool panelShown()
    {
        QQuickWindow* window = controller().panel().window();
        return window && window->isVisible() && TrayFixture::viewable(window->winId());
    }
    QImage picture(const QString& name)
    {
        const QString path = m_fixture.screenshot(name);
        return path.isEmpty() ? QImage() : QImage(path);
    }
    static int distance(QRgb a, QRgb b)
    {
        return std::max(
            {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    }
    // The row's compositor and options, as a file name.
    static QString compositorTag()
    {
        return QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));
    }
    static bool black(QRgb pixel) { return qRed(pixel) < 24 && qGreen(pixel) < 24 && qBlue(pixel) < 24; }
    // The four outermost corner pixels of the sheet, which its rounding leaves to the desktop.
    QList<QPoint> corners()
    {
        const QRect sheet = controller().panel().frame().toRect();
        return {sheet.topLeft() + QPoint(1, 1), QPoint(sheet.right() - 1, sheet.top() + 1),
                QPoint(sheet.left() + 1, sheet.bottom() - 1), sheet.bottomRight() - QPoint(1, 1)};
    }
    void addReminders(int count)
    {
        for (int i = 0; i < count; ++i)
            controller().store().add(QStringLiteral("Reminder %1").arg(i + 1), 600.0 * (i + 1));
        controller().refreshCountdownLabel();
    }
    // With no compositor the window is cut to the sheet: its corners show the desktop exactly.
    void verifyCornersShowTheDesktop(const QImage& desktop, const QImage& shown)
    {
        for (const QPoint& corner : corners())
            QVERIFY2(distance(shown.pixel(corner), desktop.pixel(corner)) <= 2,
                     qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
        const QPoint middle = controller().panel().frame().center().toPoint();
        QVERIFY(distance(shown.pixel(middle), desktop.pixel(middle)) > 8);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_fixture.start());
        QVERIFY(!controller().compositorRunning());
        QVERIFY(!controller().panel().composited());
        // A desktop that is not black, so a black corner cannot pass for it.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t background = 0x5f87af;
        xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &background);
        xcb_clear_area(c, 0, root, 0, 0, 0, 0);
        xcb_flush(c);
        TrayFixture::settle(200);
        m_desktop = picture(QStringLiteral("small-desktop.png"));
        QVERIFY(!black(m_desktop.pixel(20, 400)));
        QVERIFY(!m_desktop.isNull());
    }

    void init()
    {
        m_fixture.moveAway();
        controller().panel().hide();
        m_fixture.clearEntries();
        TrayFixture::settle(100);
    }

    void panelStaysOnTheScreenWithTheFormOpen()
    {
        addReminders(5);
        // The bell takes its countdown first.
        TrayFixture::settle(300);
        m_fixture.clickBell();
        // The first opening loads the engine.
        QTRY_VERIFY2_WITH_TIMEOUT(panelShown(),
                                  qPrintable(QStringLiteral("visible %1, frame %2,%3 %4x%5, content %6")
                                                 .arg(controller().panel().isVisible())
                                                 .arg(controller().panel().frame().x())
                                                 .arg(controller().panel().frame().y())
                                                 .arg(controller().panel().frame().width())
                                                 .arg(controller().panel().frame().height())
                                                 .arg(controller().panel().content() != nullptr)),
                                  15000);
        QVERIFY(m_fixture.panelItem(QStringLiteral("newReminderButton")));
        m_fixture.click(m_fixture.panelItemCentre(QStringLiteral("newReminderButton")));
        QTRY_VERIFY(m_fixture.panelItem(QStringLiteral("reminderTitleField")) ||
                    m_fixture.panelItem(QStringLiteral("saveReminderButton")));
        TrayFixture::settle(200);

        const double screenHeight = m_display.options().size.height();
        const QRectF frame = controller().panel().frame();
        QCOMPARE(frame.top(), m_fixture.bar().bottom() + 3);
        QCOMPARE(frame.bottom(), screenHeight - 4);
        // What the content would need is more than there is: the page scrolls instead.
        QVERIFY(controller().panel().fittingSize().height() > frame.height());
        QQuickItem* page = m_fixture.panelItem(QStringLiteral("pageArea"));
        QVERIFY(page->property("contentHeight").toReal() > page->height());
        QVERIFY(m_fixture.panelItem(QStringLiteral("pageScrollBar"))->isVisible());
        // The footer is on the screen and answers: Settings and Quit are in reach.
        for (const char* name : {"settingsButton", "quitButton"}) {
            const QPointF centre = m_fixture.panelItemCentre(QString::fromLatin1(name));
            QVERIFY2(frame.contains(centre) && centre.y() < screenHeight - 4, name);
        }
        qInfo("small screen, form open: %s",
              qPrintable(m_fixture.screenshot(QStringLiteral("small-screen-form.png"))));
        m_fixture.click(m_fixture.panelItemCentre(QStringLiteral("settingsButton")));
        QTRY_COMPARE(m_fixture.panelItem(QStringLiteral("pageArea"))->property("contentY").toReal(), 0.0);
        QTRY_VERIFY(m_fixture.panelItem(QStringLiteral("languagePicker")));
        QVERIFY(controller().panel().frame().bottom() <= screenHeight - 4);
    }

    void cornersShowTheDesktopWithoutACompositor()
    {
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        TrayFixture::settle(200);
        verifyCornersShowTheDesktop(m_desktop, picture(QStringLiteral("small-panel-cut.png")));

        // The quick title prompt in the same window, cut to its own outline.
        const Entry entry = controller().store().add(QString(), 300);
        controller().presentPanel(entry);
        QTRY_VERIFY(panelShown());
        QTRY_VERIFY(m_fixture.panelItem(QStringLiteral("titleField")));
        TrayFixture::settle(200);
        verifyCornersShowTheDesktop(m_desktop, picture(QStringLiteral("small-prompt-cut.png")));
    }

    void aPanelLeftClosedLetsItsEngineGoAndOpensAgain()
    {
        controller().panel().setReleaseDelay(std::chrono::milliseconds(50));
        const auto restore =
            qScopeGuard([this] { controller().panel().setReleaseDelay(std::chrono::seconds(30)); });
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        m_fixture.clickBell();
        QTRY_VERIFY(!controller().panel().holdsWindow());
        // A new window and engine, drawn as the first were.
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        QTRY_VERIFY(m_fixture.panelItem(QStringLiteral("pullHintCard")));
        TrayFixture::settle(200);
        verifyCornersShowTheDesktop(m_desktop, picture(QStringLiteral("small-panel-again.png")));
    }

    void compositorStartingAndStopping_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("xcompmgr") << QStringList{QStringLiteral("xcompmgr")};
        // With the soft shadows of its own that most set-ups turn on, and none on docks.
        QTest::newRow("xcompmgr -c -C")
            << QStringList{QStringLiteral("xcompmgr"), QStringLiteral("-c"), QStringLiteral("-C")};
        // Its own shadows and fading off, so that what shows around the sheet is the app's alone.
        QTest::newRow("picom") << QStringList{QStringLiteral("picom"), QStringLiteral("--config"),
                                              QStringLiteral("/dev/null"), QStringLiteral("--backend"),
                                              QStringLiteral("xrender")};
    }

    void compositorStartingAndStopping()
    {
        QFETCH(QStringList, command);
        QProcess compositor;
        compositor.start(command.first(), command.mid(1));
        QVERIFY2(compositor.waitForStarted(), "xcompmgr and picom are needed (scripts/setup installs them)");
        QTRY_VERIFY_WITH_TIMEOUT(controller().compositorRunning(), 10000);
        TrayFixture::settle(300);
        const QImage desktop =
            picture(QStringLiteral("small-desktop-composited-%1.png").arg(compositorTag()));

        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        QVERIFY(controller().panel().composited());
        TrayFixture::settle(300);
        const QRectF sheet = controller().panel().frame();
        QCOMPARE(sheet.top(), m_fixture.bar().bottom() + 3);
        // The window reaches round the sheet by its shadow.
        QVERIFY(
            controller().panel().window()->geometry().contains(sheet.toRect().adjusted(-20, -10, 20, 30)));
        TrayFixture::settle(300);
        const QImage shown = picture(QStringLiteral("small-panel-composited-%1.png").arg(compositorTag()));
        for (const QPoint& corner : corners()) {
            const QString where = QStringLiteral("%1,%2").arg(corner.x()).arg(corner.y());
            QVERIFY2(!black(shown.pixel(corner)), qPrintable(where));
            QVERIFY2(distance(shown.pixel(corner), desktop.pixel(corner)) < 40, qPrintable(where));
        }
        // Below the sheet the shadow darkens the desktop a little, and fades out further down.
        const QPoint under(qRound(sheet.center().x()), qRound(sheet.bottom()) + 8);
        const QPoint far(qRound(sheet.center().x()), qRound(sheet.bottom()) + 60);
        QVERIFY2(qGray(shown.pixel(under)) < qGray(desktop.pixel(under)) - 4,
                 qPrintable(QStringLiteral("sheet bottom %1, window %2: %3 over %4")
                                .arg(sheet.bottom())
                                .arg(controller().panel().window()->geometry().bottom())
                                .arg(qGray(shown.pixel(under)))
                                .arg(qGray(desktop.pixel(under)))));
        QVERIFY(distance(shown.pixel(far), desktop.pixel(far)) <= 2);
        // A click on the shadow is not the panel's: it reaches what lies below, so the panel closes.
        m_fixture.click(QPointF(sheet.center().x(), sheet.bottom() + 10));
        QTRY_VERIFY(!panelShown());

        // The compositor stops while the panel shows: the window is cut to the sheet at once.
        m_fixture.clickBell();
        QTRY_VERIFY(panelShown());
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!controller().panel().composited(), 10000);
        QCOMPARE(controller().panel().window()->geometry(), controller().panel().frame().toRect());
        TrayFixture::settle(300);
        verifyCornersShowTheDesktop(m_desktop, picture(QStringLiteral("small-panel-cut-again.png")));

        // And one that starts while it shows makes it translucent with its shadow.
        compositor.start(command.first(), command.mid(1));
        QVERIFY(compositor.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(controller().panel().composited(), 10000);
        QVERIFY(
            controller().panel().window()->geometry().contains(sheet.toRect().adjusted(-20, -10, 20, 30)));
        controller().panel().hide();
        compositor.terminate();
        QVERIFY(compositor.waitForFinished(5000));
        QTRY_VERIFY_WITH_TIMEOUT(!controller().compositorRunning(), 10000);
    }
};

int main(int argc, char** argv)
{
    VirtualDisplay::Options options;
    options.size = QSize(1366, 768);
    options.trayEdge = QStringLiteral("top");
    options.compositor = false;
    return runTrayTest<TestTraySmall>(argc, argv, options);
}

#include "tst_traysmall.moc"
