/*
 * Decides whether an address written by a server names an item directly inside a collection. The
 * checks run from the raw text to the resolved address, so the later ones can rely on a valid URL
 * without dot segments. insideCollection puts request targets through the same test and also
 * accepts the collection itself. Nothing is kept between calls.
 */
#include "collectionmember.h"

#include <QStringList>

namespace {

int portOf(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           portOf(a) == portOf(b);
}

QString folderPath(const QUrl& collection)
{
    QString path = collection.path(QUrl::FullyDecoded);
    // The closing slash makes the prefix test stop at a segment: "/cal/a/" does not match
    // "/cal/ab/x.ics".
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

} // namespace

std::optional<QString> collectionMember(const QUrl& collection, const QString& href, QString* reason)
{
    const auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return std::nullopt;
    };
    if (href.size() > maxMemberHrefLength)
        return refuse(QStringLiteral("longer than %1 characters").arg(maxMemberHrefLength));
    const QUrl url = QUrl::fromEncoded(href.toUtf8(), QUrl::StrictMode);
    if (!url.isValid() || href.isEmpty())
        return refuse(QStringLiteral("not an address"));
    if (url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return refuse(QStringLiteral("carries a query, fragment or user"));
    // The checks below read the decoded path, so "%2e%2e" is caught like "..".
    const QString written = url.path(QUrl::FullyDecoded);
    if (written.contains(QChar(0)))
        return refuse(QStringLiteral("holds a NUL"));
    // Resolving would fold "a/../b" away; a server that writes dot segments is not followed at all.
    for (const QString& segment : written.split(u'/'))
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return refuse(QStringLiteral("has a dot segment"));
    const QUrl resolved = collection.resolved(url);
    if (!sameOrigin(resolved, collection))
        return refuse(QStringLiteral("on another server"));
    const QString base = folderPath(collection);
    const QString path = resolved.path(QUrl::FullyDecoded);
    if (!path.startsWith(base))
        return refuse(QStringLiteral("outside the list"));
    const QString name = path.mid(base.size());
    // With base "/cal/a/", the path "/cal/a/b/x.ics" leaves "b/x.ics" and is refused.
    if (name.isEmpty() || name.contains(u'/'))
        return refuse(QStringLiteral("not directly in the list"));
    if (name.startsWith(u'.'))
        return refuse(QStringLiteral("a hidden name"));
    // Counted in UTF-8 bytes, so 200 letters of two bytes each are too long.
    if (name.toUtf8().size() > maxMemberNameBytes)
        return refuse(QStringLiteral("a name longer than %1 bytes").arg(maxMemberNameBytes));
    return path;
}

bool insideCollection(const QUrl& collection, const QUrl& url)
{
    if (!sameOrigin(url, collection) || url.hasQuery() || url.hasFragment())
        return false;
    const QString base = folderPath(collection);
    const QString path = url.path(QUrl::FullyDecoded);
    // Only the spelling with the closing slash equals base.
    if (path == base)
        return true;
    return collectionMember(collection, url.toString(QUrl::FullyEncoded), nullptr).has_value();
}
