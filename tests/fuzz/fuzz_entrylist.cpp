// The stored entry list: any bytes decode or are refused without a crash, and a decoded list
// encodes to one that decodes to the same entries.
#include "store/entrylistcodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<EntryList> list = EntryListCodec::decode(bytes);
    if (!list)
        return 0;
    const std::optional<EntryList> again = EntryListCodec::decode(EntryListCodec::encode(*list));
    if (!again || again->size() != list->size())
        std::abort();
    for (qsizetype i = 0; i < list->size(); ++i) {
        if (again->at(i).id != list->at(i).id || again->at(i).title != list->at(i).title ||
            again->at(i).reminderId != list->at(i).reminderId)
            std::abort();
    }
    return 0;
}
