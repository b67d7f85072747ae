// What reaches the running instance's socket, and the command line itself: any bytes are taken or
// refused without a crash; a request taken encodes to one that decodes to the same request, and
// nothing taken is out of range.
#include "app/commandline.h"
#include "app/instancerequest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const InstanceRequestDecode decoded = decodeInstanceRequest(bytes);
    if (decoded.request) {
        const InstanceRequest& request = *decoded.request;
        if (request.title.size() > longestCommandLineTitle || request.id.size() > longestInstanceRequestId ||
            (request.kind == InstanceRequest::Kind::Start &&
             (request.seconds < 1 || request.seconds > longestCommandLineDuration)) ||
            (request.kind == InstanceRequest::Kind::At && !request.timeOfDay.isValid()) ||
            (request.kind == InstanceRequest::Kind::SyncResult && request.round < 1) ||
            (request.kind == InstanceRequest::Kind::New &&
             (request.words.trimmed().isEmpty() || request.words.size() > longestCommandLineTitle)))
            std::abort();
        const InstanceRequestDecode again = decodeInstanceRequest(request.encode());
        if (!again.request || again.request->kind != request.kind ||
            again.request->seconds != request.seconds || again.request->timeOfDay != request.timeOfDay ||
            again.request->title != request.title || again.request->id != request.id ||
            again.request->round != request.round || again.request->folder != request.folder ||
            again.request->words != request.words)
            std::abort();
    } else if (decoded.error.isEmpty()) {
        std::abort();
    }

    // The same bytes as arguments, split at NUL as argv is.
    QStringList arguments;
    for (const QByteArray& part : bytes.split('\0'))
        arguments.append(QString::fromUtf8(part));
    const CommandLineParse parsed = parseCommandLine(arguments);
    if (parsed.commandLine.has_value() == !parsed.error.isEmpty())
        std::abort();
    if (parsed.commandLine && parsed.commandLine->command == CommandLine::Command::Start &&
        (parsed.commandLine->seconds < 1 || parsed.commandLine->seconds > longestCommandLineDuration))
        std::abort();
    return 0;
}
