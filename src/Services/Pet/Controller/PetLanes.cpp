/*
 * Turns screen rectangles and a front-to-back window list into the ranges a pet may occupy.
 * homeLane chooses by movement: walking takes floorLane, flying keeps the floor's height but
 * ranges over the whole free area, and hanging asks hangable for a window before falling back to
 * the top edge. The window searches return the first entry that passes and test the entries before
 * it as covers. Nothing is kept between calls, so a result holds only for the screen and list
 * passed in.
 */
#include "Services/Pet/Controller/PetLanes.h"

#include <algorithm>
#include <cmath>

namespace {

// With y growing upwards, QRectF::top() would return the lower edge, so edges are read through
// minY and maxY instead.
double minY(const QRectF &r) {
    return r.y();
}
double maxY(const QRectF &r) {
    return r.y() + r.height();
}
double midX(const QRectF &r) {
    return r.x() + r.width() / 2;
}

// Half-open, as screen rectangles hold their points: the right and top edges are outside.
bool holds(const QRectF &r, double x, double y) {
    return x >= r.x() && x < r.x() + r.width() && y >= minY(r) && y < maxY(r);
}

// A real overlap; rectangles that only touch do not cover each other.
bool overlaps(const QRectF &a, const QRectF &b) {
    return a.x() < b.x() + b.width() && b.x() < a.x() + a.width() && minY(a) < maxY(b) && minY(b) < maxY(a);
}

// Only entries before index are in front of that window; cover-only ones count too. Index 0 has
// nothing in front and is never covered.
bool coveredInFront(const QList<WindowSurfaces::Window> &windows, qsizetype index, const QRectF &band) {
    for (qsizetype j = 0; j < index; ++j)
        if (overlaps(windows[j].frame, band))
            return true;
    return false;
}

} // namespace

PetLane PetLane::compute(const QRectF &frame, const QRectF &visible, double dockWidth, double spriteWidth) {
    double left = 0;
    double right = 0;
    if (minY(visible) - minY(frame) <= 10) {
        left = visible.x() + 16;
        right = visible.x() + visible.width() - 16;
    } else {
        // For a 1440-point frame at x 0 and a band as wide, w is 1400, left 28 and right 1412; a
        // 96-point sprite then gets a maxX of 1316.
        const double w = std::min(dockWidth, frame.width() - 40);
        left = midX(frame) - w / 2 + 8;
        right = midX(frame) + w / 2 - 8;
    }
    // In a strip narrower than the sprite the range collapses to the single point left.
    return PetLane{minY(visible), left, std::max(right - spriteWidth, left)};
}

namespace DockGeometry {

double pitch(double dockHeight) {
    return (dockHeight - 20) * 1.1;
}

double estimatedTrashX(const PetScreen &screen) {
    const double d = screen.dockHeight();
    // With a panel ending at x 1000 and a 70-point band, the pitch is 55 and the result 1000 -
    // 41.25 = 958.75.
    if (screen.panel)
        return screen.panel->second - 0.75 * pitch(d);
    const double w = std::min(PetLane::estimatedDockWidth(screen), screen.frame.width() - 40);
    return midX(screen.frame) + w / 2 - 0.75 * pitch(d);
}

} // namespace DockGeometry

namespace WindowSurfaces {

std::optional<Window> hangable(const QList<Window> &windows, const QRectF &screen, double below,
                               double minWidth) {
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QRectF &w = windows[i].frame;
        if (windows[i].coverOnly || minY(w) - minY(screen) < below || w.width() < minWidth ||
            !holds(screen, midX(w), minY(w)))
            continue;
        // The band runs from `below` under the bottom edge to 8 points above it. A covered window
        // is passed over and the search goes on behind it.
        if (coveredInFront(windows, i, QRectF(w.x(), minY(w) - below, w.width(), below + 8)))
            continue;
        return windows[i];
    }
    return std::nullopt;
}

std::optional<Window> perchable(const QList<Window> &windows, const QRectF &screen, double floor,
                                double maxRise, double minWidth, double headroom) {
    for (qsizetype i = 0; i < windows.size(); ++i) {
        const QRectF &w = windows[i].frame;
        const double rise = maxY(w) - floor;
        // The point tested lies one below the top edge because holds() is half-open: on a screen
        // from 0 to 900, a window reaching 900 would fail at 900 but passes at 899.
        if (windows[i].coverOnly || !(rise > 60 && rise <= maxRise) || w.width() < minWidth ||
            !holds(screen, midX(w), maxY(w) - 1))
            continue;
        if (coveredInFront(windows, i, QRectF(w.x(), maxY(w) - 28, w.width(), headroom + 28)))
            continue;
        return windows[i];
    }
    return std::nullopt;
}

