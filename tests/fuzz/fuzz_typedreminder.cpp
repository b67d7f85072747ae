// Words typed as a reminder ("tea 4m", "call mom at 18:30"), in any language the app offers: any
// text is read or left alone without a crash, and what is read is whole and in range.
#include "store/typedreminder.h"
#include "store/typedwords.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

const TypedWords& wordsFor(std::uint8_t choice)
{
    static const std::array<TypedWords, 6> words = {
        TypedWords::forLocale(QStringLiteral("en-US")),   TypedWords::forLocale(QStringLiteral("fr")),
        TypedWords::forLocale(QStringLiteral("es")),      TypedWords::forLocale(QStringLiteral("ar")),
        TypedWords::forLocale(QStringLiteral("zh-Hans")), TypedWords::forLocale(QStringLiteral("bn"))};
    return words[choice % words.size()];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Moment now = Moment::fromReferenceSeconds(820000000.0);
    const std::optional<TypedReminder> read = TypedReminders::read(text, wordsFor(data[0]), now);
    if (!read)
        return 0;
    if (read->seconds.has_value() == read->due.has_value())
        std::abort();
    if (read->seconds && !(*read->seconds > 0 && *read->seconds <= TypedReminders::longestSeconds))
        std::abort();
    if (read->due && !(*read->due > now && *read->due - now <= 15 * 86400.0))
        std::abort();
    if (read->timeStart < 0 || read->timeStart >= read->timeEnd || read->timeEnd > text.size() ||
        read->title.size() > text.size() - (read->timeEnd - read->timeStart))
        std::abort();
    return 0;
}
