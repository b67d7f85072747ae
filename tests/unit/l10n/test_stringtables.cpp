/*
 * Compares the translation tables with the program's sources and with each other. The sources are
 * scanned for literal lookup keys, and each language other than English must have them all. The
 * tables must then share one set of keys and keep each key's placeholders, since the key is itself
 * the English text.
 */
#include "l10n/applanguage.h"
#include "l10n/l10n.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Every literal key passed to a lookup, in C++ (l10n.string(QStringLiteral("…"))) and QML (.string("…")).
QSet<QString> keysLookedUpInSources()
{
    // Captures only a literal first argument, with or without QStringLiteral; a key passed in a
    // variable is not seen. Escaped quotes don't end the match.
    static const QRegularExpression call(
        QStringLiteral("\\b(?:string|format)\\(\\s*(?:QStringLiteral\\(\\s*)?u?\"((?:[^\"\\\\]|\\\\.)*)\""));
    QSet<QString> keys;
    QDirIterator it(QStringLiteral(BRISVALE_SOURCE_DIR "/src"), {"*.cpp", "*.h", "*.qml"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        // Stops the run, because a skipped file would silently hide its keys.
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = call.globalMatch(text); match.hasNext();) {
            QString key = match.next().captured(1);
            // The capture is source spelling, so \" has to become a plain quote before it can
            // match a key in a table.
            key.replace(QStringLiteral("\\\""), QStringLiteral("\""))
                .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            keys.insert(key);
        }
    }
    return keys;
}

// Counts both "%@" and numbered forms, so "%2$@ – %1$@" gives 2. The next() in the loop header is
// what moves past each match.
int placeholderCount(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:\\d+\\$)?@"));
    int count = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

} // namespace

class TestStringTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyLookedUpKeyIsTranslated()
    {
        const QSet<QString> keys = keysLookedUpInSources();
        // Without this, a scan that found nothing would let the loops below pass.
        QVERIFY2(keys.contains(QStringLiteral("Reminder")) && keys.contains(QStringLiteral("In %@")),
                 "the source scan finds the lookups");
        for (const AppLanguage::Row& row : AppLanguage::all()) {
            if (row.code.isEmpty() || row.code == u"en")
                continue;
            QVERIFY2(L10n::hasTable(row.code), qPrintable(row.code));
            const QHash<QString, QString> table = L10n::loadTable(row.code);
            for (const QString& key : keys)
                QVERIFY2(table.contains(key),
                         qPrintable(row.code + QStringLiteral(": missing \"") + key + u'"'));
        }
    }

    void tablesAgreeAndKeepPlaceholders()
    {
        const QHash<QString, QString> english = L10n::loadTable(QStringLiteral("en"));
        const QList<QString> danishKeys = L10n::loadTable(QStringLiteral("da")).keys();
        // Danish serves as the reference: English may hold fewer keys but no others, while the
        // remaining tables must match it exactly.
        const QSet<QString> reference(danishKeys.cbegin(), danishKeys.cend());
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            QVERIFY2(reference.contains(it.key()), qPrintable(QStringLiteral("en: unknown key ") + it.key()));
        for (const AppLanguage::Row& row : AppLanguage::all()) {
            if (row.code.isEmpty())
                continue;
            const QHash<QString, QString> table = L10n::loadTable(row.code);
            if (row.code != u"en") {
                const QList<QString> tableKeys = table.keys();
                QCOMPARE(QSet<QString>(tableKeys.cbegin(), tableKeys.cend()), reference);
            }
            for (auto it = table.cbegin(); it != table.cend(); ++it) {
                const QString where = row.code + QStringLiteral(": ") + it.key();
                QVERIFY2(!it.value().trimmed().isEmpty(), qPrintable(where));
                // Only the number is compared, so a translation may reorder its placeholders.
                QVERIFY2(placeholderCount(it.value()) == placeholderCount(it.key()), qPrintable(where));
                // Composed form is required, so that "ñ" is one code point and not a letter plus a
                // mark.
                QVERIFY2(it.value() == it.value().normalized(QString::NormalizationForm_C),
                         qPrintable(where));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStringTables)
#include "test_stringtables.moc"
