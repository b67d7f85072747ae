/*
 * Builds the whole app inside the test process, with recorded notifications and blank panel views,
 * and lets tests judge it by pictures of the virtual display. The constructor points the
 * environment at the given home first, then makes the parts that the assembly borrows, and last
 * the assembly itself, which it starts. The Screen functions go through outside programs for
 * pictures and clicks while the event loop keeps turning. The image from grab() is what the
 * counting and box functions work on; a failed grab gives a null image, in which they find
 * nothing.
 */
#include "desktopfixture.h"

#include "appassembly.h"
#include "panelmodule.h"
#include "plistdefaults.h"
#include "recordingnotificationcenter.h"
#include "tray/panelcontent.h"
#include "traycontroller.h"

#include <QDir>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Both views are the same blank item; the callbacks, the entry and the page are ignored.
class PlainContent final : public PanelContent
{
public:
    QQuickItem* makePanel(QQmlEngine&, std::function<void(QPointF)>, PanelPage) override { return made(); }
    QQuickItem* makeQuickTitle(QQmlEngine&, const Entry&,
                               std::function<void(const std::optional<QString>&)>) override
    {
        return made();
    }

private:
    // A bare QQuickItem paints nothing, so the implicit size is all it brings to the layout. It is
    // returned without a parent and no pointer to it is kept here.
    static QQuickItem* made()
    {
        auto* item = new QQuickItem;
        item->setImplicitWidth(240);
        item->setImplicitHeight(160);
        return item;
    }
};

} // namespace

DesktopApp::DesktopApp(const QString& home, TrayChoice::Mode mode)
{
    // Set before defaultPath() is asked for below. qputenv() changes the whole process, so the
    // values outlast this object until another one replaces them.
    qputenv("XDG_CONFIG_HOME", QDir(home).filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_STATE_HOME", QDir(home).filePath(QStringLiteral("state")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", QDir(home).filePath(QStringLiteral("data")).toLocal8Bit());
    m_defaults = std::make_unique<PlistDefaults>(PlistDefaults::defaultPath());
    m_center = std::make_unique<RecordingNotificationCenter>();
    m_content = std::make_unique<PlainContent>();
    AppAssemblyOptions options;
    // The options take plain pointers; ownership stays with the members of this class.
    options.defaults = m_defaults.get();
    options.center = m_center.get();
    // Fixed, so that the machine's own language does not decide the texts.
    options.systemUiLanguages = {QStringLiteral("en-US")};
    options.systemLocaleName = QStringLiteral("en-US");
    options.trayMode = mode;
    options.reminderFolders = false;
    options.calDav = false;
    options.updates = false;
    options.panelContent = m_content.get();
    options.desktopSettings = false;
    options.bellAccessibility = false;
    options.panelModule = &builtInPanelModule();
    m_app = std::make_unique<AppAssembly>(options);
    m_app->controller().start();
}

DesktopApp::~DesktopApp()
{
    // The assembly goes first, while the defaults, the center and the content it was given are
    // still alive. The explicit reset keeps that true even if the members are reordered.
    m_app.reset();
}

TrayController& DesktopApp::controller()
{
    return m_app->controller();
}

bool DesktopApp::panelShown()
{
    QQuickWindow* window = controller().panel().window();
    return window && window->isVisible();
}

void DesktopApp::addTimer(double seconds)
{
    controller().store().add(QString(), seconds);
    controller().refreshCountdownLabel();
}

void DesktopApp::clearTimers()
{
    // The ids are collected first and removed in one call, so the store does not change while its
    // items are being walked.
    QSet<QUuid> ids;
    for (const Entry& entry : controller().store().items())
        ids.insert(entry.id);
    controller().store().remove(ids);
    controller().refreshCountdownLabel();
}

namespace Screen {

namespace {

// Runs a tool against the display while the app goes on answering the X server and the bus:
// a tray may wait for the bell's window before it lets the tool in.
bool runWhileServing(const VirtualDisplay& display, const QString& program, const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted())
        return false;
    // qWaitFor() handles events between its checks, where waitForFinished() would block them. A
    // tool still running after 15 seconds is killed and counts as failed.
    if (!QTest::qWaitFor([&process] { return process.state() == QProcess::NotRunning; }, 15000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QImage grab(const VirtualDisplay& display, const QString& name)
{
    // Gives pending painting time to reach the screen. The picture stays in the artifacts folder,
    // where a later grab of the same name overwrites it.
    QTest::qWait(150);
    QDir().mkpath(QStringLiteral(BRISVALE_ARTIFACTS_DIR));
    const QString path = QStringLiteral(BRISVALE_ARTIFACTS_DIR "/") + name;
    if (!runWhileServing(display, QStringLiteral("import"),
                         {QStringLiteral("-window"), QStringLiteral("root"), path}))
        return {};
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}

int countNear(const QImage& image, const QRect& rect, QColor colour, int tolerance)
{
    int count = 0;
    // Clipping keeps every pixel read inside the image; a rect wholly outside it counts 0.
    const QRect within = rect.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The limits are inclusive: with a tolerance of 14, a red of 200 accepts 186 to 214.
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

// qGray() weighs the channels (11 red, 16 green, 5 blue, over 32), so pure red is 87 and pure blue
// 39.
int countDarker(const QImage& image, const QRect& rect, int level)
{
    int count = 0;
    const QRect within = rect.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x)
            count += qGray(image.pixel(x, y)) < level ? 1 : 0;
    }
    return count;
}

// Strict like countDarker(), so a pixel exactly at level counts in neither.
int countLighter(const QImage& image, const QRect& rect, int level)
{
    int count = 0;
    const QRect within = rect.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x)
            count += qGray(image.pixel(x, y)) > level ? 1 : 0;
    }
    return count;
}

QRect boxOf(const QImage& image, const QRect& rect, QColor colour, int tolerance)
{
    // Starts null and stays so without a match. United with a null rect, the first match gives a
    // box of one pixel; matches at (10, 10) and (30, 12) give one 21 wide and 3 high, so a single
    // stray pixel can stretch it.
    QRect box;
    const QRect within = rect.intersected(image.rect());
    for (int y = within.top(); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance &&
                std::abs(c.green() - colour.green()) <= tolerance &&
                std::abs(c.blue() - colour.blue()) <= tolerance)
                box = box.united(QRect(x, y, 1, 1));
        }
    }
    return box;
}

void click(const VirtualDisplay& display, QPoint at)
{
    // A failed QVERIFY returns from this function only: the failure is recorded, but the calling
    // test goes on.
    QVERIFY(runWhileServing(display, QStringLiteral("xdotool"),
                            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}));
    // Lets the app handle the pointer's arrival before the button is pressed.
    QTest::qWait(100);
    QVERIFY(
        runWhileServing(display, QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")}));
}

} // namespace Screen
