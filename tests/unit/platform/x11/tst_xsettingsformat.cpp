/*
 * Checks how XSettingsFormat::decode turns the raw bytes of a settings property into names and
 * values, and which bytes it refuses. A small writer assembles the property: chained calls append
 * settings in order and count them, and a last call to bytes() puts the count into the header. One
 * test decodes the same settings in both byte orders, the other expects no result from empty,
 * shortened or altered input.
 */
#include "xsettingsformat.h"

#include <QTest>
#include <QtEndian>

namespace {

// A settings property as a manager writes it, in either byte order.
class Property
{
public:
    explicit Property(bool bigEndian) : m_bigEndian(bigEndian)
    {
        // The byte order mark is 1 for big-endian and 0 for little-endian. Three bytes of padding
        // bring the serial to offset 4 and the count to offset 8.
        m_bytes.append(char(bigEndian ? 1 : 0)).append(3, '\0');
        card32(42); // serial
        card32(0);  // count, set as settings are added
    }
    Property& integer(const QByteArray& name, qint32 value)
    {
        head(0, name);
        card32(static_cast<quint32>(value));
        return *this;
    }
    Property& string(const QByteArray& name, const QByteArray& value)
    {
        head(1, name);
        card32(static_cast<quint32>(value.size()));
        padded(value);
        return *this;
    }
    Property& color(const QByteArray& name)
    {
        head(2, name);
        // Four 16-bit channels, all 0x7f7f, read the same in either byte order, so nothing needs
        // swapping here.
        m_bytes.append(8, '\x7f');
        return *this;
    }
    QByteArray bytes() const
    {
        QByteArray result = m_bytes;
        // Offset 8 is past the byte order mark with its padding (0 to 3) and the serial (4 to 7).
        // data() detaches the copy, so m_bytes keeps its zero count and more settings can still be
        // added.
        uchar* count = reinterpret_cast<uchar*>(result.data()) + 8;
        m_bigEndian ? qToBigEndian<quint32>(m_count, count) : qToLittleEndian<quint32>(m_count, count);
        return result;
    }

private:
    // Writes what precedes the value of every type: type, one pad byte, 16-bit name length, padded
    // name, serial. The caller must append the value right after it.
    void head(quint8 type, const QByteArray& name)
    {
        ++m_count;
        m_bytes.append(char(type)).append('\0');
        uchar length[2];
        m_bigEndian ? qToBigEndian<quint16>(quint16(name.size()), length)
                    : qToLittleEndian<quint16>(quint16(name.size()), length);
        m_bytes.append(reinterpret_cast<const char*>(length), 2);
        padded(name);
        card32(7); // serial of the last change
    }
    void card32(quint32 value)
    {
        uchar bytes[4];
        m_bigEndian ? qToBigEndian(value, bytes) : qToLittleEndian(value, bytes);
        m_bytes.append(reinterpret_cast<const char*>(bytes), 4);
    }
    // The length written before a text leaves out this padding. Eleven bytes get (4 - 3) % 4 = 1
    // zero; for eight, the outer modulo turns 4 into 0.
    void padded(const QByteArray& text) { m_bytes.append(text).append((4 - text.size() % 4) % 4, '\0'); }

    bool m_bigEndian;
    QByteArray m_bytes;
    quint32 m_count = 0;
};

using Settings = QHash<QByteArray, QVariant>;

} // namespace

class XSettingsFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesWhatManagersPublish_data()
    {
        QTest::addColumn<bool>("bigEndian");
        QTest::newRow("little-endian") << false;
        QTest::newRow("big-endian") << true;
    }
    void decodesWhatManagersPublish()
    {
        // The color is missing from the expected hash, yet its eight bytes have to be stepped over
        // or the settings after it would be misread.
        QFETCH(bool, bigEndian);
        // Names and texts of every length modulo four, so each padding is crossed.
        const QByteArray bytes = Property(bigEndian)
                                     .string("Net/SoundThemeName", "freedesktop")
                                     .color("Gtk/Color")
                                     .integer("Net/EnableEventSounds", 0)
                                     .integer("Xft/DPI", -1)
                                     .string("Net/IconThemeName", "Adwaita")
                                     .string("a", "")
                                     .string("ab", "xyz")
                                     .bytes();
        const std::optional<Settings> settings = XSettingsFormat::decode(bytes);
        QVERIFY(settings);
        QCOMPARE(*settings, (Settings{{"Net/SoundThemeName", QByteArray("freedesktop")},
                                      {"Net/EnableEventSounds", 0},
                                      {"Xft/DPI", -1},
                                      {"Net/IconThemeName", QByteArray("Adwaita")},
                                      {"a", QByteArray("")},
                                      {"ab", QByteArray("xyz")}}));
        // A bare header with a count of zero is a valid property, so the result is an empty hash,
        // not a missing one.
        const std::optional<Settings> none = XSettingsFormat::decode(Property(bigEndian).bytes());
        QVERIFY(none && none->isEmpty());
    }

    void refusesWhatIsNotASettingsList_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The 56 bytes are a 12-byte header, 4 for type and name length, 20 for the padded name, 4
        // for the serial, 4 for the text length and 12 for the padded text. The offsets below rely
        // on this layout.
        const QByteArray good = Property(false).string("Net/SoundThemeName", "freedesktop").bytes();
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("unknown byte order") << QByteArray(good).replace(0, 1, "\x02");
        QTest::newRow("header only, short") << good.left(11);
        // Cuts from 13 to 53 end in the setting's head, name, serial, text length and text; the
        // text itself ends at 55.
        for (qsizetype cut = 13; cut < good.size(); cut += 5)
            QTest::addRow("cut at %lld", qlonglong(cut)) << good.left(cut);
        // The count becomes 2 with one setting present. The explicit size 4 keeps the zero bytes,
        // at which a plain literal would end.
        QTest::newRow("more settings announced than written")
            << QByteArray(good).replace(8, 4, QByteArray("\x02\x00\x00\x00", 4));
        QTest::newRow("unknown type") << QByteArray(good).replace(12, 1, "\x05");
        // Offset 56 - 16 = 40 holds the text length, which becomes 0x7fffffff, the largest signed
        // 32-bit value. Adding padding to it in 32 signed bits would overflow.
        QTest::newRow("text longer than the property")
            << QByteArray(good).replace(good.size() - 16, 4, QByteArray("\xff\xff\xff\x7f", 4));
    }
    void refusesWhatIsNotASettingsList()
    {
        QFETCH(QByteArray, bytes);
        QVERIFY(!XSettingsFormat::decode(bytes));
    }
};

QTEST_GUILESS_MAIN(XSettingsFormatTest)
#include "tst_xsettingsformat.moc"
