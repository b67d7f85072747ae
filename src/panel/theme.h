#pragma once

#include "tray/panelcontent.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

class ColorSchemeSource;
class L10n;
class Preferences;
class UserDefaults;

// The colours of the panel's surfaces and texts for the chosen appearance, and the reading
// direction of the interface language. Follows changes of the preference, of the desktop's
// colour scheme and of the language while the content is shown.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the panel's model.")
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool translucent READ translucent NOTIFY changed)
    Q_PROPERTY(bool rightToLeft READ rightToLeft NOTIFY changed)
    Q_PROPERTY(QString appearance READ appearance NOTIFY changed)
    Q_PROPERTY(QVariantList appearanceChoices READ appearanceChoices NOTIFY changed)
    Q_PROPERTY(QString appearanceTooltip READ appearanceTooltip NOTIFY changed)
    // 0 for scripts whose letters join (Arabic, Urdu) or hang from one line (Devanagari, Bengali),
    // where spacing letters apart tears the words; 1 elsewhere. Multiplies each caption's tracking.
    Q_PROPERTY(qreal tracking READ tracking NOTIFY changed)

    Q_PROPERTY(QColor sand READ sand CONSTANT)
    Q_PROPERTY(QColor charcoal READ charcoal CONSTANT)
    Q_PROPERTY(QColor primary READ primary NOTIFY changed)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY changed)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY changed)
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY changed)
    Q_PROPERTY(QColor inactiveBar READ inactiveBar NOTIFY changed)
    Q_PROPERTY(QColor cardFill READ cardFill NOTIFY changed)
    Q_PROPERTY(QColor cardOutline READ cardOutline NOTIFY changed)
    Q_PROPERTY(QColor fieldFill READ fieldFill NOTIFY changed)
    Q_PROPERTY(QColor footerFill READ footerFill NOTIFY changed)
    Q_PROPERTY(QColor hairline READ hairline NOTIFY changed)
    Q_PROPERTY(QColor popupFill READ popupFill NOTIFY changed)
    Q_PROPERTY(QColor destructive READ destructive NOTIFY changed)

    // The layers of the large glass surface, back to front.
    Q_PROPERTY(QColor backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(QColor wash READ wash NOTIFY changed)
    Q_PROPERTY(QColor diagonalStart READ diagonalStart NOTIFY changed)
    Q_PROPERTY(QColor diagonalMiddle READ diagonalMiddle NOTIFY changed)
    Q_PROPERTY(QColor glow READ glow NOTIFY changed)
    Q_PROPERTY(QColor sheenTop READ sheenTop NOTIFY changed)
    Q_PROPERTY(QColor sheenMiddle READ sheenMiddle NOTIFY changed)
    Q_PROPERTY(QColor shade READ shade NOTIFY changed)
    Q_PROPERTY(QColor outlineStart READ outlineStart NOTIFY changed)
    Q_PROPERTY(QColor outlineEnd READ outlineEnd NOTIFY changed)
    Q_PROPERTY(QColor innerOutline READ innerOutline NOTIFY changed)
    // The layers above, as the glass image provider reads them.
    Q_PROPERTY(QString glassLayers READ glassLayers NOTIFY changed)
    // Under the sheet, where a compositor can draw it.
    Q_PROPERTY(QColor shadow READ shadow NOTIFY changed)
    // The sheet's corners, as the window around it is cut.
    Q_PROPERTY(qreal cornerRadius READ cornerRadius CONSTANT)

public:
    Theme(UserDefaults& defaults, Preferences& preferences, const L10n& l10n, ColorSchemeSource* scheme,
          bool translucent, QObject* parent = nullptr);

    bool dark() const;
    bool translucent() const { return m_translucent; }
    // A compositor started or stopped while the content shows.
    void setTranslucent(bool translucent);
    bool rightToLeft() const;
    QString appearance() const;
    QVariantList appearanceChoices() const;
    QString appearanceTooltip() const;
    Q_INVOKABLE void setAppearance(const QString& value);
    qreal tracking() const;
    static qreal cornerRadius() { return PanelContent::cornerRadius; }

    static QColor sand() { return QColor::fromRgbF(0.82f, 0.74f, 0.62f); }
    static QColor charcoal() { return QColor::fromRgbF(0.18f, 0.18f, 0.19f); }
    QColor primary() const;
    // Secondary texts keep 4.5:1 against the sheet wherever they stand, in both themes.
    QColor secondary() const { return withAlpha(primary(), dark() ? 0.76 : 0.7); }
    // Chevrons and scroll handles only, never text.
    QColor tertiary() const { return withAlpha(primary(), dark() ? 0.45 : 0.42); }
    QColor placeholder() const { return secondary(); }
    // 3:1 against the sheet and the cards; drawn with a gap around the control, so it also shows
    // around the sand buttons.
    QColor focusRing() const { return dark() ? sand() : QColor(122, 86, 44); }
    QColor inactiveBar() const { return withAlpha(QColor(142, 142, 147), 0.4); }
    QColor cardFill() const;
    QColor cardOutline() const { return withAlpha(primary(), 0.08); }
    QColor fieldFill() const;
    QColor footerFill() const { return withAlpha(primary(), 0.035); }
    QColor hairline() const { return withAlpha(primary(), 0.11); }
    QColor popupFill() const;
    QColor destructive() const { return dark() ? QColor(255, 105, 97) : QColor(215, 0, 21); }

    QColor backdrop() const;
    QColor wash() const { return white(dark() ? 0.045 : 0.36); }
    QColor diagonalStart() const { return white(dark() ? 0.08 : 0.55); }
    QColor diagonalMiddle() const { return white(dark() ? 0.045 : 0.18); }
    QColor glow() const { return withAlpha(sand(), 0.12); }
    // Softer in the dark theme than a bright sheen would be, so that the header's texts stay legible.
    QColor sheenTop() const { return white(dark() ? 0.06 : 0.68); }
    QColor sheenMiddle() const { return white(dark() ? 0.02 : 0.11); }
    QColor shade() const { return withAlpha(Qt::black, dark() ? 0.14 : 0.06); }
    QColor outlineStart() const { return white(dark() ? 0.34 : 0.95); }
    QColor outlineEnd() const { return dark() ? white(0.1) : withAlpha(Qt::black, 0.1); }
    QColor innerOutline() const { return white(dark() ? 0.07 : 0.48); }
    QColor shadow() const { return withAlpha(Qt::black, dark() ? 0.24 : 0.14); }
    QString glassLayers() const;

    // The language changed: texts and direction are read again.
    void retranslate() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();

private:
    static QColor withAlpha(QColor colour, double alpha);
    static QColor white(double alpha) { return withAlpha(Qt::white, alpha); }

    Preferences& m_preferences;
    const L10n& m_l10n;
    ColorSchemeSource* m_scheme;
    UserDefaults& m_defaults;
    bool m_translucent;
};
