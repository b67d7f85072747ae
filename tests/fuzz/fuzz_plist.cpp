// The stored defaults file: any bytes read without a crash, and what was read writes back to a
// document that reads again.
#include "plistformat.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const PlistFormat::ReadResult result = PlistFormat::read(bytes);
    if (!result.root)
        return 0;
    const PlistFormat::ReadResult again = PlistFormat::read(PlistFormat::write(*result.root));
    if (!again.root || again.root->keys() != result.root->keys())
        std::abort();
    return 0;
}
