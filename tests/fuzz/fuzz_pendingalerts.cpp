// The pending-alerts file: any bytes decode or are refused without a crash, and decoded alerts
// and shown notifications encode to a file that decodes again.
#include "pendingalertsfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<PendingAlertsFile::Contents> contents = PendingAlertsFile::decode(bytes, &error);
    if (!contents)
        return 0;
    const std::optional<PendingAlertsFile::Contents> again =
        PendingAlertsFile::decode(PendingAlertsFile::encode(contents->alerts, contents->shown), &error);
    if (!again || again->alerts.size() != contents->alerts.size() ||
        again->shown.size() != contents->shown.size())
        std::abort();
    return 0;
}
