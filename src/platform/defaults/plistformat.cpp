/*
 * Turns a map into XML property list text and back. The writer recurses over the types of the
 * values and appends to a single byte array. The reader is a recursive descent with one position
 * that moves through the input: helpers consume what they recognise, and a failure travels up as
 * an empty optional until run() adds the byte position to it. Both directions share the rule on
 * characters that XML cannot hold, which lets the reader compare keys in the form they would be
 * written in.
 */
#include "plistformat.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <cstring>

// Written and read by hand rather than with QXmlStreamWriter/Reader: the entry list is a data
// value of megabytes at 10,000 entries, rewritten after every change, and the stream classes
// take tens of milliseconds per megabyte of base64. The reader accepts the XML that property
// list tools write: a prolog, a doctype, comments, CDATA, the predefined and numeric entities.
namespace PlistFormat {

namespace {

// ---- writing

// XML 1.0 holds no control character but tab, line feed and carriage return, no U+FFFE or
// U+FFFF and no unpaired surrogate, not even as a character reference: such characters are left
// out, since other readers reject the whole document for one of them.
bool isXmlCharacter(char32_t c)
{
    // Halves of surrogate pairs are refused below as well, so callers have to recognise a valid
    // pair before they ask about a single unit.
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    return !(c >= 0xD800 && c <= 0xDFFF) && c != 0xFFFE && c != 0xFFFF;
}

QString withoutNonXmlCharacters(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A complete pair is kept as two units, while a lone half falls through to the check and
        // is dropped. "a", U+0001, "b" comes out as "ab".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            kept.append(c).append(text.at(++i));
        } else if (isXmlCharacter(c.unicode())) {
            kept.append(c);
        }
    }
    return kept;
}

// The same walk as withoutNonXmlCharacters but without a copy, so ordinary text costs one pass.
// The two have to agree on what is kept.
bool holdsOnlyXmlCharacters(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (!isXmlCharacter(c.unicode()))
            return false;
    }
    return true;
}

void appendEscaped(QByteArray& out, const QString& text)
{
    // Escaping byte by byte works on UTF-8, since bytes of multi-byte sequences never equal an
    // ASCII character.
    const QByteArray utf8 = (holdsOnlyXmlCharacters(text) ? text : withoutNonXmlCharacters(text)).toUtf8();
    out.reserve(out.size() + utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&':
            out.append("&amp;");
            break;
        case '<':
            out.append("&lt;");
            break;
        // Escaped so that "]]>", which XML forbids in character data, cannot appear.
        case '>':
            out.append("&gt;");
            break;
        case '\r':
            // A raw carriage return would be read back as a line feed.
            out.append("&#13;");
            break;
        default:
            out.append(c);
        }
    }
}

QByteArray realText(double value)
{
    // These spellings are among those readValue accepts, so the special values survive a round
    // trip.
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "+infinity" : "-infinity";
    // The fewest digits that read back as the same double: 0.1 is written as "0.1".
    return QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
}

void writeValue(QByteArray& out, const QVariant& value, int depth)
{
    // One tab for each level; containers use it again in front of their closing tag.
    const QByteArray indent(depth, '\t');
    out.append(indent);
    switch (value.typeId()) {
    case QMetaType::Bool:
        out.append(value.toBool() ? "<true/>\n" : "<false/>\n");
        return;
    // The integer types share one tag, so an Int comes back from the reader as a qint64.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out.append("<integer>").append(value.toString().toLatin1()).append("</integer>\n");
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        out.append("<real>").append(realText(value.toDouble())).append("</real>\n");
        return;
    case QMetaType::QByteArray:
        out.append("<data>").append(value.toByteArray().toBase64()).append("</data>\n");
        return;
    case QMetaType::QDateTime:
        // Converted to UTC, so 14:00 at two hours ahead is written as 12:00 with a final "Z".
        // Fractions of a second are not written.
        out.append("<date>")
            .append(value.toDateTime().toUTC().toString(Qt::ISODate).toLatin1())
            .append("</date>\n");
        return;
    // Both list types become an array, and a QStringList is read back as a QVariantList.
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        out.append("<array>\n");
        for (const QVariant& item : value.toList())
            writeValue(out, item, depth + 1);
        out.append(indent).append("</array>\n");
        return;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out.append("<dict>\n");
        // The map iterates in key order, so equal maps give equal text.
        for (auto it = map.begin(); it != map.end(); ++it) {
            out.append(indent).append("\t<key>");
            appendEscaped(out, it.key());
            out.append("</key>\n");
            writeValue(out, it.value(), depth + 1);
        }
        out.append(indent).append("</dict>\n");
        return;
    }
    // Strings end up here, and so does a type without a case of its own: it is stored as its
    // toString() text and comes back as a string.
    default:
        out.append("<string>");
        appendEscaped(out, value.toString());
        out.append("</string>\n");
        return;
    }
}

