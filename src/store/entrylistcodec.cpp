#include "store/entrylistcodec.h"

#include <cctype>
#include <cmath>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// RapidJSON rather than QJsonDocument: a list of 10,000 entries is written after every change and
// read at every start, and QJsonDocument takes several times as long for both.
namespace EntryListCodec {

namespace {

std::optional<Entry> decodeOne(const rapidjson::Value& value)
{
    if (!value.IsObject())
        return std::nullopt;
    const auto member = [&value](const char* name) -> const rapidjson::Value* {
        const auto it = value.FindMember(name);
        return it == value.MemberEnd() ? nullptr : &it->value;
    };
    const rapidjson::Value* id = member("id");
    const rapidjson::Value* title = member("title");
    const rapidjson::Value* duration = member("duration");
    const rapidjson::Value* due = member("due");
    const rapidjson::Value* completed = member("completed");
    const rapidjson::Value* reminderId = member("reminderID");
    const rapidjson::Value* repeat = member("repeat");
    if (!id || !id->IsString() || !title || !title->IsString() || !duration || !duration->IsNumber() ||
        !due || !due->IsNumber() || !completed || !completed->IsBool())
        return std::nullopt;
    if (reminderId && !reminderId->IsNull() && !reminderId->IsString())
        return std::nullopt;
    if (repeat && !repeat->IsNull() && !repeat->IsString())
        return std::nullopt;
    const std::optional<QUuid> uuid =
        parseUuid(QString::fromUtf8(id->GetString(), static_cast<qsizetype>(id->GetStringLength())));
    if (!uuid)
        return std::nullopt;
    // No moment or duration means anything beyond some thirty million years, and encode would write
    // such a number with more digits than decode takes: refused here, a decoded list always reads
    // back after it is saved.
    constexpr double farthest = 1e15;
    if (!(std::abs(duration->GetDouble()) <= farthest) || !(std::abs(due->GetDouble()) <= farthest))
        return std::nullopt;

    Entry entry;
    entry.id = *uuid;
    entry.title = QString::fromUtf8(title->GetString(), static_cast<qsizetype>(title->GetStringLength()));
    entry.duration = duration->GetDouble();
    entry.due = Moment::fromReferenceSeconds(due->GetDouble());
    entry.completed = completed->GetBool();
    if (reminderId && reminderId->IsString())
        entry.reminderId =
            QString::fromUtf8(reminderId->GetString(), static_cast<qsizetype>(reminderId->GetStringLength()));
    if (repeat && repeat->IsString())
        entry.repeat =
            QString::fromUtf8(repeat->GetString(), static_cast<qsizetype>(repeat->GetStringLength()));
    return entry;
}

// A stored list is two levels deep; members this version does not know may nest a little more.
constexpr int maxDepth = 64;

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// RapidJSON 1.1's full-precision strtod reads outside its tables for magnitudes near the ends
// of the double range, and takes a zero with many decimals or an exponent, or a significand of
// more than 19 digits, to clz(0). The numbers
// encode writes are short and well inside the range: anything else is refused before parsing.
bool isNumberRapidJsonReadsSafely(const char* from, const char* to)
{
    constexpr qsizetype longest = 40;
    if (to - from > longest)
        return false;
    bool ok = false;
    const double value = QByteArray::fromRawData(from, to - from).toDouble(&ok);
    if (!ok)
        return false;
    // More than 19 significant digits can wrap its 64-bit significand round to zero.
    qsizetype significant = 0;
    for (const char* p = from; p < to && *p != 'e' && *p != 'E'; ++p) {
        if ((*p >= '1' && *p <= '9') || (*p == '0' && significant > 0))
            ++significant;
    }
    if (significant > 19)
        return false;
    if (value == 0) {
        const QByteArrayView digits = QByteArrayView(from, to).sliced(*from == '-' ? 1 : 0);
        return digits == "0" || digits == "0.0";
    }
    return std::abs(value) >= 1e-300 && std::abs(value) <= 1e300;
}

// Follows JSON text byte by byte, telling which bytes belong to a string (its quotes included),
// so that brackets and digits inside titles are not taken for structure.
struct JsonStrings
{
    bool inString = false;
    bool escaped = false;

    bool holds(char c)
    {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            return true;
        }
        inString = c == '"';
        return inString;
    }
};

// What the parser must not be given, refused before it runs: nesting deeper than maxDepth, and
// numbers it mishandles. encode writes neither, so only a damaged list is refused. An element
// taken out of its list starts one level down.
bool isSafeToParse(QByteArrayView json, int depth = 0)
{
    JsonStrings strings;
    const char* const end = json.end();
    for (const char* p = json.begin(); p < end; ++p) {
        const char c = *p;
        if (strings.holds(c))
            continue;
        if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const char* q = p;
            while (q < end && isNumberCharacter(*q))
                ++q;
            if (!isNumberRapidJsonReadsSafely(p, q))
                return false;
            p = q - 1;
        }
    }
    return true;
}

