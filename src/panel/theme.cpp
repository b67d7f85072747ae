/*
 * Works out the panel's colours and texts from the stored appearance, the desktop's scheme, the
 * language and the translucency flag. Colours are not cached: the getters compute them at each
 * read, mostly from dark(), and the one changed() signal makes bindings read them again.
 * setAppearance() therefore only writes the preference and leaves the signal to the defaults'
 * change handler.
 */
#include "theme.h"

#include "colorscheme.h"
#include "l10n/l10n.h"
#include "store/preferences.h"
#include "store/userdefaults.h"

#include <QLocale>
#include <QStringList>

Theme::Theme(UserDefaults& defaults, Preferences& preferences, const L10n& l10n, ColorSchemeSource* scheme,
             bool translucent, QObject* parent)
    : QObject(parent), m_preferences(preferences), m_l10n(l10n), m_scheme(scheme), m_defaults(defaults),
      m_translucent(translucent)
{
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        if (key == PreferenceKeys::appearance)
            Q_EMIT changed();
    });
    // The scheme source may be null; dark() then falls back to light unless "dark" is chosen.
    if (m_scheme)
        connect(m_scheme, &ColorSchemeSource::changed, this, &Theme::changed);
}

void Theme::setTranslucent(bool translucent)
{
    // Without this test, a repeated report of the same state would make all bindings read again.
    if (translucent == m_translucent)
        return;
    m_translucent = translucent;
    Q_EMIT changed();
}

QString Theme::appearance() const
{
    return m_preferences.appearance();
}

bool Theme::dark() const
{
    // Exact texts only: "Dark" or "" written by hand follow the desktop.
    const QString chosen = appearance();
    if (chosen == u"light")
        return false;
    if (chosen == u"dark")
        return true;
    return m_scheme && m_scheme->prefersDark();
}

bool Theme::rightToLeft() const
{
    return m_l10n.isRightToLeft();
}

void Theme::setAppearance(const QString& value)
{
    if (value != appearance())
        m_preferences.setAppearance(value);
}

qreal Theme::tracking() const
{
    // Goes by script and not by language, so "ur" gives 0 through the Arabic script while "de"
    // gives 1.
    switch (QLocale(m_l10n.effectiveLanguageCode()).script()) {
    case QLocale::ArabicScript:
    case QLocale::SyriacScript:
    case QLocale::MongolianScript:
    case QLocale::NkoScript:
    case QLocale::DevanagariScript:
    case QLocale::BanglaScript:
        return 0;
    default:
        return 1;
    }
}

QVariantList Theme::appearanceChoices() const
{
    struct Choice
    {
        const char16_t* text;
        const char* symbol;
        const char* value;
    };
    // Lookup keys: the texts.
    static const Choice choices[] = {{u"Automatic", "circle.lefthalf.filled", "automatic"},
                                     {u"Light", "sun.max", "light"},
                                     {u"Dark", "moon", "dark"}};
    // Compared exactly below, so a stored text other than the three values marks no choice as
    // selected.
    const QString chosen = appearance();
    QVariantList result;
    for (const Choice& choice : choices) {
        // The value stays untranslated because it is what the preference holds and what dark()
        // compares; only the text is looked up.
        const QString value = QString::fromLatin1(choice.value);
        result.append(QVariantMap{{QStringLiteral("text"), m_l10n.string(QString::fromUtf16(choice.text))},
                                  {QStringLiteral("symbol"), QString::fromLatin1(choice.symbol)},
                                  {QStringLiteral("value"), value},
                                  {QStringLiteral("selected"), value == chosen}});
    }
    return result;
}

QString Theme::appearanceTooltip() const
{
    return m_l10n.string(QStringLiteral("Appearance"));
}

QColor Theme::withAlpha(QColor colour, double alpha)
{
    // Replaces the colour's alpha instead of multiplying it. The colour is a copy, so the caller's
    // stays as it was.
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QColor Theme::primary() const
{
    return dark() ? QColor(245, 245, 247) : QColor(29, 29, 31);
}

QColor Theme::cardFill() const
{
    return dark() ? white(0.07) : white(0.5);
}

QColor Theme::fieldFill() const
{
    return dark() ? white(0.09) : white(0.8);
}

QColor Theme::popupFill() const
{
    // Opaque, unlike the card and field fills, so that what lies under a popup does not show
    // through.
    return dark() ? QColor(48, 46, 46) : QColor(250, 248, 245);
}

QString Theme::glassLayers() const
{
    QStringList digits;
    // The order is part of the format, since the text carries no names. Each colour is written as
    // eight digits, alpha first: the light theme's shade, black at 0.06, becomes 0f000000, and
    // without the zero padding it would lose its first digit.
    for (const QColor& colour :
         {backdrop(), wash(), diagonalStart(), diagonalMiddle(), glow(), sheenTop(), sheenMiddle(), shade()})
        digits.append(QStringLiteral("%1").arg(colour.rgba(), 8, 16, QLatin1Char('0')));
    return digits.join(u',');
}

QColor Theme::backdrop() const
{
    // Where no compositor blends the window with the desktop, the sheet is opaque so that the
    // texts stay legible over whatever lies below.
    const QColor base = dark() ? QColor(30, 28, 28) : QColor(236, 232, 226);
    // The dark sheet lets less of the desktop through than the light one, 5 percent against 18.
    return m_translucent ? withAlpha(base, dark() ? 0.95 : 0.82) : base;
}