// ---- reading

// Far deeper than any stored value; a document nested deeper is damage, refused before it
// could exhaust the stack.
constexpr int maxDepth = 256;

// Works directly on the caller's bytes without a copy, so they have to outlive the reader. One
// reader serves one run(), as the position is not reset.
class Reader
{
public:
    explicit Reader(const QByteArray& data)
        : m_p(data.constData()), m_begin(data.constData()), m_end(m_p + data.size())
    {
    }

    ReadResult run()
    {
        ReadResult result;
        // A UTF-8 byte order mark is stepped over, yet still counts in the reported positions,
        // since m_begin stays put.
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        QByteArray name;
        bool empty = false;
        if (!nextStartTag(name, empty))
            return fail(result, "no value");
        // The plist wrapper is optional: a document that starts with dict right away is accepted
        // too.
        if (name == "plist") {
            if (empty || !nextStartTag(name, empty))
                return fail(result, "plist without a value");
        }
        if (name != "dict")
            return fail(result, "the top level is not a dictionary");
        std::optional<QVariant> root = readValue(name, empty);
        // Many structural failures return without setting m_error and get the general wording.
        if (!root)
            return fail(result, m_error.isEmpty() ? "malformed value" : m_error.constData());
        // What may follow: the closing plist tag, whitespace, comments.
        while (skipMisc()) {
            if (startsWith("</plist")) {
                const char* close = find(">");
                if (!close)
                    return fail(result, "unterminated closing tag");
                m_p = close + 1;
                continue;
            }
            return fail(result, "unexpected content after the root dictionary");
        }
        result.root = root->toMap();
        return result;
    }

private:
    // The position is where reading stopped, which can lie after the start of the faulty element.
    ReadResult& fail(ReadResult& result, const char* what)
    {
        result.error = QStringLiteral("%1 at byte %2").arg(QString::fromUtf8(what)).arg(m_p - m_begin);
        return result;
    }

    bool startsWith(const char* text) const
    {
        // The length is compared first, so that memcmp does not run past the end of the input.
        const auto n = static_cast<std::ptrdiff_t>(std::strlen(text));
        return m_end - m_p >= n && std::memcmp(m_p, text, static_cast<std::size_t>(n)) == 0;
    }

