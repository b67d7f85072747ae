#include "instancecommands.h"

#include "instancerequest.h"
#include "store/clock.h"
#include "traycontroller.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

QByteArray answer(QJsonObject object)
{
    object.insert(QStringLiteral("ok"), !object.contains(QStringLiteral("error")));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Local time with its offset from UTC, so a script reads the moment without guessing the zone.
QString localIsoText(Moment moment)
{
    const QDateTime local = moment.toDateTime().toLocalTime();
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

QJsonObject described(const Entry& entry, Moment now)
{
    return {{QStringLiteral("id"), entry.idText()},
            {QStringLiteral("title"), entry.title},
            {QStringLiteral("due"), localIsoText(entry.due)},
            {QStringLiteral("remaining_seconds"),
             static_cast<qint64>(std::floor(std::max(0.0, entry.due - now)))}};
}

// The next moment with this local time of day: today when it is still ahead, otherwise tomorrow.
Moment nextTimeOfDay(Moment now, QTime timeOfDay)
{
    const QDateTime local = now.toDateTime().toLocalTime();
    QDateTime candidate(local.date(), timeOfDay, Qt::LocalTime);
    if (!(Moment::fromDateTime(candidate) > now))
        candidate = QDateTime(local.date().addDays(1), timeOfDay, Qt::LocalTime);
    return Moment::fromDateTime(candidate);
}

} // namespace

InstanceCommands::InstanceCommands(TrayController& controller, std::function<void()> quit)
    : m_controller(controller), m_quit(std::move(quit))
{
}

QByteArray InstanceCommands::handle(const QByteArray& requestLine)
{
    const InstanceRequestDecode decode = decodeInstanceRequest(requestLine);
    if (!decode.request)
        return answer({{QStringLiteral("error"), decode.error}});
    const InstanceRequest& request = *decode.request;
    EntryStore& store = m_controller.store();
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
        const Entry made = store.add(request.title, static_cast<double>(request.seconds));
        m_controller.refreshCountdownLabel();
        return answer({{QStringLiteral("entry"), described(made, now)}});
    }
    case InstanceRequest::Kind::At: {
        // As the form makes it: a due moment, and the seconds until then as the duration.
        const Moment due = nextTimeOfDay(now, request.timeOfDay);
        const Entry made = store.add(request.title, due - now, due);
        m_controller.refreshCountdownLabel();
        return answer({{QStringLiteral("entry"), described(made, now)}});
    }
    case InstanceRequest::Kind::List: {
        EntryList active;
        for (const Entry& entry : store.items()) {
            if (!entry.completed && entry.due > now)
                active.append(entry);
        }
        std::stable_sort(active.begin(), active.end(),
                         [](const Entry& a, const Entry& b) { return a.due < b.due; });
        QJsonArray entries;
        for (const Entry& entry : active)
            entries.append(described(entry, now));
        return answer({{QStringLiteral("entries"), entries}});
    }
    case InstanceRequest::Kind::Quit:
        QTimer::singleShot(0, [quit = m_quit] { quit(); });
        return answer({});
    case InstanceRequest::Kind::SyncNow:
        if (!syncNow)
            break;
        syncNow();
        return answer({});
    case InstanceRequest::Kind::UseList:
        if (!useList)
            break;
        useList(request.folder);
        return answer({});
    }
    return answer({{QStringLiteral("error"), QStringLiteral("Unknown request.")}});
}
