/*
 * Turns an image id into a tinted picture: requestImage splits the id with parseId and fills in a
 * missing side of the asked size, then render draws the SVG resource and recolours it. A failure
 * on the way leads to a blank image or to black as the colour, not to an error. Nothing is kept
 * between requests apart from the compiled name pattern.
 */
#include "Utilities/IconProvider.h"

#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QUrlQuery>

QString IconProvider::filePath(const QString &symbol) {
    return QStringLiteral(":/resources/icons/") + symbol + QStringLiteral(".svg");
}

bool IconProvider::hasSymbol(const QString &symbol) {
    // Symbol names are dotted words; nothing else reaches the resource tree.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9]+(\\.[a-z0-9]+)*$"));
    return valid.match(symbol).hasMatch() && QFile::exists(filePath(symbol));
}

void IconProvider::parseId(const QString &id, QString *symbol, QColor *color) {
    const qsizetype question = id.indexOf(QLatin1Char('?'));
    *symbol = question < 0 ? id : id.left(question);
    *color = QColor(Qt::black);
    if (question < 0)
        return;
    const QUrlQuery query(id.mid(question + 1));
    // Full decoding turns "%230a60ff" into "#0a60ff", the form QColor reads.
    const QString text = query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded);
    if (text.isEmpty())
        return;
    const QColor parsed = QColor::fromString(text);
    if (parsed.isValid())
        *color = parsed;
}

QImage IconProvider::render(const QString &symbol, QSize size, const QColor &color) {
    // One side of zero or less is enough to drop the whole size for the default square.
    if (!size.isValid() || size.isEmpty())
        size = QSize(defaultSize, defaultSize);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (!hasSymbol(symbol))
        return image;
    QSvgRenderer renderer(filePath(symbol));
    if (!renderer.isValid())
        return image;
    QSizeF box = renderer.viewBoxF().size();
    if (box.isEmpty())
        box = QSizeF(size);
    // A 20 x 10 view box in a 24 x 24 image scales to 24 x 12 and starts at y = 6.
    box.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - box.width()) / 2, (size.height() - box.height()) / 2, box.width(),
                        box.height());
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    // One colour for every drawn pixel, keeping the coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    // Ends painting so that the image is not returned with a painter still active on it.
    painter.end();
    return image;
}

IconImageProvider::IconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage IconImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize) {
    QString symbol;
    QColor color;
    IconProvider::parseId(id, &symbol, &color);
    QSize wanted = requestedSize;
    // A single given side makes a square: 32 x 0 becomes 32 x 32. Left as it is, render would
    // replace it with the default size.
    if (wanted.width() <= 0 && wanted.height() > 0)
        wanted.setWidth(wanted.height());
    if (wanted.height() <= 0 && wanted.width() > 0)
        wanted.setHeight(wanted.width());
    const QImage image = IconProvider::render(symbol, wanted, color);
    if (size)
        *size = image.size();
    return image;
}
