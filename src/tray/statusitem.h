#pragma once

#include "traymenu.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

// The bell in the desktop's tray: shows the plain bell or the countdown pill and reports the
// presses that begin on it. Positions are global, in device-independent pixels, y downward.
class StatusItem : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // False while no tray holds the bell; nothing can be pressed then.
    virtual bool hasButton() const = 0;
    // The bell's rectangle on the screen, while docked.
    virtual std::optional<QRectF> screenRect() const = 0;
    // The rectangle of the tray's own bar around the bell, while docked.
    virtual std::optional<QRectF> barRect() const = 0;

    // None shows the plain bell; a text shows the pill with that text.
    virtual void showCountdown(const std::optional<QString>& label) = 0;
    virtual void setToolTip(const QString& text) = 0;
    // While a press is tracked the bell also takes the keyboard, so Escape reaches it wherever
    // the pointer is.
    virtual void setTrackingPress(bool tracking) = 0;
    // The desktop's handle of the window the bell is drawn in, 0 while there is none.
    virtual quintptr nativeWindow() const = 0;
    // Whether a press on the bell itself can start a pull. Trays that only report clicks cannot,
    // and the pull then starts from the panel.
    virtual bool canBePulled() const { return true; }
    // The menu of a tray that shows one on a right click; others have none.
    virtual void setMenu(const TrayMenu&) {}

Q_SIGNALS:
    void pressed(QPointF position, bool alternate);
    void dragged(QPointF position, bool alternate);
    void released(QPointF position, bool alternate);
    void escapePressed();
    void dockedChanged(bool docked);
    // A tray that reports clicks only: open (or, when toggles, open or close) the panel at
    // position, which is global in device-independent pixels when positionKnown.
    void clicked(QPointF position, bool positionKnown, bool toggles);
    // The tray changed, and with it whether the bell can be pulled.
    void pullableChanged(bool pullable);
    // A line of the menu was chosen.
    void menuChosen(int id);
    // The tray is about to show the menu: setMenu now shows the freshest.
    void menuAboutToShow();
};
