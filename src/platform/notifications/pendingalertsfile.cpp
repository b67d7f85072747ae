/*
 * Turns pending alerts and shown notifications into one versioned JSON document and back, and
 * keeps it at a single path. load passes the file's bytes to decode, which gives up at the first
 * malformed entry and so yields the whole contents or nothing; on failure load renames the file
 * out of the way. If the rename fails too, a flag makes later saves on the same object refuse.
 * load therefore has to run before the first save, or an unreadable file would be replaced unseen.
 */
#include "pendingalertsfile.h"

#include "atomicfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace {

// decode accepts exactly this number, so raising it makes files already on disk count as
// unreadable, and load moves them aside. An optional key can be added without raising it, since
// decode ignores keys it does not know.
constexpr int formatVersion = 1;

namespace Key {
// encode and the decoding functions share these names. Renaming one makes values in files already
// written go unnoticed or, for a required key, makes the file fail to decode.
const QString version = QStringLiteral("version");
const QString alerts = QStringLiteral("alerts");
const QString identifier = QStringLiteral("identifier");
const QString title = QStringLiteral("title");
const QString body = QStringLiteral("body");
const QString userInfo = QStringLiteral("userInfo");
const QString category = QStringLiteral("category");
const QString defaultSound = QStringLiteral("defaultSound");
const QString moment = QStringLiteral("moment");
const QString lateNotice = QStringLiteral("lateNotice");
const QString lateAsleepNotice = QStringLiteral("lateAsleepNotice");
const QString shown = QStringLiteral("shown");
const QString serverId = QStringLiteral("serverId");
const QString actionKeys = QStringLiteral("actionKeys");
const QString server = QStringLiteral("server");
const QString bus = QStringLiteral("bus");
const QString alarm = QStringLiteral("alarm");
} // namespace Key

// Types are checked before values are read, because QJsonValue's conversions return an empty or
// false default for a wrong type instead of failing. On failure the reason goes to error, which
// must not be null.
std::optional<PendingAlert> decodeAlert(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("an alert is not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue identifier = object.value(Key::identifier);
    const QJsonValue moment = object.value(Key::moment);
    if (!identifier.isString() || identifier.toString().isEmpty()) {
        *error = QStringLiteral("an alert has no identifier");
        return std::nullopt;
    }
    if (!moment.isDouble() || !std::isfinite(moment.toDouble())) {
        *error = QStringLiteral("alert %1 has no moment").arg(identifier.toString());
        return std::nullopt;
    }
    for (const QString& key :
         {Key::title, Key::body, Key::category, Key::lateNotice, Key::lateAsleepNotice}) {
        // An absent key is accepted and reads as empty text further down. A key that is present
        // with another type, null included, fails the whole file.
        if (object.contains(key) && !object.value(key).isString()) {
            *error = QStringLiteral("alert %1: %2 is not text").arg(identifier.toString(), key);
            return std::nullopt;
        }
    }
    if (object.contains(Key::defaultSound) && !object.value(Key::defaultSound).isBool()) {
        *error =
            QStringLiteral("alert %1: %2 is not a Boolean").arg(identifier.toString(), Key::defaultSound);
        return std::nullopt;
    }
    if (object.contains(Key::userInfo) && !object.value(Key::userInfo).isObject()) {
        *error = QStringLiteral("alert %1: %2 is not an object").arg(identifier.toString(), Key::userInfo);
        return std::nullopt;
    }

    PendingAlert alert;
    alert.request.identifier = identifier.toString();
    alert.request.title = object.value(Key::title).toString();
    alert.request.body = object.value(Key::body).toString();
    alert.request.userInfo = object.value(Key::userInfo).toObject().toVariantMap();
    alert.request.categoryIdentifier = object.value(Key::category).toString();
    alert.request.defaultSound = object.value(Key::defaultSound).toBool();
    alert.request.lateNotice = object.value(Key::lateNotice).toString();
    alert.request.lateAsleepNotice = object.value(Key::lateAsleepNotice).toString();
    alert.moment = Moment::fromUnixSeconds(moment.toDouble());
    return alert;
}

std::optional<ShownAlert> decodeShown(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("a shown notification is not an object");
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    const QJsonValue serverId = object.value(Key::serverId);
    // A double holds every 32-bit integer exactly, so the tests below make the later cast to uint
    // lossless: 7 passes, while 0, 7.5 and 4294967296 fail. A value that is no number reads as 0
    // here and fails as well.
    const double id = serverId.toDouble();
    // Server ids are D-Bus UINT32s, never 0.
    if (!serverId.isDouble() || !(id >= 1 && id <= 4294967295.0) || id != std::floor(id)) {
        *error = QStringLiteral("a shown notification has no server id");
        return std::nullopt;
    }
    // None of these may be absent or empty: server and bus say whose id this is, and identifier
    // says which alert it belongs to.
    for (const QString& key : {Key::identifier, Key::server, Key::bus}) {
        if (!object.value(key).isString() || object.value(key).toString().isEmpty()) {
            *error = QStringLiteral("shown notification %1: %2 is not text").arg(id).arg(key);
            return std::nullopt;
        }
    }
    if (object.contains(Key::userInfo) && !object.value(Key::userInfo).isObject()) {
        *error = QStringLiteral("shown notification %1: %2 is not an object").arg(id).arg(Key::userInfo);
        return std::nullopt;
    }
    if (object.contains(Key::alarm) && !object.value(Key::alarm).isBool()) {
        *error = QStringLiteral("shown notification %1: %2 is not a Boolean").arg(id).arg(Key::alarm);
        return std::nullopt;
    }
    ShownAlert shown;
    const QJsonValue keys = object.value(Key::actionKeys);
    if (!keys.isUndefined()) {
        // For a value of another type toArray gives an empty array, so the loop does nothing and
        // allText stays false. An absent key skips this block and leaves the notification without
        // answers.
        bool allText = keys.isArray();
        for (const QJsonValue& key : keys.toArray()) {
            allText = allText && key.isString();
            shown.actionKeys.append(key.toString());
        }
        if (!allText) {
            *error = QStringLiteral("shown notification %1: %2 is not a list of text")
                         .arg(id)
                         .arg(Key::actionKeys);
            return std::nullopt;
        }
    }
    shown.serverId = static_cast<uint>(id);
    shown.identifier = object.value(Key::identifier).toString();
    shown.userInfo = object.value(Key::userInfo).toObject().toVariantMap();
    shown.server = object.value(Key::server).toString();
    shown.bus = object.value(Key::bus).toString();
    // An absent key reads as false.
    shown.alarm = object.value(Key::alarm).toBool();
    return shown;
}

} // namespace

