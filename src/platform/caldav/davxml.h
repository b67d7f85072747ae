#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <functional>
#include <optional>

// One property of a WebDAV multistatus answer, in the shapes CalDAV uses.
struct DavProperty
{
    QString text;             // character data (etag, ctag, displayname, calendar-data)
    QStringList hrefs;        // nested DAV:href values (principal, home set)
    QStringList elementNames; // "namespace|name" of every nested element (resourcetype, privileges)
    QStringList components;   // name attributes of CalDAV comp children
    bool oversized = false;   // text went past the reader's limit and was cut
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

// Reads a multistatus answer while it arrives and hands over each DAV:response as soon as it is
// whole, so neither the answer nor the list of its responses needs to be held. Server input:
// bounded, never trusted; responses handed over before a fault are well formed in themselves.
class MultistatusReader
{
public:
    using ResponseHandler = std::function<void(DavResource&& resource)>;
    static constexpr qsizetype defaultMaxTextChars = 4 * 1024 * 1024 + 1;

    explicit MultistatusReader(ResponseHandler onResponse, qsizetype maxTextChars = defaultMaxTextChars);

    void addData(const QByteArray& bytes);
    // Once the answer is all there: whether it was one well-formed multistatus document. One cut
    // short or with entities it does not declare is not an answer.
    bool finish();
    const QString& syncToken() const { return m_syncToken; }

private:
    enum class Frame { Multistatus, Response, Leaf, Propstat, Prop, Property, Nested, NestedHref, Skipped };
    enum class Leaf { SyncToken, ResponseHref, ResponseStatus, PropstatStatus };

    void parse();
    void start();
    void characters();
    void end();
    void append(QString& text, qsizetype limit, bool* cut = nullptr) const;

    QXmlStreamReader m_xml;
    ResponseHandler m_onResponse;
    qsizetype m_maxText;
    QVarLengthArray<Frame, 16> m_frames;
    bool m_done = false;
    bool m_failed = false;
    Leaf m_leaf = Leaf::SyncToken;
    QString m_leafText;
    QString m_syncToken;
    DavResource m_resource;
    QHash<QString, DavProperty> m_found; // of the propstat being read
    int m_propstatStatus = 0;
    QString m_propertyKey;
    DavProperty m_property;
    QString m_hrefText;
};

// None when the body is not a well-formed multistatus document. Server input: bounded, never trusted.
std::optional<DavMultistatus> parseMultistatus(const QByteArray& body);
// The status code of an HTTP status line ("HTTP/1.1 404 Not Found" -> 404); 0 when unreadable.
int statusOfLine(const QString& line);
