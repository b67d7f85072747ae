/*
 * Reads a WebDAV multistatus answer as a stream, in pieces cut at any point. Each XML token moves
 * a stack of frames that records where in the document the reader stands, and that stack, like the
 * half-read resource, survives from one piece to the next. A response is handed to the callback as
 * soon as its element closes, so long answers need not be held whole. Only finish() tells whether
 * the document was complete, so resources delivered earlier are provisional until it returns true.
 */
#include "davxml.h"

#include <utility>

namespace {

// Hrefs, status lines and tokens: far longer than any that makes sense, short enough to hold.
constexpr qsizetype maxNameChars = 64 * 1024;

// The form is namespace|name, for example DAV:|getetag. An XML name cannot contain the bar, so two
// different elements cannot share a key.
QString key(QStringView nameSpace, QStringView name)
{
    return nameSpace.toString() + u'|' + name.toString();
}

// Compares the namespace rather than the prefix, so D:href and d:href are the same element when
// both prefixes stand for DAV:.
bool is(const QXmlStreamReader& xml, const char* nameSpace, const char* name)
{
    return xml.namespaceUri() == QLatin1String(nameSpace) && xml.name() == QLatin1String(name);
}

} // namespace

// The pointer leads into this resource's own table and holds only while that is alive and
// unchanged. Null means the server did not return the property with status 200.
const DavProperty* DavResource::property(const char* nameSpace, const char* name) const
{
    const auto it = properties.constFind(QLatin1String(nameSpace) + u'|' + QLatin1String(name));
    return it == properties.cend() ? nullptr : &*it;
}

// "HTTP/1.1 200 OK" gives 200. Zero stands for anything unreadable, such as "200 OK" without the
// protocol or a number outside 100 to 599.
int statusOfLine(const QString& line)
{
    const QStringList parts = line.simplified().split(u' ');
    if (parts.size() < 2 || !parts.at(0).startsWith(QLatin1String("HTTP/")))
        return 0;
    bool ok = false;
    const int status = parts.at(1).toInt(&ok);
    return ok && status >= 100 && status <= 599 ? status : 0;
}

// The handler must be callable, as it is invoked without a check at the end of each response.
MultistatusReader::MultistatusReader(ResponseHandler onResponse, qsizetype maxTextChars)
    : m_onResponse(std::move(onResponse)), m_maxText(maxTextChars)
{
}

// The handler runs inside this call, possibly several times. Once the document has proved bad,
// further bytes are ignored.
void MultistatusReader::addData(const QByteArray& bytes)
{
    if (m_failed)
        return;
    m_xml.addData(bytes);
    parse();
}

// False for empty input, a truncated document, malformed XML or another root element.
bool MultistatusReader::finish()
{
    parse();
    return m_done && !m_failed;
}

void MultistatusReader::parse()
{
    // Read on past the end of the multistatus element: whatever follows must be well formed too,
    // however the bytes were cut.
    while (!m_failed && !m_xml.atEnd()) {
        switch (m_xml.readNext()) {
        case QXmlStreamReader::Invalid:
            // Out of bytes for now: the rest comes with the next piece.
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                m_failed = true;
            return;
        case QXmlStreamReader::StartElement:
            start();
            break;
        case QXmlStreamReader::Characters:
            characters();
            break;
        case QXmlStreamReader::EndElement:
            end();
            break;
        default:
            break;
        }
    }
}

// One text can arrive in several tokens, so the limit applies to the sum. With a limit of 10 and 8
// characters held, a piece of 5 adds 2 and sets cut; a piece of 2 just fits. Without cut the rest
// is dropped silently.
void MultistatusReader::append(QString& text, qsizetype limit, bool* cut) const
{
    const QStringView piece = m_xml.text();
    const qsizetype room = limit - text.size();
    if (piece.size() > room && cut)
        *cut = true;
    if (room > 0)
        text += piece.left(room);
}

