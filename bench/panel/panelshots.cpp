// Renders every page of the panel and the title prompt, light and dark, in English, Arabic and
// Chinese, over a desktop-like backdrop so the translucency shows: panel-shots <folder>.
#include "maintenance.h"
#include "navigation.h"
#include "newreminderform.h"
#include "panelviews.h"
#include "samplestore.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickItemGrabResult>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>

namespace {

QImage onBackdrop(const QImage& panel)
{
    // Added on both sides: a panel of 420 by 600 gives a picture of 476 by 656.
    const int margin = 28;
    // A new QImage holds undefined pixels, so the gradient must fill the whole rectangle before
    // anything else is drawn.
    QImage picture(panel.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&picture);
    QLinearGradient desktop(0, 0, picture.width(), picture.height());
    desktop.setColorAt(0, QColor(58, 96, 140));
    desktop.setColorAt(0.5, QColor(140, 110, 160));
    desktop.setColorAt(1, QColor(230, 150, 110));
    painter.fillRect(picture.rect(), desktop);
    painter.setPen(QPen(QColor(255, 255, 255, 70), 18));
    painter.drawLine(0, picture.height() / 3, picture.width(), picture.height() / 5);
    // Drawn last, so that the backdrop shows through wherever the panel's pixels are not opaque.
    painter.drawImage(margin, margin, panel);
    return picture;
}

} // namespace

// Makes one picture for each mix of language, appearance and page, 3 * 2 * 9 = 54 in all. The
// store and the engine are shared, while each picture gets its own window and content, so an open
// form or menu does not carry over to the next. If content cannot be made or a window is not shown
// or activated, the run ends with 1 and keeps the pictures saved so far.
int main(int argc, char** argv)
{
    // The environment is set before the application object, whose constructor chooses the platform
    // plugin. A platform named by the caller is kept.
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to come before the first window is made; without an alpha channel its transparent colour
    // could not be kept.
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("panel-shots");
    QDir().mkpath(folder);

    SampleStore sample;
    sample.addSamples();
    PanelServices services;
    // A fixed yes, so the pictures do not depend on the desktop they are made on.
    services.compositorRunning = [] { return true; };
    PanelViews views(sample.store, sample.l10n, sample.durations, services);
    QQmlEngine engine;

    const QStringList languages{QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("zh-Hans")};
    const QStringList appearances{QStringLiteral("light"), QStringLiteral("dark")};
    const QStringList pages{
        QStringLiteral("reminders"), QStringLiteral("form"),    QStringLiteral("settings"),
        QStringLiteral("tips"),      QStringLiteral("confirm"), QStringLiteral("prompt"),
        QStringLiteral("picker"),    QStringLiteral("menu"),    QStringLiteral("focus")};
    for (const QString& language : languages) {
        for (const QString& appearance : appearances) {
            // Language and appearance are set before the content is made, so each page is built
            // with them from the start.
            sample.preferences.setUiLanguage(language);
            sample.preferences.setAppearance(appearance);
            for (const QString& page : pages) {
                QQuickWindow window;
                window.setColor(Qt::transparent);
                // Only a roomy size for laying out; the window is cut to the content before the
                // picture is taken.
                window.resize(420, 1000);
                QQuickItem* content = nullptr;
                // Uses the entry at index 1, so the samples must hold at least two. The callback
                // drops the result.
                if (page == u"prompt") {
                    content = views.makeQuickTitle(engine, sample.store.items().at(1),
                                                   [](const std::optional<QString>&) {});
                } else {
                    content = views.makePanel(engine, {});
                }
                if (!content) {
                    std::fprintf(stderr, "%s\n", qPrintable(views.errorString()));
                    return 1;
                }
                // The parent item puts the content into the window's scene, the QObject parent
                // gives it an owner. With the second, the early returns below free it together
                // with the window.
                content->setParentItem(window.contentItem());
                content->setParent(window.contentItem());
                // Null if the content has no such model; the branches that use the pointer are all
                // for pages made by makePanel.
                auto* panel = content->property("model").value<Panel*>();
                if (page == u"form") {
                    panel->form().setTitle(QStringLiteral("Call the dentist"));
                    panel->form().toggle();
                } else if (page == u"settings") {
                    panel->navigation().pressSettings();
                } else if (page == u"tips") {
                    panel->navigation().pressTips();
                } else if (page == u"confirm") {
                    panel->maintenance().requestDeleteAll();
                } else if (page == u"picker") {
                    // Only the settings page is opened here; the language list follows once the
                    // window is shown.
                    panel->navigation().pressSettings();
                }
                window.show();
                if (!QTest::qWaitForWindowExposed(&window))
                    return 1;
                QTest::qWait(page == u"confirm" ? 400 : 150);
                // The language list and the appearance menu, opened as a click opens them.
                const char* opener = page == u"picker" ? "languagePicker"
                                     : page == u"menu" ? "appearanceButton"
                                                       : nullptr;
                if (opener) {
                    // Invoking the signal by name runs the button's handlers without a mouse
                    // position, so the layout and its mirroring in Arabic do not matter.
                    if (auto* button = content->findChild<QQuickItem*>(QString::fromLatin1(opener)))
                        QMetaObject::invokeMethod(button, "clicked");
                    QTest::qWait(150);
                }
                // Keyboard focus: the form opened from the keyboard, then Tab to the hour.
                if (page == u"focus") {
                    // Key presses go to the focused item of an active window, so activation is
                    // awaited before the first key.
                    window.requestActivate();
                    if (!QTest::qWaitForWindowActive(&window))
                        return 1;
                    QTest::qWait(100);
                    QTest::keyClick(&window, Qt::Key_Return);
                    QTest::qWait(100);
                    // The count of four depends on the order of focusable items in the form; a new
                    // one before the hour field needs one more Tab.
                    for (int tab = 0; tab < 4; ++tab)
                        QTest::keyClick(&window, Qt::Key_Tab);
                    QTest::qWait(150);
                }
                // Rounded up so that a fractional edge is not cut off: a width of 359.2 becomes
                // 360.
                const QSize size(qCeil(content->width()), qCeil(content->height()));
                window.resize(size);
                QTest::qWait(100);
                // The item's own picture keeps its transparency, which a window grab loses.
                const QSharedPointer<QQuickItemGrabResult> grab = window.contentItem()->grabToImage();
                // grabToImage only schedules the picture. It is ready once the scene has been
                // rendered, which needs a running event loop, and grab must be held until then.
                QEventLoop ready;
                QObject::connect(grab.data(), &QQuickItemGrabResult::ready, &ready, &QEventLoop::quit);
                ready.exec();
                const QImage shot = grab->image();
                // For example panel-shots/form-ar-dark.png.
                const QString name =
                    QStringLiteral("%1/%2-%3-%4.png").arg(folder, page, language, appearance);
                onBackdrop(shot).save(name);
                std::printf("%s %dx%d\n", qPrintable(name), size.width(), size.height());
                // Deleted while the window still exists; the destructor takes it out of its
                // parents, so the window does not delete it a second time.
                delete content;
            }
        }
    }
    return 0;
}
