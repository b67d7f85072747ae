/*
 * Runs an SniStatusItem and a test watcher in one process, on separately named connections to a
 * private session bus, and checks what passes between them. initTestCase() builds bus, watcher and
 * item once; Qt Test then runs the private slots in the order they are declared, on these shared
 * members. That order matters: the first check needs an item without a countdown, a later slot
 * replaces the watcher, and the last one destroys the item. Results are seen through Qt signals,
 * the watcher's log and a menu probe.
 */
#include "dbusmenuprobe.h"
#include "privatesessionbus.h"
#include "snistatusitem.h"
#include "snitypes.h"
#include "testwatcher.h"

#include <QDBusArgument>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

// The menu's change signals, as a host hears them.
class MenuSignals : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival, so a test can check both which signal came and how many.
    QStringList names;
public Q_SLOTS:
    // The slot is found by its text signature in SLOT(), so a rename or another parameter type
    // still compiles but makes the connect fail at run time.
    void record(const QDBusMessage& message) { names.append(message.member()); }
};

// The StatusNotifierItem against a watcher of the test's own on a private bus: what the host
// reads, which change signals it gets and how often, its clicks, and a watcher that restarts.
class TestSniStatusItem : public QObject
{
    Q_OBJECT

private:
    // Declared first so that it is destroyed last: the item and the watcher go before the bus they
    // talk over.
    PrivateSessionBus m_bus;
    std::unique_ptr<TestWatcher> m_watcher;
    std::unique_ptr<SniStatusItem> m_item;

    static QString hint() { return QStringLiteral("Click to view reminders"); }