// Pushes exactly one frame for each element, whatever it is, because end() pops one for each. A
// branch that pushed none would put all later elements at the wrong level.
void MultistatusReader::start()
{
    const auto leaf = [this](Leaf which) {
        m_leaf = which;
        m_leafText.clear();
        m_frames.append(Frame::Leaf);
    };
    if (m_frames.isEmpty()) {
        if (!is(m_xml, davns::dav, "multistatus"))
            m_failed = true;
        m_frames.append(Frame::Multistatus);
        return;
    }
    switch (m_frames.last()) {
    case Frame::Multistatus:
        if (is(m_xml, davns::dav, "response")) {
            m_resource = DavResource();
            m_frames.append(Frame::Response);
        } else if (is(m_xml, davns::dav, "sync-token")) {
            leaf(Leaf::SyncToken);
        } else {
            // A skipped element takes its whole subtree with it, so an href deep inside an unknown
            // extension is not mistaken for that of a response.
            m_frames.append(Frame::Skipped);
        }
        return;
    case Frame::Response:
        if (is(m_xml, davns::dav, "href")) {
            leaf(Leaf::ResponseHref);
        } else if (is(m_xml, davns::dav, "status")) {
            leaf(Leaf::ResponseStatus);
        } else if (is(m_xml, davns::dav, "propstat")) {
            m_found.clear();
            // Reset so that a propstat without a status line does not inherit the 200 of the one
            // before it.
            m_propstatStatus = 0;
            m_frames.append(Frame::Propstat);
        } else {
            m_frames.append(Frame::Skipped);
        }
        return;
    case Frame::Propstat:
        if (is(m_xml, davns::dav, "prop"))
            m_frames.append(Frame::Prop);
        else if (is(m_xml, davns::dav, "status"))
            leaf(Leaf::PropstatStatus);
        else
            m_frames.append(Frame::Skipped);
        return;
    case Frame::Prop:
        m_propertyKey = key(m_xml.namespaceUri(), m_xml.name());
        m_property = DavProperty();
        m_frames.append(Frame::Property);
        return;
    case Frame::Property:
    case Frame::Nested:
        // Names are gathered from all depths below the property, which is how a value made of
        // empty elements, such as resourcetype, can be read.
        m_property.elementNames.append(key(m_xml.namespaceUri(), m_xml.name()));
        if (is(m_xml, davns::dav, "href")) {
            m_hrefText.clear();
            m_frames.append(Frame::NestedHref);
            return;
        }
        if (is(m_xml, davns::caldav, "comp"))
            m_property.components.append(
                m_xml.attributes().value(QLatin1String("name")).toString().toUpper());
        m_frames.append(Frame::Nested);
        return;
    case Frame::NestedHref:
        // The text of an href is all of it, whatever it is wrapped in.
        m_frames.append(Frame::NestedHref);
        return;
    case Frame::Leaf:
    case Frame::Skipped:
        // Text of an element inside a leaf is left out: a status or href written as
        // a&lt;x>b&lt;/x>c yields ac.
        m_frames.append(Frame::Skipped);
        return;
    }
}

void MultistatusReader::characters()
{
    if (m_frames.isEmpty())
        return;
    switch (m_frames.last()) {
    case Frame::Leaf:
        append(m_leafText, maxNameChars);
        break;
    // Takes only text directly inside the property; that of nested elements is ignored, except for
    // hrefs. Cut text is flagged as oversized so that it can be told from a complete value.
    case Frame::Property:
        append(m_property.text, m_maxText, &m_property.oversized);
        break;
    case Frame::NestedHref:
        append(m_hrefText, maxNameChars);
        break;
    default:
        break;
    }
}

void MultistatusReader::end()
{
    if (m_frames.isEmpty())
        return;
    const Frame frame = m_frames.last();
    m_frames.removeLast();
    switch (frame) {
    case Frame::Multistatus:
        m_done = true;
        break;
    case Frame::Response:
        // Passes the resource on by move and leaves an empty one behind. A sync token that follows
        // the responses is not yet known at this point.
        m_onResponse(std::exchange(m_resource, DavResource()));
        break;
    case Frame::Leaf:
        switch (m_leaf) {
        case Leaf::SyncToken:
            m_syncToken = m_leafText.trimmed();
            break;
        case Leaf::ResponseHref:
            m_resource.href = m_leafText.trimmed();
            break;
        case Leaf::ResponseStatus:
            m_resource.status = statusOfLine(m_leafText);
            break;
        case Leaf::PropstatStatus:
            m_propstatStatus = statusOfLine(m_leafText);
            break;
        }
        m_leafText.clear();
        break;
    case Frame::Propstat:
        // The status usually comes after the properties, so they wait in m_found until the
        // propstat closes. Those reported with 404 or the like are dropped, and several propstats
        // with 200 are merged.
        if (m_propstatStatus == 200)
            for (auto it = m_found.cbegin(); it != m_found.cend(); ++it)
                m_resource.properties.insert(it.key(), it.value());
        m_found.clear();
        break;
    case Frame::Property:
        m_property.text = m_property.text.trimmed();
        m_found.insert(m_propertyKey, std::exchange(m_property, DavProperty()));
        break;
    case Frame::NestedHref:
        // The frame is already popped, so this looks at the parent: only the outermost of nested
        // href frames adds the collected text, once.
        if (m_frames.last() != Frame::NestedHref)
            m_property.hrefs.append(m_hrefText.trimmed());
        break;
    case Frame::Prop:
    case Frame::Nested:
    case Frame::Skipped:
        break;
    }
}

// All or nothing: a truncated body gives nullopt rather than a partial list, in which the absent
// items could pass for deleted. A well-formed multistatus without responses gives an empty list.
std::optional<DavMultistatus> parseMultistatus(const QByteArray& body)
{
    DavMultistatus result;
    MultistatusReader reader(
        [&result](DavResource&& resource) { result.resources.append(std::move(resource)); });
    reader.addData(body);
    if (!reader.finish())
        return std::nullopt;
    result.syncToken = reader.syncToken();
    return result;
}
