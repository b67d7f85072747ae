#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One property of a WebDAV multistatus answer, in the shapes CalDAV uses.
struct DavProperty
{
    QString text;             // character data (etag, ctag, displayname, calendar-data)
    QStringList hrefs;        // nested DAV:href values (principal, home set)
    QStringList elementNames; // "namespace|name" of every nested element (resourcetype, privileges)
    QStringList components;   // name attributes of CalDAV comp children
};

// One DAV:response: the properties found (status 200) by "namespace|name".
struct DavResource
{
    QString href;   // as the server wrote it
    int status = 0; // of the response itself when it carries one (sync-collection removals)
    QHash<QString, DavProperty> properties;

    const DavProperty* property(const char* nameSpace, const char* name) const;
};

struct DavMultistatus
{
    QList<DavResource> resources;
    QString syncToken; // top-level sync-token of a sync-collection answer
};

namespace davns {
inline constexpr const char* dav = "DAV:";
inline constexpr const char* caldav = "urn:ietf:params:xml:ns:caldav";
inline constexpr const char* calendarServer = "http://calendarserver.org/ns/";
} // namespace davns

// None when the body is not a well-formed multistatus document. Server input: bounded, never trusted.
std::optional<DavMultistatus> parseMultistatus(const QByteArray& body);
// The status code of an HTTP status line ("HTTP/1.1 404 Not Found" -> 404); 0 when unreadable.
int statusOfLine(const QString& line);
