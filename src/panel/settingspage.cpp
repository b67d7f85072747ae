/*
 * Backs the settings controls with the store's preferences and the services passed in. Getters
 * read the current value on each call, except the login state, which is cached. Most setters only
 * write when the value differs and emit nothing themselves; the change comes back through the
 * signal of the user defaults, which is turned into the page's own signals. Choices are exchanged
 * as indexes, so each list of names must keep the order its index getter and setter use.
 */
#include "settingspage.h"

#include "accountssection.h"
#include "l10n/applanguage.h"
#include "l10n/l10n.h"
#include "loginitem.h"
#include "reminderlistchoices.h"
#include "store/entrystore.h"
#include "store/preferences.h"
#include "store/remindersdatabase.h"
#include "store/userdefaults.h"

#include <array>

namespace {

// One step of the drag sensitivity: the label is translated when shown, the value is what the
// preferences store.
struct Scale
{
    const char16_t* label;
    double value;
};
// Lookup keys: the labels.
constexpr std::array<Scale, 3> scales = {{{u"Fine", 0.7}, {u"Normal", 1.0}, {u"High", 1.4}}};

} // namespace

SettingsPage::SettingsPage(EntryStore& store, const L10n& l10n, PanelServices services, QObject* parent)
    : QObject(parent), m_store(store), m_l10n(l10n), m_services(std::move(services))
{
    // Asked once here and again after each setLogin; login() returns this copy in between.
    m_login = m_services.loginItem && m_services.loginItem->isEnabled();
    // Made before the lists, whose refresh is connected to its signal below.
    m_accounts = new AccountsSection(l10n, m_services, this);
    if (m_services.makeUpdatesSection)
        m_updates = m_services.makeUpdatesSection(this);
    if (RemindersDatabase* database = m_store.remindersDatabase()) {
        // Follows the database, the language and the stored choice while the page is open.
        m_lists = new ReminderListChoices(m_store, *database, m_l10n, this);
        m_lists->setAccountLookup(m_services.accountOfList);
        // Names and index share one signal, so either a reset of the model or a new current row
        // makes both be read again.
        connect(m_lists, &QAbstractItemModel::modelReset, this, &SettingsPage::listsChanged);
        connect(m_lists, &ReminderListChoices::currentIndexChanged, this, &SettingsPage::listsChanged);
        // An account added or removed brings or takes away its lists.
        connect(m_accounts, &AccountsSection::accountsChanged, m_lists, &ReminderListChoices::refresh);
    }
    // Sends each changed key to the signal of the properties that depend on it. Setters such as
    // setCountdown rely on this to update the view.
    connect(&m_store.preferences().defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == PreferenceKeys::reminderList)
            Q_EMIT listsChanged();
        else
            Q_EMIT valuesChanged();
    });
    connect(&m_store, &EntryStore::syncingChanged, this, &SettingsPage::valuesChanged);
}

QStringList SettingsPage::languageNames() const
{
    QStringList names;
    // The row with an empty code stands for the system's language and has a translated name; the
    // others show the name from the table as it is.
    for (const AppLanguage::Row& row : AppLanguage::all())
        names.append(row.code.isEmpty() ? m_l10n.string(QStringLiteral("System default")) : row.name);
    return names;
}

int SettingsPage::languageIndex() const
{
    const QString code = m_store.preferences().uiLanguage();
    const auto& rows = AppLanguage::all();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).code == code)
            return static_cast<int>(i);
    }
    // A stored code that is not in the table selects nothing. setLanguageIndex then accepts every
    // valid index, as none equals -1.
    return -1;
}

void SettingsPage::setLanguageIndex(int index)
{
    const auto& rows = AppLanguage::all();
    if (index < 0 || index >= rows.size() || index == languageIndex())
        return;
    m_store.preferences().setUiLanguage(rows.at(index).code);
}

bool SettingsPage::advanceAlert() const
{
    return m_store.preferences().advanceAlert();
}

void SettingsPage::setAdvanceAlert(bool on)
{
    if (on != advanceAlert())
        m_store.preferences().setAdvanceAlert(on);
}

bool SettingsPage::countdown() const
{
    return m_store.preferences().countdown();
}

void SettingsPage::setCountdown(bool on)
{
    if (on != countdown())
        m_store.preferences().setCountdown(on);
}

QStringList SettingsPage::scaleNames() const
{
    QStringList names;
    for (const Scale& scale : scales)
        names.append(m_l10n.string(QString::fromUtf16(scale.label)));
    return names;
}

int SettingsPage::scaleIndex() const
{
    const double stored = m_store.preferences().dragScale();
    for (std::size_t i = 0; i < scales.size(); ++i) {
        // Compared with a tolerance, since the stored number is floating point: 1.4 gives index 2,
        // while 1.2 matches no step and gives -1.
        if (qFuzzyCompare(stored, scales.at(i).value))
            return static_cast<int>(i);
    }
    return -1;
}

void SettingsPage::setScaleIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(scales.size()) || index == scaleIndex())
        return;
    m_store.preferences().setDragScale(scales.at(static_cast<std::size_t>(index)).value);
}

bool SettingsPage::syncing() const
{
    return m_store.syncing();
}

void SettingsPage::setSyncing(bool on)
{
    if (m_services.setSyncEnabled && on != syncing())
        m_services.setSyncEnabled(on);
    // The store may have refused; the toggle shows what it holds.
    Q_EMIT valuesChanged();
}

QStringList SettingsPage::listNames() const
{
    // Without a reminders database there is one placeholder entry, which matches the index 0 that
    // listIndex returns then.
    if (!m_lists)
        return {m_l10n.string(QStringLiteral("Default list"))};
    QStringList names;
    for (int row = 0; row < m_lists->rowCount(); ++row)
        names.append(m_lists->index(row).data(ReminderListChoices::TitleRole).toString());
    return names;
}

int SettingsPage::listIndex() const
{
    return m_lists ? m_lists->currentIndex() : 0;
}

void SettingsPage::setListIndex(int index)
{
    // Does nothing without the lists, so choosing the placeholder has no effect.
    if (m_lists && index != listIndex())
        m_lists->choose(index);
}

bool SettingsPage::otherTodos() const
{
    return m_store.preferences().otherTodos();
}

void SettingsPage::setOtherTodos(bool on)
{
    if (on != otherTodos())
        m_store.preferences().setOtherTodos(on);
}

void SettingsPage::setLogin(bool on)
{
    if (!m_services.loginItem)
        return;
    // Both calls return the failure as text, empty on success. The state is asked again either
    // way, so after a failure the toggle returns to what is really registered.
    const QString failure =
        on ? m_services.loginItem->registerItem() : m_services.loginItem->unregisterItem();
    if (!failure.isEmpty())
        m_store.setMessage(failure);
    m_login = m_services.loginItem->isEnabled();
    Q_EMIT valuesChanged();
}

void SettingsPage::retranslate()
{
    // The accounts section makes its own texts again; textsChanged covers the language and
    // sensitivity names. The list names are left out, as their model follows the language itself.
    m_accounts->retranslate();
    Q_EMIT textsChanged();
}
