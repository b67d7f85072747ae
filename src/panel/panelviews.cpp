#include "panelviews.h"

#include "accessiblecontrols.h"
#include "glassprovider.h"
#include "logcategories.h"
#include "navigation.h"
#include "newreminderform.h"
#include "symbolprovider.h"
#include "theme.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>
#include <cstdio>
#include <private/qfont_p.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// Made by qt_add_qml_module with the view models' types, which the engine registers when the QML
// first imports the module. Named here, or the linker would leave it out of the library's users.
void qml_register_types_Brisvale_Panel();

PanelViews::PanelViews(EntryStore& store, L10n& l10n, const DurationTexts& durations, PanelServices services,
                       QObject* parent)
    : QObject(parent), m_store(store), m_l10n(l10n), m_durations(durations), m_services(std::move(services))
{
    // Long enough that opening again soon finds its fonts ready: making them anew costs about
    // 25 ms of an opening.
    m_fontRelease.setInterval(std::chrono::seconds(30));
    m_fontRelease.setSingleShot(true);
    connect(&m_fontRelease, &QTimer::timeout, this, &PanelViews::releaseFonts);
    AccessibleControls::install();
    [[maybe_unused]] void (*volatile registration)() = &qml_register_types_Brisvale_Panel;
}

PanelViews::~PanelViews() = default;

QUrl PanelViews::panelUrl()
{
    return QUrl(QStringLiteral("qrc:/Brisvale/Panel/Panel.qml"));
}

QUrl PanelViews::quickTitleUrl()
{
    return QUrl(QStringLiteral("qrc:/Brisvale/Panel/QuickTitle.qml"));
}

void PanelViews::prepare(QQmlEngine& engine)
{
    // The QML import their own module, Brisvale.Panel, for the view models' types; its qmldir
    // lies under the resources' root.
    engine.addImportPath(QStringLiteral("qrc:/"));
    if (!engine.imageProvider(QStringLiteral("symbol")))
        engine.addImageProvider(QStringLiteral("symbol"), new SymbolProvider);
    if (!engine.imageProvider(QStringLiteral("glass")))
        engine.addImageProvider(QStringLiteral("glass"), new GlassProvider);
}

QQuickItem* PanelViews::makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull, PanelPage page)
{
    prepare(engine);
    auto* panel = new Panel(m_store, m_l10n, m_durations, m_services, std::move(pull));
    if (page == PanelPage::Settings)
        panel->navigation().pressSettings();
    else if (page == PanelPage::NewReminder && !panel->form().isOpen())
        panel->form().toggle();
    return reportIfMissing(create(engine, panelUrl(), panel));
}

QQuickItem* PanelViews::makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                                       std::function<void(const std::optional<QString>&)> finish)
{
    prepare(engine);
    auto* prompt =
        new QuickTitle(m_store, m_l10n, m_durations, m_services, entry,
                       [finish = std::move(finish)](std::optional<QString> title) { finish(title); });
    return reportIfMissing(create(engine, quickTitleUrl(), prompt));
}

QQuickItem* PanelViews::reportIfMissing(QQuickItem* item) const
{
    // The anchored panel shows nothing in its place; the reason belongs where it can be read.
    if (!item)
        qCWarning(lcPanel, "the panel could not be loaded: %s", qPrintable(m_errorString));
    return item;
}

QQuickItem* PanelViews::create(QQmlEngine& engine, const QUrl& url, QObject* model)
{
    m_fontRelease.stop();
    QQmlComponent component(&engine, url, QQmlComponent::PreferSynchronous);
    QObject* object = nullptr;
    if (component.isReady())
        object =
            component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(model)}});
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item) {
        m_errorString = component.errorString();
        if (m_errorString.isEmpty())
            m_errorString = QStringLiteral("%1 did not make an item").arg(url.toString());
        delete object;
        delete model;
        return nullptr;
    }
    m_errorString.clear();
    ++m_viewsAlive;
    m_models.removeAll(nullptr);
    m_models.append(model);
    QPointer<QQmlEngine> madeBy(&engine);
    connect(item, &QObject::destroyed, this, [this, madeBy] {
        --m_viewsAlive;
        QTimer::singleShot(0, this, [this, madeBy] { trim(madeBy); });
    });
    model->setParent(item);
    return item;
}

void PanelViews::setCompositorRunning(bool running)
{
    for (const QPointer<QObject>& model : std::as_const(m_models)) {
        if (auto* theme = model ? model->property("theme").value<Theme*>() : nullptr)
            theme->setTranslucent(running);
    }
}

void PanelViews::trim(QQmlEngine* engine)
{
    if (!engine)
        return;
    engine->collectGarbage();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    if (m_viewsAlive == 0)
        m_fontRelease.start();
}

void PanelViews::releaseFonts()
{
    // Qt keeps every font engine a view used, with its glyphs, until the cache outgrows 4 MB; the
    // language list alone brings the CJK, Devanagari, Bengali and Arabic faces. Engines still
    // referenced stay; a font drawn with elsewhere (the tray's countdown) makes its engine again.
    QFontCache::instance()->clear();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
