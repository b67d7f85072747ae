/*
 * Builds the models behind one panel as children of the Panel, so they are destroyed with it, and
 * passes events on to them. A language change reaches them through retranslate() and the timer
 * through tick(). Requests from QML go the other way, into the store or out through callbacks that
 * may be empty.
 */
#include "panel.h"

#include "l10n/l10n.h"
#include "maintenance.h"
#include "navigation.h"
#include "newreminderform.h"
#include "paneltexts.h"
#include "reminderlistmodel.h"
#include "settingspage.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "store/userdefaults.h"
#include "theme.h"
#include "tray/quickstarts.h"

#include <QCoreApplication>

// Members are initialised in the order the header declares them. The navigation takes *m_form, so
// m_form has to stay declared before m_navigation.
Panel::Panel(EntryStore& store, L10n& l10n, const DurationTexts& durations, const PanelServices& services,
             PullCallback pull, QObject* parent)
    : QObject(parent), m_store(store), m_l10n(l10n), m_pull(std::move(pull)), m_quit(services.quit),
      m_close(services.closePanel),
      m_theme(new Theme(store.preferences().defaults(), store.preferences(), l10n, services.colorScheme,
                        services.compositorRunning && services.compositorRunning(), this)),
      m_texts(new PanelTexts(l10n, services.pullDirection ? services.pullDirection() : PullDirection::Down,
                             this, !services.bellCanBePulled || services.bellCanBePulled())),
      m_form(new NewReminderForm(store, l10n, this)), m_navigation(new Navigation(l10n, *m_form, this)),
      m_list(new ReminderListModel(store, l10n, durations, this)),
      m_settings(new SettingsPage(store, l10n, services, this)), m_maintenance(new Maintenance(store, this))
{
    // The store tells the app of a new interface language, whether or not a panel is open.
    connect(&l10n, &L10n::languageChanged, this, &Panel::retranslate);
    m_ticker.setInterval(1000);
    m_ticker.setTimerType(Qt::CoarseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &Panel::tick);
    m_ticker.start();
}

Panel::~Panel() = default;

void Panel::retranslate()
{
    m_texts->retranslate();
    m_theme->retranslate();
    m_navigation->retranslate();
    m_list->retranslate();
    m_form->retranslate();
    m_settings->retranslate();
    // This is the notify signal of quickStarts, so bindings call it again and get labels looked up
    // in the new language.
    Q_EMIT retranslated();
}

void Panel::tick()
{
    m_list->tick();
    // refresh() emits dueChanged, which makes the open form's bindings read canSave again.
    if (m_form->isOpen())
        m_form->refresh();
}

void Panel::startPull(qreal x, qreal y)
{
    // Calling an empty std::function throws std::bad_function_call, hence the test.
    if (m_pull)
        m_pull(QPointF(x, y));
}

QVariantList Panel::quickStarts() const
{
    QVariantList result;
    for (int i = 0; i < QuickStarts::count(); ++i)
        result.append(QVariantMap{{QStringLiteral("text"), QuickStarts::label(m_l10n, i)},
                                  {QStringLiteral("seconds"), QuickStarts::seconds(i)}});
    return result;
}

void Panel::quickStart(int index)
{
    // The index is the position in quickStarts(). With a count of 3, 0 to 2 add a timer, while -1
    // or 3 does nothing.
    if (index >= 0 && index < QuickStarts::count())
        m_store.add(QString(), QuickStarts::seconds(index));
}

void Panel::close()
{
    if (m_close)
        m_close();
}

void Panel::quit()
{
    if (m_quit)
        m_quit();
    else
        QCoreApplication::quit();
}
