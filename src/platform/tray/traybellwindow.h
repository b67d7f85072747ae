#pragma once

#include <QImage>
#include <QRasterWindow>
#include <QTimer>
#include <optional>

// The small window the tray embeds: draws the bell or the countdown and passes on what the
// pointer and the Escape key do on it.
class TrayBellWindow : public QRasterWindow
{
    Q_OBJECT
public:
    // Without alpha the tray's own background is copied in behind the drawing.
    explicit TrayBellWindow(bool alpha);

    bool hasAlpha() const { return m_alpha; }
    void setLabel(const std::optional<QString>& label);
    // The width the current drawing wants at the current height.
    int preferredWidth() const;
    // Forget the copied background; the next paint copies it afresh.
    void invalidateBackground() { m_background = QImage(); }
    // The tray's own colours: the ink of the template bell, and what fills the window when the
    // tray gives no background to copy (an invalid colour leaves each as it was).
    void setTrayColors(const QColor& ink, const QColor& background);

Q_SIGNALS:
    void pressed(QPointF position, bool alternate);
    void dragged(QPointF position, bool alternate);
    void released(QPointF position, bool alternate);
    void escapePressed();
    void hoverStarted();
    void hoverEnded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    void copyBackground();
    double scale() const;

    bool m_alpha;
    std::optional<QString> m_label;
    QImage m_background;
    QColor m_ink;
    QColor m_trayBackground;
};
