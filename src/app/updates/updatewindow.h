#pragma once

#include <QQuickView>

class Updater;

// The small window of the updater: layout only, everything it shows comes from Updater.
class UpdateWindow : public QQuickView
{
    Q_OBJECT
public:
    explicit UpdateWindow(Updater& updater);

protected:
    bool event(QEvent* event) override;

private:
    Updater& m_updater;
};
