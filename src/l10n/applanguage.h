#pragma once

#include <QList>
#include <QString>

// The interface languages offered in the language picker, in picker order. The first row,
// with the empty code, follows the system's languages.
namespace AppLanguage {

struct Row
{
    QString code;
    QString name; // in the language itself; shown as stored, never translated
};

const QList<Row>& all();

// Maps a system UI language such as "da-DK", "zh-CN" or "zh-Hans-CN" to one of the codes of
// all(), or "" when none fits.
QString matchingCode(const QString& systemLanguage);

} // namespace AppLanguage
