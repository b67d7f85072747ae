#pragma once

#include "l10n/languagechoice.h"

#include <QString>

class UserDefaults;

namespace PreferenceKeys {
inline const QString entries = QStringLiteral("entries");
inline const QString sync = QStringLiteral("sync");
inline const QString reminderList = QStringLiteral("reminderList");
inline const QString countdown = QStringLiteral("countdown");
inline const QString dragScale = QStringLiteral("dragScale");
inline const QString advanceAlert = QStringLiteral("advanceAlert");
inline const QString uiLanguage = QStringLiteral("uiLanguage");
inline const QString appearance = QStringLiteral("reminder.appearance");
inline const QString otherTodos = QStringLiteral("otherTodos");
} // namespace PreferenceKeys

// The settings as their readers see them: each applies its own fallback to an absent or
// mistyped value, and nothing here writes a default back.
class Preferences final : public LanguageChoice
{
public:
    explicit Preferences(UserDefaults& defaults) : m_defaults(defaults) {}

    bool sync() const;                   // the store's Boolean conversion; absent gives false
    QString reminderList() const;        // absent gives ""
    bool countdown() const;              // only a stored false turns it off
    double dragScale() const;            // a number, or 1.0
    bool advanceAlert() const;           // only a stored false turns it off
    QString uiLanguage() const override; // absent gives ""
    QString appearance() const;          // "automatic", "light" or "dark"
    // To-dos that other programs put into the synced lists become entries; only a stored false
    // turns it off.
    bool otherTodos() const;

    void setSync(bool on);
    void setReminderList(const QString& calendarId);
    void setCountdown(bool on);
    void setDragScale(double scale);
    void setAdvanceAlert(bool on);
    void setUiLanguage(const QString& code);
    void setAppearance(const QString& appearance);
    void setOtherTodos(bool on);

    UserDefaults& defaults() const { return m_defaults; }

private:
    UserDefaults& m_defaults;
};
