/*
 * Checks the JSON form in which a list of entries is stored, in both directions. What encode
 * writes is first read with Qt's own JSON parser and then given to decode. The strict decode
 * yields nothing once an element is bad, while decodeReadable keeps the good neighbours and counts
 * the rest. Slots ending in _data fill the rows that the slot of the same name fetches by column
 * name, so a column renamed in one has to be renamed in the other.
 */
#include "store/entrylistcodec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>

class TestEntryListCodec : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Reading the output with QJsonDocument pins member names and types apart from decode; a
    // mistake shared by encode and decode would survive a plain round trip.
    void writesTheStoredForm()
    {
        Entry linked;
        linked.id = QUuid::fromString(QStringLiteral("6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d"));
        linked.title = QStringLiteral("Tea");
        // The half and quarter seconds would be lost by a form that rounds. QCOMPARE lets doubles
        // differ by about one part in 10^12, under a millisecond for 788918400.25, so a dropped
        // quarter second still fails.
        linked.duration = 600.5;
        linked.due = Moment::fromReferenceSeconds(788918400.25);
        linked.reminderId = QStringLiteral("ABC-123");
        linked.repeat = QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR");
        Entry plain = linked;
        plain.id = QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-00000000000a"));
        plain.reminderId.reset();
        plain.repeat.reset();
        plain.completed = true;

        const QByteArray json = EntryListCodec::encode({linked, plain});
        QVERIFY2(!json.contains('\n') && !json.contains("  "), "compact, without indentation");
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        QCOMPARE(array.size(), 2);
        const QJsonObject first = array.at(0).toObject();
        // The id went in as lower-case text; the stored form has upper case and no braces.
        QCOMPARE(first.value(u"id").toString(), QStringLiteral("6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
        QCOMPARE(first.value(u"title").toString(), QStringLiteral("Tea"));
        QCOMPARE(first.value(u"duration").toDouble(), 600.5);
        QCOMPARE(first.value(u"due").toDouble(), 788918400.25);
        QCOMPARE(first.value(u"completed").toBool(), false);
        QCOMPARE(first.value(u"reminderID").toString(), QStringLiteral("ABC-123"));
        QCOMPARE(first.value(u"repeat").toString(), QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"));
        const QJsonObject second = array.at(1).toObject();
        QVERIFY2(!second.contains(u"reminderID"), "an absent reminderID is left out, not null");
        QVERIFY2(!second.contains(u"repeat"), "an entry that does not repeat has no repeat member");
        // The five are id, title, duration, due and completed. With the two checks above, this
        // also catches a member added by accident.
        QCOMPARE(second.keys().size(), 5);

        const std::optional<EntryList> back = EntryListCodec::decode(json);
        QVERIFY(back);
        QCOMPARE(back->size(), 2);
        QCOMPARE(back->at(0).id, linked.id);
        QCOMPARE(back->at(0).due.referenceSeconds(), 788918400.25);
        QCOMPARE(back->at(0).reminderId, std::optional<QString>(QStringLiteral("ABC-123")));
        QCOMPARE(back->at(0).repeat, linked.repeat);
        QCOMPARE(back->at(1).completed, true);
        QVERIFY(!back->at(1).reminderId);
        QVERIFY(!back->at(1).repeat);
    }

    // The freedoms taken here are an empty title, a lower-case id, whole numbers, null for an
    // absent optional, a member the codec does not know and members in another order.
    void readsWhatTheFormAllows()
    {
        const QByteArray json = R"([
            {"id":"6f1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d","title":"","duration":300,"due":0,
             "completed":false,"reminderID":null,"repeat":null,"colour":"red"},
            {"completed":true,"due":12.5,"duration":5,"title":"b","id":"00000000-0000-4000-8000-00000000000B"}
        ])";
        const std::optional<EntryList> list = EntryListCodec::decode(json);
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QVERIFY(!list->at(0).reminderId);
        QVERIFY(!list->at(0).repeat);
        QCOMPARE(list->at(0).due.toDateTime(), QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
        QCOMPARE(list->at(1).idText(), QStringLiteral("00000000-0000-4000-8000-00000000000B"));
        QCOMPARE(list->at(1).due.referenceSeconds(), 12.5);
        // An empty list is a value with no entries, unlike the empty optional that a refused
        // document gives.
        QCOMPARE(EntryListCodec::decode("[]")->size(), 0);
    }

    void oneBadElementRejectsTheWholeList_data()
    {
        QTest::addColumn<QByteArray>("element");
        // Members without the outer braces and without completed, so that a row can add its own
        // ending. Closed as it is, the text gives the first row.
        const QByteArray good =
            R"("id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"t","duration":1,"due":2)";
        QTest::newRow("missing completed") << QByteArray("{" + good + "}");
        QTest::newRow("completed as number") << QByteArray("{" + good + R"(,"completed":1})");
        QTest::newRow("due as date text") << QByteArray(
            R"({"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","title":"t","duration":1,"due":"2024-01-01","completed":true})");
        QTest::newRow("title missing") << QByteArray(
            R"({"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D","duration":1,"due":2,"completed":true})");
        // QUuid::fromString takes ids with or without braces, so this row needs a stricter check
        // than that call gives.
        QTest::newRow("uuid with braces") << QByteArray(
            R"({"id":"{6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}","title":"t","duration":1,"due":2,"completed":true})");
        QTest::newRow("uuid not hex") << QByteArray(
            R"({"id":"6F1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4Z","title":"t","duration":1,"due":2,"completed":true})");
        QTest::newRow("reminderID a number")
            << QByteArray("{" + good + R"(,"completed":true,"reminderID":7})");
        QTest::newRow("repeat a number") << QByteArray("{" + good + R"(,"completed":true,"repeat":1})");
        QTest::newRow("not an object") << QByteArray("42");
    }

    void oneBadElementRejectsTheWholeList()
    {
        QFETCH(QByteArray, element);
        const QByteArray valid =
            R"({"id":"00000000-0000-4000-8000-00000000000A","title":"ok","duration":1,"due":2,"completed":false})";
        // The control: this element alone is accepted, so the refusal below must come from its
        // neighbour.
        QVERIFY(EntryListCodec::decode("[" + valid + "]"));
        QVERIFY(!EntryListCodec::decode("[" + valid + "," + element + "]"));
    }

    // A damaged element costs only itself, wherever the damage is: in what the parser refuses
    // (text that is not UTF-8, a lone surrogate, a number out of range, deep nesting), or in
    // what it reads but the entry cannot be made of.
    void readableEntriesSurviveTheirNeighbours_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("unreadable");
        // The title is passed as raw JSON, quotes included, so that a row can put bad bytes or a
        // number there. The digit ends the id and keeps the ids within a row apart.
        const auto entry = [](char digit, const QByteArray& title) {
            return QByteArray("{\"id\":\"00000000-0000-4000-8000-00000000000") + digit +
                   "\",\"title\":" + title + ",\"duration\":1,\"due\":2,\"completed\":false}";
        };
        const QByteArray a = entry('A', "\"a\"");
        const QByteArray b = entry('B', "\"b\"");
        const auto between = [&](const QByteArray& bad) { return "[" + a + "," + bad + "," + b + "]"; };
        QTest::newRow("lone surrogate") << between(entry('C', R"("x\ud800y")")) << QStringList{"a", "b"} << 1;
        QTest::newRow("invalid UTF-8") << between(entry('C', "\"x\xff\xfey\"")) << QStringList{"a", "b"} << 1;
        QTest::newRow("number out of range") << between(entry('C', "1e400")) << QStringList{"a", "b"} << 1;
        QTest::newRow("number for text") << between(entry('C', "7")) << QStringList{"a", "b"} << 1;
        QTest::newRow("deep nesting")
            << between("{\"x\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}") << QStringList{"a", "b"}
            << 1;
        QTest::newRow("broken literal") << between("tru") << QStringList{"a", "b"} << 1;
        // Gives [a,,b]: nothing between two commas counts as one lost element, while the empty
        // list in the last row counts as none.
        QTest::newRow("empty element") << between("") << QStringList{"a", "b"} << 1;
        // The title holds brackets and a comma before its bad byte. The search for the end of the
        // element has to know that it is inside text, or it could split there and count more than
        // one.
        QTest::newRow("brackets in bad text")
            << between(entry('C', "\"]},[{\xff\"")) << QStringList{"a", "b"} << 1;
        QTest::newRow("first and last bad")
            << "[" + entry('C', "1e400") + "," + a + "," + entry('D', "\"\xc0\"") + "]" << QStringList{"a"}
            << 2;
        // Nothing readable is still a result: no entries and a count of 1, not an empty optional.
        QTest::newRow("all bad") << "[ " + entry('C', "1e400") + " ]" << QStringList{} << 1;
        QTest::newRow("whole and readable") << "[" + a + "," + b + "]" << QStringList{"a", "b"} << 0;
        QTest::newRow("empty") << QByteArray(" [ ] ") << QStringList{} << 0;
    }

    void readableEntriesSurviveTheirNeighbours()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, titles);
        QFETCH(int, unreadable);
        const std::optional<EntryListCodec::ReadableList> list = EntryListCodec::decodeReadable(json);
        QVERIFY(list);
        QStringList read;
        for (const Entry& entry : list->entries)
            read.append(entry.title);
        QCOMPARE(read, titles);
        QCOMPARE(list->unreadable, qsizetype(unreadable));
        // Ties the two functions together: strict decode succeeds exactly when nothing was
        // unreadable.
        QCOMPARE(bool(EntryListCodec::decode(json)), unreadable == 0);
    }

    // Where the list itself is damaged, no element can be told from the next.
    void aDamagedListHasNoReadableEntries_data()
    {
        QTest::addColumn<QByteArray>("json");
        const QByteArray a =
            R"({"id":"00000000-0000-4000-8000-00000000000A","title":"a","duration":1,"due":2,"completed":false})";
        // The first 20 characters of a end inside its id. Though the first element is whole,
        // nothing is returned, as the list never closes.
        QTest::newRow("cut short") << "[" + a + "," + a.left(20);
        QTest::newRow("unclosed text") << "[" + a + ",\"\xff]";
        QTest::newRow("more after the list") << "[" + a + "] x";
        QTest::newRow("an object") << a;
        QTest::newRow("bad text, not a list") << QByteArray("\"\\ud800\"");
        QTest::newRow("nothing") << QByteArray("");
    }

    void aDamagedListHasNoReadableEntries()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!EntryListCodec::decodeReadable(json));
    }

    void nestingIsBoundedWithoutCountingBracketsInText()
    {
        // Brackets and an escaped quote inside a title are text, not nesting.
        const QByteArray entry = "{\"id\":\"00000000-0000-4000-8000-00000000000A\",\"title\":\"[[[{{\\\"[\","
                                 "\"duration\":1,\"due\":2,\"completed\":false";
        // The entry text lacks its closing brace, which lets the uses below add a member before
        // closing it.
        QVERIFY(EntryListCodec::decode("[" + entry + "}]"));
        const auto nested = [&entry](int depth) {
            return "[" + entry + R"(,"later":)" + QByteArray(depth, '[') + QByteArray(depth, ']') + "}]";
        };
        // The limit lies somewhere between 20 and 1000. At 200000 levels a parser that recurses
        // without a limit would exhaust its stack.
        QVERIFY(EntryListCodec::decode(nested(20)));
        QVERIFY(!EntryListCodec::decode(nested(1000)));
        QVERIFY(!EntryListCodec::decode(nested(200000)));
        QVERIFY(!EntryListCodec::decode(QByteArray(200000, '[')));
        QVERIFY(!EntryListCodec::decode(QByteArray(100000, '{')));
    }

    // Numbers that RapidJSON 1.1 mishandles (found by fuzzing) are refused as damage; encode
    // never writes them.
    void numbersOutsideWhatEncodeWritesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("due");
        QTest::addColumn<double>("expected"); // NaN = refused
        // NaN can mark refusal because no row expects it as a value. It is unequal even to itself,
        // hence std::isnan below instead of a comparison.
        const double refused = std::nan("");
        QTest::newRow("zero") << QByteArray("0.0") << 0.0;
        QTest::newRow("integer zero") << QByteArray("-0") << 0.0;
        QTest::newRow("exponent") << QByteArray("1e3") << 1000.0;
        QTest::newRow("a due moment") << QByteArray("700000000.123456") << 700000000.123456;
        QTest::newRow("zero with an exponent") << QByteArray("0e308") << refused;
        QTest::newRow("zero with many decimals") << QByteArray("0.0000000000000000000000000") << refused;
        QTest::newRow("near the top of the range")
            << QByteArray(117, '4') + QByteArray(120, '0') + "2e308" << refused;
        QTest::newRow("near the bottom of the range") << QByteArray("1e-320") << refused;
        QTest::newRow("beyond the range") << QByteArray("1e400") << refused;
        // The digits after the leading zeros, 1234567890123456789, fit in 64 bits. Those of the
        // next row begin with 18446744073709551615, which is 2^64 - 1, and go on with one more.
        QTest::newRow("19 significant digits")
            << QByteArray("0.01234567890123456789") << 0.01234567890123456789;
        QTest::newRow("a significand past 64 bits") << QByteArray("0.0184467440737095516156") << refused;
        // Short here, but written back as 2000000000250000000.0, which is refused.
        QTest::newRow("beyond any moment") << QByteArray("2000000000.250e9") << refused;
    }

    void numbersOutsideWhatEncodeWritesAreRefused()
    {
        QFETCH(QByteArray, due);
        QFETCH(double, expected);
        // The title looks like a number of the refused kind. For the good rows to pass, the check
        // on numbers has to leave text alone.
        const auto list = EntryListCodec::decode(
            R"([{"id":"00000000-0000-4000-8000-00000000000A","title":"0e400","duration":1,"due":)" + due +
            R"(,"completed":false}])");
        if (std::isnan(expected))
            QVERIFY(!list);
        else {
            QCOMPARE(list->first().due.referenceSeconds(), expected);
            // Whatever is taken is also taken again after a save.
            QVERIFY(EntryListCodec::decode(EntryListCodec::encode(*list)));
        }
    }

    void rejectsDocumentsThatAreNotAnArray()
    {
        QVERIFY(!EntryListCodec::decode("{}"));
        QVERIFY(!EntryListCodec::decode("[{"));
        QVERIFY(!EntryListCodec::decode(""));
    }
};

// The Q_OBJECT class lives in a .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestEntryListCodec)
#include "tst_entrylistcodec.moc"
