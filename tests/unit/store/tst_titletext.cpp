#include "store/titletext.h"

#include <QTest>

class TestTitleText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shownTitlesAreBoundedWithoutSplittingACharacter_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected"); // "" = a bounded prefix of title and an ellipsis
        QTest::newRow("short") << "Tea"
                               << "Tea";
        QTest::newRow("empty") << QString() << QString();
        const QString exact(TitleText::maximumShown, u'x');
        QTest::newRow("exactly the bound") << exact << exact;
        QTest::newRow("1 MB") << QString(1 << 20, u'x') << QString();
        // Cuts that would fall inside a surrogate pair or between a letter and its accent.
        QTest::newRow("emoji at the cut")
            << QString(TitleText::maximumShown - 2, u'x') + QString::fromUtf8("🔔🔔🔔") << QString();
        QTest::newRow("accents at the cut")
            << QString(TitleText::maximumShown - 2, u'x') + QString::fromUtf8("e\u0301e\u0301e\u0301")
            << QString();
        QTest::newRow("one endless cluster") << "a" + QString(5000, QChar(0x0301)) << QString();
    }

    void shownTitlesAreBoundedWithoutSplittingACharacter()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const QString shown = TitleText::shown(title);
        if (!expected.isNull() || title.isEmpty()) {
            QCOMPARE(shown, expected);
            return;
        }
        QVERIFY(shown.size() <= TitleText::maximumShown);
        QVERIFY(shown.size() > TitleText::maximumShown / 2);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        const QString kept = shown.chopped(1);
        QVERIFY(title.startsWith(kept));
        QVERIFY(!kept.back().isHighSurrogate());
        if (title.contains(QChar(0x0301)) && !title.startsWith(u'a'))
            QVERIFY(title.at(kept.size()) != QChar(0x0301));
    }

    void editableTitlesHoldWhatTheFieldsAccept()
    {
        QCOMPARE(TitleText::editable("Tea"), QStringLiteral("Tea"));
        QCOMPARE(TitleText::editable(QString(1 << 20, u'y')), QString(TitleText::maximumTyped, u'y'));
        const QString pairAtTheEnd = QString(TitleText::maximumTyped - 1, u'y') + QString::fromUtf8("🔔");
        QCOMPARE(TitleText::editable(pairAtTheEnd + "z"), QString(TitleText::maximumTyped - 1, u'y'));
    }
};

QTEST_GUILESS_MAIN(TestTitleText)
#include "tst_titletext.moc"
