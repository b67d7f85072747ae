// A repeat rule as a stored list, a command or another program's to-do may carry it: read, put
// into its ends and walked to its next occurrences without a crash or a hang.
#include "store/repeatrule.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<RepeatRule> rule = RepeatRule::parse(text);
    if (!rule)
        return 0;
    (void)rule->kind();
    (void)rule->until();
    const Moment start = Moment::fromUnixSeconds(1780000000.5);
    (void)rule->occurrences(start, 5);
    if (const std::optional<RepeatRule::Next> next = rule->next(start, start + 86400.0 * 40))
        (void)RepeatRule::parse(next->rule);
    (void)rule->withCount(3).next(start, start);
    (void)rule->withUntil(QDate(2026, 12, 31)).next(start, start);
    return 0;
}