    const char* find(const char* needle) const
    {
        const std::size_t n = std::strlen(needle);
        // Tests the bytes that remain rather than q + n, which could point beyond the buffer.
        for (const char* q = m_p; m_end - q >= static_cast<std::ptrdiff_t>(n); ++q) {
            if (std::memcmp(q, needle, n) == 0)
                return q;
        }
        return nullptr;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // Skips whitespace, the prolog, the doctype and comments; false at the end of the input.
    bool skipMisc()
    {
        for (;;) {
            while (m_p < m_end && isSpace(*m_p))
                ++m_p;
            if (m_p >= m_end)
                return false;
            if (startsWith("<?")) {
                // A prolog, comment or doctype that is never closed counts as the end of the
                // input, as nothing after it could be told apart.
                const char* close = find("?>");
                if (!close)
                    return false;
                m_p = close + 2;
            } else if (startsWith("<!--")) {
                const char* close = find("-->");
                if (!close)
                    return false;
                m_p = close + 3;
            } else if (startsWith("<!DOCTYPE")) {
                // The internal subset of a doctype has ">" of its own. In "<!DOCTYPE plist
                // [<!ELEMENT a ANY>]>" the first one is passed at bracket count 1, and the last
                // one ends the doctype at 0.
                int brackets = 0;
                while (m_p < m_end && !(*m_p == '>' && brackets == 0)) {
                    brackets += *m_p == '[' ? 1 : *m_p == ']' ? -1 : 0;
                    ++m_p;
                }
                if (m_p >= m_end)
                    return false;
                ++m_p;
            } else {
                return true;
            }
        }
    }

    // Reads "<name attributes>" or "<name/>"; false when the next thing is not a start tag.
    bool nextStartTag(QByteArray& name, bool& empty)
    {
        // skipMisc returns true only with at least one byte left, which makes reading *m_p valid
        // here.
        if (!skipMisc() || *m_p != '<' || m_p + 1 >= m_end || m_p[1] == '/')
            return false;
        const char* close =
            static_cast<const char*>(std::memchr(m_p, '>', static_cast<std::size_t>(m_end - m_p)));
        if (!close)
            return false;
        // The name ends at whitespace or a slash, and attributes are passed over unread: "<plist
        // version="1.0">" gives "plist", and "<true/>" gives "true" with empty set.
        const char* q = m_p + 1;
        while (q < close && !isSpace(*q) && *q != '/')
            ++q;
        name = QByteArray(m_p + 1, q - m_p - 1);
        empty = close[-1] == '/';
        m_p = close + 1;
        return !name.isEmpty();
    }

    // Moves past the tag only on a full match; on failure just whitespace, comments and the like
    // have been skipped.
    bool endTag(const QByteArray& name)
    {
        if (!skipMisc() || !startsWith("</"))
            return false;
        const char* q = m_p + 2;
        if (m_end - q < name.size() ||
            std::memcmp(q, name.constData(), static_cast<std::size_t>(name.size())) != 0)
            return false;
        q += name.size();
        // After the name only whitespace may come before ">", so "</dictx>" does not close a dict.
        while (q < m_end && isSpace(*q))
            ++q;
        if (q >= m_end || *q != '>')
            return false;
        m_p = q + 1;
        return true;
    }

    // False at the end of the input too; the container loop then fails in nextStartTag instead of
    // running on.
    bool atEndTag() { return skipMisc() && startsWith("</"); }

    // The character data up to the element's end tag, entities and CDATA resolved.
    std::optional<QByteArray> text(const QByteArray& name, bool empty)
    {
        QByteArray out;
        // An empty element is valid and gives empty bytes, while nullopt is kept for damage.
        if (empty)
            return out;
        for (;;) {
            const char* lt =
                static_cast<const char*>(std::memchr(m_p, '<', static_cast<std::size_t>(m_end - m_p)));
            if (!lt)
                return std::nullopt;
            // The text is gathered piece by piece between markup, so "a<!--x-->b" gives "ab".
            if (!appendWithEntities(out, m_p, lt))
                return std::nullopt;
            m_p = lt;
            if (startsWith("<![CDATA[")) {
                m_p += 9;
                const char* close = find("]]>");
                if (!close)
                    return std::nullopt;
                // Taken over literally: "&amp;" inside CDATA stays five characters.
                out.append(m_p, close - m_p);
                m_p = close + 3;
            } else if (startsWith("<!--")) {
                const char* close = find("-->");
                if (!close)
                    return std::nullopt;
                m_p = close + 3;
            } else {
                // Any other markup has to be this element's own end tag, so an element nested in a
                // string or number is refused.
                if (!endTag(name))
                    return std::nullopt;
                return out;
            }
        }
    }

    static bool appendWithEntities(QByteArray& out, const char* from, const char* to)
    {
        // Text without an entity, such as base64 data of megabytes, is appended in one go instead
        // of byte by byte.
        const char* amp =
            static_cast<const char*>(std::memchr(from, '&', static_cast<std::size_t>(to - from)));
        if (!amp) {
            out.append(from, to - from);
            return true;
        }
        while (from < to) {
            if (*from != '&') {
                out.append(*from++);
                continue;
            }
            // The semicolon is looked for only within this piece of text; a bare "&" without one
            // makes the document malformed.
            const char* semi =
                static_cast<const char*>(std::memchr(from, ';', static_cast<std::size_t>(to - from)));
            if (!semi)
                return false;
            const QByteArray entity(from + 1, semi - from - 1);
            if (entity == "amp")
                out.append('&');
            else if (entity == "lt")
                out.append('<');
            else if (entity == "gt")
                out.append('>');
            else if (entity == "quot")
                out.append('"');
            else if (entity == "apos")
                out.append('\'');
            else if (entity.startsWith('#')) {
                bool ok = false;
                // "#65" and "#x41" both give 65, the letter A.
                const uint code =
                    entity.startsWith("#x") ? entity.mid(2).toUInt(&ok, 16) : entity.mid(1).toUInt(&ok, 10);
                // Zero, surrogates and values above the last Unicode code point are no characters,
                // and an overflowing number has already cleared ok.
                if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                    return false;
                const char32_t c = code;
                out.append(QString::fromUcs4(&c, 1).toUtf8());
            } else {
                return false;
            }
            from = semi + 1;
        }
        return true;
    }

    std::optional<QVariant> readValue(const QByteArray& name, bool empty)
    {
        if (name == "true" || name == "false") {
            // Accepts "<true></true>" as well as "<true/>".
            if (!empty && !endTag(name))
                return std::nullopt;
            return QVariant(name == "true");
        }
        // Has to come before text(), which refuses nested elements.
        if (name == "dict" || name == "array")
            return readContainer(name, empty);
        const std::optional<QByteArray> raw = text(name, empty);
        if (!raw)
            return std::nullopt;
        if (name == "string")
            return QVariant(QString::fromUtf8(*raw));
        if (name == "integer") {
            bool ok = false;
            // A number that does not fit 64 bits fails the whole read rather than being stored as
            // something else.
            const qint64 value = raw->trimmed().toLongLong(&ok);
            return ok ? std::optional<QVariant>(value) : std::nullopt;
        }
        if (name == "real") {
            const QByteArray t = raw->trimmed();
            if (t == "nan")
                return QVariant(std::nan(""));
            if (t == "+infinity" || t == "infinity" || t == "inf")
                return QVariant(INFINITY);
            if (t == "-infinity" || t == "-inf")
                return QVariant(-INFINITY);
            bool ok = false;
            const double value = t.toDouble(&ok);
            return ok ? std::optional<QVariant>(value) : std::nullopt;
        }
        if (name == "data") {
            // Tools wrap and indent base64, and the strict decoding below would stop at the
            // whitespace.
            QByteArray compact;
            compact.reserve(raw->size());
            for (const char c : *raw) {
                if (!isSpace(c))
                    compact.append(c);
            }
            const auto decoded =
                QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
            return decoded ? std::optional<QVariant>(*decoded) : std::nullopt;
        }
        if (name == "date") {
            const QDateTime value = QDateTime::fromString(QString::fromLatin1(raw->trimmed()), Qt::ISODate);
            return value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
        }
        // Reached only after text() succeeded: an unknown element with child elements fails there
        // first and gets the general message.
        m_error = "unknown element <" + name + ">";
        return std::nullopt;
    }

    std::optional<QVariant> readContainer(const QByteArray& name, bool empty)
    {
        // The root container enters at depth 0 and the 256th nested one at 255; the next finds 256
        // and is refused.
        if (m_depth >= maxDepth) {
            m_error = "nested too deeply";
            return std::nullopt;
        }
        // The content is read in a function of its own so that its many early returns all come
        // back to the decrement.
        ++m_depth;
        std::optional<QVariant> value = readContainerContent(name, empty);
        --m_depth;
        return value;
    }

    std::optional<QVariant> readContainerContent(const QByteArray& name, bool empty)
    {
        const bool isDict = name == "dict";
        QVariantList list;
        QVariantMap map;
        if (!empty) {
            // Stops at any end tag; the endTag call after the loop checks that it is the matching
            // one, so an array closed by "</dict>" fails.
            while (!atEndTag()) {
                QByteArray child;
                bool childEmpty = false;
                if (!nextStartTag(child, childEmpty))
                    return std::nullopt;
                QString key;
                if (isDict) {
                    if (child != "key")
                        return std::nullopt;
                    const std::optional<QByteArray> keyText = text(child, childEmpty);
                    // child and childEmpty held the key's tag until here; from now on they
                    // describe the value that follows it.
                    if (!keyText || !nextStartTag(child, childEmpty))
                        return std::nullopt;
                    // As it will be written back, so that two keys that would then be one are
                    // found now.
                    key = QString::fromUtf8(*keyText);
                    if (!holdsOnlyXmlCharacters(key))
                        key = withoutNonXmlCharacters(key);
                }
                // Recurses through readValue for nested containers, with m_depth as the limit.
                std::optional<QVariant> value = readValue(child, childEmpty);
                if (!value)
                    return std::nullopt;
                // Keeping either value would silently lose the other.
                if (isDict && map.contains(key)) {
                    m_error = "the key \"" + key.toUtf8() + "\" appears twice";
                    return std::nullopt;
                }
                if (isDict)
                    map.insert(key, *value);
                else
                    list.append(*value);
            }
            if (!endTag(name))
                return std::nullopt;
        }
        return isDict ? QVariant(map) : QVariant(list);
    }

    // Stays between m_begin and m_end; all the parsing helpers advance this one position.
    const char* m_p;
    const char* m_begin;
    const char* m_end;
    // Set only by failures that have a wording of their own, and read once in run().
    QByteArray m_error;
    int m_depth = 0;
};

} // namespace

QByteArray write(const QVariantMap& root)
{
    QByteArray out;
    out.reserve(4096);
    out.append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
               "<plist version=\"1.0\">\n");
    // The root goes through the same function as nested maps, so it becomes a dict, the only top
    // level that run() accepts.
    writeValue(out, root, 0);
    out.append("</plist>\n");
    return out;
}

ReadResult read(const QByteArray& xml)
{
    // The reader lives only for this call, and the values it returns hold their own copies of the
    // data.
    return Reader(xml).run();
}

} // namespace PlistFormat
