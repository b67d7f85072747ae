#include "store/entrylistcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>

namespace EntryListCodec {

namespace {
const QString idKey = QStringLiteral("id");
const QString titleKey = QStringLiteral("title");
const QString durationKey = QStringLiteral("duration");
const QString dueKey = QStringLiteral("due");
const QString completedKey = QStringLiteral("completed");
const QString reminderIdKey = QStringLiteral("reminderID");

std::optional<Entry> decodeOne(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(idKey);
    const QJsonValue title = object.value(titleKey);
    const QJsonValue duration = object.value(durationKey);
    const QJsonValue due = object.value(dueKey);
    const QJsonValue completed = object.value(completedKey);
    const QJsonValue reminderId = object.value(reminderIdKey);
    if (!id.isString() || !title.isString() || !duration.isDouble() || !due.isDouble() || !completed.isBool())
        return std::nullopt;
    if (!(reminderId.isUndefined() || reminderId.isNull() || reminderId.isString()))
        return std::nullopt;
    const std::optional<QUuid> uuid = parseUuid(id.toString());
    if (!uuid)
        return std::nullopt;

    Entry entry;
    entry.id = *uuid;
    entry.title = title.toString();
    entry.duration = duration.toDouble();
    entry.due = Moment::fromReferenceSeconds(due.toDouble());
    entry.completed = completed.toBool();
    if (reminderId.isString())
        entry.reminderId = reminderId.toString();
    return entry;
}
} // namespace

QByteArray encode(const EntryList& entries)
{
    QJsonArray array;
    for (const Entry& entry : entries) {
        QJsonObject object{
            {idKey, entry.idText()},         {titleKey, entry.title},
            {durationKey, entry.duration},   {dueKey, entry.due.referenceSeconds()},
            {completedKey, entry.completed},
        };
        if (entry.reminderId)
            object.insert(reminderIdKey, *entry.reminderId);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<EntryList> decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    EntryList entries;
    entries.reserve(array.size());
    for (const QJsonValue& value : array) {
        std::optional<Entry> entry = decodeOne(value);
        if (!entry)
            return std::nullopt;
        entries.append(std::move(*entry));
    }
    return entries;
}

std::optional<QUuid> parseUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace
                ? c != u'-'
                : (c.unicode() >= 128 || std::isxdigit(static_cast<unsigned char>(c.toLatin1())) == 0))
            return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

} // namespace EntryListCodec
