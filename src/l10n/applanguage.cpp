/*
 * Holds the languages on offer and maps a system language tag to one of their codes. matchingCode
 * cuts the tag down to its language, decides Chinese by script and region, and looks any other
 * language up in the list from all(), so a new row with a plain lower-case code is matched without
 * further change.
 */
#include "l10n/applanguage.h"

namespace AppLanguage {

const QList<Row>& all()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QList<Row> rows{
        {QString(), QStringLiteral("System default")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("da"), QStringLiteral("Dansk")},
        {QStringLiteral("es"), QStringLiteral("Español")},
        {QStringLiteral("zh-Hans"), QStringLiteral("简体中文")},
        {QStringLiteral("hi"), QStringLiteral("हिन्दी")},
        {QStringLiteral("ar"), QStringLiteral("العربية")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
        {QStringLiteral("bn"), QStringLiteral("বাংলা")},
        {QStringLiteral("pt"), QStringLiteral("Português")},
        {QStringLiteral("id"), QStringLiteral("Bahasa Indonesia")},
        {QStringLiteral("ur"), QStringLiteral("اردو")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("ja"), QStringLiteral("日本語")},
        {QStringLiteral("ru"), QStringLiteral("Русский")},
        {QStringLiteral("it"), QStringLiteral("Italiano")},
        {QStringLiteral("nl"), QStringLiteral("Nederlands")},
        {QStringLiteral("pl"), QStringLiteral("Polski")},
        {QStringLiteral("ko"), QStringLiteral("한국어")},
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("uk"), QStringLiteral("Українська")},
    };
    return rows;
}

QString matchingCode(const QString& systemLanguage)
{
    // Takes both spellings: "pt_BR" and "pt-BR" give the parts "pt" and "BR", and the region then
    // plays no part in the match.
    const QStringList parts = QString(systemLanguage).replace(u'_', u'-').split(u'-');
    const QString language = parts.value(0).toLower();
    if (language.isEmpty())
        return QString();
    if (language == u"zh") {
        // Only Simplified Chinese has a table: zh-Hans-*, zh-CN and zh-SG, or plain zh.
        const QStringList rest = parts.mid(1);
        // Tested before the regions: "zh-Hant-CN" must give nothing although it contains "CN".
        if (rest.contains(QStringLiteral("Hant"), Qt::CaseInsensitive))
            return QString();
        if (rest.isEmpty() || rest.contains(QStringLiteral("Hans"), Qt::CaseInsensitive) ||
            rest.contains(QStringLiteral("CN"), Qt::CaseInsensitive) ||
            rest.contains(QStringLiteral("SG"), Qt::CaseInsensitive))
            return QStringLiteral("zh-Hans");
        // Such as "zh-TW": an empty result lets the caller try the next system language.
        return QString();
    }
    // Indonesian is also known by its old code "in".
    const QString code = language == u"in" ? QStringLiteral("id") : language;
    for (const Row& row : all()) {
        if (!row.code.isEmpty() && row.code == code)
            return row.code;
    }
    return QString();
}

} // namespace AppLanguage
