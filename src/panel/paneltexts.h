#pragma once

#include <QQmlPropertyMap>

class L10n;

// The panel's fixed texts in the interface language, by a short name the QML binds to
// (texts.quickStart). Looked up again, and every binding refreshed, when the language changes.
class PanelTexts : public QQmlPropertyMap
{
    Q_OBJECT
public:
    explicit PanelTexts(const L10n& l10n, QObject* parent = nullptr);

    void retranslate();

private:
    const L10n& m_l10n;
};
