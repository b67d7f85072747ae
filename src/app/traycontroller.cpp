/*
 * Joins the store, the countdown, the panel and the pull gesture to the tray item by connecting
 * their signals. The constructor links the parts that exist from the beginning; start then makes
 * the tray item, so code that can run earlier must allow for a null status. Presses, drags and
 * releases on the bell feed the gesture, clicks go to the presenter, and label changes come back
 * to the bell. The menu is handed over as a snapshot, so it is rebuilt when something it shows may
 * have changed.
 */
#include "traycontroller.h"

#include "l10n/l10n.h"
#include "reminderupdates.h"
#include "tray/statusitem.h"
#include "traylessnotice.h"
#include "trayview/ropeoverlay.h"

#include <QCoreApplication>

// Members are built in the order the header declares them, so m_presenter receives a reference to
// m_gesture before that object exists and must not use it while being constructed. m_ropeHost gets
// its pointer in the body, once the gesture is there.
TrayController::TrayController(UserDefaults& defaults, NotificationCenter& center, L10n& l10n,
                               const Clock& clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_l10n(l10n), m_store(defaults, center, l10n, clock),
      m_durationTexts(l10n, clock), m_countdown(m_store, m_durationTexts, clock),
      m_alerts(m_store, l10n, clock), m_presenter(m_bell, m_store, m_countdown, m_gesture),
      m_ropeHost(m_bell, m_presenter, m_countdown, clock),
      m_gesture(m_ropeHost, m_store, m_durationTexts, clock),
      m_menuActions(l10n, m_store, m_countdown, m_presenter, [] { QCoreApplication::quit(); })
{
    m_ropeHost.setGesture(&m_gesture);
    m_alerts.setRefreshCountdown([this] { m_countdown.refresh(); });
    connect(&m_alerts, &ReminderAlerts::panelRequested, this, &TrayController::panelRequested);
    connect(&m_countdown, &CountdownClock::labelChanged, this, [this](const std::optional<QString>& label) {
        if (StatusItem* status = m_bell.status())
            status->showCountdown(label);
        refreshTrayMenu();
        Q_EMIT countdownLabelChanged(label);
    });
    connect(&m_presenter, &PanelPresenter::compositorChanged, this, &TrayController::compositorChanged);
}

TrayController::~TrayController() = default;

void TrayController::start()
{
    // Text fields take Ctrl+X, C, V and A themselves: no application menu is needed for them.
    if (m_updates)
        m_updates->start();
    // The item must exist before applyLanguage and the first countdown refresh, or the tooltip and
    // the label would have nowhere to go.
    installStatusItem();
    m_presenter.panel().setEventFilter(&m_ropeHost);
    m_presenter.start();
    // Presses reach us from the bell's own window (installStatusItem) and the panel's (RopeHost).
    m_alerts.listen();
    applyLanguage();
    connect(&m_l10n, &L10n::languageChanged, this, &TrayController::applyLanguage);
    m_alerts.prepare();
    m_countdown.refresh();
    m_countdown.start();
}

void TrayController::installStatusItem()
{
    StatusItem* status = &m_bell.install(m_trayMode);
    // A press during a pull is dropped, so it does not begin that pull anew. The three handlers
    // below need the opposite state: a drag, release or Escape with no pull in progress does
    // nothing.
    connect(status, &StatusItem::pressed, this, [this](QPointF position, bool) {
        if (!m_gesture.inProgress())
            m_gesture.beginPull(false, position);
    });
    connect(status, &StatusItem::dragged, this, [this](QPointF position, bool alternate) {
        if (m_gesture.inProgress())
            m_gesture.trackPull(alternate, position);
    });
    connect(status, &StatusItem::released, this, [this](QPointF position, bool alternate) {
        if (m_gesture.inProgress())
            m_gesture.endPull(alternate, position);
    });
    connect(status, &StatusItem::escapePressed, this, [this] {
        if (m_gesture.inProgress())
            m_gesture.cancelPull();
    });
    // Docked into a tray at the bottom, the tooltip says "up".
    connect(status, &StatusItem::dockedChanged, this, &TrayController::applyLanguage);
    connect(status, &StatusItem::dockedChanged, &m_presenter, &PanelPresenter::bellMoved);
    // The presenter is connected first, so it has handled the click by the time the menu is
    // rebuilt and reads whether the panel is visible.
    connect(status, &StatusItem::clicked, &m_presenter, &PanelPresenter::trayClicked);
    connect(status, &StatusItem::clicked, this, &TrayController::refreshTrayMenu);
    connect(status, &StatusItem::menuChosen, this, &TrayController::chooseFromTrayMenu);
    connect(status, &StatusItem::menuAboutToShow, this, &TrayController::refreshTrayMenu);
    connect(status, &StatusItem::pullableChanged, this, [this](bool pullable) {
        applyLanguage();
        Q_EMIT bellCanBePulledChanged(pullable);
    });
    // The notice keeps a reference to the item, so it is made after it; being declared after
    // m_bell, it is also destroyed before it.
    m_traylessNotice = std::make_unique<TraylessNotice>(*status, m_store.center(), m_defaults, m_l10n);
}

QString TrayController::pullCardHint() const
{
    return bellCanBePulled() ? m_l10n.string(QStringLiteral("Drag the tray bell to set a timer"))
                             : m_l10n.string(QStringLiteral("Drag this card to set a timer"));
}

// Also runs when the bell docks or its pullability changes, because the tooltip depends on both.
void TrayController::applyLanguage()
{
    if (StatusItem* status = m_bell.status())
        status->setToolTip(bellToolTip());
    m_alerts.applyLanguage();
    refreshTrayMenu();
}

void TrayController::refreshTrayMenu()
{
    if (StatusItem* status = m_bell.status())
        status->setMenu(m_menuActions.menu());
}

void TrayController::chooseFromTrayMenu(int id)
{
    m_menuActions.choose(id);
    // "Open panel" has become "Close panel", or a countdown line has come.
    refreshTrayMenu();
}
