/*
 * Finds a CalDAV account's task lists in a chain of PROPFIND requests, each asking at the address
 * the one before it gave: principal, then calendar home, then the collections in that home. A step
 * that yields no address falls back to the address the user typed, while a client failure ends the
 * chain and is returned with whatever was found so far. Hrefs are resolved against the URL the
 * reply came from, so redirected answers still give right addresses. New lists are made with
 * MKCALENDAR and declare VTODO, the component the listing filters on.
 */
#include "discovery.h"

#include "davxml.h"

#include <QUuid>

namespace {

// The properties asked for in these bodies must match the names looked up in the answers: a
// property left out here is simply not found later, with no error.
const QByteArray principalQuery = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                  "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:current-user-principal/>"
                                  "</D:prop></D:propfind>";
const QByteArray homeQuery = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                             "<D:prop><C:calendar-home-set/></D:prop></D:propfind>";
// taskLists reads all four properties. Without the component set every calendar would count as a
// task list, and without the privilege set every list would count as writable.
const QByteArray listQuery = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                             "<D:prop><D:resourcetype/><D:displayname/><C:supported-calendar-component-set/>"
                             "<D:current-user-privilege-set/></D:prop></D:propfind>";

// True means the caller must return at once. Only failure and detail are overwritten, so a
// principal or home found earlier stays in the result.
bool failed(const DavReply& reply, DiscoveryResult& result)
{
    if (reply.failure == DavFailure::None)
        return false;
    result.failure = reply.failure;
    result.detail = reply.detail;
    return true;
}

// The first href of a property in a 207 answer, resolved against where the answer came from.
QUrl hrefProperty(const DavReply& reply, const char* nameSpace, const char* name)
{
    // An empty URL stands for every way of not finding the property: another status, a malformed
    // body, or no href. Callers take it as a cue to try the next address, not as an error.
    if (reply.status != 207)
        return QUrl();
    const std::optional<DavMultistatus> answer = parseMultistatus(reply.body);
    if (!answer)
        return QUrl();
    for (const DavResource& resource : answer->resources) {
        const DavProperty* property = resource.property(nameSpace, name);
        if (property && !property->hrefs.isEmpty())
            return reply.url.resolved(QUrl::fromEncoded(property->hrefs.constFirst().toUtf8()));
    }
    return QUrl();
}

// The order of the answer is kept. Collections that are not calendars, which may include the home
// itself, are dropped by their resourcetype.
QList<DiscoveredList> taskLists(const DavReply& reply)
{
    QList<DiscoveredList> lists;
    const std::optional<DavMultistatus> answer =
        reply.status == 207 ? parseMultistatus(reply.body) : std::nullopt;
    if (!answer)
        return lists;
    const QString calendarType = QLatin1String(davns::caldav) + QStringLiteral("|calendar");
    for (const DavResource& resource : answer->resources) {
        const DavProperty* type = resource.property(davns::dav, "resourcetype");
        if (!type || !type->elementNames.contains(calendarType))
            continue;
        // A calendar that does not say which components it takes takes them all.
        const DavProperty* components = resource.property(davns::caldav, "supported-calendar-component-set");
        // A set of only VEVENT is skipped, one of VEVENT and VTODO is kept.
        if (components && !components->components.isEmpty() &&
            !components->components.contains(QLatin1String("VTODO")))
            continue;
        DiscoveredList list;
        list.url = reply.url.resolved(QUrl::fromEncoded(resource.href.toUtf8()));
        // Without a display name the last folder of the path serves: "/cal/home/tasks/" ends in a
        // slash, so section -1 is empty and section -2 is "tasks".
        const DavProperty* name = resource.property(davns::dav, "displayname");
        list.name = name && !name->text.isEmpty() ? name->text
                                                  : list.url.path(QUrl::FullyDecoded).section(u'/', -2, -2);
        // A server that does not report privileges leaves writable at its default of true. One
        // that reports only read makes it false.
        if (const DavProperty* privileges = resource.property(davns::dav, "current-user-privilege-set")) {
            const QString dav = QLatin1String(davns::dav) + u'|';
            list.writable = privileges->elementNames.contains(dav + QStringLiteral("write")) ||
                            privileges->elementNames.contains(dav + QStringLiteral("write-content")) ||
                            privileges->elementNames.contains(dav + QStringLiteral("all"));
        }
        lists.append(list);
    }
    return lists;
}

} // namespace

