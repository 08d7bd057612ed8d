#pragma once

// Pixel art: the pixel renderer, the cat (the default pet) with its coats, the shared heart and sleep
// mark, and the small props that scenes show. Pixel images have one pixel per grid cell and are shown
// magnified with nearest-neighbour sampling.

#include "Services/Pet/Art/PetArt.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace PixelArt {
// A cell rectangle: columns x..x+w-1 and rows y..y+h-1, row 0 on top; colour 0xRRGGBB, opaque.
struct Rect {
    int x;
    int y;
    int w;
    int h;
    quint32 color;
};

// Fills the rectangles in order on a transparent width × height canvas, one pixel per cell; parts
// outside the canvas are clipped. A width or height below 1 gives a null image.
QImage render(int width, int height, const QList<Rect> &rects);

// A character picture rendered: every character found in the palette is a pixel of its colour (others
// are transparent); with an outline colour, a one-pixel ring is drawn under the whole shape. The first
// `dropColumns` columns are left out, so the picture keeps its right edge.
QImage glyph(const QStringList &rows, const QHash<QChar, quint32> &palette,
             std::optional<quint32> outline = std::nullopt, int dropColumns = 0);

// The opaque sRGB colour of a colour number.
QColor color(quint32 hex);
} // namespace PixelArt

namespace ZezozArt {
inline constexpr int width = 26;
inline constexpr int height = 18;
inline constexpr qreal scale = 3.0;
inline constexpr QSizeF pointSize{width * scale, height *scale};

enum class Coat { smoke, white, cream, black, ginger };

// The five coats in their fixed order.
const QList<Coat> &allCoats();
// The coat's identifier ("smoke", "white", ...).
QString rawValue(Coat coat);
// The coat of an identifier; exact, case-sensitive match only.
std::optional<Coat> coatFromRawValue(const QString &raw);
// The coat's Persian name.
QString label(Coat coat);
// The coat's fur colour, shown as its swatch.
QColor swatch(Coat coat);

// The sixteen frame names, "stand" first.
const QStringList &frameNames();

// One frame, 26 × 18 pixels; a name that is not a frame name draws "stand".
QImage image(const QString &name, Coat coat);
// All sixteen frames of the coat, drawn anew on every call.
PetFrames frames(Coat coat);

// The pink heart (5 × 4) and the sleeping mark (6 × 6), built once and shared.
const QImage &heart();
const QImage &zee();
} // namespace ZezozArt

// Small pixel props of the scenes, each built once on first use and shared.
namespace PetProps {
const QImage &paper();
const QImage &sock();
const QImage &can();
const QImage &crumbs();
const QImage &puff();
const QImage &bone();
const QImage &stick();
const QImage &stars();
const QImage &bug();
const QImage &spark();
const QImage &chip();
const QImage &firefly();
const QImage &mouse();
const QImage &dirt();
const QImage &drop();
const QImage &bump();
const QImage &question();
const QImage &exclaim();
const QImage &note();
const QImage &grass();
const QImage &egg();
const QImage &worm();
const QImage &carrot();
const QImage &bamboo();

// Frame sequences.
const QList<QImage> &fish();      // eaten from the tail: 0, 3, 6 and 9 columns dropped
const QList<QImage> &butterfly(); // wings open, then closed
const QList<QImage> &bits();      // pink, cyan and yellow confetti
const QList<QImage> &bee();       // wings raised, then spread
} // namespace PetProps
