#include "trayview/anchoredpanel.h"

#include "tray/panelcontent.h"
#include "trayview/panelshadow.h"

#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

AnchoredPanel::AnchoredPanel(QObject* parent) : PanelWindow(parent) {}

AnchoredPanel::~AnchoredPanel()
{
    // The content belongs to the engine's world; it goes before the window and the engine.
    delete m_content.data();
    m_window.reset();
    m_engine.reset();
}

void AnchoredPanel::chooseRenderer()
{
    // The software renderer keeps a small panel small: a GL context alone costs more than the app.
    // Once only: a window made again after the first took the choice already.
    static bool chosen = false;
    if (chosen)
        return;
    chosen = true;
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void AnchoredPanel::ensureWindow()
{
    if (m_window)
        return;
    chooseRenderer();
    m_window = std::make_unique<QQuickWindow>();
    // Placed by us like a menu, above other windows, never decorated or moved by the window manager.
    m_window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::BypassWindowManagerHint);
    // Always with an alpha channel: a compositor that starts while the panel shows can then blend it.
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
    m_window->setColor(Qt::transparent);
    m_window->setTitle(QStringLiteral("Brisvale Reminder"));
    if (m_eventFilter)
        m_window->installEventFilter(m_eventFilter);
    m_shadow = new PanelShadow(m_window->contentItem());
    m_shadow->setZ(-1);
    m_shadow->setVisible(false);
    m_frame = QRectF();
}

QQmlEngine& AnchoredPanel::engine()
{
    ensureWindow();
    if (!m_engine)
        m_engine = std::make_unique<QQmlEngine>();
    return *m_engine;
}

QWindow* AnchoredPanel::surface() const
{
    return m_window.get();
}

void AnchoredPanel::setEventFilter(QObject* filter)
{
    m_eventFilter = filter;
    if (m_window && filter)
        m_window->installEventFilter(filter);
}

void AnchoredPanel::setComposited(bool composited)
{
    if (composited == m_composited)
        return;
    m_composited = composited;
    if (m_window && !m_frame.isEmpty())
        layout();
}

bool AnchoredPanel::isVisible() const
{
    return m_window && m_window->isVisible();
}

void AnchoredPanel::hide()
{
    if (!m_window || !m_window->isVisible())
        return;
    m_window->hide();
    // Every opening makes its content and its window afresh, so a closed panel gives back what it
    // held, the window's drawing buffer included. Later, because the content itself may be what
    // asked to close.
    if (m_content)
        m_content->deleteLater();
    m_window.release()->deleteLater();
    m_frame = QRectF();
}

void AnchoredPanel::setContent(QQuickItem* item, qint64 generation)
{
    ensureWindow();
    delete m_content.data();
    m_content = item;
    if (!item)
        return;
    item->setParentItem(m_window->contentItem());
    item->setPosition(QPointF(0, 0));
    item->setSize(QSizeF(item->implicitWidth(), item->implicitHeight()));
    // The window follows the content's own size through the reports; the frame then gives the
    // content the height the screen has room for.
    auto follow = [this, item, generation] {
        item->setWidth(item->implicitWidth());
        reportSize(generation);
    };
    connect(item, &QQuickItem::implicitWidthChanged, this, follow);
    connect(item, &QQuickItem::implicitHeightChanged, this, follow);
    // The content names its shadow's colour, which follows its light or dark look.
    const QQmlProperty shadowColor(item, QStringLiteral("shadowColor"));
    if (shadowColor.hasNotifySignal())
        shadowColor.connectNotifySignal(this, SLOT(followShadowColor()));
    followShadowColor();
    follow();
}

void AnchoredPanel::followShadowColor()
{
    if (!m_shadow || !m_content)
        return;
    const QVariant colour = m_content->property("shadowColor");
    if (colour.isValid())
        m_shadow->setColor(colour.value<QColor>());
}

void AnchoredPanel::reportSize(qint64 generation)
{
    QPointer<QQuickItem> item = m_content;
    QMetaObject::invokeMethod(
        this,
        [this, item, generation] {
            if (item)
                Q_EMIT sizeReported(QSizeF(item->implicitWidth(), item->implicitHeight()), generation);
        },
        Qt::QueuedConnection);
}

QSizeF AnchoredPanel::fittingSize() const
{
    return m_content ? QSizeF(m_content->implicitWidth(), m_content->implicitHeight()) : QSizeF();
}

QRectF AnchoredPanel::frame() const
{
    return m_window ? m_frame : QRectF();
}

void AnchoredPanel::setFrame(const QRectF& frame)
{
    ensureWindow();
    const QRectF rounded = frame.toRect();
    if (rounded == m_frame && m_content && m_content->size() == rounded.size())
        return;
    m_frame = rounded;
    layout();
}

void AnchoredPanel::layout()
{
    // Room for the shadow around the sheet, only where something can draw it.
    const QMarginsF shadow = m_composited ? QMarginsF(PanelShadow::reachSides, PanelShadow::reachTop,
                                                      PanelShadow::reachSides, PanelShadow::reachBottom)
                                          : QMarginsF();
    const QRectF sheet(QPointF(shadow.left(), shadow.top()), m_frame.size());
    if (m_content) {
        m_content->setPosition(sheet.topLeft());
        m_content->setSize(sheet.size());
    }
    m_shadow->setVisible(m_composited);
    m_shadow->setSize(m_frame.size().grownBy(shadow));
    m_shadow->setSheet(sheet, PanelContent::cornerRadius);
    const QRect geometry = m_frame.marginsAdded(shadow).toRect();
    if (m_window->geometry() != geometry)
        m_window->setGeometry(geometry);
    if (m_shaper)
        m_shaper(m_window.get(), sheet, PanelContent::cornerRadius, !m_composited);
}

void AnchoredPanel::show()
{
    ensureWindow();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