QUrl serverAddress(const QString& typed)
{
    // The scheme is added before fromUserInput sees the text, because that function would
    // otherwise choose http for a bare host name.
    QString text = typed.trimmed();
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("https://"));
    QUrl url = QUrl::fromUserInput(text);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return QUrl();
    // Credentials, query and fragment are dropped, so none of them gets into the addresses derived
    // from this one.
    url.setUserInfo(QString());
    url.setQuery(QString());
    url.setFragment(QString());
    // Resolving a relative href replaces everything after the last slash: "tasks/" against "/cal"
    // gives "/tasks/", against "/cal/" it gives "/cal/tasks/".
    if (!url.path().endsWith(u'/'))
        url.setPath(url.path() + u'/');
    return url;
}

DiscoveryResult discoverLists(DavClient& client, const QUrl& address)
{
    DiscoveryResult result;
    // The leading slash replaces the whole typed path, so the well-known address is at the root of
    // the host.
    const QUrl wellKnown = address.resolved(QUrl(QStringLiteral("/.well-known/caldav")));
    for (const QUrl& start : {wellKnown, address}) {
        // The restriction holds for the well-known request alone and is lifted right after the
        // send, before any return, since the caller's client is used again afterwards.
        client.stopAtRedirectsElsewhere(start == wellKnown);
        const DavReply reply = client.send("PROPFIND", start, principalQuery, {}, 0);
        client.stopAtRedirectsElsewhere(false);
        if (failed(reply, result))
            return result;
        // The address is reported in elsewhere for the caller to decide on, and the typed address
        // is not tried after it.
        if (start == wellKnown && reply.status >= 300 && reply.status < 400 &&
            !client.sameOrigin(reply.url)) {
            result.failure = DavFailure::Protocol;
            result.detail = QStringLiteral("redirected to %1").arg(reply.url.toDisplayString());
            result.elsewhere = reply.url;
            return result;
        }
        result.principal = hrefProperty(reply, davns::dav, "current-user-principal");
        if (!result.principal.isEmpty())
            break;
    }
    // Without a principal the typed address itself is asked for its home set.
    const QList<QUrl> homeCandidates =
        result.principal.isEmpty() ? QList<QUrl>{address} : QList<QUrl>{result.principal};
    for (const QUrl& candidate : homeCandidates) {
        const DavReply reply = client.send("PROPFIND", candidate, homeQuery, {}, 0);
        if (failed(reply, result))
            return result;
        result.home = hrefProperty(reply, davns::caldav, "calendar-home-set");
    }
    // A server without the home set may have been given the address of the calendars themselves.
    if (result.home.isEmpty())
        result.home = address;
    const DavReply reply = client.send("PROPFIND", result.home, listQuery, {}, 1);
    if (failed(reply, result))
        return result;
    // In the earlier steps another status only meant trying elsewhere. Here nothing is left to
    // try, so it becomes a failure.
    if (reply.status != 207) {
        result.failure = DavFailure::Protocol;
        result.detail =
            QStringLiteral("HTTP %1 from %2").arg(reply.status).arg(result.home.toDisplayString());
        return result;
    }
    result.lists = taskLists(reply);
    return result;
}

DavReply makeTaskListAt(DavClient& client, const QUrl& url, const QString& name)
{
    // The name is escaped because it goes into XML text: a bare ampersand or angle bracket would
    // make the body malformed.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
                            "<D:set><D:prop><D:displayname>" +
                            name.toHtmlEscaped().toUtf8() +
                            "</D:displayname><C:supported-calendar-component-set><C:comp name=\"VTODO\"/>"
                            "</C:supported-calendar-component-set></D:prop></D:set></C:mkcalendar>";
    return client.send("MKCALENDAR", url, body);
}

QUrl makeTaskList(DavClient& client, const QUrl& home, const QString& name, DavReply& reply)
{
    QUrl url = home;
    QString path = home.path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    // A readable address where the name allows one, so the local folder's name says which list it is.
    QString segment;
    // Other characters are dropped, not replaced: "Shopping 2024" gives "shopping2024". A name
    // wholly in another script leaves nothing and gets a UUID, as does one that leaves more than
    // 40 characters.
    for (const QChar c : name.toLower())
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            segment += c;
    if (segment.isEmpty() || segment.size() > 40)
        segment = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The path was read fully decoded, so it is set as decoded text and a literal percent sign is
    // not taken for an escape.
    url.setPath(path + segment + u'/', QUrl::DecodedMode);
    reply = makeTaskListAt(client, url, name);
    if (reply.status == 405 || reply.status == 409) {
        // Something already has that address: a fresh one.
        url.setPath(path + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/', QUrl::DecodedMode);
        // The first reply is overwritten, so the caller sees the outcome of the last attempt.
        // There is no third one.
        reply = makeTaskListAt(client, url, name);
    }
    return reply.ok() ? url : QUrl();
}
