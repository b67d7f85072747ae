/*
 * Tests the choice between an XEmbed tray and a StatusNotifierItem host as a plain function of the
 * requested mode and three facts about the desktop. The table lists the combinations, and the slot
 * copies each row into a Desktop and compares the returned kind.
 */
#include "tray/traychoice.h"

#include <QTest>

Q_DECLARE_METATYPE(TrayChoice::Mode)
Q_DECLARE_METATYPE(TrayChoice::Kind)

// Which tray takes the bell for what the desktop offers.
class TestTrayChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choose_data()
    {
        using TrayChoice::Kind;
        using TrayChoice::Mode;
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<bool>("xembedTray");
        QTest::addColumn<bool>("takesNoDrag");
        QTest::addColumn<bool>("sniHost");
        QTest::addColumn<Kind>("expected");

        QTest::newRow("xembed tray that passes drags, and a host")
            << Mode::Auto << true << false << true << Kind::XEmbed;
        // LXQt's default panel: its XEmbed tray beside a StatusNotifierItem host.
        QTest::newRow("tray that takes no drag, and a host")
            << Mode::Auto << true << true << true << Kind::Sni;
        // Taking no drag only counts against the tray when a host can replace it; alone, it is
        // still better than None.
        QTest::newRow("tray that takes no drag alone") << Mode::Auto << true << true << false << Kind::XEmbed;
        QTest::newRow("host alone") << Mode::Auto << false << false << true << Kind::Sni;
        QTest::newRow("nothing") << Mode::Auto << false << false << false << Kind::None;
        // A forced mode is not checked against the desktop: there is no host here, and Sni is
        // still expected.
        QTest::newRow("forced sni") << Mode::Sni << true << false << false << Kind::Sni;
        // The same desktop gives Sni under Auto, so this row shows that the mode overrides that
        // preference.
        QTest::newRow("forced xembed") << Mode::XEmbed << true << true << true << Kind::XEmbed;
    }

    void choose()
    {
        QFETCH(TrayChoice::Mode, mode);
        QFETCH(bool, xembedTray);
        QFETCH(bool, takesNoDrag);
        QFETCH(bool, sniHost);
        QFETCH(TrayChoice::Kind, expected);
        TrayChoice::Desktop desktop;
        desktop.xembedTray = xembedTray;
        desktop.xembedTrayTakesNoDrag = takesNoDrag;
        desktop.sniHost = sniHost;
        QCOMPARE(TrayChoice::choose(mode, desktop), expected);
    }
};

QTEST_GUILESS_MAIN(TestTrayChoice)

#include "tst_traychoice.moc"
