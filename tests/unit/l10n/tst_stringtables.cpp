#include "l10n/applanguage.h"
#include "l10n/iculocale.h"
#include "l10n/l10n.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTest>
#include <memory>
#include <unicode/plurrule.h>

using namespace Qt::StringLiterals;

namespace {

// The text of a run of adjacent literals ("a" u"b" QStringLiteral("c")), unescaped.
QString literalText(const QString& run)
{
    static const QRegularExpression literal(QStringLiteral("u?\"((?:[^\"\\\\]|\\\\.)*)\""));
    QString text;
    for (auto it = literal.globalMatch(run); it.hasNext();)
        text += it.next().captured(1);
    return text.replace(QStringLiteral("\\\""), QStringLiteral("\""))
        .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
}

// Every run of adjacent literals in a piece of code, as keys.
QStringList literalRuns(const QString& code)
{
    static const QRegularExpression run(
        QStringLiteral("(?:(?:QStringLiteral\\(\\s*)?u?\"(?:[^\"\\\\]|\\\\.)*\"\\s*\\)?\\s*)+"));
    QStringList runs;
    for (auto it = run.globalMatch(code); it.hasNext();)
        runs.append(literalText(it.next().captured(0)));
    return runs;
}

// The first argument of the call whose opening parenthesis is at open.
QString firstArgument(const QString& text, qsizetype open)
{
    int depth = 0;
    bool inLiteral = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inLiteral) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                inLiteral = false;
            continue;
        }
        if (c == u'"')
            inLiteral = true;
        else if (c == u'(')
            ++depth;
        else if (c == u')' && --depth == 0)
            return text.mid(open + 1, i - open - 1);
        else if (c == u',' && depth == 1)
            return text.mid(open + 1, i - open - 1);
    }
    return QString();
}

struct SourceKeys
{
    QSet<QString> keys;
    // Tables of texts, in files that look keys up from data, not marked "Lookup keys".
    QStringList unmarked;
};

