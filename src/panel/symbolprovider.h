#pragma once

#include <QQuickImageProvider>

// Draws the bundled symbols for "image://symbol/<name>/<colour>", tinted with the colour given as
// hexadecimal digits (RRGGBB or AARRGGBB); the brand image keeps its own colours.
class SymbolProvider : public QQuickImageProvider
{
public:
    SymbolProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The SVG source of a symbol, or empty when there is no such symbol.
    static QByteArray symbolSource(const QString& name);
};
