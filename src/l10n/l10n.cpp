/*
 * Finds the text for an English key in the language in effect and fills values into it. The
 * language is worked out afresh at each lookup, from the user's choice and then the system's
 * languages; its table is loaded on first use and kept in m_tables, and a key it lacks stands for
 * itself. On top of that lookup, format fills placeholders, while plural runs the text through ICU
 * with a locale whose language agrees with it.
 */
#include "l10n/l10n.h"

#include "l10n/applanguage.h"
#include "l10n/iculocale.h"
#include "l10n/languagechoice.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <unicode/msgfmt.h>

namespace {
QString resourcePath(const QString& code)
{
    return QStringLiteral(":/translations/%1.json").arg(code);
}
const QString english = QStringLiteral("en");
// Shared by all L10n objects in the process; while it is empty, missing keys go unreported.
L10n::MissingKeyHandler missingKeyHandler;
} // namespace

void L10n::setMissingKeyHandler(MissingKeyHandler handler)
{
    missingKeyHandler = std::move(handler);
}

L10n::L10n(const LanguageChoice& choice, QStringList systemUiLanguages, QString systemLocaleName,
           QObject* parent)
    : QObject(parent), m_choice(choice), m_systemUiLanguages(std::move(systemUiLanguages)),
      m_systemLocaleName(std::move(systemLocaleName))
{
}

QStringList L10n::defaultSystemUiLanguages()
{
    return QLocale::system().uiLanguages();
}

QString L10n::defaultSystemLocaleName()
{
    return QLocale::system().bcp47Name();
}

// The empty code, "System default", has no table, which sends effectiveLanguageCode on to the
// system's languages.
bool L10n::hasTable(const QString& code)
{
    // English needs no table: its keys are the texts.
    return code == english || (!code.isEmpty() && QFile::exists(resourcePath(code)));
}

// A file that is missing or holds no JSON object gives an empty table, so its keys show as they
// are.
QHash<QString, QString> L10n::loadTable(const QString& code)
{
    QHash<QString, QString> result;
    QFile file(resourcePath(code));
    if (code.isEmpty() || !file.open(QIODevice::ReadOnly))
        return result;
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    result.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        // Translation tools that speak ARB add "@@locale" and "@key" entries; they are no texts.
        if (it.key().startsWith(u'@'))
            continue;
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

// An empty table is kept too, so a missing file is tried once. Use the reference before asking for
// another language, as an insert may move it.
const QHash<QString, QString>& L10n::table(const QString& code) const
{
    auto it = m_tables.find(code);
    if (it == m_tables.end())
        it = m_tables.insert(code, loadTable(code));
    return *it;
}

QString L10n::effectiveLanguageCode() const
{
    const QString chosen = m_choice.uiLanguage();
    if (hasTable(chosen))
        return chosen;
    // The first match wins: "sv-SE", "da-DK" gives "da", since Swedish has no row.
    for (const QString& language : m_systemUiLanguages) {
        const QString code = AppLanguage::matchingCode(language);
        if (!code.isEmpty())
            return code;
    }
    return english;
}

QString L10n::string(const QString& key) const
{
    const QString code = effectiveLanguageCode();
    const auto& chosen = table(code);
    auto it = chosen.constFind(key);
    if (it != chosen.constEnd())
        return *it;
    if (missingKeyHandler && code != english)
        missingKeyHandler(code, key);
    return key;
}

QString L10n::format(const QString& key, const QStringList& arguments) const
{
    return fillPlaceholders(string(key), arguments);
}

QString L10n::plural(const QString& key, qint64 count) const
{
    const QString text = formatCount(string(key), count, localeName());
    // A table's message that ICU cannot read still leaves the count readable, in English.
    return text.isEmpty() ? formatCount(key, count, localeName()) : text;
}

QString L10n::localeName() const
{
    // A locale keeps its region's conventions only while its language is the one the texts are
    // in: German settings must not put "Min." into English texts.
    const QString code = effectiveLanguageCode();
    // With no language chosen, UI language "de-DE" and system locale "de-AT", the code is "de" and
    // "de-AT" is returned. If "en" is chosen, it matches first and the system locale is not looked
    // at.
    for (const QString& candidate : {m_choice.uiLanguage(), m_systemLocaleName}) {
        if (!candidate.isEmpty() && AppLanguage::matchingCode(candidate) == code)
            return candidate;
    }
    return code;
}

bool L10n::isRightToLeft() const
{
    const QString code = effectiveLanguageCode();
    // The right-to-left codes among AppLanguage's rows; a new one must be added here as well.
    return code == u"ar" || code == u"ur";
}

// "%@" takes the next argument, "%2$@" the second without moving that count, and "%%" gives a
// percent sign. With "a" and "b", "%2$@: %@" becomes "b: a". A missing argument leaves nothing,
// and inserted text is not scanned again.
QString fillPlaceholders(const QString& format, const QStringList& arguments)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c != u'%' || i + 1 >= format.size()) {
            out.append(c);
            continue;
        }
        const QChar d = format.at(i + 1);
        if (d == u'%') {
            out.append(u'%');
            ++i;
        } else if (d == u'@') {
            out.append(arguments.value(next++));
            ++i;
        } else if (d.isDigit()) {
            qsizetype j = i + 1;
            int position = 0;
            while (j < format.size() && format.at(j).isDigit())
                position = position * 10 + format.at(j++).digitValue();
            if (j + 1 < format.size() && format.at(j) == u'$' && format.at(j + 1) == u'@') {
                out.append(arguments.value(position - 1));
                // Stops on the "@"; the loop's own step then moves past it.
                i = j + 1;
            } else {
                // Only the percent sign is copied here; the digits follow as ordinary characters,
                // so "5%5" stays as it is.
                out.append(c);
            }
        } else {
            out.append(c);
        }
    }
    return out;
}

QString joinSentences(const QString& first, const QString& second)
{
    if (first.isEmpty() || second.isEmpty())
        return first + second;
    const char16_t last = first.back().unicode();
    // Full-width stops carry their own spacing, so no space is added after them.
    const bool fullWidthStop =
        last == u'\u3002' || last == u'\uFF01' || last == u'\uFF1F' || last == u'\uFF0E';
    return fullWidthStop ? first + second : first + u' ' + second;
}

// The message names its argument "count": "{count, plural, one {# day} other {# days}}" with 3
// gives "3 days" in English. An empty result means ICU could not read or format it, which plural
// takes as the sign to use the key.
QString formatCount(const QString& message, qint64 count, const QString& localeName)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    const icu::UnicodeString pattern(reinterpret_cast<const UChar*>(message.utf16()),
                                     static_cast<int32_t>(message.size()));
    const icu::MessageFormat formatter(pattern, icuLocale(localeName), where, status);
    if (U_FAILURE(status))
        return QString();
    const icu::UnicodeString names[] = {icu::UnicodeString(u"count")};
    const icu::Formattable values[] = {icu::Formattable(static_cast<int64_t>(count))};
    icu::UnicodeString text;
    formatter.format(names, values, 1, text, status);
    if (U_FAILURE(status))
        return QString();
    // The length is passed because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}
