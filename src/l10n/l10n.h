#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class LanguageChoice;

// Looks every user-visible text up by its English text, in the chosen interface language or,
// when none is chosen, in the first of the system's languages that has a table. Reads the
// choice at every call, so a change shows at the next lookup.
class L10n : public QObject
{
    Q_OBJECT
public:
    // The system's languages and locale are passed in so tests can fix them.
    explicit L10n(const LanguageChoice& choice, QStringList systemUiLanguages = defaultSystemUiLanguages(),
                  QString systemLocaleName = defaultSystemLocaleName(), QObject* parent = nullptr);

    Q_INVOKABLE QString string(const QString& key) const;
    // Fills "%@" (or positional "%1$@") placeholders in the looked-up text, in order.
    QString format(const QString& key, const QStringList& arguments) const;
    Q_INVOKABLE QString format(const QString& key, const QString& argument) const
    {
        return format(key, QStringList{argument});
    }
    // A count in words ("5 reminders"): the key is an ICU plural message whose argument is
    // "count", e.g. "{count, plural, one {# reminder} other {# reminders}}"; each language's table
    // gives the forms its plural rules need (Russian one, few and many).
    QString plural(const QString& key, qint64 count) const;

    // The locale used for formatting: the chosen language's, else the system's when the texts are
    // in its language, else that of the language the texts are in. A BCP 47 tag.
    QString localeName() const;
    QString systemLocaleName() const { return m_systemLocaleName; }
    // The code of the table lookups use now; "" for the English texts.
    QString effectiveLanguageCode() const;
    bool isRightToLeft() const;

    // Tells everything outside the panel that the language changed, once per change.
    void postLanguageChanged() { Q_EMIT languageChanged(); }

    static QStringList defaultSystemUiLanguages();
    static QString defaultSystemLocaleName();
    // The keys present in one compiled-in table; empty when there is none.
    static QHash<QString, QString> loadTable(const QString& code);
    static bool hasTable(const QString& code);
    // Told of every key looked up in a language whose table lacks it; for the checks of the tables.
    using MissingKeyHandler = std::function<void(const QString& code, const QString& key)>;
    static void setMissingKeyHandler(MissingKeyHandler handler);

Q_SIGNALS:
    void languageChanged();

private:
    const QHash<QString, QString>& table(const QString& code) const;

    const LanguageChoice& m_choice;
    QStringList m_systemUiLanguages;
    QString m_systemLocaleName;
    mutable QHash<QString, QHash<QString, QString>> m_tables; // compiled-in, immutable
};

// Fills "%@", "%n$@" and "%%" in a format text.
QString fillPlaceholders(const QString& format, const QStringList& arguments);
// An ICU plural message filled with count in the locale's rules and digits; empty when the
// message cannot be read.
QString formatCount(const QString& message, qint64 count, const QString& localeName);

// Two translated sentences as one text: a space between them, none after a full-width full stop
// (Chinese and Japanese sentences follow each other without one).
QString joinSentences(const QString& first, const QString& second);
