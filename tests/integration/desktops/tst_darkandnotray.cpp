#include "desktopfixture.h"
#include "plistdefaults.h"
#include "recordingnotificationcenter.h"
#include "tray/statusitem.h"
#include "tray/trayclickplacement.h"
#include "traycontroller.h"
#include "traylessnotice.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <xcb/xcb.h>

// A desktop without any tray, and then one whose tray is dark: the app says once where its bell
// went, opens its panel at the top of the screen when started again, and docks into the tray as
// soon as one starts, with a bell light enough to see there.
class TestDarkAndNoTray : public QObject
{
    Q_OBJECT
public:
    explicit TestDarkAndNoTray(VirtualDisplay& display) : m_display(display) {}

private:
    VirtualDisplay& m_display;
    QTemporaryDir m_home;

private Q_SLOTS:
    void noTrayThenADarkOne()
    {
        {
            DesktopApp first(m_home.path(), TrayChoice::Mode::Auto);
            QVERIFY(!first.controller().status()->hasButton());
            first.controller().traylessNotice()->setWaitMs(300);
            QTRY_VERIFY(first.center().pending.contains(TraylessNotice::requestIdentifier));
            const NotificationRequest notice =
                first.center().pending.value(TraylessNotice::requestIdentifier);
            QCOMPARE(notice.title, QStringLiteral("Brisvale Reminder"));
            QVERIFY(notice.body.contains(QStringLiteral("when a tray starts")));
            QVERIFY(notice.body.contains(QStringLiteral("again")));
            QCOMPARE(first.defaults().object(TraylessNotice::shownKey).toBool(), true);
        }

        // The second start of the same session: no second notice; the panel opens at the top centre.
        DesktopApp second(m_home.path(), TrayChoice::Mode::Auto);
        second.controller().traylessNotice()->setWaitMs(300);
        QTest::qWait(700);
        QVERIFY(second.center().pending.isEmpty());
        second.controller().presentPanel(std::nullopt);
        QTRY_VERIFY(second.panelShown());
        // The sheet: with a compositor the window also holds its shadow.
        const QRect panel = second.controller().panel().frame().toRect();
        QVERIFY(std::abs(panel.center().x() - m_display.options().size.width() / 2) <= 1);
        // Nothing reserves the top of this screen: the sheet keeps clear of a bar that might be there.
        QVERIFY(panel.top() >= TrayClickPlacement::undescribedBarClearance - 1);
        QVERIFY(panel.top() < TrayClickPlacement::undescribedBarClearance + 10);

        // A dark pseudo-transparent tray starts over a light desktop: the running app docks its
        // bell there, light on the dark bar it is really seen on, and the open panel moves under it.
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t light = 0xe8e4dc;
        xcb_change_window_attributes(c, root, XCB_CW_BACK_PIXEL, &light);
        xcb_clear_area(c, 0, root, 0, 0, 0, 0);
        xcb_flush(c);
        QVERIFY2(m_display.startTray(), qPrintable(m_display.error()));
        QTRY_VERIFY_WITH_TIMEOUT(second.controller().status()->hasButton(), 10000);
        QRect bell;
        QTRY_VERIFY_WITH_TIMEOUT(
            (bell = second.controller().status()->screenRect().value_or(QRectF()).toRect()).width() > 0,
            5000);
        const auto underTheBell = [&] {
            // The tray is at the right end of the top edge; the sheet is held inside the screen.
            const QRectF frame = second.controller().panel().frame();
            return frame.center().x() > m_display.options().size.width() * 0.6 &&
                   frame.right() >= bell.left();
        };
        QTRY_VERIFY(underTheBell());
        second.controller().panel().hide();
        second.controller().presentPanel(std::nullopt);
        QTRY_VERIFY(second.panelShown());
        QVERIFY(underTheBell());
        second.controller().panel().hide();
        QTest::qWait(400);
        const QImage shot = Screen::grab(m_display, QStringLiteral("dark-trayer-bell.png"));
        QVERIFY2(qGray(shot.pixel(bell.left() - 3, bell.center().y())) < 60, "the tray is dark");
        QVERIFY2(Screen::countLighter(shot, bell, 150) >= 8, "the bell stands out on the dark tray");
        QVERIFY2(Screen::countDarker(shot, bell, 12) < bell.width() * bell.height() / 4,
                 "not a black square");
        // Having shown its bell, the app would say so again the next time no tray is found.
        QVERIFY(!second.defaults().object(TraylessNotice::shownKey).isValid());
    }
};

int main(int argc, char** argv)
{
    VirtualDisplay display;
    VirtualDisplay::Options options;
    options.tray = false;
    options.compositor = false;
    options.trayArguments =
        QStringList{QStringLiteral("--transparent"), QStringLiteral("true"),    QStringLiteral("--tint"),
                    QStringLiteral("0x202020"),      QStringLiteral("--alpha"), QStringLiteral("0")};
    if (!display.start(options)) {
        std::fprintf(stderr, "cannot start the virtual display: %s\n", qPrintable(display.error()));
        return 1;
    }
    qputenv("DISPLAY", display.name().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    TestDarkAndNoTray test(display);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_darkandnotray.moc"
