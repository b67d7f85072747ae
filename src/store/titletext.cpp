#include "store/titletext.h"

#include <QTextBoundaryFinder>

namespace TitleText {

namespace {

// The longest prefix of at most limit code units that ends between two user-perceived characters.
QString prefix(const QString& title, qsizetype limit)
{
    // Only the text around the cut is examined, however long the title.
    const QString head = title.left(limit + 1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    finder.setPosition(limit);
    qsizetype cut = finder.isAtBoundary() ? limit : finder.toPreviousBoundary();
    // One endless cluster (a letter with thousands of marks) is cut between code points.
    if (cut <= 0)
        cut = head.at(limit).isLowSurrogate() ? limit - 1 : limit;
    return title.left(cut);
}

} // namespace

QString shown(const QString& title)
{
    if (title.size() <= maximumShown)
        return title;
    return prefix(title, maximumShown - 1) + QChar(0x2026);
}

QString editable(const QString& title)
{
    return title.size() <= maximumTyped ? title : prefix(title, maximumTyped);
}

} // namespace TitleText
