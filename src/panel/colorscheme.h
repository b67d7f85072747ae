#pragma once

#include <QObject>

// The desktop's light or dark preference, as the panel follows it in "automatic" appearance.
class ColorSchemeSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool prefersDark() const = 0;

Q_SIGNALS:
    void changed();
};
