#pragma once

#include <QRasterWindow>

// A plain tooltip for a window that has no widgets to carry one.
class TooltipWindow : public QRasterWindow
{
    Q_OBJECT
public:
    TooltipWindow();

    void setText(const QString& text);
    QString text() const { return m_text; }
    // Shows the tip beside anchor (below it, or above when showAbove), 4 points inside the screen.
    void showBeside(const QRectF& anchor, bool showAbove);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
