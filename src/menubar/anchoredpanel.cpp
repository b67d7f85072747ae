#include "menubar/anchoredpanel.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

AnchoredPanel::AnchoredPanel(QObject* parent) : QObject(parent) {}

AnchoredPanel::~AnchoredPanel()
{
    // The content belongs to the engine's world; it goes before the window and the engine.
    delete m_content.data();
    m_window.reset();
    m_engine.reset();
}

void AnchoredPanel::ensureWindow()
{
    if (m_window)
        return;
    // The software renderer keeps a small panel small: a GL context alone costs more than the app.
    // Chosen once: the scene graph takes no second choice after its first window.
    static const bool softwareChosen = [] {
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(softwareChosen);
    m_window = std::make_unique<QQuickWindow>();
    // Placed by us like a menu, above other windows, never decorated or moved by the window manager.
    m_window->setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                       Qt::BypassWindowManagerHint);
    QSurfaceFormat format = m_window->format();
    format.setAlphaBufferSize(8);
    m_window->setFormat(format);
    m_window->setColor(Qt::transparent);
    m_window->setTitle(QStringLiteral("Brisvale Reminder"));
    if (m_eventFilter)
        m_window->installEventFilter(m_eventFilter);
}

QQmlEngine& AnchoredPanel::engine()
{
    ensureWindow();
    if (!m_engine)
        m_engine = std::make_unique<QQmlEngine>();
    return *m_engine;
}

void AnchoredPanel::setEventFilter(QObject* filter)
{
    m_eventFilter = filter;
    if (m_window && filter)
        m_window->installEventFilter(filter);
}

bool AnchoredPanel::isVisible() const
{
    return m_window && m_window->isVisible();
}

void AnchoredPanel::orderOut()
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
    // The content sits at its own size; the window follows it through the reports.
    auto follow = [this, item, generation] {
        item->setSize(QSizeF(item->implicitWidth(), item->implicitHeight()));
        reportSize(generation);
    };
    connect(item, &QQuickItem::implicitWidthChanged, this, follow);
    connect(item, &QQuickItem::implicitHeightChanged, this, follow);
    follow();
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
    return m_window ? QRectF(m_window->geometry()) : QRectF();
}

void AnchoredPanel::setFrame(const QRectF& frame)
{
    ensureWindow();
    const QRect rect = frame.toRect();
    if (m_window->geometry() != rect)
        m_window->setGeometry(rect);
}

void AnchoredPanel::orderFront()
{
    ensureWindow();
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}
