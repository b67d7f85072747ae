/*
 * Translates requests to and from the JSON line that travels over the socket. Both directions
 * share one table of command names, but a kind's own members are handled separately in encoding,
 * in the set of allowed members and in the value checks, and these must agree. Decoding goes from
 * the outside in: length, JSON form, command, member names, then values. The first failure ends
 * it, so the result holds either a fully checked request or an error text.
 */
#include "instancerequest.h"

#include "commandline.h"
#include "store/repeatrule.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

struct KindName
{
    InstanceRequest::Kind kind;
    QLatin1StringView name;
};

// A kind without a row here would be encoded without a command, and decoding would refuse the
// line.
constexpr KindName kindNames[] = {
    {InstanceRequest::Kind::Activate, QLatin1StringView("activate")},
    {InstanceRequest::Kind::Start, QLatin1StringView("start")},
    {InstanceRequest::Kind::At, QLatin1StringView("at")},
    {InstanceRequest::Kind::List, QLatin1StringView("list")},
    {InstanceRequest::Kind::Panel, QLatin1StringView("panel")},
    {InstanceRequest::Kind::Quit, QLatin1StringView("quit")},
    {InstanceRequest::Kind::SyncNow, QLatin1StringView("sync-now")},
    {InstanceRequest::Kind::SyncResult, QLatin1StringView("sync-result")},
    {InstanceRequest::Kind::UseList, QLatin1StringView("use-list")},
    {InstanceRequest::Kind::New, QLatin1StringView("new")},
};

// The empty request is what marks a failure; the text only explains it.
InstanceRequestDecode refuse(const char* why)
{
    return {std::nullopt, QString::fromUtf8(why)};
}

} // namespace

