#pragma once

// The interface's symbols: the views name a symbol ("arrow.clockwise") and get the bundled SVG
// drawn at the asked size in one colour, through the image provider "icon":
//   image://icon/<symbol-name>?color=<colour>
// The colour is any text QColor reads ("#0a60ff", "#800a60ff" with alpha, "white"); without one
// the symbol is black. An unknown symbol gives a transparent image of the asked size.

#include <QColor>
#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

namespace IconProvider {
// 24 x 24 when no size is asked.
inline constexpr int defaultSize = 24;
// ":/resources/icons/<name>.svg".
QString filePath(const QString &symbol);
bool hasSymbol(const QString &symbol);
// The symbol drawn into a size x size square (aspect kept, centred) and tinted.
QImage render(const QString &symbol, QSize size, const QColor &color);
// Splits "<name>?color=..." into the name and the colour.
void parseId(const QString &id, QString *symbol, QColor *color);
} // namespace IconProvider

class IconImageProvider final : public QQuickImageProvider {
public:
    IconImageProvider();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};
