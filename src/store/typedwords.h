#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The words a typed reminder may use for its time: English always, and the units, weekday names,
// "in" and "tomorrow" of one more language as ICU writes them. Every phrase is kept as the tokens
// TypedWords::tokens makes of it, so the parser compares token by token.
struct TypedWords
{
    using Phrase = QStringList;

    // English, and the language of this BCP 47 tag (its ICU data) beside it.
    static TypedWords forLocale(const QString& localeName);

    // One word or number, or one mark of punctuation; spaces only separate. Folded for matching:
    // lower case, accents taken off.
    struct Token
    {
        QString folded;
        qsizetype start = 0; // in the text, in UTF-16 code units
        qsizetype end = 0;
        int number = -1; // the value of a run of digits (any script's), -1 otherwise
    };
    static QList<Token> tokens(QStringView text);
    static QString fold(QStringView word);

    QList<Phrase> hours;
    QList<Phrase> minutes;
    QList<Phrase> seconds;
    QList<Phrase> in;    // before a duration: "in", "for", "dans", "dentro de"
    QList<Phrase> at;    // before a time of day
    QList<Phrase> every; // before a duration or a day: a series
    QList<Phrase> daily;
    QList<Phrase> weekdays; // Monday to Friday, as a series
    QList<Phrase> day;      // after "every"
    QList<Phrase> weekday;  // after "every": Monday to Friday
    QList<Phrase> on;       // before a weekday name
    QList<Phrase> today;
    QList<Phrase> tomorrow;
    QList<Phrase> one; // "a", "an": a number one
    QList<Phrase> am;
    QList<Phrase> pm;
    // Monday (index 0) to Sunday; names that mean a series ("mondays") in everyWeekday.
    QList<Phrase> weekdayNames[7];
    QList<Phrase> everyWeekdayNames[7];
};
