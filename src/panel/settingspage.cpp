#include "settingspage.h"

#include "accountssection.h"
#include "l10n/applanguage.h"
#include "l10n/l10n.h"
#include "store/loginitem.h"
#include "store/preferences.h"
#include "store/timers.h"
#include "store/userdefaults.h"

#include <array>

namespace {

struct Scale
{
    const char16_t* label;
    double value;
};
constexpr std::array<Scale, 3> scales = {{{u"Fine", 0.7}, {u"Normal", 1.0}, {u"High", 1.4}}};

} // namespace

SettingsPage::SettingsPage(Timers& store, const L10n& l10n, PanelServices services, QObject* parent)
    : QObject(parent), m_store(store), m_l10n(l10n), m_services(std::move(services))
{
    m_login = m_services.loginItem && m_services.loginItem->isEnabled();
    m_accounts = new AccountsSection(l10n, m_services, this);
    // An account added or removed brings or takes away its lists.
    connect(m_accounts, &AccountsSection::accountsChanged, this, &SettingsPage::reloadLists);
    m_updatesConfigured = m_services.updatesConfigured && m_services.updatesConfigured();
    connect(&m_store.preferences().defaults(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == PreferenceKeys::reminderList)
            Q_EMIT listsChanged();
        else
            Q_EMIT valuesChanged();
    });
    connect(&m_store, &Timers::syncingChanged, this, [this] {
        reloadLists();
        Q_EMIT valuesChanged();
    });
    reloadLists();
}

QStringList SettingsPage::languageNames() const
{
    QStringList names;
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

void SettingsPage::reloadLists()
{
    m_lists.clear();
    if (m_store.syncing() && m_services.writableReminderLists)
        m_lists = m_services.writableReminderLists();
    Q_EMIT listsChanged();
}

QStringList SettingsPage::listNames() const
{
    QStringList names{m_l10n.string(QStringLiteral("Default list"))};
    for (const ReminderListChoice& list : m_lists)
        names.append(list.title);
    return names;
}

int SettingsPage::listIndex() const
{
    const QString chosen = m_store.preferences().reminderList();
    if (chosen.isEmpty())
        return 0;
    for (qsizetype i = 0; i < m_lists.size(); ++i) {
        if (m_lists.at(i).id == chosen)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

void SettingsPage::setListIndex(int index)
{
    if (index < 0 || index > m_lists.size() || index == listIndex())
        return;
    m_store.preferences().setReminderList(index == 0 ? QString() : m_lists.at(index - 1).id);
}

void SettingsPage::setLogin(bool on)
{
    if (!m_services.loginItem)
        return;
    const QString failure =
        on ? m_services.loginItem->registerItem() : m_services.loginItem->unregisterItem();
    if (!failure.isEmpty())
        m_store.setMessage(failure);
    m_login = m_services.loginItem->isEnabled();
    Q_EMIT valuesChanged();
}

QString SettingsPage::updatesHint() const
{
    return m_l10n.string(
        m_updatesConfigured
            ? QStringLiteral("Check Brisvale Reminder's signed update feed for a newer version.")
            : QStringLiteral("Adding the update feed address and the public signing key to the build "
                             "configuration enables updates."));
}

QString SettingsPage::updatesExplanation() const
{
    if (m_updatesConfigured)
        return m_l10n.string(QStringLiteral(
            "The updater checks for signed updates of Brisvale Reminder and offers secure installation."));
    // clang-format off: one literal per key, so the string-table test finds it
    return m_l10n.string(QStringLiteral("Updates are not configured yet.")) + u' ' +
           m_l10n.string(QStringLiteral("Add the HTTPS feed address and the updater's public signing key to the application's build configuration."));
    // clang-format on
}

void SettingsPage::checkForUpdates()
{
    if (updatesEnabled())
        m_services.checkForUpdates();
}

QObject* SettingsPage::accounts() const
{
    return m_accounts;
}

void SettingsPage::retranslate()
{
    m_accounts->retranslate();
    Q_EMIT textsChanged();
}