// The elements of a top-level array, each as its bytes, found without parsing them, so that one
// that the parser refuses does not hide the others. nullopt when the outer array itself is
// damaged (unclosed, or followed by more).
std::optional<QList<QByteArrayView>> splitElements(QByteArrayView json)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const char* p = json.begin();
    const char* const end = json.end();
    while (p < end && isSpace(*p))
        ++p;
    if (p == end || *p != '[')
        return std::nullopt;
    ++p;
    QList<QByteArrayView> elements;
    const char* start = p;
    qsizetype depth = 0;
    JsonStrings strings;
    for (; p < end; ++p) {
        const char c = *p;
        if (strings.holds(c))
            continue;
        if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            const QByteArrayView element = QByteArrayView(start, p).trimmed();
            // "[]" has no element; an empty one anywhere else is damage and counts.
            if (c == ',' || !element.isEmpty() || !elements.isEmpty())
                elements.append(element);
            start = p + 1;
            if (c == ']')
                break;
        }
    }
    if (p == end)
        return std::nullopt;
    for (++p; p < end; ++p) {
        if (!isSpace(*p))
            return std::nullopt;
    }
    return elements;
}

// Iterative, so that no input can run the parser out of stack.
constexpr unsigned parseFlags = rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseIterativeFlag;

std::optional<Entry> decodeElement(QByteArrayView bytes)
{
    if (!isSafeToParse(bytes, 1))
        return std::nullopt;
    rapidjson::Document document;
    document.Parse<parseFlags>(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (document.HasParseError())
        return std::nullopt;
    return decodeOne(document);
}

void writeString(rapidjson::Writer<rapidjson::StringBuffer>& writer, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    writer.String(utf8.constData(), static_cast<rapidjson::SizeType>(utf8.size()));
}

} // namespace

QByteArray encode(const EntryList& entries)
{
    rapidjson::StringBuffer buffer;
    buffer.Reserve(static_cast<std::size_t>(entries.size()) * 160 + 2);
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartArray();
    for (const Entry& entry : entries) {
        writer.StartObject();
        writer.Key("id");
        writeString(writer, entry.idText());
        writer.Key("title");
        writeString(writer, entry.title);
        writer.Key("duration");
        writer.Double(entry.duration);
        writer.Key("due");
        writer.Double(entry.due.referenceSeconds());
        writer.Key("completed");
        writer.Bool(entry.completed);
        if (entry.reminderId) {
            writer.Key("reminderID");
            writeString(writer, *entry.reminderId);
        }
        if (entry.repeat) {
            writer.Key("repeat");
            writeString(writer, *entry.repeat);
        }
        writer.EndObject();
    }
    writer.EndArray();
    return QByteArray(buffer.GetString(), static_cast<qsizetype>(buffer.GetSize()));
}

std::optional<ReadableList> decodeReadable(const QByteArray& json)
{
    ReadableList list;
    // The whole list at once when the parser takes it, as it takes every list encode wrote.
    if (isSafeToParse(json)) {
        rapidjson::Document document;
        document.Parse<parseFlags>(json.constData(), static_cast<std::size_t>(json.size()));
        if (!document.HasParseError()) {
            if (!document.IsArray())
                return std::nullopt;
            list.entries.reserve(static_cast<qsizetype>(document.Size()));
            for (const rapidjson::Value& value : document.GetArray()) {
                if (std::optional<Entry> entry = decodeOne(value))
                    list.entries.append(std::move(*entry));
                else
                    ++list.unreadable;
            }
            return list;
        }
    }
    // Otherwise element by element, so that text the parser refuses costs only its own entry.
    const std::optional<QList<QByteArrayView>> elements = splitElements(json);
    if (!elements)
        return std::nullopt;
    for (const QByteArrayView element : *elements) {
        if (std::optional<Entry> entry = decodeElement(element))
            list.entries.append(std::move(*entry));
        else
            ++list.unreadable;
    }
    return list;
}

std::optional<EntryList> decode(const QByteArray& json)
{
    std::optional<ReadableList> list = decodeReadable(json);
    if (!list || list->unreadable > 0)
        return std::nullopt;
    return std::move(list->entries);
}

std::optional<QUuid> parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = c < 128 && std::isxdigit(static_cast<unsigned char>(c)) != 0;
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace EntryListCodec