// userInfo is stored as JSON, so its values come back as JSON types; a date, for example, returns
// as text.
QByteArray PendingAlertsFile::encode(const QList<PendingAlert>& alerts, const QList<ShownAlert>& shown)
{
    QJsonArray array;
    for (const PendingAlert& alert : alerts) {
        QJsonObject object{
            {Key::identifier, alert.request.identifier},
            {Key::title, alert.request.title},
            {Key::body, alert.request.body},
            {Key::userInfo, QJsonObject::fromVariantMap(alert.request.userInfo)},
            {Key::category, alert.request.categoryIdentifier},
            {Key::defaultSound, alert.request.defaultSound},
            {Key::moment, alert.moment.unixSeconds()},
        };
        // Left out when empty, as alerts written before they existed.
        if (!alert.request.lateNotice.isEmpty())
            object.insert(Key::lateNotice, alert.request.lateNotice);
        if (!alert.request.lateAsleepNotice.isEmpty())
            object.insert(Key::lateAsleepNotice, alert.request.lateAsleepNotice);
        array.append(object);
    }
    // The list of alerts is written even when empty, because decode treats its absence as an
    // error.
    QJsonObject root{{Key::version, formatVersion}, {Key::alerts, array}};
    // Left out when empty, so a file without notifications on screen reads as before.
    if (!shown.isEmpty()) {
        QJsonArray shownArray;
        for (const ShownAlert& notification : shown) {
            // QJsonValue has no constructor for an unsigned int, so the id goes out as a double,
            // the type decodeShown expects.
            shownArray.append(QJsonObject{
                {Key::serverId, static_cast<double>(notification.serverId)},
                {Key::identifier, notification.identifier},
                {Key::userInfo, QJsonObject::fromVariantMap(notification.userInfo)},
                {Key::actionKeys, QJsonArray::fromStringList(notification.actionKeys)},
                {Key::server, notification.server},
                {Key::bus, notification.bus},
                {Key::alarm, notification.alarm},
            });
        }
        root.insert(Key::shown, shownArray);
    }
    return QJsonDocument(root).toJson();
}

