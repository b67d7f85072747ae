/*
 * Runs the whole app in-process against a virtual display and plays the user with xdotool. start()
 * must succeed before anything that goes through controller(), since the app object doesn't exist
 * until then. Pointer calls run as separate processes, so their effects come back through the X
 * server and need the event loop to turn, which xdotool() and settle() see to. A drag spans
 * several calls that share m_pressedAt, while storedEntries() and viewable() check results outside
 * the app's own state.
 */
#include "trayfixture.h"

#include "appassembly.h"
#include "panelmodule.h"
#include "plistdefaults.h"
#include "recordingnotificationcenter.h"
#include "store/entrylistcodec.h"
#include "tray/statusitem.h"
#include "traycontroller.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdlib>
#include <xcb/xcb.h>

TrayFixture::TrayFixture(const VirtualDisplay& display) : m_display(display) {}

// Defined here because the header only forward-declares the types held by the unique_ptrs, and
// deleting them needs the full types. Members go in reverse order, so m_app is destroyed before
// the m_center it was given a raw pointer to.
TrayFixture::~TrayFixture() = default;

TrayController& TrayFixture::controller() const
{
    return m_app->controller();
}

L10n& TrayFixture::l10n()
{
    return m_app->l10n();
}

bool TrayFixture::start(bool waitForTray)
{
    if (!m_home.isValid())
        return false;
    // Set before AppAssembly is built, so the app finds the temporary folders from its first
    // lookup.
    qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", m_home.filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
    m_center = std::make_unique<RecordingNotificationCenter>();
    AppAssemblyOptions options;
    options.center = m_center.get();
    options.systemUiLanguages = {QStringLiteral("en-US")};
    options.systemLocaleName = QStringLiteral("en-US");
    options.reminderFolders = false;
    options.calDav = false;
    options.updates = false;
    options.desktopSettings = false;
    options.bellAccessibility = false;
    options.panelModule = &builtInPanelModule();
    m_app = std::make_unique<AppAssembly>(options);
    m_app->start();
    return !waitForTray || waitUntilDocked();
}

bool TrayFixture::waitUntilDocked()
{
    // A button alone isn't enough: bell() is an empty rectangle while no screen position is known,
    // so the width is tested too. Gives up after 10 seconds.
    return QTest::qWaitFor([this] { return controller().status()->hasButton() && bell().width() > 0; },
                           10000);
}

QRectF TrayFixture::bell() const
{
    return controller().status()->screenRect().value_or(QRectF());
}

QRectF TrayFixture::bar() const
{
    return controller().status()->barRect().value_or(QRectF());
}

// Depth-first, parent before children: with duplicate names the first in that order wins.
static QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem*> children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

QQuickItem* TrayFixture::panelItem(const QString& name) const
{
    return findItem(controller().panel().content(), name);
}

QPointF TrayFixture::panelItemCentre(const QString& name) const
{
    const QQuickItem* item = panelItem(name);
    // A missing item gives (-1, -1), so check panelItem() first where a click must hit.
    return item ? item->mapToGlobal(item->boundingRect().center()) : QPointF(-1, -1);
}

void TrayFixture::settle(int ms)
{
    QTest::qWait(ms);
}

void TrayFixture::xdotool(const QStringList& arguments)
{
    // On failure QVERIFY2 records it and returns from this function only; the calling helper
    // carries on with its next step.
    QVERIFY2(m_display.run(QStringList{QStringLiteral("xdotool")} + arguments) == 0,
             qPrintable(arguments.join(QLatin1Char(' '))));
    // Let the app see what happened before the next step.
    QCoreApplication::processEvents();
}

static QString coordinate(double v)
{
    return QString::number(qRound(v));
}

// Offsets count from the bell's centre as saved by pressAndDrag() or clickBell(), not from the
// pointer or the bell's present place.
void TrayFixture::moveFromBell(double dx, double dy)
{
    xdotool(
        {QStringLiteral("mousemove"), coordinate(m_pressedAt.x() + dx), coordinate(m_pressedAt.y() + dy)});
}

void TrayFixture::pressAndDrag(double dx, double dy)
{
    m_pressedAt = bell().center();
    xdotool({QStringLiteral("mousemove"), coordinate(m_pressedAt.x()), coordinate(m_pressedAt.y())});
    settle(50);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    settle(50);
    // The longer axis sets the count: (0, 20) gives 2 steps, to 10 and then 20. A zero drag still
    // makes one move.
    const int steps = std::max(1, qRound(std::max(std::abs(dx), std::abs(dy)) / 10));
    for (int i = 1; i <= steps; ++i) {
        moveFromBell(dx * i / steps, dy * i / steps);
        settle(20);
    }
}

void TrayFixture::release()
{
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    settle(50);
}

void TrayFixture::click(QPointF at, int button)
{
    xdotool({QStringLiteral("mousemove"), coordinate(at.x()), coordinate(at.y())});
    settle(50);
    xdotool({QStringLiteral("click"), QString::number(button)});
}

void TrayFixture::clickBell()
{
    m_pressedAt = bell().center();
    click(m_pressedAt);
}

void TrayFixture::moveAway()
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("300"), QStringLiteral("400")});
}

// An absent key and data that can't be decoded both come back as an empty list.
QList<Entry> TrayFixture::storedEntries() const
{
    PlistDefaults file(PlistDefaults::defaultPath());
    const QVariant stored = file.object(QStringLiteral("entries"));
    if (!stored.isValid())
        return {};
    return EntryListCodec::decode(stored.toByteArray()).value_or(QList<Entry>());
}

void TrayFixture::clearEntries()
{
    // Ids are gathered first, so the list isn't changed while it is being walked.
    QSet<QUuid> ids;
    for (const Entry& entry : controller().store().items())
        ids.insert(entry.id);
    controller().store().remove(ids);
    controller().refreshCountdownLabel();
}

bool TrayFixture::viewable(quintptr window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !window)
        return false;
    xcb_connection_t* c = x11->connection();
    auto* attributes = xcb_get_window_attributes_reply(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window)), nullptr);
    // The reply is null if the request fails, for instance for a destroyed window, which counts as
    // not viewable. The caller owns the reply, and free() accepts null.
    const bool result = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    return result;
}

QString TrayFixture::screenshot(const QString& name) const
{
    QDir().mkpath(QStringLiteral(BRISVALE_ARTIFACTS_DIR));
    const QString path = QStringLiteral(BRISVALE_ARTIFACTS_DIR "/") + name;
    // What the app drew must reach the server before the picture is taken.
    settle(100);
    // An empty string tells the caller that no picture was taken.
    if (!m_display.screenshot(path))
        return QString();
    return path;
}
