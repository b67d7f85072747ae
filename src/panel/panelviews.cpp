#include "panelviews.h"

#include "accessiblecontrols.h"
#include "glassprovider.h"
#include "symbolprovider.h"
#include "theme.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <private/qfont_p.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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
}

PanelViews::~PanelViews() = default;

void PanelViews::chooseRenderer()
{
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

QUrl PanelViews::panelUrl()
{
    return QUrl(QStringLiteral("qrc:/Brisvale/Panel/Panel.qml"));
}

QUrl PanelViews::quickTitleUrl()
{
    return QUrl(QStringLiteral("qrc:/Brisvale/Panel/QuickTitle.qml"));
}

QQmlEngine& PanelViews::engine()
{
    if (!m_engine) {
        m_engine = std::make_unique<QQmlEngine>();
        prepare(*m_engine);
    }
    return *m_engine;
}

void PanelViews::prepare(QQmlEngine& engine)
{
    if (!engine.imageProvider(QStringLiteral("symbol")))
        engine.addImageProvider(QStringLiteral("symbol"), new SymbolProvider);
    if (!engine.imageProvider(QStringLiteral("glass")))
        engine.addImageProvider(QStringLiteral("glass"), new GlassProvider);
}

QQuickItem* PanelViews::createPanel(QQuickItem* parent, Panel::PullCallback pull)
{
    auto* panel = new Panel(m_store, m_l10n, m_durations, m_services, std::move(pull));
    return create(engine(), panelUrl(), panel, parent);
}

QQuickItem* PanelViews::createQuickTitle(QQuickItem* parent, const Entry& entry,
                                         QuickTitle::FinishCallback finish)
{
    auto* prompt = new QuickTitle(m_store, m_l10n, m_durations, m_services, entry, std::move(finish));
    return create(engine(), quickTitleUrl(), prompt, parent);
}

QQuickItem* PanelViews::makePanel(QQmlEngine& engine, std::function<void(QPointF)> pull)
{
    prepare(engine);
    auto* panel = new Panel(m_store, m_l10n, m_durations, m_services, std::move(pull));
    return reportIfMissing(create(engine, panelUrl(), panel, nullptr));
}

QQuickItem* PanelViews::makeQuickTitle(QQmlEngine& engine, const Entry& entry,
                                       std::function<void(const std::optional<QString>&)> finish)
{
    prepare(engine);
    auto* prompt =
        new QuickTitle(m_store, m_l10n, m_durations, m_services, entry,
                       [finish = std::move(finish)](std::optional<QString> title) { finish(title); });
    return reportIfMissing(create(engine, quickTitleUrl(), prompt, nullptr));
}

QQuickItem* PanelViews::reportIfMissing(QQuickItem* item) const
{
    // The anchored panel shows nothing in its place; the reason belongs where it can be read.
    if (!item)
        std::fprintf(stderr, "brisvale-reminder: the panel could not be loaded: %s\n",
                     qPrintable(m_errorString));
    return item;
}

QQuickItem* PanelViews::create(QQmlEngine& engine, const QUrl& url, QObject* model, QQuickItem* parent)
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
    if (parent) {
        item->setParentItem(parent);
        item->setParent(parent);
    }
    return item;
}

void PanelViews::setCompositorRunning(bool running)
{
    for (const QPointer<QObject>& model : std::as_const(m_models)) {
        if (auto* theme = qobject_cast<Theme*>(model ? model->property("theme").value<QObject*>() : nullptr))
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
