/*
 * Reads and writes settings straight through the shared UserDefaults, keeping no copy, so each
 * getter asks again on every call. Getters check the type of the stored QVariant and substitute a
 * fallback in memory when it does not fit; setters store what they are given under the same key.
 */
#include "store/preferences.h"

#include "store/userdefaults.h"

namespace {

bool isBoolean(const QVariant& v)
{
    return v.typeId() == QMetaType::Bool;
}

// Text and Booleans are not numbers here, so a drag scale stored as the text "2" reads as 1.0.
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A Boolean switch that is on unless a real Boolean false is stored.
bool onUnlessStoredFalse(const QVariant& v)
{
    // Stricter than toBooleanLikeDefaults: a stored 0 or the text "false" is not a Boolean, so the
    // switch stays on.
    return !isBoolean(v) || v.toBool();
}

// The user-defaults Boolean conversion: numbers are true when not zero, text when it starts
// with Y, y, T, t or a non-zero digit.
bool toBooleanLikeDefaults(const QVariant& v)
{
    if (isBoolean(v))
        return v.toBool();
    if (isNumber(v))
        return v.toDouble() != 0.0;
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString().trimmed();
        // Must come before front(), which needs a non-empty string; text of spaces alone is empty
        // after trimming.
        if (text.isEmpty())
            return false;
        const QChar first = text.front();
        if (first == u'Y' || first == u'y' || first == u'T' || first == u't')
            return true;
        // Without such a first letter the whole text has to parse as an integer: "12" is true,
        // while "0", "no" and a number too large for long long are false.
        bool ok = false;
        const long long n = text.toLongLong(&ok);
        return ok && n != 0;
    }
    return false;
}

QString textOrEmpty(const QVariant& v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

bool Preferences::sync() const
{
    return toBooleanLikeDefaults(m_defaults.object(PreferenceKeys::sync));
}

QString Preferences::reminderList() const
{
    return textOrEmpty(m_defaults.object(PreferenceKeys::reminderList));
}

bool Preferences::countdown() const
{
    return onUnlessStoredFalse(m_defaults.object(PreferenceKeys::countdown));
}

double Preferences::dragScale() const
{
    const QVariant v = m_defaults.object(PreferenceKeys::dragScale);
    // Only the type is checked, so zero or a negative number is returned as stored.
    return isNumber(v) ? v.toDouble() : 1.0;
}

bool Preferences::advanceAlert() const
{
    return onUnlessStoredFalse(m_defaults.object(PreferenceKeys::advanceAlert));
}

QString Preferences::uiLanguage() const
{
    return textOrEmpty(m_defaults.object(PreferenceKeys::uiLanguage));
}

QString Preferences::appearance() const
{
    const QString stored = textOrEmpty(m_defaults.object(PreferenceKeys::appearance));
    // Stored empty text counts as unset, like an absent or mistyped value.
    return stored.isEmpty() ? QStringLiteral("automatic") : stored;
}

bool Preferences::otherTodos() const
{
    return onUnlessStoredFalse(m_defaults.object(PreferenceKeys::otherTodos));
}

void Preferences::setSync(bool on)
{
    m_defaults.setObject(PreferenceKeys::sync, on);
}
void Preferences::setReminderList(const QString& id)
{
    m_defaults.setObject(PreferenceKeys::reminderList, id);
}
void Preferences::setCountdown(bool on)
{
    // Has to be stored as a Boolean: a 0 in its place would read back as on.
    m_defaults.setObject(PreferenceKeys::countdown, on);
}
void Preferences::setDragScale(double scale)
{
    m_defaults.setObject(PreferenceKeys::dragScale, scale);
}
void Preferences::setAdvanceAlert(bool on)
{
    // EntryStore rereads this setting when UserDefaults::changed names its key, and resets the
    // schedules only if the value differs from the last one seen.
    m_defaults.setObject(PreferenceKeys::advanceAlert, on);
}
void Preferences::setUiLanguage(const QString& code)
{
    m_defaults.setObject(PreferenceKeys::uiLanguage, code);
}
void Preferences::setAppearance(const QString& a)
{
    m_defaults.setObject(PreferenceKeys::appearance, a);
}
void Preferences::setOtherTodos(bool on)
{
    m_defaults.setObject(PreferenceKeys::otherTodos, on);
}
