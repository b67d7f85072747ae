// The stored entry list: any bytes decode or are refused without a crash, the readable entries of
// a damaged list encode to a list that decodes whole to the same entries, and a list that decodes
// whole is all readable.
#include "store/entrylistcodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<EntryListCodec::ReadableList> readable = EntryListCodec::decodeReadable(bytes);
    const std::optional<EntryList> whole = EntryListCodec::decode(bytes);
    if (bool(whole) != (readable && readable->unreadable == 0))
        std::abort();
    if (!readable)
        return 0;
    const EntryList& list = readable->entries;
    const std::optional<EntryList> again = EntryListCodec::decode(EntryListCodec::encode(list));
    if (!again || again->size() != list.size())
        std::abort();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (again->at(i).id != list.at(i).id || again->at(i).title != list.at(i).title ||
            again->at(i).reminderId != list.at(i).reminderId || again->at(i).done != list.at(i).done ||
            (again->at(i).done && !again->at(i).completed))
            std::abort();
    }
    return 0;
}
