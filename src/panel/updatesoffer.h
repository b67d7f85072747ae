#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

// The updates section of the settings page as its QML binds to it. The app, which owns the
// updater, makes it; the panel only shows it.
class UpdatesOffer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the app, which owns the updater.")
    Q_PROPERTY(bool configured READ configured NOTIFY changed)
    Q_PROPERTY(bool canCheck READ canCheck NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString buttonText READ buttonText NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(QString explanation READ explanation NOTIFY changed)
public:
    using QObject::QObject;

    virtual bool configured() const = 0;
    virtual bool canCheck() const = 0;
    virtual QString title() const = 0;
    virtual QString buttonText() const = 0;
    virtual QString hint() const = 0;        // the button's accessibility hint
    virtual QString explanation() const = 0; // shown below the button

    Q_INVOKABLE virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void changed();
};
