// The desktop's XSETTINGS property, as any client on the display may publish it: any bytes decode
// or are refused without a crash.
#include "xsettingsformat.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    [[maybe_unused]] const auto settings = XSettingsFormat::decode(bytes);
    return 0;
}
