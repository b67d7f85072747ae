#include "plistformat.h"

#include <QDateTime>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cmath>

namespace PlistFormat {

namespace {

QString realText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+infinity") : QStringLiteral("-infinity");
    // Shortest text that reads back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

void writeValue(QXmlStreamWriter& xml, const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        xml.writeEmptyElement(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        xml.writeTextElement(QStringLiteral("integer"), value.toString());
        break;
    case QMetaType::Float:
    case QMetaType::Double:
        xml.writeTextElement(QStringLiteral("real"), realText(value.toDouble()));
        break;
    case QMetaType::QByteArray:
        xml.writeTextElement(QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64()));
        break;
    case QMetaType::QDateTime:
        xml.writeTextElement(QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODate));
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        xml.writeStartElement(QStringLiteral("array"));
        for (const QVariant& item : value.toList())
            writeValue(xml, item);
        xml.writeEndElement();
        break;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        xml.writeStartElement(QStringLiteral("dict"));
        for (auto it = map.begin(); it != map.end(); ++it) {
            xml.writeTextElement(QStringLiteral("key"), it.key());
            writeValue(xml, it.value());
        }
        xml.writeEndElement();
        break;
    }
    default:
        xml.writeTextElement(QStringLiteral("string"), value.toString());
        break;
    }
}

class Reader
{
public:
    explicit Reader(const QByteArray& data) : m_xml(data) {}

    ReadResult run()
    {
        ReadResult result;
        if (!nextStart()) {
            result.error = errorOr(QStringLiteral("empty document"));
            return result;
        }
        if (m_xml.name() == u"plist") {
            if (!nextStart()) {
                result.error = errorOr(QStringLiteral("plist without a value"));
                return result;
            }
        }
        if (m_xml.name() != u"dict") {
            result.error = QStringLiteral("the top level is not a dictionary");
            return result;
        }
        std::optional<QVariant> root = readValue();
        if (!root || m_xml.hasError()) {
            result.error = errorOr(QStringLiteral("malformed value"));
            return result;
        }
        // Anything after the root other than the closing tags is damage.
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement()) {
                result.error = QStringLiteral("unexpected content after the root dictionary");
                return result;
            }
        }
        if (m_xml.hasError()) {
            result.error = m_xml.errorString();
            return result;
        }
        result.root = root->toMap();
        return result;
    }

private:
    QString errorOr(const QString& fallback) const
    {
        return m_xml.hasError() ? m_xml.errorString() : fallback;
    }

    bool nextStart()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
        }
        return false;
    }

    // Reads the value whose start tag is current; leaves the reader on its end tag.
    std::optional<QVariant> readValue()
    {
        const QStringView name = m_xml.name();
        if (name == u"true" || name == u"false") {
            const bool value = name == u"true";
            m_xml.skipCurrentElement();
            return m_xml.hasError() ? std::nullopt : std::optional<QVariant>(value);
        }
        if (name == u"string")
            return QVariant(m_xml.readElementText());
        if (name == u"integer") {
            bool ok = false;
            const qint64 value = m_xml.readElementText().trimmed().toLongLong(&ok);
            return ok ? std::optional<QVariant>(value) : std::nullopt;
        }
        if (name == u"real") {
            const QString text = m_xml.readElementText().trimmed();
            if (text == u"nan")
                return QVariant(std::nan(""));
            if (text == u"+infinity" || text == u"infinity" || text == u"inf")
                return QVariant(INFINITY);
            if (text == u"-infinity" || text == u"-inf")
                return QVariant(-INFINITY);
            bool ok = false;
            const double value = text.toDouble(&ok);
            return ok ? std::optional<QVariant>(value) : std::nullopt;
        }
        if (name == u"data") {
            QByteArray text = m_xml.readElementText().toLatin1();
            text.replace(' ', "").replace('\n', "").replace('\t', "").replace('\r', "");
            const auto decoded =
                QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            return decoded ? std::optional<QVariant>(*decoded) : std::nullopt;
        }
        if (name == u"date") {
            const QDateTime value = QDateTime::fromString(m_xml.readElementText().trimmed(), Qt::ISODate);
            return value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
        }
        if (name == u"array") {
            QVariantList list;
            while (nextChild()) {
                std::optional<QVariant> item = readValue();
                if (!item)
                    return std::nullopt;
                list.append(*item);
            }
            return m_xml.hasError() ? std::nullopt : std::optional<QVariant>(list);
        }
        if (name == u"dict") {
            QVariantMap map;
            while (nextChild()) {
                if (m_xml.name() != u"key")
                    return std::nullopt;
                const QString key = m_xml.readElementText();
                if (m_xml.hasError() || !nextChild())
                    return std::nullopt;
                std::optional<QVariant> item = readValue();
                if (!item)
                    return std::nullopt;
                map.insert(key, *item);
            }
            return m_xml.hasError() ? std::nullopt : std::optional<QVariant>(map);
        }
        return std::nullopt;
    }

    // Moves to the next child start tag of the current container; false at its end tag.
    bool nextChild()
    {
        while (!m_xml.atEnd()) {
            m_xml.readNext();
            if (m_xml.isStartElement())
                return true;
            if (m_xml.isEndElement())
                return false;
            if (m_xml.isCharacters() && !m_xml.isWhitespace()) {
                m_xml.raiseError(QStringLiteral("unexpected text"));
                return false;
            }
        }
        return false;
    }

    QXmlStreamReader m_xml;
};

} // namespace

QByteArray write(const QVariantMap& root)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(-1); // tabs, as other property list writers do
    xml.writeStartDocument();
    xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    xml.writeStartElement(QStringLiteral("plist"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    writeValue(xml, root);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

ReadResult read(const QByteArray& xml)
{
    return Reader(xml).run();
}

} // namespace PlistFormat
