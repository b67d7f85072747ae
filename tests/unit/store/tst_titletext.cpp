/*
 * Checks how titles are cut for showing, cut for editing, and reduced to nothing when blank.
 * Lengths are counted in characters as a reader sees them, so the expected values are built from
 * emoji and combining accents, whose code units outnumber their characters. A helper counts those
 * characters independently with Qt's text boundary finder.
 */
#include "store/titletext.h"

#include <QTest>
#include <QTextBoundaryFinder>

namespace {

qsizetype characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // The finder starts at 0 and returns -1 past the last boundary, so each pass counts one
    // cluster and an empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

} // namespace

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
        QString emoji;
        // This emoji is one character made of 7 UTF-16 units: two surrogate pairs, a joiner and a
        // third pair. The row passes uncut only if the bound counts characters.
        for (int i = 0; i < TitleText::maximumShown; ++i)
            emoji += QString::fromUtf8("👩🏽‍💻");
        QTest::newRow("exactly the bound in emoji") << emoji << emoji;
        QTest::newRow("one emoji past the bound") << emoji + QString::fromUtf8("🔔") << QString();
        QTest::newRow("1 MB") << QString(1 << 20, u'x') << QString();
        // Cuts that would fall inside a surrogate pair or between a letter and its accent.
        QTest::newRow("emoji at the cut")
            << QString(TitleText::maximumShown - 2, u'x') + QString::fromUtf8("🔔🔔🔔") << QString();
        QTest::newRow("accents at the cut")
            << QString(TitleText::maximumShown - 2, u'x') + QString::fromUtf8("e\u0301e\u0301e\u0301")
            << QString();
        // The whole title is a single character of 5001 units, so a bound on characters alone
        // would not shorten it; the bound on units has to.
        QTest::newRow("one endless cluster") << "a" + QString(5000, QChar(0x0301)) << QString();
    }

    void shownTitlesAreBoundedWithoutSplittingACharacter()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        const QString shown = TitleText::shown(title);
        // A null expected value marks the rows to be cut. The empty title also expects null, hence
        // the second condition, which sends it to the plain comparison.
        if (!expected.isNull() || title.isEmpty()) {
            QCOMPARE(shown, expected);
            return;
        }
        QVERIFY(characters(shown) <= TitleText::maximumShown);
        // The extra unit is the ellipsis, which takes one UTF-16 unit; that is also why chopped(1)
        // below removes exactly it.
        QVERIFY(shown.size() <= TitleText::maximumShown * TitleText::unitsPerCharacter + 1);
        // The title beginning with 'a' is the endless cluster, which has too few characters to
        // fill the bound.
        if (!title.startsWith(u'a'))
            QCOMPARE(characters(shown), TitleText::maximumShown);
        QVERIFY(shown.endsWith(QChar(0x2026)));
        const QString kept = shown.chopped(1);
        QVERIFY(title.startsWith(kept));
        QVERIFY(!kept.back().isHighSurrogate());
        // If the first dropped unit were the accent, its letter would have been kept without it.
        // The endless cluster is left out because it can only be cut inside.
        if (title.contains(QChar(0x0301)) && !title.startsWith(u'a'))
            QVERIFY(title.at(kept.size()) != QChar(0x0301));
    }

    void editableTitlesHoldWhatTheFieldsAccept()
    {
        QCOMPARE(TitleText::editable("Tea"), QStringLiteral("Tea"));
        QCOMPARE(TitleText::editable(QString(1 << 20, u'y')), QString(TitleText::maximumTyped, u'y'));
        // This text has maximumTyped characters but one unit more, so the bell must stay whole and
        // only the added "z" is dropped.
        const QString pairAtTheEnd = QString(TitleText::maximumTyped - 1, u'y') + QString::fromUtf8("🔔");
        QCOMPARE(TitleText::editable(pairAtTheEnd + "z"), pairAtTheEnd);
        // Characters as people see them: 600 emoji are 600 characters, whatever their code units.
        QString emoji;
        // Each flag is one character of 6 units, which is why the expected lengths below multiply
        // by 6.
        for (int i = 0; i < 1200; ++i)
            emoji += QString::fromUtf8("🏳️‍🌈");
        QCOMPARE(TitleText::editable(emoji.left(600 * 6)), emoji.left(600 * 6));
        QCOMPARE(TitleText::editable(emoji), emoji.left(TitleText::maximumTyped * 6));
    }

    void blankTitlesAreUntitled_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("spaces") << "   " << QString();
        QTest::newRow("tabs, newline, no-break and ideographic spaces") << "\t\n\u00a0\u3000" << QString();
        // Blankness decides only whether there is a title; one with a word in it is not trimmed.
        QTest::newRow("a word keeps its spaces") << "  Tea "
                                                 << "  Tea ";
    }

    void blankTitlesAreUntitled()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        QCOMPARE(TitleText::stored(title), expected);
    }
};

QTEST_GUILESS_MAIN(TestTitleText)
#include "tst_titletext.moc"
