/*
 * Splits text into tokens and builds the lists of time words that a reader compares them with.
 * forLocale() begins with fixed English words, then adds what ICU writes for English and for the
 * given language, taking unit names and leading words out of formatted samples. Every word passes
 * through tokens() and fold(), so typed text prepared the same way compares equal to it. When ICU
 * fails for some part, that part is skipped and the fixed words remain.
 */
#include "store/typedwords.h"

#include "l10n/iculocale.h"

#include <memory>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/reldatefmt.h>

namespace {

QString fromUnicode(const icu::UnicodeString& text)
{
    // ICU's buffer need not end in a null, so the length is passed along; the characters are
    // copied.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// One phrase can be several tokens: "on weekdays" is two, and "a.m." is four, with each full stop
// a token of its own.
TypedWords::Phrase phrase(QStringView text)
{
    TypedWords::Phrase words;
    for (const TypedWords::Token& token : TypedWords::tokens(text))
        words.append(token.folded);
    return words;
}

void addPhrase(QList<TypedWords::Phrase>& list, const TypedWords::Phrase& words)
{
    // Repeats are common, as many samples and widths give the same name. An empty phrase comes
    // from a text that had no usable words.
    if (!words.isEmpty() && !list.contains(words))
        list.append(words);
}

void addEnglish(QList<TypedWords::Phrase>& list, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        addPhrase(list, phrase(QString::fromUtf8(word)));
}

// The words of a text around its number: "dans 2 heures" gives {"dans"} before and {"heures"} after.
struct AroundNumber
{
    TypedWords::Phrase before;
    TypedWords::Phrase after;
};

// Both sides are empty when the text holds no number, as when a language writes one or two of a
// unit as a single word. Without a number there is no telling the unit from the words around it.
AroundNumber splitAtNumber(const QString& text)
{
    AroundNumber parts;
    bool seenNumber = false;
    for (const TypedWords::Token& token : TypedWords::tokens(text)) {
        if (token.number >= 0)
            seenNumber = true;
        else
            (seenNumber ? parts.after : parts.before).append(token.folded);
    }
    if (!seenNumber)
        return {};
    return parts;
}

// A unit's names in every width, for numbers that reach every plural form of the language.
void addUnitNames(QList<TypedWords::Phrase>& list, const icu::Locale& locale, icu::MeasureUnit (*unit)(),
                  URelativeDateTimeUnit relativeUnit, QList<TypedWords::Phrase>& in)
{
    // Russian, for one, has different words for hours after 1, 2 and 5, and returns to the first
    // at 21.
    static constexpr double samples[] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 20, 21, 22, 25, 100, 101, 102};
    for (const UMeasureFormatWidth width :
         {UMEASFMT_WIDTH_WIDE, UMEASFMT_WIDTH_SHORT, UMEASFMT_WIDTH_NARROW}) {
        UErrorCode status = U_ZERO_ERROR;
        icu::MeasureFormat format(locale, width, status);
        if (U_FAILURE(status))
            continue;
        for (const double sample : samples) {
            // ICU calls do nothing when handed a status that already holds a failure, so one
            // failed sample would otherwise silence those after it.
            status = U_ZERO_ERROR;
            // The measure takes ownership of the new unit and deletes it.
            const icu::Measure measure(sample, new icu::MeasureUnit(unit()), status);
            icu::UnicodeString text;
            icu::FieldPosition position;
            format.formatMeasures(&measure, 1, text, position, status);
            if (U_FAILURE(status))
                continue;
            const AroundNumber parts = splitAtNumber(fromUnicode(text));
            // The unit alone, on whichever side of the number the language puts it.
            addPhrase(list, parts.after.isEmpty() ? parts.before : parts.after);
        }
    }
    // "in 2 hours" as the language says it: the words before the number lead a duration.
    for (const UDateRelativeDateTimeFormatterStyle style :
         {UDAT_STYLE_LONG, UDAT_STYLE_SHORT, UDAT_STYLE_NARROW}) {
        for (const double sample : {1.0, 2.0, 5.0}) {
            UErrorCode status = U_ZERO_ERROR;
            icu::RelativeDateTimeFormatter format(locale, nullptr, style, UDISPCTX_CAPITALIZATION_NONE,
                                                  status);
            if (U_FAILURE(status))
                continue;
            icu::UnicodeString text;
            // A positive number speaks of the future, which gives "in 2 hours" and not "2 hours
            // ago".
            format.formatNumeric(sample, relativeUnit, text, status);
            if (U_FAILURE(status))
                continue;
            const AroundNumber parts = splitAtNumber(fromUnicode(text));
            // Both sides are needed. "dans 2 heures" adds "dans" as a leading word and "heures" as
            // a unit, while a language that puts everything after the number adds nothing here.
            // The unit is added again because its form can change after the leading word: Russian
            // has "минута" alone but "минуту" in this phrase.
            if (!parts.before.isEmpty() && !parts.after.isEmpty()) {
                addPhrase(in, parts.before);
                addPhrase(list, parts.after);
            }
        }
    }
}

// THIS gives the word for today and NEXT the one for tomorrow. A name of several words is kept as
// one phrase.
void addRelativeDay(QList<TypedWords::Phrase>& list, const icu::Locale& locale, UDateDirection direction)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter format(locale, status);
    if (U_FAILURE(status))
        return;
    icu::UnicodeString text;
    format.format(direction, UDAT_ABSOLUTE_DAY, text, status);
    if (U_SUCCESS(status))
        addPhrase(list, phrase(fromUnicode(text)));
}

