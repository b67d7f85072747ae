#include "colorscheme.h"
#include "l10n/l10n.h"
#include "memorydefaults.h"
#include "store/preferences.h"
#include "theme.h"

#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

struct Rgb
{
    double r, g, b;
};

double alphaOf(const QColor& c)
{
    return static_cast<double>(c.alphaF());
}

Rgb rgb(const QColor& c)
{
    return {static_cast<double>(c.redF()) * 255.0, static_cast<double>(c.greenF()) * 255.0,
            static_cast<double>(c.blueF()) * 255.0};
}

// colour at its own alpha over an opaque background
Rgb over(const QColor& colour, const Rgb& below)
{
    const double a = alphaOf(colour);
    const Rgb top = rgb(colour);
    return {top.r * a + below.r * (1 - a), top.g * a + below.g * (1 - a), top.b * a + below.b * (1 - a)};
}

QColor scaledAlpha(QColor colour, double factor)
{
    colour.setAlphaF(static_cast<float>(alphaOf(colour) * factor));
    return colour;
}

double luminance(const Rgb& c)
{
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(const Rgb& a, const Rgb& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The sheet at a point of a 390 × 700 panel, layer by layer as the glass surface draws it: the
// backdrop over the desktop, the wash, the diagonal light, the glow from the corner, the sheen of
// the top 72 points and the shade. (White screened over a colour is white laid over it.)
Rgb sheetAt(const Theme& theme, const Rgb& desktop, double x, double y)
{
    const double w = 390, h = 700;
    Rgb c = over(theme.backdrop(), desktop);
    c = over(theme.wash(), c);
    const double along = (x * w + y * h) / (w * w + h * h);
    const double diagonal =
        along < 0.5 ? alphaOf(theme.diagonalStart()) +
                          (alphaOf(theme.diagonalMiddle()) - alphaOf(theme.diagonalStart())) * along / 0.5
                    : alphaOf(theme.diagonalMiddle()) * (1 - (along - 0.5) / 0.5);
    c = over(QColor::fromRgbF(1, 1, 1, static_cast<float>(diagonal)), c);
    const double glowShare = std::clamp(1 - (std::hypot(x, y) - 8) / 312, 0.0, 1.0);
    c = over(scaledAlpha(theme.glow(), glowShare), c);
    if (y <= 72) {
        const double t = (y / h) / 0.5;
        const double sheen =
            alphaOf(theme.sheenTop()) + (alphaOf(theme.sheenMiddle()) - alphaOf(theme.sheenTop())) * t;
        c = over(QColor::fromRgbF(1, 1, 1, static_cast<float>(sheen)), c);
    }
    return over(scaledAlpha(theme.shade(), y / h), c);
}

struct Backgrounds
{
    QList<Rgb> sheet; // header lines and pages, on the sheet itself
    QList<Rgb> cards; // card, field and pull-hint fills laid over the sheet
};

// Where texts stand: the header's title and subtitle in the sheen, the pages, the footer at the
// foot; with a compositor over a black and over a white desktop, without one over nothing.
Backgrounds backgroundsOf(const Theme& theme)
{
    Backgrounds result;
    const QList<Rgb> desktops =
        theme.translucent() ? QList<Rgb>{{0, 0, 0}, {255, 255, 255}} : QList<Rgb>{{0, 0, 0}};
    const QList<QPointF> headerPoints{{77, 22}, {77, 45}, {330, 45}};
    const QList<QPointF> pagePoints{{30, 110}, {300, 110}, {30, 400}, {30, 690}, {360, 690}};
    for (const Rgb& desktop : desktops) {
        for (QPointF p : headerPoints)
            result.sheet.append(sheetAt(theme, desktop, p.x(), p.y()));
        for (QPointF p : pagePoints) {
            const Rgb sheet = sheetAt(theme, desktop, p.x(), p.y());
            result.sheet.append(over(theme.footerFill(), sheet));
            result.cards.append(over(theme.cardFill(), sheet));
            result.cards.append(over(theme.fieldFill(), sheet));
            result.cards.append(over(scaledAlpha(Theme::sand(), 0.1), sheet));
        }
    }
    return result;
}

class FixedScheme : public ColorSchemeSource
{
public:
    bool prefersDark() const override { return false; }
};

} // namespace

class ThemeTest : public QObject
{
    Q_OBJECT

    MemoryDefaults m_defaults;
    Preferences m_preferences{m_defaults};
    L10n m_l10n{m_preferences, QStringList{QStringLiteral("en-GB")}, QStringLiteral("en-GB")};
    FixedScheme m_scheme;

    std::unique_ptr<Theme> theme(const QString& appearance, bool translucent)
    {
        m_preferences.setAppearance(appearance);
        return std::make_unique<Theme>(m_defaults, m_preferences, m_l10n, &m_scheme, translucent);
    }

private Q_SLOTS:
    void themes_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::addColumn<bool>("translucent");
        for (const char* appearance : {"light", "dark"}) {
            QTest::addRow("%s-opaque", appearance) << QString::fromLatin1(appearance) << false;
            QTest::addRow("%s-translucent", appearance) << QString::fromLatin1(appearance) << true;
        }
    }

    // Every text colour reaches 4.5:1 on every background it is drawn on.
    void textsReachFourAndAHalf_data() { themes_data(); }
    void textsReachFourAndAHalf()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, translucent);
        const auto t = theme(appearance, translucent);
        const Backgrounds backgrounds = backgroundsOf(*t);
        const QList<QPair<const char*, QColor>> texts{
            {"primary", t->primary()}, {"secondary", t->secondary()}, {"placeholder", t->placeholder()}};
        for (const auto& [name, colour] : texts) {
            for (const QList<Rgb>& set : {backgrounds.sheet, backgrounds.cards}) {
                for (const Rgb& background : set) {
                    const double ratio = contrast(over(colour, background), background);
                    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on (%2, %3, %4): %5:1")
                                                          .arg(QLatin1String(name))
                                                          .arg(background.r, 0, 'f', 0)
                                                          .arg(background.g, 0, 'f', 0)
                                                          .arg(background.b, 0, 'f', 0)
                                                          .arg(ratio, 0, 'f', 2)));
                }
            }
        }
        // Labels on sand, the destructive answer and tips on the popup's fill.
        const Rgb sand = rgb(Theme::sand());
        QVERIFY(contrast(rgb(Theme::charcoal()), sand) >= 4.5);
        const Rgb popup = rgb(t->popupFill());
        QVERIFY(contrast(rgb(t->destructive()), popup) >= 4.5);
        QVERIFY(contrast(over(t->primary(), popup), popup) >= 4.5);
    }

    // The focus ring reaches 3:1 against everything around a control.
    void focusRingReachesThree_data() { themes_data(); }
    void focusRingReachesThree()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, translucent);
        const auto t = theme(appearance, translucent);
        const Backgrounds backgrounds = backgroundsOf(*t);
        for (const QList<Rgb>& set : {backgrounds.sheet, backgrounds.cards}) {
            for (const Rgb& background : set) {
                const double ratio = contrast(over(t->focusRing(), background), background);
                QVERIFY2(ratio >= 3, qPrintable(QString::number(ratio, 'f', 2)));
            }
        }
    }

    // The palette keeps its character: the accent stays sand, and the texts keep their
    // order of emphasis.
    void paletteKeepsItsCharacter_data() { themes_data(); }
    void paletteKeepsItsCharacter()
    {
        QFETCH(QString, appearance);
        QFETCH(bool, translucent);
        const auto t = theme(appearance, translucent);
        QCOMPARE(Theme::sand(), QColor::fromRgbF(0.82f, 0.74f, 0.62f));
        QVERIFY(alphaOf(t->primary()) > alphaOf(t->secondary()));
        QVERIFY(alphaOf(t->secondary()) > alphaOf(t->tertiary()));
        QCOMPARE(t->secondary().rgb(), t->primary().rgb());
    }

    void captionsAreSpacedOnlyWhereLettersStandApart_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qreal>("tracking");
        QTest::newRow("english") << u"en"_qs << 1.0;
        QTest::newRow("chinese") << u"zh-Hans"_qs << 1.0;
        QTest::newRow("danish") << u"da"_qs << 1.0;
        QTest::newRow("arabic") << u"ar"_qs << 0.0;
        QTest::newRow("urdu") << u"ur"_qs << 0.0;
        QTest::newRow("hindi") << u"hi"_qs << 0.0;
        QTest::newRow("bengali") << u"bn"_qs << 0.0;
    }
    void captionsAreSpacedOnlyWhereLettersStandApart()
    {
        QFETCH(QString, language);
        QFETCH(qreal, tracking);
        m_preferences.setUiLanguage(language);
        const auto t = theme(u"light"_qs, false);
        QCOMPARE(t->tracking(), tracking);
        m_preferences.setUiLanguage(QString());
    }
};

QTEST_GUILESS_MAIN(ThemeTest)
#include "tst_theme.moc"
