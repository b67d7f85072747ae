// A WebDAV multistatus answer as any server may send it, read as it arrives: any bytes, cut into
// pieces anywhere, are read as when they come whole, or refused both ways, without a crash.
#include "davxml.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

struct Read
{
    bool complete = false;
    QString syncToken;
    QList<DavResource> resources;
};

Read readInPieces(const QByteArray& bytes, qsizetype piece)
{
    Read read;
    MultistatusReader reader([&read](DavResource&& resource) { read.resources.append(std::move(resource)); },
                             4096);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.addData(bytes.mid(at, piece));
    read.complete = reader.finish();
    read.syncToken = reader.syncToken();
    return read;
}

bool same(const DavResource& a, const DavResource& b)
{
    if (a.href != b.href || a.status != b.status || a.properties.size() != b.properties.size())
        return false;
    for (auto it = a.properties.cbegin(); it != a.properties.cend(); ++it) {
        const auto other = b.properties.constFind(it.key());
        if (other == b.properties.cend() || other->text != it->text || other->hrefs != it->hrefs ||
            other->elementNames != it->elementNames || other->components != it->components ||
            other->oversized != it->oversized)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte says where the pieces are cut.
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Read whole = readInPieces(bytes, bytes.size() + 1);
    const Read pieces = readInPieces(bytes, piece);
    if (whole.complete != pieces.complete)
        std::abort();
    if (whole.complete &&
        (whole.syncToken != pieces.syncToken || whole.resources.size() != pieces.resources.size()))
        std::abort();
    // Broken further on, the two may stop at different points (an ill-encoded byte is found once
    // its piece is decoded), but what both handed over is the same.
    const qsizetype both = std::min(whole.resources.size(), pieces.resources.size());
    for (qsizetype i = 0; i < both; ++i)
        if (!same(whole.resources.at(i), pieces.resources.at(i)))
            std::abort();
    return 0;
}