// The word that joins a date and its time ("{1} 'at' {0}", "{1} 'à' {0}"), when the language has one.
void addAtWord(QList<TypedWords::Phrase>& list, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return;
    const QString glue = fromUnicode(generator->getDateTimeFormat(UDAT_FULL, status));
    if (U_FAILURE(status))
        return;
    // Quotes mark literal text in the pattern. In "{1} 'at' {0}" they stand at 4 and 7, so the two
    // characters from 5 on are taken. Without a pair of quotes close is -1, and nothing is added.
    const qsizetype open = glue.indexOf(u'\'');
    const qsizetype close = open < 0 ? -1 : glue.indexOf(u'\'', open + 1);
    if (close > open + 1)
        addPhrase(list, phrase(QStringView(glue).sliced(open + 1, close - open - 1)));
}

void addWeekdayNames(TypedWords& words, const icu::Locale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    if (U_FAILURE(status))
        return;
    // Some languages inflect a day's name inside a date, so the form used alone is asked for as
    // well.
    for (const auto context : {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
        // Not the two-letter names: "we", "sa" and "di" are words of titles too.
        for (const auto width : {icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED}) {
            int32_t count = 0;
            // The array belongs to symbols and its entry 0 is unused. With (i + 5) % 7, Sunday at
            // 1 goes to 6, Monday at 2 to 0 and Saturday at 7 to 5.
            const icu::UnicodeString* names = symbols.getWeekdays(count, context, width);
            // ICU counts from Sunday at 1; ours from Monday at 0.
            for (int32_t i = 1; names && i < count && i <= 7; ++i)
                addPhrase(words.weekdayNames[(i + 5) % 7], phrase(fromUnicode(names[i])));
        }
    }
}

} // namespace

// Decomposing splits a letter from its accent, and the accent is then dropped: "À" becomes "a", so
// a word typed without its accents still matches. The result can differ in length from the word,
// so positions in the text must not be taken from it.
QString TypedWords::fold(QStringView word)
{
    const QString decomposed = word.toString().toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            folded.append(c);
    }
    return folded;
}

