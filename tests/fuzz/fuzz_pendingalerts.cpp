// The pending-alerts file: any bytes decode or are refused without a crash, and decoded alerts
// encode to a file that decodes again.
#include "pendingalertsfile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<QList<PendingAlert>> alerts = PendingAlertsFile::decode(bytes, &error);
    if (!alerts)
        return 0;
    const std::optional<QList<PendingAlert>> again =
        PendingAlertsFile::decode(PendingAlertsFile::encode(*alerts), &error);
    if (!again || again->size() != alerts->size())
        std::abort();
    return 0;
}
