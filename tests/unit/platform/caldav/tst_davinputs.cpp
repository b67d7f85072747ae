#include "collectionmember.h"
#include "davxml.h"
#include "todomerge.h"

#include <QDir>
#include <QTest>
#include <QTimeZone>

// Defined in davinputfuzzer.cpp and declared here by hand. With C linkage the symbol carries no
// parameter types, so the linker would not notice if the two signatures drifted apart.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Server answers as they come, and as they should never come.
class TestDavInputs : public QObject
{
    Q_OBJECT

    static QByteArray todo(const QByteArray& fields)
    {
        // The fields are pasted in directly before END:VTODO, so each must bring its own CRLF. UID
        // and DTSTAMP are the same in every item, which leaves the given fields as the only
        // difference between two versions.
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VTODO\r\nUID:u1\r\nDTSTAMP:"
               "20260101T000000Z\r\n" +
               fields + "END:VTODO\r\nEND:VCALENDAR\r\n";
    }

private Q_SLOTS:
    // Three shapes of response in one answer: a found property, a status on the response itself
    // without any propstat, and a propstat whose own status is 404.
    void aSyncCollectionAnswer()
    {
        const std::optional<DavMultistatus> answer = parseMultistatus(
            "<?xml version='1.0'?><d:multistatus xmlns:d=\"DAV:\"><d:sync-token>t2</d:sync-token>"
            "<d:response><d:href>/a/b/1.ics</d:href><d:propstat><d:prop><d:getetag>\"e1\"</d:getetag></"
            "d:prop>"
            "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
            "<d:response><d:href>/a/b/2.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>"
            "<d:response><d:href>/a/b/3.ics</d:href><d:propstat><d:prop><d:getetag/></d:prop>"
            "<d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response></d:multistatus>");
        QVERIFY(answer);
        QCOMPARE(answer->syncToken, QStringLiteral("t2"));
        // Responses with a 404 are counted too: the parser passes them on instead of dropping
        // them. The size is checked first because at() below needs all three entries.
        QCOMPARE(answer->resources.size(), 3);
        // The quotes are part of the etag's text and are not stripped.
        QCOMPARE(answer->resources.at(0).property(davns::dav, "getetag")->text, QStringLiteral("\"e1\""));
        QCOMPARE(answer->resources.at(1).status, 404);
        // A property the server reports missing is not there.
        QVERIFY(!answer->resources.at(2).property(davns::dav, "getetag"));
    }

    // Read as it arrives, a byte at a time: each response is handed over once its end is in, not
    // when the document ends, and a text past the limit is cut and said to be.
    void aMultistatusReadWhileItArrives()
    {
        // One complete response, but the multistatus element is left open. That lets the same
        // bytes serve below as the start of a whole document and as a truncated one.
        const QByteArray first = "<?xml version='1.0'?><d:multistatus xmlns:d=\"DAV:\" "
                                 "xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:response><d:href>/a/b/1.ics</"
                                 "d:href><d:propstat><d:prop><d:getetag>\"e1\"</d:getetag><c:calendar-data>"
                                 "0123456789</c:calendar-data></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                                 "</d:propstat></d:response>";
        // The sync token comes after the responses here, so it is only known once the reader is
        // near the end.
        const QByteArray rest = "<d:response><d:href>/a/b/2.ics</d:href><d:propstat><d:prop><d:getetag>"
                                "\"e2\"</d:getetag><c:calendar-data>01234</c:calendar-data></d:prop>"
                                "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>"
                                "<d:sync-token>t9</d:sync-token></d:multistatus>";
        QList<DavResource> handed;
        // The limit of 8 lies between the two calendar-data texts of 10 and 5 characters, so one
        // is cut and the other is not. The callback appends to handed by reference, so the list
        // has to outlive the reader.
        MultistatusReader reader([&handed](DavResource&& resource) { handed.append(std::move(resource)); },
                                 8);
        const QByteArray all = first + rest;
        for (qsizetype at = 0; at < all.size(); ++at) {
            reader.addData(all.mid(at, 1));
            // True just after the last byte of the first response went in. A reader that held
            // responses back until the document ended would still have handed over none.
            if (at + 1 == first.size())
                QCOMPARE(handed.size(), 1);
        }
        QVERIFY(reader.finish());
        QCOMPARE(reader.syncToken(), QStringLiteral("t9"));
        QCOMPARE(handed.size(), 2);
        // Points into the element held by handed, so the list must not change while the pointer is
        // in use.
        const DavProperty* cut = handed.at(0).property(davns::caldav, "calendar-data");
        QVERIFY(cut && cut->oversized);
        // The first 8 of the 10 characters are kept; cutting a text neither empties it nor drops
        // its response.
        QCOMPARE(cut->text, QStringLiteral("01234567"));
        const DavProperty* whole = handed.at(1).property(davns::caldav, "calendar-data");
        QVERIFY(whole && !whole->oversized);
        QCOMPARE(handed.at(1).property(davns::dav, "getetag")->text, QStringLiteral("\"e2\""));

        // Cut short: what was whole was handed over, but the document is no answer.
        MultistatusReader shortened([](DavResource&&) {});
        shortened.addData(first);
        // These bytes gave a full response above, yet finish() refuses them because the root
        // element was never closed.
        QVERIFY(!shortened.finish());
    }