// Runs of digits and runs of letters are one token each, and any other visible character is a
// token by itself, so "6:30pm" gives "6", ":", "30" and "pm" with no spaces needed. Spaces give no
// token, but start and end still point into the original text.
QList<TypedWords::Token> TypedWords::tokens(QStringView text)
{
    enum class Kind { Space, Digit, Word, Mark };
    const auto kindOf = [](QChar c) {
        if (c.isSpace() || c.category() == QChar::Other_Control)
            return Kind::Space;
        if (c.isDigit())
            return Kind::Digit;
        // Surrogates stand for letters of the other planes; marks stay with their letter.
        if (c.isLetter() || c.isMark() || c.isSurrogate())
            return Kind::Word;
        return Kind::Mark;
    };
    QList<Token> result;
    qsizetype i = 0;
    while (i < text.size()) {
        const Kind kind = kindOf(text.at(i));
        qsizetype end = i + 1;
        if (kind == Kind::Digit || kind == Kind::Word) {
            while (end < text.size() && kindOf(text.at(end)) == kind)
                ++end;
        }
        if (kind != Kind::Space) {
            Token token;
            token.start = i;
            token.end = end;
            if (kind == Kind::Digit) {
                // Longer numbers mean nothing here; they stay words of the title.
                if (end - i <= 6) {
                    // Six digits reach 999999 at most, well within an int. digitValue() also reads
                    // the digits of other scripts.
                    token.number = 0;
                    for (qsizetype d = i; d < end; ++d)
                        token.number = token.number * 10 + text.at(d).digitValue();
                }
                // Written back from the value, so "007" folds to "7" and digits of another script
                // to ASCII ones.
                token.folded = QString::number(token.number);
            } else {
                token.folded = fold(text.sliced(i, end - i));
            }
            result.append(token);
        }
        i = end;
    }
    return result;
}

// Builds the lists afresh on each call, formatting many samples through ICU.
TypedWords TypedWords::forLocale(const QString& localeName)
{
    TypedWords words;
    // The fixed lists hold short forms and keep English usable in any language. The words for
    // "every", "daily", "day", "weekday", "weekdays", the article and am/pm come from here alone;
    // the ICU pass below does not add to them.
    addEnglish(words.hours, {"h", "hr", "hrs", "hour", "hours"});
    addEnglish(words.minutes, {"m", "min", "mins", "minute", "minutes"});
    addEnglish(words.seconds, {"s", "sec", "secs", "second", "seconds"});
    addEnglish(words.in, {"in", "for"});
    addEnglish(words.at, {"at", "@"});
    addEnglish(words.every, {"every", "each"});
    addEnglish(words.daily, {"daily"});
    addEnglish(words.weekdays, {"weekdays", "on weekdays"});
    addEnglish(words.day, {"day"});
    addEnglish(words.weekday, {"weekday"});
    addEnglish(words.on, {"on"});
    addEnglish(words.today, {"today"});
    addEnglish(words.tomorrow, {"tomorrow"});
    addEnglish(words.one, {"a", "an"});
    addEnglish(words.am, {"am", "a.m."});
    addEnglish(words.pm, {"pm", "p.m."});
    static const char* const english[7] = {"monday", "tuesday",  "wednesday", "thursday",
                                           "friday", "saturday", "sunday"};
    static const char* const short3[7] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    for (int d = 0; d < 7; ++d) {
        addEnglish(words.weekdayNames[d], {english[d], short3[d]});
        // The plural names, "mondays" to "sundays", stand for a weekly series and are kept apart
        // from the plain names, which mean the next such day.
        addPhrase(words.everyWeekdayNames[d], phrase(QString::fromUtf8(english[d]) + u's'));
    }

    // When the given language is English too, the second pass finds the same words and addPhrase()
    // drops them.
    for (const icu::Locale& locale : {icu::Locale::getEnglish(), icuLocale(localeName)}) {
        // The three units share one list of leading words, so a word learned from hours also leads
        // minutes and seconds.
        addUnitNames(words.hours, locale, &icu::MeasureUnit::getHour, UDAT_REL_UNIT_HOUR, words.in);
        addUnitNames(words.minutes, locale, &icu::MeasureUnit::getMinute, UDAT_REL_UNIT_MINUTE, words.in);
        addUnitNames(words.seconds, locale, &icu::MeasureUnit::getSecond, UDAT_REL_UNIT_SECOND, words.in);
        addRelativeDay(words.today, locale, UDAT_DIRECTION_THIS);
        addRelativeDay(words.tomorrow, locale, UDAT_DIRECTION_NEXT);
        addAtWord(words.at, locale);
        addWeekdayNames(words, locale);
    }
    return words;
}