// Checks no values; that is left to decoding. It writes just the members the kind takes, because
// decoding refuses a line with others.
QByteArray InstanceRequest::encode() const
{
    QJsonObject object;
    for (const KindName& entry : kindNames) {
        if (entry.kind == kind)
            object.insert(QStringLiteral("command"), QString(entry.name));
    }
    if (kind == Kind::Start)
        object.insert(QStringLiteral("seconds"), seconds);
    if (kind == Kind::At)
        object.insert(QStringLiteral("time"), timeOfDay.toString(QStringLiteral("HH:mm")));
    if (kind == Kind::UseList)
        object.insert(QStringLiteral("folder"), folder);
    if (kind == Kind::New)
        object.insert(QStringLiteral("words"), words);
    if (kind == Kind::SyncResult)
        object.insert(QStringLiteral("round"), static_cast<qint64>(round));
    // An empty title is left out, and the receiver ends up with the same empty default.
    if ((kind == Kind::Start || kind == Kind::At) && !title.isEmpty())
        object.insert(QStringLiteral("title"), title);
    if ((kind == Kind::Start || kind == Kind::At) && repeat)
        object.insert(QStringLiteral("repeat"), *repeat);
    // An empty id has to be left out: decoding accepts a missing id but refuses an empty one.
    if (!id.isEmpty())
        object.insert(QStringLiteral("id"), id);
    // QJsonObject keeps its keys sorted, so equal requests encode to equal bytes. The request log
    // relies on this when it compares a repeated line with the first.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

InstanceRequestDecode decodeInstanceRequest(const QByteArray& line)
{
    // Counted in bytes and tested before parsing, so an oversized line costs no JSON work. A line
    // of exactly 65536 bytes still passes.
    if (line.size() > longestInstanceLine)
        return refuse("The request is too long.");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    // Valid JSON is not enough: an array or a bare value is refused too.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return refuse("The request is not a JSON object.");
    const QJsonObject object = document.object();

    InstanceRequest request;
    // A missing command, or one that is not text, becomes "" here, matches no name and is refused
    // below.
    const QString command = object.value(QStringLiteral("command")).toString();
    bool known = false;
    for (const KindName& entry : kindNames) {
        if (command == entry.name) {
            request.kind = entry.kind;
            known = true;
        }
    }
    if (!known)
        return refuse("The request names no known command.");

    // These two go with every command; the rest depends on the kind. A new member must be added
    // here as well, or requests that carry it are refused.
    QSet<QString> allowed = {QStringLiteral("command"), QStringLiteral("id")};
    if (request.kind == InstanceRequest::Kind::Start)
        allowed += {QStringLiteral("seconds"), QStringLiteral("title"), QStringLiteral("repeat")};
    if (request.kind == InstanceRequest::Kind::At)
        allowed += {QStringLiteral("time"), QStringLiteral("title"), QStringLiteral("repeat")};
    if (request.kind == InstanceRequest::Kind::UseList)
        allowed += {QStringLiteral("folder")};
    if (request.kind == InstanceRequest::Kind::New)
        allowed += {QStringLiteral("words")};
    if (request.kind == InstanceRequest::Kind::SyncResult)
        allowed += {QStringLiteral("round")};
    // A title sent with "quit" is an error, not ignored. The title and repeat blocks further down
    // can thus test for presence alone, without looking at the kind.
    for (const QString& key : object.keys()) {
        if (!allowed.contains(key))
            return refuse("The request holds a member its command does not take.");
    }

    if (request.kind == InstanceRequest::Kind::Start) {
        const QJsonValue seconds = object.value(QStringLiteral("seconds"));
        const double value = seconds.toDouble(-1);
        // 90 passes, 90.5 fails the floor test and 0 the lower bound. Text such as "90" and a
        // missing member both fail isDouble. After this the cast to an integer loses nothing.
        if (!seconds.isDouble() || value != std::floor(value) || value < 1 ||
            value > double(longestCommandLineDuration))
            return refuse("The request's duration is not a whole number of seconds from 1 to a year.");
        request.seconds = static_cast<qint64>(value);
    }
    if (request.kind == InstanceRequest::Kind::At) {
        const QJsonValue time = object.value(QStringLiteral("time"));
        // Only text reaches the parser, so a number such as 930 is refused like a badly written
        // time.
        const std::optional<QTime> parsed = time.isString() ? parseTimeOfDay(time.toString()) : std::nullopt;
        if (!parsed)
            return refuse("The request's time of day is not HH:MM.");
        request.timeOfDay = *parsed;
    }
    if (request.kind == InstanceRequest::Kind::SyncResult) {
        const QJsonValue round = object.value(QStringLiteral("round"));
        const double value = round.toDouble(-1);
        // Whole numbers a double holds exactly; no instance runs that many rounds.
        if (!round.isDouble() || value != std::floor(value) || value < 1 || value > 9007199254740992.0)
            return refuse("The request's round is not a whole number from 1.");
        request.round = static_cast<quint64>(value);
    }
    if (request.kind == InstanceRequest::Kind::New) {
        const QJsonValue words = object.value(QStringLiteral("words"));
        request.words = words.toString();
        // Trimming serves the test alone: blank words are refused, while accepted ones keep their
        // outer spaces. The length counts UTF-16 units, so a character outside the basic plane
        // counts as two.
        if (!words.isString() || request.words.trimmed().isEmpty() ||
            request.words.size() > longestCommandLineTitle)
            return refuse("The request's words are not a text of 1 to 1000 characters.");
        // Runs on the decoded text, because a line break or tab arrives in the JSON as an escape
        // and appears only after parsing.
        for (const QChar c : request.words) {
            if (c.category() == QChar::Other_Control)
                return refuse("The request's words hold a control character.");
        }
    }
    if (request.kind == InstanceRequest::Kind::UseList) {
        const QJsonValue folder = object.value(QStringLiteral("folder"));
        request.folder = folder.toString();
        // toString gives "" for a value of another type, which isString reports first. Only the
        // form is checked here, not whether the folder exists.
        if (!folder.isString() || request.folder.isEmpty() || request.folder.size() > 4096)
            return refuse("The request's list folder is not a path.");
        for (const QChar c : request.folder) {
            if (c.category() == QChar::Other_Control)
                return refuse("The request's list folder holds a control character.");
        }
    }
    // The id is optional, but one that is present must be valid: ignoring a bad id would let a
    // repeated request act twice.
    if (object.contains(QStringLiteral("id"))) {
        const QJsonValue id = object.value(QStringLiteral("id"));
        request.id = id.toString();
        // Plain ASCII only: "a-1" passes, while "a_1" and accented letters do not.
        const auto isIdCharacter = [](QChar c) {
            return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                   c == u'-';
        };
        if (!id.isString() || request.id.isEmpty() || request.id.size() > longestInstanceRequestId ||
            !std::all_of(request.id.cbegin(), request.id.cend(), isIdCharacter))
            return refuse("The request's id is not up to 64 letters, digits and hyphens.");
    }
    // Only Start and At get this far with a title. It may be missing or empty, unlike the words of
    // New.
    if (object.contains(QStringLiteral("title"))) {
        const QJsonValue title = object.value(QStringLiteral("title"));
        if (!title.isString())
            return refuse("The request's title is not text.");
        request.title = title.toString();
        if (request.title.size() > longestCommandLineTitle)
            return refuse("The request's title is too long.");
        for (const QChar c : request.title) {
            if (c.category() == QChar::Other_Control)
                return refuse("The request's title holds a control character.");
        }
    }
    if (object.contains(QStringLiteral("repeat"))) {
        const QJsonValue repeat = object.value(QStringLiteral("repeat"));
        const std::optional<RepeatRule> rule =
            repeat.isString() ? RepeatRule::parse(repeat.toString()) : std::nullopt;
        // Only the rules the command line makes: anything else came from no client of ours.
        if (!rule || rule->kind() == RepeatRule::Kind::Elsewhere)
            return refuse("The request's repeat rule is not one the command line makes.");
        // Keeps the text the parsed rule writes, not the text received, so later code sees the
        // rule in RepeatRule's own form.
        request.repeat = rule->text();
    }
    return {request, {}};
}
