/*
 * Decodes the settings property in one walk: a 12-byte header, then one record after another.
 * Reader keeps the position and moves it only when enough bytes remain; a read that runs short
 * makes decode give up the whole list. The order of the calls in decode is the layout of the data,
 * so they cannot be swapped.
 */
#include "xsettingsformat.h"

#include <QtEndian>

namespace XSettingsFormat {

namespace {

// These are the type bytes found in the property, so the numbers are fixed.
enum Type : quint8 { Integer = 0, String = 1, Color = 2 };

// Reads the property front to back; every read is checked against its end.
class Reader
{
public:
    Reader(const QByteArray& bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    bool skip(qsizetype count)
    {
        // Compares with what is left instead of adding to m_at, so a huge count cannot overflow
        // the sum.
        if (count < 0 || count > m_bytes.size() - m_at)
            return false;
        m_at += count;
        return true;
    }
    std::optional<quint8> card8()
    {
        if (!has(1))
            return std::nullopt;
        return static_cast<quint8>(m_bytes.at(m_at++));
    }
    std::optional<quint16> card16()
    {
        if (!has(2))
            return std::nullopt;
        // The address need not be aligned. The bytes 01 02 give 258 in big-endian order and 513 in
        // little-endian.
        const uchar* data = reinterpret_cast<const uchar*>(m_bytes.constData()) + m_at;
        m_at += 2;
        return m_bigEndian ? qFromBigEndian<quint16>(data) : qFromLittleEndian<quint16>(data);
    }
    std::optional<quint32> card32()
    {
        if (!has(4))
            return std::nullopt;
        const uchar* data = reinterpret_cast<const uchar*>(m_bytes.constData()) + m_at;
        m_at += 4;
        return m_bigEndian ? qFromBigEndian<quint32>(data) : qFromLittleEndian<quint32>(data);
    }
    // length bytes, then padding to a multiple of four.
    std::optional<QByteArray> padded(quint32 length)
    {
        // Widened before 3 is added, so that with a 64-bit qsizetype a length near the 32-bit
        // limit does not wrap. 5 becomes 8, 8 stays 8.
        const qsizetype total = (static_cast<qsizetype>(length) + 3) / 4 * 4;
        if (!has(total))
            return std::nullopt;
        const QByteArray result = m_bytes.mid(m_at, length);
        m_at += total;
        return result;
    }

private:
    bool has(qsizetype count) const { return count <= m_bytes.size() - m_at; }

    // Only a reference: the array must outlive the reader.
    const QByteArray& m_bytes;
    bool m_bigEndian;
    qsizetype m_at = 0;
};

} // namespace

std::optional<QHash<QByteArray, QVariant>> decode(const QByteArray& bytes)
{
    if (bytes.isEmpty() || (bytes.at(0) != 0 && bytes.at(0) != 1))
        return std::nullopt;
    Reader reader(bytes, bytes.at(0) == 1); // 0 LSBFirst, 1 MSBFirst
    std::optional<quint32> count;
    // Skips the order byte with its three unused bytes, then reads and drops the serial.
    if (!reader.skip(4) || !reader.card32() || !(count = reader.card32()))
        return std::nullopt;
    QHash<QByteArray, QVariant> settings;
    // A count larger than the data can hold ends at the first read that runs short.
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint8> type = reader.card8();
        std::optional<quint16> nameLength;
        if (!type || !reader.skip(1) || !(nameLength = reader.card16()))
            return std::nullopt;
        const std::optional<QByteArray> name = reader.padded(*nameLength);
        if (!name || !reader.card32()) // the serial of its last change
            return std::nullopt;
        if (*type == Integer) {
            const std::optional<quint32> value = reader.card32();
            if (!value)
                return std::nullopt;
            // The same 32 bits read as signed: 0xFFFFFFFF becomes -1. A repeated name keeps its
            // last value.
            settings.insert(*name, static_cast<int>(*value));
        } else if (*type == String) {
            const std::optional<quint32> length = reader.card32();
            std::optional<QByteArray> value;
            if (!length || !(value = reader.padded(*length)))
                return std::nullopt;
            settings.insert(*name, *value);
        } else if (*type == Color) {
            // The colour is unused, but its bytes must be passed to reach the next record.
            if (!reader.skip(8))
                return std::nullopt;
        } else {
            // The length of an unknown type is unknown too, so the next record could not be found.
            return std::nullopt;
        }
    }
    return settings;
}

} // namespace XSettingsFormat