    void brokenDocumentsAreNoAnswer_data()
    {
        // QFETCH looks a column up by the name and type of its variable, so both must agree with
        // the test below.
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("cut short") << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/x");
        QTest::newRow("other root") << QByteArray(
            "<d:error xmlns:d=\"DAV:\"><d:valid-sync-token/></d:error>");
        QTest::newRow("html") << QByteArray("<html><body>Bad gateway</body></html>");
        QTest::newRow("entity expansion")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                          "\"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY e \"&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                          "<d:multistatus "
                          "xmlns:d=\"DAV:\"><d:sync-token>&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</d:sync-token>"
                          "</d:multistatus>");
    }

    void brokenDocumentsAreNoAnswer()
    {
        QFETCH(QByteArray, body);
        const std::optional<DavMultistatus> answer = parseMultistatus(body);
        // Either refused, or read without expanding what it does not declare safely.
        QVERIFY(!answer || answer->syncToken.size() < 100000);
    }

    // The base is the last common version: a field differing from it was changed by that side.
    // keptLocal tells whether anything of ours is left in the result.
    void mergeTakesTheServersFieldsAndReappliesOurs_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("ours");
        QTest::addColumn<QByteArray>("theirs");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("keptLocal");
        const QByteArray open = "SUMMARY:A\r\nSTATUS:NEEDS-ACTION\r\n";
        QTest::newRow("only ours changed")
            << todo(open) << todo("SUMMARY:B\r\nSTATUS:NEEDS-ACTION\r\n") << todo(open) << "B"
            << "NEEDS-ACTION" << true;
        QTest::newRow("only theirs changed")
            << todo(open) << todo(open) << todo("SUMMARY:C\r\nSTATUS:NEEDS-ACTION\r\n") << "C"
            << "NEEDS-ACTION" << false;
        // SUMMARY went from A to B here and to C there. C wins, and as nothing else of ours
        // differed, keptLocal is false.
        QTest::newRow("both changed the same field: theirs")
            << todo(open) << todo("SUMMARY:B\r\nSTATUS:NEEDS-ACTION\r\n")
            << todo("SUMMARY:C\r\nSTATUS:NEEDS-ACTION\r\n") << "C"
            << "NEEDS-ACTION" << false;
        // Only we changed SUMMARY and only the server changed STATUS, so the result has B from us
        // and COMPLETED from the server.
        QTest::newRow("different fields: both")
            << todo(open) << todo("SUMMARY:B\r\nSTATUS:NEEDS-ACTION\r\n")
            << todo("SUMMARY:A\r\nSTATUS:COMPLETED\r\nCOMPLETED:20260102T000000Z\r\n") << "B"
            << "COMPLETED" << true;
        QTest::newRow("ticked here: status and time go together")
            << todo(open)
            << todo("SUMMARY:A\r\nSTATUS:COMPLETED\r\nCOMPLETED:20260102T000000Z\r\nPERCENT-COMPLETE:100\r\n")
            << todo("SUMMARY:C\r\nSTATUS:NEEDS-ACTION\r\n") << "C"
            << "COMPLETED" << true;
        // An empty base stands for none. Nobody can tell then which side changed SUMMARY, and B
        // from ours is taken over A.
        QTest::newRow("no base: ours where they differ")
            << QByteArray() << todo("SUMMARY:B\r\nSTATUS:NEEDS-ACTION\r\n") << todo(open) << "B"
            << "NEEDS-ACTION" << true;
    }

    void mergeTakesTheServersFieldsAndReappliesOurs()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, ours);
        QFETCH(QByteArray, theirs);
        QFETCH(QString, summary);
        QFETCH(QString, status);
        QFETCH(bool, keptLocal);
        // The empty column becomes nullopt, as an empty text would be a base that cannot be read.
        // The time is fixed and in UTC so that the stamp looked for below is known to the second.
        const std::optional<TodoMerge> merge =
            mergeTodo(base.isEmpty() ? std::nullopt : std::optional(base), ours, theirs,
                      QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc()));
        QVERIFY(merge);
        QCOMPARE(merge->keptLocal, keptLocal);
        QVERIFY(merge->text.contains(("SUMMARY:" + summary).toUtf8()));
        QVERIFY(merge->text.contains(("STATUS:" + status).toUtf8()));
        // A result that keeps something of ours is a new text stamped with the time passed in.
        // Otherwise the server's text has to come back byte for byte.
        if (keptLocal)
            QVERIFY(merge->text.contains("LAST-MODIFIED:20260301T120000Z"));
        else
            QCOMPARE(merge->text, theirs);
    }

    void unreadableItemsAreNotMerged()
    {
        // Our text stops inside the VTODO while the server's is complete: one unreadable side is
        // enough to refuse the merge.
        QVERIFY(!mergeTodo(std::nullopt, "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\n", todo("SUMMARY:A\r\n"),
                           QDateTime()));
        // A complete calendar, but without a VTODO there is nothing to identify.
        QVERIFY(!identifyTodo("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n"));
    }

    void onlyDirectMembersOfTheListAreItems_data()
    {
        QTest::addColumn<QString>("href");
        QTest::addColumn<QString>("member"); // "" when refused
        QTest::newRow("absolute path") << "/dav/alice/tasks/a1.ics"
                                       << "/dav/alice/tasks/a1.ics";
        QTest::newRow("relative") << "a1.ics"
                                  << "/dav/alice/tasks/a1.ics";
        QTest::newRow("full address") << "https://dav.example.org/dav/alice/tasks/a1.ics"
                                      << "/dav/alice/tasks/a1.ics";
        // Host names ignore case and 443 is the default port of https, so this is the same server.
        QTest::newRow("host in capitals, port written")
            << "https://DAV.example.org:443/dav/alice/tasks/a1.ics"
            << "/dav/alice/tasks/a1.ics";
        // %C3%A9 is the UTF-8 form of é and %20 a space; both come back decoded.
        QTest::newRow("encoded") << "/dav/alice/tasks/caf%C3%A9%20list.ics"
                                 << QString::fromUtf8("/dav/alice/tasks/café list.ics");
        // %61 is the letter a, so paths must be compared after decoding.
        QTest::newRow("collection encoded differently") << "/dav/%61lice/tasks/a1.ics"
                                                        << "/dav/alice/tasks/a1.ics";
        QTest::newRow("the list itself") << "/dav/alice/tasks/"
                                         << "";
        QTest::newRow("another user's") << "/elsewhere/bob/private.ics"
                                        << "";
        QTest::newRow("above the list") << "/dav/escape.ics"
                                        << "";
        QTest::newRow("deeper") << "sub/dir/deep.ics"
                                << "";
        // Decoded, this would be x/y.ics, one level deeper than it looks while encoded.
        QTest::newRow("encoded slash") << "x%2Fy.ics"
                                       << "";
        QTest::newRow("NUL") << "a%00b.ics"
                             << "";
        // Without its .ics ending the name is "..", nothing but dots.
        QTest::newRow("dots only") << "...ics"
                                   << "";
        QTest::newRow("hidden") << ".hidden.ics"
                                << "";
        // Resolving this would lead to a1.ics in the list, but an href with dot segments is
        // refused even when it ends up inside.
        QTest::newRow("dot segments back in") << "/dav/alice/tasks/x/../a1.ics"
                                              << "";
        QTest::newRow("encoded dot segment") << "%2e%2e/tasks/a1.ics"
                                             << "";
        QTest::newRow("another port") << "https://dav.example.org:8443/dav/alice/tasks/a1.ics"
                                      << "";
        QTest::newRow("plain http") << "http://dav.example.org/dav/alice/tasks/a1.ics"
                                    << "";
        QTest::newRow("with a query") << "a1.ics?export"
                                      << "";
        QTest::newRow("with a user") << "https://eve@dav.example.org/dav/alice/tasks/a1.ics"
                                     << "";
        QTest::newRow("5000 characters") << QString(4996, u'n') + ".ics"
                                         << "";
        // 252 letters and the 4 of ".ics" make 256 bytes, one too many; the next row has 251 + 4 =
        // 255 and is accepted.
        QTest::newRow("name of 256 bytes") << QString(252, u'n') + ".ics"
                                           << "";
        QTest::newRow("name of 255 bytes") << QString(251, u'n') + ".ics"
                                           << "/dav/alice/tasks/" + QString(251, u'n') + ".ics";
        // An empty reference resolves to the base address, which here is the list itself and not
        // an item.
        QTest::newRow("empty") << ""
                               << "";
    }

    void onlyDirectMembersOfTheListAreItems()
    {
        QFETCH(QString, href);
        QFETCH(QString, member);
        const QUrl list(QStringLiteral("https://dav.example.org/dav/alice/tasks/"));
        QString reason;
        const std::optional<QString> found = collectionMember(list, href, &reason);
        // A refusal gives a null string, which QString compares as equal to the empty one in the
        // table.
        QCOMPARE(found.value_or(QString()), member);
        // The reason is filled in exactly when the href is refused.
        QCOMPARE(reason.isEmpty(), !member.isEmpty());
        if (found) {
            QUrl url = list;
            // The member is already decoded. DecodedMode takes a percent sign in it literally
            // instead of reading it as the start of an escape.
            url.setPath(*found, QUrl::DecodedMode);
            // Both checks have to agree: what collectionMember() accepts must also pass the check
            // made on request addresses.
            QVERIFY(insideCollection(list, url));
        }
    }

    void requestsStayInsideTheList()
    {
        const QUrl list(QStringLiteral("https://dav.example.org/dav/alice/tasks/"));
        // The list's own address counts as inside here, although collectionMember() refuses it as
        // an item.
        QVERIFY(insideCollection(list, list));
        QVERIFY(
            insideCollection(list, QUrl(QStringLiteral("https://dav.example.org/dav/alice/tasks/a.ics"))));
        // Most of these differ from a good address in one respect, such as level, scheme, port,
        // host or query. The address is printed when a check fails.
        for (const char* elsewhere :
             {"https://dav.example.org/dav/alice/", "https://dav.example.org/dav/alice/tasks/sub/a.ics",
              "https://dav.example.org/elsewhere/bob/private.ics",
              "http://dav.example.org/dav/alice/tasks/a.ics",
              "https://dav.example.org:8443/dav/alice/tasks/a.ics",
              "https://evil.example/dav/alice/tasks/a.ics",
              "https://dav.example.org/dav/alice/tasks/a.ics?x"})
            QVERIFY2(!insideCollection(list, QUrl(QString::fromLatin1(elsewhere))), elsewhere);
    }

    // The fuzzer's seeds and every input it ever found a fault with run here in every build.
    void fuzzerCorpusRuns()
    {
        // The macro must be a string literal set by the build, as it is joined to the path at
        // compile time. The files are read from the source tree when the test runs.
        const QDir corpus(QStringLiteral(BRISVALE_SOURCE_DIR "/tests/unit/platform/caldav/corpus"));
        const QStringList names = corpus.entryList(QDir::Files);
        // A missing folder also lists as empty, and the loop would then pass without having run
        // anything.
        QVERIFY(!names.isEmpty());
        for (const QString& name : names) {
            QFile file(corpus.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The entry point returns 0 for every input, so what counts is that the call comes
            // back at all.
            QCOMPARE(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                            static_cast<size_t>(bytes.size())),
                     0);
        }
    }
};

QTEST_GUILESS_MAIN(TestDavInputs)
#include "tst_davinputs.moc"
