#include "store/titletext.h"

#include <QTextBoundaryFinder>
#include <optional>

namespace TitleText {

namespace {

// The longest prefix of at most `limit` characters that ends between two of them, or nullopt when
// the whole title fits. Only the first limit * unitsPerCharacter code units are examined, however
// long the title.
std::optional<QString> prefix(const QString& title, qsizetype limit)
{
    // Every character is at least one code unit.
    if (title.size() <= limit)
        return std::nullopt;
    const qsizetype unitCap = limit * unitsPerCharacter;
    const QString head = title.left(unitCap + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    qsizetype characters = 0;
    qsizetype cut = 0;
    for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary()) {
        if (next > unitCap)
            break;
        cut = next;
        if (++characters == limit)
            break;
    }
    if (cut == title.size())
        return std::nullopt;
    // One endless cluster (a letter with thousands of marks) is cut between code points.
    if (cut <= 0)
        cut = head.at(unitCap).isLowSurrogate() ? unitCap - 1 : unitCap;
    return title.left(cut);
}

} // namespace

QString shown(const QString& title)
{
    const std::optional<QString> head = prefix(title, maximumShown);
    if (!head)
        return title;
    // The ellipsis takes the place of the last character kept.
    return prefix(*head, maximumShown - 1).value_or(*head) + QChar(0x2026);
}

QString editable(const QString& title)
{
    return prefix(title, maximumTyped).value_or(title);
}

QString stored(const QString& title)
{
    return title.trimmed().isEmpty() ? QString() : title;
}

} // namespace TitleText
