/*
 * Carries out one request line against the running app and returns one line of JSON. handle
 * decodes the line and settles repeated ids, then carryOut acts through the tray controller and
 * its store. Start, At and New share one path: anything that may refuse comes first, then the
 * entry is added, the countdown refreshed and the new entry described in the answer. The sync and
 * list requests go through hooks that may be unset, and such a request ends in the same answer as
 * an unknown one.
 */
#include "instancecommands.h"

#include "instancerequest.h"
#include "l10n/l10n.h"
#include "nexttimeofday.h"
#include "store/clock.h"
#include "store/repeatrule.h"
#include "store/titletext.h"
#include "store/typedreminder.h"
#include "store/typedwords.h"
#include "traycontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// Callers never set "ok": it follows from whether they gave an "error", so answer({}) yields
// {"ok":true}.
QByteArray answer(QJsonObject object)
{
    object.insert(QStringLiteral("ok"), !object.contains(QStringLiteral("error")));
    // Compact output has no line breaks, and those inside strings are escaped, so the answer stays
    // one line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Local time with its offset from UTC, so a script reads the moment without guessing the zone.
QString localIsoText(Moment moment)
{
    const QDateTime local = moment.toDateTime().toLocalTime();
    // A plain local QDateTime is written without its offset; converting it to a fixed offset makes
    // ISODate append one, such as +02:00. The offset is that of the moment itself, so a due time
    // beyond a clock change carries the later one.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// The title as the panel shows it: a list of long titles stays quick to send and to read.
QJsonObject described(const Entry& entry, Moment now)
{
    // Remaining time is rounded down and never negative: 59.9 seconds left reads 59, and an entry
    // already due reads 0.
    QJsonObject object{{QStringLiteral("id"), entry.idText()},
                       {QStringLiteral("title"), TitleText::shown(entry.title)},
                       {QStringLiteral("due"), localIsoText(entry.due)},
                       {QStringLiteral("remaining_seconds"),
                        static_cast<qint64>(std::floor(std::max(0.0, entry.due - now)))}};
    // The RRULE value alone, also for a series whose dates another program left out.
    if (entry.repeat) {
        const std::optional<RepeatRule> rule = RepeatRule::parse(*entry.repeat);
        // Text that does not parse as a rule is passed on as stored, so the caller still sees that
        // the entry repeats.
        object.insert(QStringLiteral("repeat"), rule ? rule->rrule() : *entry.repeat);
    }
    return object;
}

// A series whose end comes before its first occurrence would make an entry that never repeats.
std::optional<QString> endsBeforeItStarts(const std::optional<QString>& repeat, Moment first)
{
    const std::optional<RepeatRule> rule = repeat ? RepeatRule::parse(*repeat) : std::nullopt;
    // Local dates are compared, not moments, and the end date itself counts: with an end on the
    // 10th, a first occurrence at 23:00 on the 10th passes and one at 00:05 on the 11th is
    // refused. No repeat, an unreadable one or one without an end passes too.
    if (!rule || !rule->until() || first.toDateTime().toLocalTime().date() <= *rule->until())
        return std::nullopt;
    return QStringLiteral("The first occurrence, on %1, is after the --until date, %2.")
        .arg(first.toDateTime().toLocalTime().date().toString(Qt::ISODate),
             rule->until()->toString(Qt::ISODate));
}

// Used before anything is added, so a request refused this way leaves the store as it was.
QByteArray refusedAsGiven(const QString& why)
{
    return answer({{QStringLiteral("error"), why}, {QStringLiteral("invalid"), true}});
}

} // namespace

InstanceCommands::InstanceCommands(TrayController& controller, std::function<void()> quit)
    : m_controller(controller), m_quit(std::move(quit))
{
}

// A request with an id acts at most once while the log remembers it; one without an id acts each
// time it arrives.
QByteArray InstanceCommands::handle(const QByteArray& requestLine)
{
    const InstanceRequestDecode decode = decodeInstanceRequest(requestLine);
    // A line that fails to decode yields no id, so this refusal is not remembered.
    if (!decode.request)
        return answer({{QStringLiteral("error"), decode.error}});
    const InstanceRequest& request = *decode.request;
    // Reading changes nothing: a repeated list or result is answered afresh.
    if (request.id.isEmpty() || request.kind == InstanceRequest::Kind::List ||
        request.kind == InstanceRequest::Kind::SyncResult)
        return carryOut(request);
    // Both id and line must match. A start of 300 seconds sent twice with one id makes one timer,
    // and both callers get the same entry.
    if (const std::optional<QByteArray> first = m_answered.answerTo(request.id, requestLine))
        return *first;
    // The id is known but the line differs, so neither the old answer nor a second action would be
    // right. A client must therefore repeat its request byte for byte.
    if (m_answered.knows(request.id))
        return answer(
            {{QStringLiteral("error"), QStringLiteral("The request's id was used for another request.")}});
    const QByteArray result = carryOut(request);
    // Errors are remembered like successes: a repeat of a refused request gets the same refusal,
    // even if it could succeed by then.
    m_answered.remember(request.id, requestLine, result);
    return result;
}

QByteArray InstanceCommands::carryOut(const InstanceRequest& request)
{
    EntryStore& store = m_controller.store();
    // One reading of the store's clock serves the whole request, so the checks, the duration and
    // the remaining seconds all count from the same moment.
    const Moment now = store.clock().now();

    switch (request.kind) {
    case InstanceRequest::Kind::Activate:
        m_controller.presentPanel(std::nullopt);
        return answer({});
    case InstanceRequest::Kind::Panel:
        m_controller.togglePanel();
        return answer({});
    case InstanceRequest::Kind::Start: {
        // As a quick start makes it: due that many seconds from now.
        if (const std::optional<QString> why =
                endsBeforeItStarts(request.repeat, now + static_cast<double>(request.seconds)))
            return refusedAsGiven(*why);
        const Entry made =
            store.add(request.title, static_cast<double>(request.seconds), std::nullopt, request.repeat);
        // Comes after the add, so that the new entry is taken into account.
        m_controller.refreshCountdownLabel();
        return answer({{QStringLiteral("entry"), described(made, now)}});
    }
    case InstanceRequest::Kind::At: {
        // As the form makes it: a due moment, and the seconds until then as the duration.
        const NextTimeOfDay next = nextTimeOfDay(now, request.timeOfDay);
        // With clocks going from 02:00 to 03:00, a request for 02:30 that falls on that day has no
        // moment. It is refused with the day named, not moved to another time.
        if (!next.moment)
            return answer({{QStringLiteral("error"),
                            QStringLiteral("%1 does not exist on %2 in this time zone: the clocks skip it. "
                                           "Choose another time.")
                                .arg(request.timeOfDay.toString(QStringLiteral("HH:mm")),
                                     next.skippedOn.toString(Qt::ISODate))},
                           {QStringLiteral("invalid"), true}});
        const Moment due = *next.moment;
        if (const std::optional<QString> why = endsBeforeItStarts(request.repeat, due))
            return refusedAsGiven(*why);
        // At 09:00 a request for 09:30 passes a duration of 1800 seconds together with the due
        // moment.
        const Entry made = store.add(request.title, due - now, due, request.repeat);
        m_controller.refreshCountdownLabel();
        return answer({{QStringLiteral("entry"), described(made, now)}});
    }
    case InstanceRequest::Kind::New: {
        // Read in the app's language, as the title prompt and the form read what is typed there.
        const std::optional<TypedReminder> typed =
            TypedReminders::read(request.words, TypedWords::forLocale(store.l10n().localeName()), now);
        if (!typed)
            return refusedAsGiven(
                QStringLiteral("No time was found in \"%1\". Put it first or last, as in \"tea 4m\", "
                               "\"call mom at 18:30\", \"in 2 hours pay rent\", \"stand up every 45m\" or "
                               "\"standup weekdays at 9:15\".")
                    .arg(request.words));
        const Moment due = typed->dueFrom(now);
        const std::optional<QString> repeat =
            typed->repeat ? std::optional<QString>(typed->repeat->text()) : std::nullopt;
        // The computed due moment serves only for the duration here; the store receives typed->due
        // as it was read from the words.
        const Entry made = store.add(typed->title, due - now, typed->due, repeat);
        m_controller.refreshCountdownLabel();
        return answer({{QStringLiteral("entry"), described(made, now)}});
    }
    case InstanceRequest::Kind::List: {
        EntryList active;
        for (const Entry& entry : store.items()) {
            // An entry due exactly now is already left out, so no listed entry has a due moment in
            // the past.
            if (!entry.completed && entry.due > now)
                active.append(entry);
        }
        // Stable, so entries due at the same moment keep the store's order from one list to the
        // next.
        std::stable_sort(active.begin(), active.end(),
                         [](const Entry& a, const Entry& b) { return a.due < b.due; });
        QJsonArray entries;
        for (const Entry& entry : active)
            entries.append(described(entry, now));
        return answer({{QStringLiteral("entries"), entries}});
    }
    case InstanceRequest::Kind::Quit:
        // Quitting waits for the next turn of the event loop, so this answer can be returned
        // first. The lambda holds its own copy of the function and does not depend on this object.
        QTimer::singleShot(0, [quit = m_quit] { quit(); });
        return answer({});
    case InstanceRequest::Kind::SyncNow:
        if (!syncNow)
            break;
        // The caller sends this number back in SyncResult to ask how the round went.
        return answer({{QStringLiteral("round"), static_cast<qint64>(syncNow())}});
    case InstanceRequest::Kind::SyncResult: {
        if (!syncProblems || !syncRoundKnown)
            break;
        // A number another instance gave: this one would never finish that round for the caller.
        if (!syncRoundKnown(request.round))
            return answer({{QStringLiteral("error"),
                            QStringLiteral(
                                "Brisvale Reminder started again; the sync round asked for is not known.")}});
        const std::optional<QStringList> problems = syncProblems(request.round);
        // No value means the round is still running; an empty list means it finished without
        // problems.
        if (!problems)
            return answer({{QStringLiteral("finished"), false}});
        return answer({{QStringLiteral("finished"), true},
                       {QStringLiteral("problems"), QJsonArray::fromStringList(*problems)}});
    }
    case InstanceRequest::Kind::UseList:
        if (!useList)
            break;
        useList(request.folder);
        return answer({});
    }
    // Every kind has a case above, so only those that break on an unset hook arrive here.
    return answer({{QStringLiteral("error"), QStringLiteral("Unknown request.")}});
}