// The first entry with this id that is not a cover decides; rise and width are not checked again.
// The band must match the one in perchable, or a window could be chosen there and refused here.
bool stillPerchable(const QList<Window> &windows, quint64 id, double top, double minX, double headroom) {
    for (qsizetype i = 0; i < windows.size(); ++i) {
        if (windows[i].id != id || windows[i].coverOnly)
            continue;
        const QRectF &w = windows[i].frame;
        if (std::fabs(maxY(w) - top) >= 1 || std::fabs(w.x() - minX) >= 1)
            return false;
        return !coveredInFront(windows, i, QRectF(w.x(), maxY(w) - 28, w.width(), headroom + 28));
    }
    return false;
}

} // namespace WindowSurfaces

namespace PetLanes {

Lane floorLane(const PetScreen &screen, double spriteWidth) {
    const double dockWidth = screen.hasDock() ? PetLane::estimatedDockWidth(screen) : 0;
    // The width 0 used without a dock is never read: compute branches at the same 10-point limit
    // as hasDock.
    PetLane strip = PetLane::compute(screen.frame, screen.visible, dockWidth, spriteWidth);
    if (screen.hasDock() && screen.panel) {
        // The panel where it really is, which need not be centred.
        const double left = std::max(screen.panel->first, screen.frame.x()) + 8;
        const double right = std::min(screen.panel->second, screen.frame.x() + screen.frame.width()) - 8;
        strip.minX = left;
        strip.maxX = std::max(right - spriteWidth, left);
    }
    Lane lane;
    lane.kind = Lane::Kind::floor;
    lane.y = strip.floor;
    lane.minX = strip.minX;
    lane.maxX = strip.maxX;
    return lane;
}

Lane hangLane(const PetScreen &screen, const QList<WindowSurfaces::Window> &windows, QSizeF sprite) {
    const QRectF &v = screen.visible;
    Lane lane;
    lane.kind = Lane::Kind::hang;
    // The free area is passed as the screen, so heights count from its bottom. A window of exactly
    // the minimum width, sprite plus 60, still leaves a 36-point range after both 12-point
    // margins.
    if (const std::optional<WindowSurfaces::Window> w =
            WindowSurfaces::hangable(windows, v, sprite.height() + 24, sprite.width() + 60)) {
        lane.window = w->id;
        lane.y = minY(w->frame);
        lane.minX = w->frame.x() + 12;
        lane.maxX = w->frame.x() + w->frame.width() - sprite.width() - 12;
        return lane;
    }
    const double right = v.x() + v.width();
    lane.y = maxY(v);
    lane.minX = right - 380;
    lane.maxX = right - sprite.width() - 24;
    return lane;
}

Lane homeLane(Movement movement, const std::optional<PetScreen> &screen,
              const QList<WindowSurfaces::Window> &windows, QSizeF sprite, const Lane &current) {
    switch (movement) {
    case Movement::walk:
        return screen ? floorLane(*screen, sprite.width()) : current;
    case Movement::fly: {
        const Lane floor = screen ? floorLane(*screen, sprite.width()) : current;
        Lane air;
        air.kind = Lane::Kind::air;
        air.y = floor.y;
        if (screen) {
            air.minX = screen->visible.x() + 16;
            air.maxX = screen->visible.x() + screen->visible.width() - sprite.width() - 16;
        } else {
            air.minX = floor.minX;
            air.maxX = floor.maxX;
        }
        return air;
    }
    case Movement::hang:
        return screen ? hangLane(*screen, windows, sprite) : current;
    }
    return current;
}

QRectF stripFrame(const Lane &lane, const QList<double> &including, QSizeF sprite, bool hanging) {
    double lo = lane.minX;
    double hi = lane.maxX;
    // The extra values are left edges like minX and maxX, since the sprite's width is added once
    // to the highest of them.
    for (double e : including) {
        lo = std::min(lo, e);
        hi = std::max(hi, e);
    }
    const double height = lane.kind == Lane::Kind::air ? 300 : 190;
    const double bottom = hanging ? lane.y - height : lane.y;
    // std::round takes halves away from zero.
    return QRectF(std::round(lo - 40), std::round(bottom), std::round(hi + sprite.width() + 40 - (lo - 40)),
                  height);
}

} // namespace PetLanes
