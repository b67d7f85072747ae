#include "collectionmember.h"
#include "davxml.h"
#include "todomerge.h"

#include <QDateTime>
#include <cstddef>
#include <cstdint>

// What a server sends: multistatus documents, the hrefs in them and iCalendar texts. Neither may crash, hang
// or leak, whatever the bytes; the first half of the input is taken as our version of an item, the rest as
// the server's.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const std::optional<DavMultistatus> answer = parseMultistatus(bytes)) {
        for (const DavResource& resource : answer->resources)
            (void)resource.property(davns::dav, "getetag");
    }
    (void)collectionMember(QUrl(QStringLiteral("https://dav.example.org/dav/alice/tasks/")),
                           QString::fromUtf8(bytes), nullptr);
    const QByteArray ours = bytes.left(bytes.size() / 2);
    const QByteArray theirs = bytes.mid(bytes.size() / 2);
    (void)identifyTodo(bytes);
    (void)mergeTodo(std::nullopt, ours, theirs, QDateTime::fromSecsSinceEpoch(0));
    (void)mergeTodo(ours, theirs, ours, QDateTime::fromSecsSinceEpoch(0));
    return 0;
}
