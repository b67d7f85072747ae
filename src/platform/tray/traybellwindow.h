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
    // The tray's own colours: the foreground it asks icons to use, if any, and the colour around
    // the bell, which fills the window when the tray gives no background to copy. The bell's ink
    // is chosen against what is really behind it.
    void setTrayColors(const std::optional<QColor>& foreground, const QColor& around);
    // The ink the bell is drawn in now.
    QColor ink() const;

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
    QColor behind() const;

    std::optional<QColor> m_foreground;
    QColor m_trayBackground;
};
