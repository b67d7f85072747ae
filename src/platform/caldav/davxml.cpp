/*
 * Turns the XML of a WebDAV multistatus answer into DavMultistatus, in one forward pass over a
 * QXmlStreamReader. parseMultistatus handles the root, readResponse each response, readPropstat
 * each group of properties and readProperty a single one. They share the reader, so each helper
 * starts on an element's start tag and must leave the reader at its matching end tag, or the
 * caller's loop loses its place.
 */
#include "davxml.h"

#include <QXmlStreamReader>

namespace {

// Gives names the form "DAV:|getetag". DavResource::property builds the same form for its lookup,
// so the two must change together.
QString key(QStringView nameSpace, QStringView name)
{
    return nameSpace.toString() + u'|' + name.toString();
}

bool is(const QXmlStreamReader& xml, const char* nameSpace, const char* name)
{
    // Compares the namespace itself, not the prefix, which each server picks freely.
    return xml.namespaceUri() == QLatin1String(nameSpace) && xml.name() == QLatin1String(name);
}

// Reads one property element whose start was just read, up to its end.
DavProperty readProperty(QXmlStreamReader& xml)
{
    DavProperty property;
    // Counts open elements, the property itself being the first. For a resourcetype holding one
    // collection element it goes 1, 2, 1, 0.
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            property.elementNames.append(key(xml.namespaceUri(), xml.name()));
            if (is(xml, davns::dav, "href")) {
                property.hrefs.append(xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed());
                break; // readElementText consumed the end element
            }
            if (is(xml, davns::caldav, "comp"))
                property.components.append(
                    xml.attributes().value(QLatin1String("name")).toString().toUpper());
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Only text directly inside the property counts, not that of nested elements. It is
            // appended because the reader may deliver it in several pieces.
            if (depth == 1)
                property.text += xml.text();
            break;
        default:
            break;
        }
    }
    property.text = property.text.trimmed();
    return property;
}

void readPropstat(QXmlStreamReader& xml, DavResource& resource)
{
    // Held back until the whole propstat is read, because the status that decides their fate can
    // follow the properties.
    QHash<QString, DavProperty> found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (is(xml, davns::dav, "prop")) {
            while (xml.readNextStartElement())
                found.insert(key(xml.namespaceUri(), xml.name()), readProperty(xml));
        } else if (is(xml, davns::dav, "status")) {
            status = statusOfLine(xml.readElementText());
        } else {
            xml.skipCurrentElement();
        }
    }
    // Servers list properties they lack under a 404 propstat. Keeping those would make property()
    // return an empty value instead of null.
    if (status == 200) {
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            resource.properties.insert(it.key(), it.value());
    }
}

DavResource readResponse(QXmlStreamReader& xml)
{
    DavResource resource;
    while (xml.readNextStartElement()) {
        if (is(xml, davns::dav, "href"))
            resource.href = xml.readElementText().trimmed();
        else if (is(xml, davns::dav, "status"))
            resource.status = statusOfLine(xml.readElementText());
        else if (is(xml, davns::dav, "propstat"))
            readPropstat(xml, resource);
        else
            xml.skipCurrentElement();
    }
    return resource;
}

} // namespace

const DavProperty* DavResource::property(const char* nameSpace, const char* name) const
{
    // The pointer leads into the properties of this resource, so it is good only while they live
    // unchanged.
    const auto it = properties.constFind(QLatin1String(nameSpace) + u'|' + QLatin1String(name));
    return it == properties.cend() ? nullptr : &*it;
}

// "HTTP/1.1 404 Not Found" gives 404. A line of another shape, or a number outside 100 to 599,
// gives 0, and readPropstat then drops the group.
int statusOfLine(const QString& line)
{
    const QStringList parts = line.simplified().split(u' ');
    if (parts.size() < 2 || !parts.at(0).startsWith(QLatin1String("HTTP/")))
        return 0;
    bool ok = false;
    const int status = parts.at(1).toInt(&ok);
    return ok && status >= 100 && status <= 599 ? status : 0;
}

std::optional<DavMultistatus> parseMultistatus(const QByteArray& body)
{
    QXmlStreamReader xml(body);
    DavMultistatus result;
    if (!xml.readNextStartElement() || !is(xml, davns::dav, "multistatus"))
        return std::nullopt;
    // The loop ends the same way at the closing tag and on a parse error, so the error check after
    // it is what tells a full list from a partial one.
    while (xml.readNextStartElement()) {
        if (is(xml, davns::dav, "response"))
            result.resources.append(readResponse(xml));
        else if (is(xml, davns::dav, "sync-token"))
            result.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    // A document cut short or with entities it does not declare is not an answer.
    if (xml.hasError())
        return std::nullopt;
    return result;
}
