#pragma once

// Where the pet can be: the floor strip along the bottom panel (or the bottom edge of the
// screen), the air above it, the top edge of a window to perch on, and the bottom edge of a
// window or of the top bar to hang from; and the panel strip laid around a lane. Pure
// geometry over screen rectangles and the window list of the moment.
//
// Coordinates are screen points with y growing upwards: a rectangle's y is its bottom edge
// (minY) and y + height its top edge (maxY). `x` is the pet's left edge, so a lane's maxX
// already leaves room for the pet's width.

#include "Platform/System/PetDesktop.h"
#include "Services/Pet/PetControl.h"
#include "Services/Pet/Species/Species.h"

#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

// One screen: its whole frame and the area panels leave free.
struct PetScreen {
    QRectF frame;
    QRectF visible;
    // The bottom panel's left and right x, where the desktop tells them.
    std::optional<std::pair<double, double>> panel;

    // The band under the free area: a bottom panel (above 10 points) or nothing.
    double dockHeight() const { return visible.y() - frame.y(); }
    bool hasDock() const { return dockHeight() > 10; }

    friend bool operator==(const PetScreen &, const PetScreen &) = default;
};

// The floor strip of a screen: the y the pet stands on and its range of x.
struct PetLane {
    double floor = 0;
    double minX = 0;
    double maxX = 0;

    // A bottom band (dock) centred on the screen, no wider than the screen less 40 points,
    // with 8-point margins; else the free area with 16-point margins. maxX never falls below
    // minX.
    static PetLane compute(const QRectF &frame, const QRectF &visible, double dockWidth, double spriteWidth);
    // The width of the bottom band: the panel's own where the desktop tells it, else the whole
    // screen's.
    static double estimatedDockWidth(const PetScreen &screen) {
        return screen.panel ? screen.panel->second - screen.panel->first : screen.frame.width();
    }

    friend bool operator==(const PetLane &, const PetLane &) = default;
};

namespace DockGeometry {
// Distance between neighbouring tile centres of a band of that height: (height - 20) x 1.1.
double pitch(double dockHeight);
// Where the trash would sit: the right end of the band (the panel's own right end where the
// desktop tells it) less three quarters of a pitch.
double estimatedTrashX(const PetScreen &screen);
} // namespace DockGeometry

namespace WindowSurfaces {

// An on-screen window (as the desktop lists them), front-most first in every list; one that is a
// cover only (the application's own) is never a place, but covers what lies behind it.
using Window = PetWindow;

// The front-most window whose bottom edge is at least `below` above the screen's bottom, at
// least `minWidth` wide, whose bottom middle lies on the screen, and under which no window
// in front of it covers the band the pet would hang in.
std::optional<Window> hangable(const QList<Window> &windows, const QRectF &screen, double below,
                               double minWidth);
// The front-most window whose top edge rises more than 60 points and at most `maxRise`
// above `floor`, at least `minWidth` wide, whose top middle lies on the screen, and over
// whose top edge no window in front of it covers the pet's room.
std::optional<Window> perchable(const QList<Window> &windows, const QRectF &screen, double floor,
                                double maxRise, double minWidth, double headroom);
// The window is still there, at the same top and left edge (within a point), and nothing in
// front of it covers the pet's room on its top edge.
bool stillPerchable(const QList<Window> &windows, quint64 id, double top, double minX, double headroom);

} // namespace WindowSurfaces

namespace PetLanes {

// The floor lane of a screen for a pet of that width.
Lane floorLane(const PetScreen &screen, double spriteWidth);
// Under the front-most window that can be hung from, else under the top bar: the right-hand
// 380 points of the free area's top edge.
Lane hangLane(const PetScreen &screen, const QList<WindowSurfaces::Window> &windows, QSizeF sprite);
// The lane the pet belongs on for its movement; without a screen, `current` is kept (a
// flier gets an air lane over its range).
Lane homeLane(Movement movement, const std::optional<PetScreen> &screen,
              const QList<WindowSurfaces::Window> &windows, QSizeF sprite, const Lane &current);
// The panel's frame around a lane: the lane's range and the extra x values, plus the pet's
// width and 40 points each side; 300 points high over an air lane, else 190; below the line
// for a hanging pet. Edges rounded to whole points.
QRectF stripFrame(const Lane &lane, const QList<double> &including, QSizeF sprite, bool hanging);

} // namespace PetLanes