// Every key the sources can look up: the literals passed to a lookup, in C++
// (l10n.string(QStringLiteral("…")), either side of a condition) and QML (.string("…")), and the
// texts of the tables marked "// Lookup keys", which hold keys looked up later (panel texts,
// appearance choices, sensitivities, quick starts).
SourceKeys keysLookedUpInSources()
{
    static const QRegularExpression call(QStringLiteral("\\b(string|format|plural)\\s*\\("));
    static const QRegularExpression l10nCall(QStringLiteral("l10n\\w*\\s*(?:\\.|->)\\s*$"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression table(QStringLiteral("//\\s*Lookup keys[^\\n]*\\n([\\s\\S]*?\\}\\s*;)"));
    static const QRegularExpression dataKey(
        QStringLiteral("u\"((?:[^\"\\\\]|\\\\.)*)\"(?:\\s*u\"(?:[^\"\\\\]|\\\\.)*\")*"));
    SourceKeys found;
    QDirIterator it(QStringLiteral(BRISVALE_SOURCE_DIR "/src"), {"*.cpp", "*.h", "*.qml"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read %s", qPrintable(file.fileName()));
        const QString text = QString::fromUtf8(file.readAll());
        bool looksUpData = false;
        QSet<QString> wrappers;
        for (auto match = call.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            const QString argument = firstArgument(text, m.capturedEnd() - 1);
            const QStringList runs = literalRuns(argument);
            for (const QString& key : runs)
                found.keys.insert(key);
            const QString receiver = text.left(m.capturedStart()).right(40);
            if (!runs.isEmpty() || !l10nCall.match(receiver).hasMatch())
                continue;
            // A function passing its own parameter on to the lookup is a lookup too: the keys
            // are the literals its callers pass.
            const QString parameter = argument.trimmed();
            const QRegularExpression wrapper(QStringLiteral("(\\w+)\\s*\\([^()]*QString&\\s*%1\\b")
                                                 .arg(QRegularExpression::escape(parameter)));
            const QRegularExpressionMatch defined = wrapper.match(text);
            if (parameter.contains(QRegularExpression(QStringLiteral("^\\w+$"))) && defined.hasMatch())
                wrappers.insert(defined.captured(1));
            else
                looksUpData = true;
        }
        for (const QString& name : std::as_const(wrappers)) {
            const QRegularExpression wrapped(QStringLiteral("\\b%1\\s*\\(").arg(name));
            for (auto match = wrapped.globalMatch(text); match.hasNext();) {
                const QRegularExpressionMatch m = match.next();
                for (const QString& key : literalRuns(firstArgument(text, m.capturedEnd() - 1)))
                    found.keys.insert(key);
            }
        }
        for (auto match = table.globalMatch(text); match.hasNext();) {
            const QString rows = match.next().captured(1);
            for (auto key = dataKey.globalMatch(rows); key.hasNext();)
                found.keys.insert(literalText(key.next().captured(0)));
        }
        // Where keys are looked up from data, every constant table holding such texts says so.
        if (!looksUpData)
            continue;
        static const QRegularExpression definition(QStringLiteral(
            "([^\\n]*)\\n[ \\t]*(?:static const|constexpr)\\b[^;=]*=\\s*\\{([\\s\\S]*?)\\}\\s*;"));
        for (auto match = definition.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch m = match.next();
            static const QRegularExpression wideLiteral(QStringLiteral("(?<!\\w)u\""));
            if (m.captured(2).contains(wideLiteral) && !m.captured(1).contains(QStringLiteral("Lookup keys")))
                found.unmarked.append(file.fileName() + u':' + m.captured(0).section(u'=', 0, 0).trimmed());
        }
        if (!table.match(text).hasMatch())
            found.unmarked.append(file.fileName());
    }
    return found;
}

QStringList keysFileLines()
{
    QFile file(QStringLiteral(BRISVALE_SOURCE_DIR "/resources/translations/KEYS.txt"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(file.fileName()));
    QStringList keys = QString::fromUtf8(file.readAll()).split(u'\n');
    keys.removeAll(QString());
    return keys;
}

int placeholderCount(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:\\d+\\$)?@"));
    int count = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext(); it.next())
        ++count;
    return count;
}

// The placeholders a text holds, once each: a plural message repeats them in each of its forms, and
// a language has as many forms as its plural rules need.
QSet<QString> placeholderKinds(const QString& text)
{
    static const QRegularExpression placeholder(QStringLiteral("%(?:\\d+\\$)?@"));
    QSet<QString> kinds;
    for (auto it = placeholder.globalMatch(text); it.hasNext();)
        kinds.insert(it.next().captured());
    return kinds;
}

} // namespace

class TestStringTables : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyLookedUpKeyIsTranslated()
    {
        const SourceKeys found = keysLookedUpInSources();
        const QSet<QString>& keys = found.keys;
        // A key looked up from data must be in a table the scan reads.
        QVERIFY2(
            found.unmarked.isEmpty(),
            qPrintable(QStringLiteral("tables of keys looked up from data not marked \"// Lookup keys\": ") +
                       found.unmarked.join(QStringLiteral(", "))));
        // Literal lookups, both sides of a condition, and each kind of table.
        for (const char* key :
             {"Reminder", "In %@", "On track", "All clear", "Back", "ACTIVE REMINDERS", "Automatic", "Dark",
              "Fine", "High", "5 min", "1 hour", "Or pull up to create", "Could not remove %@: %@"})
            QVERIFY2(keys.contains(QString::fromUtf8(key)), key);
        QVERIFY(!keys.contains(QStringLiteral("circle.lefthalf.filled")));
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

    // Translators see a one-line note on each text, where it shows and what each %@ holds, in the
    // English source file that translation platforms read (ARB: "@key": {"description": ...}).
    void everyKeyHasAContextForTranslators()
    {
        QFile file(QStringLiteral(BRISVALE_SOURCE_DIR "/resources/translations/en.arb"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonParseError error;
        const QJsonObject source = QJsonDocument::fromJson(file.readAll(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(source.value(QStringLiteral("@@locale")).toString(), QStringLiteral("en"));

        QSet<QString> keys = keysLookedUpInSources().keys;
        for (const QString& key : keysFileLines())
            keys.insert(key);
        for (const QString& key : std::as_const(keys)) {
            QVERIFY2(source.value(key).toString() == key,
                     qPrintable(u"en.arb lacks the text \""_s + key + u'"'));
            const QString note =
                source.value(u'@' + key).toObject().value(QStringLiteral("description")).toString().trimmed();
            QVERIFY2(!note.isEmpty(), qPrintable(u"no context for translators: \""_s + key + u'"'));
            QVERIFY2(!note.contains(u'\n'), qPrintable(u"context of more than one line: \""_s + key + u'"'));
            // Every placeholder of a text with several is told apart.
            if (placeholderCount(key) > 1)
                QVERIFY2(note.contains(QStringLiteral("%@")) || note.contains(QStringLiteral("%1$@")),
                         qPrintable(u"placeholders unexplained: \""_s + key + u'"'));
        }
        // No note outlives its text.
        for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
            if (it.key() == u"@@locale")
                continue;
            const QString key = it.key().startsWith(u'@') ? it.key().mid(1) : it.key();
            QVERIFY2(keys.contains(key), qPrintable(u"en.arb has a text nothing uses: \""_s + key + u'"'));
        }
    }

    // A count's message gives, in every language, each form its plural rules pick for a whole
    // number (Russian one, few and many; Arabic six), and ICU can read it.
    void countsHaveEveryPluralFormOfTheirLanguage()
    {
        QStringList messages;
        for (const QString& key : keysFileLines()) {
            if (key.contains(QStringLiteral(", plural,")))
                messages.append(key);
        }
        QVERIFY(!messages.isEmpty());
        static const QRegularExpression branch(
            QStringLiteral("(?:^|[{}\\s])(zero|one|two|few|many|other)\\s*\\{"));
        for (const AppLanguage::Row& row : AppLanguage::all()) {
            if (row.code.isEmpty())
                continue;
            const QHash<QString, QString> table = L10n::loadTable(row.code);
            UErrorCode status = U_ZERO_ERROR;
            const std::unique_ptr<icu::PluralRules> rules(
                icu::PluralRules::forLocale(icuLocale(row.code), status));
            QVERIFY(U_SUCCESS(status));
            QSet<QString> needed{QStringLiteral("other")};
            for (int32_t n = 0; n <= 1000; ++n) {
                const icu::UnicodeString keyword = rules->select(n);
                needed.insert(QString(reinterpret_cast<const QChar*>(keyword.getBuffer()), keyword.length()));
            }
            for (const QString& key : std::as_const(messages)) {
                const QString message = row.code == u"en" ? key : table.value(key);
                const QString where = row.code + QStringLiteral(": ") + message;
                QSet<QString> given;
                for (auto it = branch.globalMatch(message); it.hasNext();)
                    given.insert(it.next().captured(1));
                QVERIFY2(given.contains(needed), qPrintable(where));
                QVERIFY2(!formatCount(message, 21, row.code).isEmpty(), qPrintable(where));
            }
        }
    }

    void tablesAgreeAndKeepPlaceholders()
    {
        const QList<QString> danishKeys = L10n::loadTable(QStringLiteral("da")).keys();
        const QSet<QString> reference(danishKeys.cbegin(), danishKeys.cend());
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
                if (it.key().contains(QStringLiteral(", plural,")))
                    QVERIFY2(placeholderKinds(it.value()) == placeholderKinds(it.key()), qPrintable(where));
                else
                    QVERIFY2(placeholderCount(it.value()) == placeholderCount(it.key()), qPrintable(where));
                QVERIFY2(it.value() == it.value().normalized(QString::NormalizationForm_C),
                         qPrintable(where));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestStringTables)
#include "tst_stringtables.moc"