    // With a countdown the ids are 1, 100, 2, 3, 8; without one they are 2, 3, 8. The other lines
    // keep their ids in both shapes, so a host can tell a changed text from a changed layout. The
    // two flags of an entry are enabled and separator.
    static TrayMenu sampleMenu(const QString& openLabel, const std::optional<QString>& countdown)
    {
        TrayMenu menu;
        if (countdown) {
            menu.entries.append({1, *countdown, false, false});
            menu.entries.append({100, QString(), true, true});
        }
        menu.entries.append({2, openLabel, true, false});
        menu.entries.append({3, QStringLiteral("5 min"), true, false});
        menu.entries.append({8, QStringLiteral("Quit_now"), true, false});
        return menu;
    }
    // Reads the menu over the bus as a host would, so the tests compare what is really sent and
    // not the item's own state.
    DBusMenuProbe::Layout hostLayout()
    {
        return DBusMenuProbe::layout(m_bus.connection(QStringLiteral("host")), m_item->serviceName(),
                                     QStringLiteral("/Menu"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A failed check in this slot makes Qt Test skip the test slots, so they can count on the
        // members being set.
        QVERIFY2(m_bus.start(), qPrintable(m_bus.errorString()));
        m_watcher = std::make_unique<TestWatcher>(m_bus.connection(QStringLiteral("watcher")));
        QVERIFY(m_watcher->start());
        m_item = std::make_unique<SniStatusItem>(m_bus.connection(QStringLiteral("app")));
        m_item->setToolTip(hint());
        // The spy is attached after the constructor has run, so this relies on docking being
        // announced later, from the event loop that wait() runs.
        QSignalSpy docked(m_item.get(), &StatusItem::dockedChanged);
        QVERIFY(docked.wait(5000));
        QVERIFY(m_item->hasButton());
        QCOMPARE(m_watcher->items(), QStringList{m_item->serviceName()});
        QVERIFY(!m_item->canBePulled());
        // What the item had to say at its start has been said.
        QTest::qWait(1100);
    }

    void hostReadsTheItem()
    {
        const QVariantMap properties = m_watcher->itemProperties();
        QCOMPARE(properties.value("Id").toString(), QStringLiteral("brisvale-reminder"));
        QCOMPARE(properties.value("Category").toString(), QStringLiteral("ApplicationStatus"));
        QCOMPARE(properties.value("Title").toString(), QStringLiteral("Brisvale Reminder"));
        QCOMPARE(properties.value("Status").toString(), QStringLiteral("Active"));
        QCOMPARE(properties.value("ItemIsMenu").toBool(), false);
        // No countdown has been shown yet. Right after changeSignalsOnlyForChanges() the label
        // would be 5m and the tooltip would begin with it, so this slot must stay ahead of that
        // one.
        QCOMPARE(properties.value("XAyatanaLabel").toString(), QString());
        QCOMPARE(properties.value("Menu").value<QDBusObjectPath>().path(), QStringLiteral("/Menu"));

        // A structure inside the property map arrives as a QDBusArgument still to be read, hence
        // the qdbus_cast here and for the pixmaps.
        const SniToolTip tip = qdbus_cast<SniToolTip>(properties.value("ToolTip"));
        QCOMPARE(tip.title, QStringLiteral("Brisvale Reminder"));
        QCOMPARE(tip.description, hint());

        const SniPixmaps pixmaps = qdbus_cast<SniPixmaps>(properties.value("IconPixmap"));
        QList<int> sizes;
        for (const SniPixmap& pixmap : pixmaps) {
            QCOMPARE(pixmap.width, pixmap.height);
            // Four bytes a pixel and no padding between rows: the 48-pixel icon must hold 48 * 48
            // * 4 = 9216 bytes. The pixel reads below depend on this.
            QCOMPARE(pixmap.bytes.size(), pixmap.width * pixmap.height * 4);
            sizes.append(pixmap.width);
        }
        // Small panels, and the same at scale 2.
        for (int size : {16, 22, 24, 32, 44, 48})
            QVERIFY2(sizes.contains(size), qPrintable(QString::number(size)));

        // Network byte order: A, R, G, B. The top-left corner is clear, the middle is the disc.
        const SniPixmap& icon = pixmaps.at(sizes.indexOf(48));
        // For (24, 40) the offset is (40 * 48 + 24) * 4 = 7776. Reading the four bytes as one
        // big-endian number gives alpha in the top byte, as in QRgb, so qAlpha() and qRed() work
        // whatever the machine's byte order.
        auto pixel = [&icon](int x, int y) {
            return qFromBigEndian<quint32>(icon.bytes.constData() + (y * icon.width + x) * 4);
        };
        QCOMPARE(qAlpha(pixel(0, 0)), 0);
        const QRgb middle = pixel(24, 40);
        QCOMPARE(qAlpha(middle), 255);
        QCOMPARE(qRed(middle), 223); // the pill's tan
        QCOMPARE(qGreen(middle), 186);
    }

    void changeSignalsOnlyForChanges()
    {
        // The counts below are of the whole log, so signals from earlier slots must go first.
        m_watcher->clearSignals();
        // Nothing counts down: nothing is sent, however long.
        m_item->showCountdown(std::nullopt);
        // The same text that initTestCase() set, so it is no change.
        m_item->setToolTip(hint());
        // Longer than the one-second spacing of signals, so one that was merely held back would
        // show up before the zeros are checked.
        QTest::qWait(1200);
        QCOMPARE(m_watcher->signalsNamed("NewIcon").size(), 0);
        QCOMPARE(m_watcher->signalsNamed("NewToolTip").size(), 0);
        QCOMPARE(m_watcher->signalsNamed("XAyatanaNewLabel").size(), 0);

        m_item->showCountdown(QStringLiteral("5m"));
        QTRY_COMPARE(m_watcher->signalsNamed("XAyatanaNewLabel").size(), 1);
        QTRY_COMPARE(m_watcher->signalsNamed("NewIcon").size(), 1);
        QTRY_COMPARE(m_watcher->signalsNamed("NewToolTip").size(), 1);
        const TestWatcher::Signal label = m_watcher->signalsNamed("XAyatanaNewLabel").first();
        QCOMPARE(label.arguments.value(0).toString(), QStringLiteral("5m"));
        // The second argument is the label's guide, a sample text by which a host can reserve
        // room; for 5m it is 8m.
        QCOMPARE(label.arguments.value(1).toString(), QStringLiteral("8m"));
        const QVariantMap properties = m_watcher->itemProperties();
        QCOMPARE(properties.value("XAyatanaLabel").toString(), QStringLiteral("5m"));
        QCOMPARE(qdbus_cast<SniToolTip>(properties.value("ToolTip")).description,
                 QStringLiteral("5m\n") + hint());

        // The same value again sends nothing.
        m_item->showCountdown(QStringLiteral("5m"));
        QTest::qWait(1200);
        // The log was not cleared in between, so a resend would make this 2.
        QCOMPARE(m_watcher->signalsNamed("NewIcon").size(), 1);
    }

    // The last minute changes every second, and faster refreshes come as one per second at most;
    // the latest value always arrives.
    void atMostOneOfEachKindPerSecond()
    {
        m_watcher->clearSignals();
        // Ten values, 150 ms apart, take about 1.5 s. An item that sends at once and then once a
        // second would send 59s at the start, 53s near 1000 ms and 50s near 2000 ms.
        for (int left = 59; left >= 50; --left) {
            m_item->showCountdown(QString::number(left) + u's');
            QTest::qWait(150);
        }
        // Gives a value still held back when the loop ends time to go out; the check of the last
        // label needs it.
        QTest::qWait(1200);
        for (const char* name : {"NewIcon", "NewToolTip", "XAyatanaNewLabel"}) {
            const QList<TestWatcher::Signal> sent = m_watcher->signalsNamed(name);
            // At least two shows that changes are not all held until the end; at most three shows
            // that the ten refreshes were merged.
            QVERIFY2(sent.size() >= 2 && sent.size() <= 3, qPrintable(QString::number(sent.size())));
            // The limit is 950 ms and not 1000 because the times are taken when the watcher
            // receives a signal, so delivery can shift them a little.
            for (qsizetype i = 1; i < sent.size(); ++i)
                QVERIFY2(sent.at(i).atMs - sent.at(i - 1).atMs >= 950, name);
        }
        QCOMPARE(m_watcher->signalsNamed("XAyatanaNewLabel").last().arguments.value(0).toString(),
                 QStringLiteral("50s"));
        // Removes the countdown and waits until a host sees that, so later slots do not start with
        // 50s on show.
        m_item->showCountdown(std::nullopt);
        QTRY_COMPARE(m_watcher->itemProperties().value("XAyatanaLabel").toString(), QString());
    }

    void clicksReachTheApp()
    {
        QSignalSpy clicked(m_item.get(), &StatusItem::clicked);
        QVERIFY(m_watcher->callItem("Activate", {120, 8}));
        QVERIFY(m_watcher->callItem("Activate", {0, 0}));
        QVERIFY(m_watcher->callItem("ContextMenu", {30, 9}));
        QVERIFY(m_watcher->callItem("SecondaryActivate", {31, 9}));
        // Clicks are logged in the order of the calls: 0 and 1 are the two Activate calls, 2 is
        // ContextMenu, 3 is SecondaryActivate.
        QTRY_COMPARE(clicked.size(), 4);
        QCOMPARE(clicked.at(0).at(0).toPointF(), QPointF(120, 8));
        QCOMPARE(clicked.at(0).at(1).toBool(), true);  // position known
        QCOMPARE(clicked.at(0).at(2).toBool(), true);  // a primary click toggles the panel
        QCOMPARE(clicked.at(1).at(1).toBool(), false); // (0, 0): the host does not say where
        QCOMPARE(clicked.at(2).at(2).toBool(), false); // the others only open it
        QCOMPARE(clicked.at(3).at(2).toBool(), false);
    }

    void hostReadsTheMenu()
    {
        m_item->setMenu(sampleMenu(QStringLiteral("Open panel"), QStringLiteral("4m")));
        const DBusMenuProbe::Layout layout = hostLayout();
        QVERIFY2(layout.ok, qPrintable(layout.signature));
        // A revision number, then the root line as id, property map and list of children, each
        // child wrapped in a variant.
        QCOMPARE(layout.signature, QStringLiteral("u(ia{sv}av)"));
        QCOMPARE(layout.rootProperties.value("children-display").toString(), QStringLiteral("submenu"));
        // Ids 1, 100, 2, 3 and 8 from sampleMenu(); the root is not counted.
        QCOMPARE(layout.lines.size(), 5);
        // The countdown first, not to be chosen; then a separator.
        QCOMPARE(layout.lines.at(0).id, 1);
        QCOMPARE(layout.lines.at(0).label(), QStringLiteral("4m"));
        QVERIFY(!layout.lines.at(0).enabled());
        QVERIFY(layout.lines.at(1).separator());
        QCOMPARE(layout.lines.at(2).label(), QStringLiteral("Open panel"));
        QVERIFY(layout.lines.at(2).enabled());
        // An underscore is text, not the mark of an access key.
        QCOMPARE(layout.lines.at(4).label(), QStringLiteral("Quit__now"));

        // One line alone, and a line the menu does not have.
        const QDBusMessage one = DBusMenuProbe::call(
            m_bus.connection(QStringLiteral("host")), m_item->serviceName(), QStringLiteral("/Menu"),
            QStringLiteral("GetProperty"), {2, QStringLiteral("label")});
        // The reply's argument is itself a D-Bus variant, so it is unwrapped once before the text
        // can be read.
        QCOMPARE(one.arguments().value(0).value<QDBusVariant>().variant().toString(),
                 QStringLiteral("Open panel"));
        // Depth -1 asks for all levels and the empty list for all properties, so the unknown
        // parent id 42 is the one thing to object to.
        const QDBusMessage missing = DBusMenuProbe::call(
            m_bus.connection(QStringLiteral("host")), m_item->serviceName(), QStringLiteral("/Menu"),
            QStringLiteral("GetLayout"), {42, -1, QStringList()});
        QCOMPARE(missing.type(), QDBusMessage::ErrorMessage);
    }

    void menuChoicesReachTheApp()
    {
        m_item->setMenu(sampleMenu(QStringLiteral("Open panel"), QStringLiteral("4m")));
        QSignalSpy chosen(m_item.get(), &StatusItem::menuChosen);
        QDBusConnection host = m_bus.connection(QStringLiteral("host"));
        const QString service = m_item->serviceName();
        const QString path = QStringLiteral("/Menu");
        QCOMPARE(DBusMenuProbe::click(host, service, path, 3).type(), QDBusMessage::ReplyMessage);
        // The countdown line and a separator cannot be chosen; an unknown line is an error.
        QCOMPARE(DBusMenuProbe::click(host, service, path, 1).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(DBusMenuProbe::click(host, service, path, 100).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(DBusMenuProbe::click(host, service, path, 77).type(), QDBusMessage::ErrorMessage);
        // Other events (hovered, opened) choose nothing.
        DBusMenuProbe::call(host, service, path, QStringLiteral("Event"),
                            {2, QStringLiteral("hovered"), QVariant::fromValue(QDBusVariant(QString())), 0u});
        // This passes as soon as one choice has come. The wait and the second count after it catch
        // a further choice that arrives late.
        QTRY_COMPARE(chosen.size(), 1);
        QTest::qWait(100);
        QCOMPARE(chosen.size(), 1);
        // A choice made by the hovered event would carry id 2 instead.
        QCOMPARE(chosen.at(0).at(0).toInt(), 3);
    }

    void menuChangesReachTheHost()
    {
        m_item->setMenu(sampleMenu(QStringLiteral("Open panel"), QStringLiteral("4m")));
        // The first menu is set and its revision read before the host subscribes, so the counts
        // below start with the next change.
        const uint revision = hostLayout().revision;
        MenuSignals heard;
        QDBusConnection host = m_bus.connection(QStringLiteral("host"));
        for (const char* name : {"LayoutUpdated", "ItemsPropertiesUpdated"})
            QVERIFY(host.connect(m_item->serviceName(), QStringLiteral("/Menu"), DBusMenuProbe::interface,
                                 QString::fromLatin1(name), &heard, SLOT(record(QDBusMessage))));

        // New texts on the same lines: changed properties, the same layout.
        m_item->setMenu(sampleMenu(QStringLiteral("Close panel"), QStringLiteral("3m")));
        // Two lines change, id 1 from 4m to 3m and id 2 from Open panel to Close panel, yet one
        // signal must carry both.
        QTRY_COMPARE(heard.names.size(), 1);
        QCOMPARE(heard.names.at(0), QStringLiteral("ItemsPropertiesUpdated"));
        // The revision stands for the structure of the menu, so new texts alone must not raise it.
        QCOMPARE(hostLayout().revision, revision);
        QCOMPARE(hostLayout().lines.at(2).label(), QStringLiteral("Close panel"));

        // The timer ends and its line goes: a new layout.
        m_item->setMenu(sampleMenu(QStringLiteral("Close panel"), std::nullopt));
        QTRY_COMPARE(heard.names.size(), 2);
        QCOMPARE(heard.names.at(1), QStringLiteral("LayoutUpdated"));
        QVERIFY(hostLayout().revision > revision);
        // Ids 2, 3 and 8 are left: the separator goes together with the countdown.
        QCOMPARE(hostLayout().lines.size(), 3);

        // The same menu again sends nothing.
        m_item->setMenu(sampleMenu(QStringLiteral("Close panel"), std::nullopt));
        // An absence cannot be waited for, so this leaves time for an unwanted signal to arrive.
        QTest::qWait(200);
        QCOMPARE(heard.names.size(), 2);

        // Before showing the menu the host asks; the app brings it up to date then.
        auto refresh = connect(m_item.get(), &StatusItem::menuAboutToShow, this, [this] {
            // Runs while AboutToShow is being answered, so the reply can already report the
            // change.
            m_item->setMenu(sampleMenu(QStringLiteral("Open panel"), std::nullopt));
        });
        const QDBusMessage asked =
            DBusMenuProbe::call(m_bus.connection(QStringLiteral("host")), m_item->serviceName(),
                                QStringLiteral("/Menu"), QStringLiteral("AboutToShow"), {0});
        // Left connected, this would replace the menu again at any later menuAboutToShow.
        disconnect(refresh);
        // True tells the host that the menu has changed and must be read again before it is shown.
        QCOMPARE(asked.arguments().value(0).toBool(), true);
        QCOMPARE(hostLayout().lines.at(0).label(), QStringLiteral("Open panel"));
    }

    void registersAgainWhenTheWatcherRestarts()
    {
        // Attached before the watcher goes, so that both the loss and the return are counted.
        QSignalSpy docked(m_item.get(), &StatusItem::dockedChanged);
        m_watcher.reset();
        // The item has to notice the loss before a new watcher appears, or the two changes could
        // not be told apart.
        QTRY_VERIFY(!m_item->hasButton());
        // Uses another connection name than the first watcher, much as a restarted process comes
        // back with a new connection.
        m_watcher = std::make_unique<TestWatcher>(m_bus.connection(QStringLiteral("watcher-2")));
        QVERIFY(m_watcher->start());
        QTRY_COMPARE(m_watcher->items(), QStringList{m_item->serviceName()});
        QTRY_VERIFY(m_item->hasButton());
        // One change for the loss and one for the return; more would mean that the item wavered in
        // between.
        QCOMPARE(docked.size(), 2);
    }

    void leavingTheBusRemovesTheItem()
    {
        // Copied while the item still exists, since the name is looked for after it is gone.
        // m_item is null from here on, so slots that use it must come earlier.
        const QString name = m_item->serviceName();
        m_item.reset();
        QVERIFY(m_bus.waitForName(name, false, 5000));
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Declared after the application object, so the bus, watcher and item it holds are destroyed
    // while that object still exists.
    TestSniStatusItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snistatusitem.moc"
