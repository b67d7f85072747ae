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
    (void)todo->dueIsDate();
    const bool completed = todo->completed();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1780000000, Qt::UTC);
    todo->setSummary(todo->summary().value_or(QStringLiteral("x")));
    todo->setCompleted(!completed, now);
    todo->touch(now);
    const QByteArray text = todo->toText();
    if (std::optional<VTodo> again = VTodo::parse(text))
        (void)again->due();
    return 0;
}