std::optional<PendingAlertsFile::Contents> PendingAlertsFile::decode(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error =
            QStringLiteral("not JSON (%1 at byte %2)").arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(Key::version);
    // Checked before the entries are interpreted; a document without a version fails here too.
    if (!version.isDouble() || version.toDouble() != formatVersion) {
        *error = QStringLiteral("unknown format version");
        return std::nullopt;
    }
    if (!root.value(Key::alerts).isArray()) {
        *error = QStringLiteral("no list of alerts");
        return std::nullopt;
    }
    Contents contents;
    for (const QJsonValue& value : root.value(Key::alerts).toArray()) {
        std::optional<PendingAlert> alert = decodeAlert(value, error);
        // error already holds the reason. Skipping just the bad alert would lose it for good,
        // since the next save writes only what was loaded; failing makes load keep the original
        // bytes.
        if (!alert)
            return std::nullopt;
        contents.alerts.append(std::move(*alert));
    }
    const QJsonValue shown = root.value(Key::shown);
    // Only an absent key counts as none shown. A null value is not undefined, so it goes on to the
    // array check and fails there.
    if (shown.isUndefined())
        return contents;
    if (!shown.isArray()) {
        *error = QStringLiteral("the shown notifications are not a list");
        return std::nullopt;
    }
    for (const QJsonValue& value : shown.toArray()) {
        std::optional<ShownAlert> notification = decodeShown(value, error);
        if (!notification)
            return std::nullopt;
        contents.shown.append(std::move(*notification));
    }
    return contents;
}

PendingAlertsFile::LoadResult PendingAlertsFile::load()
{
    LoadResult result;
    QFile file(m_path);
    // No problem is reported and m_leaveAlone stays false, so the first save can create the file.
    if (!file.exists())
        return result;
    QString error;
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        // Closed before the outcome is known, because a failed decode leads on to renaming the
        // file.
        file.close();
        if (std::optional<Contents> contents = decode(bytes, &error)) {
            // The lists are filled only after a complete decode, so both failure paths below
            // return them empty.
            result.alerts = std::move(contents->alerts);
            result.shown = std::move(contents->shown);
            return result;
        }
    } else {
        error = file.errorString();
    }

    // Its bytes are kept under a new name, since the next change would write over it.
    const QFileInfo info(m_path);
    // completeBaseName drops only the last extension, so pending-alerts.json becomes
    // pending-alerts.unreadable- followed by the local date and time, with .json put back on the
    // next line.
    const QString stem = info.absolutePath() + u'/' + info.completeBaseName() +
                         QStringLiteral(".unreadable-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem + u'.' + info.suffix();
    // The stamp is exact only to the second, and QFile::rename does not overwrite an existing
    // file. A name that is taken therefore gets -2 before the extension, then -3, until a free one
    // is found.
    for (int n = 2; QFile::exists(aside); ++n)
        aside = stem + QStringLiteral("-%1.").arg(n) + info.suffix();
    if (QFile::rename(m_path, aside)) {
        result.setAside = aside;
        result.problem =
            QStringLiteral("%1 could not be read (%2); it was moved to %3 and no alerts are pending.")
                .arg(m_path, error, aside);
    } else {
        // The unreadable bytes are still at m_path, and this flag is what keeps save from
        // replacing them.
        m_leaveAlone = true;
        result.problem = QStringLiteral("%1 could not be read (%2) nor moved aside; it is left as it is, and "
                                        "alerts made now will not outlive this run.")
                             .arg(m_path, error);
    }
    return result;
}

bool PendingAlertsFile::save(const QList<PendingAlert>& alerts, const QList<ShownAlert>& shown,
                             QString* error) const
{
    // Tested before anything is encoded or written, so the file on disk is not touched.
    if (m_leaveAlone) {
        *error = QStringLiteral("%1 could not be read at start and is left as it is").arg(m_path);
        return false;
    }
    QString reason;
    // error is written only on failure, so callers must go by the return value and not by what
    // error held before.
    if (!AtomicFile::write(m_path, encode(alerts, shown), &reason)) {
        *error = QStringLiteral("cannot write %1: %2").arg(m_path, reason);
        return false;
    }
    return true;
}
