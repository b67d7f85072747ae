// A vdir item, as another program or a server may have written it: parsed, read, edited and
// written back without a crash.
#include "vtodo.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<VTodo> todo = VTodo::parse(bytes);
    if (!todo)
        return 0;
    (void)todo->uid();
    (void)todo->isTodo();
    (void)todo->summary();
    (void)todo->due();
    const bool completed = todo->completed();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1780000000, Qt::UTC);
    todo->setSummary(todo->summary().value_or(QStringLiteral("x")));
    todo->setCompleted(!completed, now);
    // A series moved on: its rule kept, its DUE and DTSTART moved together.
    const std::optional<QString> rule = todo->recurrence();
    todo->setRecurrence(rule ? rule : std::optional<QString>(QStringLiteral("FREQ=DAILY")));
    todo->setDue(DueDateComponents::utcFromMoment(Moment::fromUnixSeconds(1780003600)));
    todo->touch(now);
    const QByteArray text = todo->toText();
    if (std::optional<VTodo> again = VTodo::parse(text))
        (void)again->due();
    return 0;
}
