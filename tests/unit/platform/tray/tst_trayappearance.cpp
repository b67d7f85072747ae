// The bell's ink against what is behind it: the tray's foreground where it stands out there,
// else dark on light and light on dark.
#include "trayappearance.h"

#include <QtTest>
#include <optional>

class TrayAppearanceTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inkOn_data()
    {
        QTest::addColumn<QColor>("behind");
        QTest::addColumn<std::optional<QColor>>("foreground");
        QTest::addColumn<bool>("light");

        const std::optional<QColor> none;
        QTest::newRow("light bar, no foreground") << QColor(0xed, 0xed, 0xe8) << none << false;
        QTest::newRow("dark bar, no foreground") << QColor(0x20, 0x20, 0x20) << none << true;
        QTest::newRow("mid grey is light enough for dark ink") << QColor(0x80, 0x80, 0x80) << none << false;
        // The foreground a tray names for its theme, over a pseudo-transparent background it does
        // not match: the dark ink would vanish on the dark bar.
        QTest::newRow("dark foreground on a dark bar")
            << QColor(0x20, 0x20, 0x20) << std::optional<QColor>(QColor(0x30, 0x30, 0x30)) << true;
        QTest::newRow("light foreground on a light bar")
            << QColor(0xf0, 0xf0, 0xf0) << std::optional<QColor>(QColor(0xe0, 0xe0, 0xe0)) << false;
        QTest::newRow("invalid foreground")
            << QColor(0x20, 0x20, 0x20) << std::optional<QColor>(QColor()) << true;
    }

    void inkOn()
    {
        QFETCH(QColor, behind);
        QFETCH(std::optional<QColor>, foreground);
        QFETCH(bool, light);
        QCOMPARE(TrayAppearance::inkOn(behind, foreground), TrayAppearance::inkFor(behind));
        QCOMPARE(TrayAppearance::inkOn(behind, foreground).lightness() > 128, light);
    }

    void trayForegroundThatStandsOutIsKept()
    {
        // A tray's own foreground wins wherever it stands out, in its own colour.
        const QColor red(0xc0, 0x10, 0x10);
        QCOMPARE(TrayAppearance::inkOn(QColor(0xf0, 0xf0, 0xf0), red), red);
        const QColor amber(0xff, 0xc0, 0x40);
        QCOMPARE(TrayAppearance::inkOn(QColor(0x20, 0x20, 0x20), amber), amber);
    }

    void averageOf()
    {
        QVERIFY(!TrayAppearance::averageOf(QImage()).isValid());
        // Half a dark bar, half a light wallpaper: the bell is seen against their mean.
        QImage image(4, 2, QImage::Format_RGB32);
        image.fill(QColor(0x10, 0x20, 0x30));
        for (int x = 0; x < 4; ++x)
            image.setPixelColor(x, 1, QColor(0xf0, 0xe0, 0xd0));
        QCOMPARE(TrayAppearance::averageOf(image), QColor(0x80, 0x80, 0x80));
    }
};

QTEST_APPLESS_MAIN(TrayAppearanceTest)
#include "tst_trayappearance.moc"
