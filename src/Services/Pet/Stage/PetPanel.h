#pragma once

// The pet's floating window: a transparent raster window that draws the pet's stage and hands the
// pointer to its controller. One timer drives the drawing: while something moves it runs at one
// frame for each pixel of motion of the fastest layer (the pixel art shows nothing in between),
// between a ceiling (a faster walk steps a little more than a pixel a frame) and a floor for fades,
// wakes once for the next frame change of a frame loop, and stops when nothing is due. Each frame
// draws again only where layers were or are (the rest of the window keeps its pixels). After each
// drawing the window's input region follows the drawn layers, so clicks elsewhere reach the windows
// below. Where no compositor blends the window with what lies below, every picture is drawn whole
// (no dimming, see PetStage::paintSolid) and the window is cut to its painted pixels, so nothing
// dark shows around the pet; a fade then shows nothing, so it sets no pace, and the window is cut
// again only when its painted pixels change.

#include "Platform/System/PetDesktop.h"

#include <QRasterWindow>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <optional>

class PetStage;

class PetPanel final : public QRasterWindow {
    Q_OBJECT
public:
    struct Input {
        std::function<void(QPointF point, double dx, QPointF global)> moved;
        std::function<void()> exited;
        std::function<void(QPointF point, int clicks, QPointF global)> pressed;
        std::function<void(QPointF global)> dragged;
        std::function<void(int clicks)> released;
        std::function<void(QPointF point, QPointF global)> rightPressed;
    };

    // `primaryHeight` gives the primary screen's height, which turns desktop points into the pet's
    // y-up coordinates.
    PetPanel(PetStage &stage, PetPanelShell &shell, Input input, std::function<double()> primaryHeight);
    ~PetPanel() override;

    // Places the panel at a frame in pet coordinates (y up). `pictureMoves`: what the window shows
    // goes along with it (a held pet carried), also into a frame of another size, where the new
    // picture is drawn once the window manager has put the window there (or a moment has passed).
    // Otherwise, when the window moves while shown, it is cleared first and draws nothing until
    // the window manager has put it at its new place: a moved window never shows its old picture,
    // nor its new one where it was.
    void place(const QRectF &frame, bool pictureMoves = false);
    // Whether the panel waits for its window to be put at its new place before it draws.
    bool awaitingPlace() const { return m_awaiting.has_value(); }
    // Asks for a new picture soon.
    void refresh();
    // Frames drawn since creation.
    quint64 framesDrawn() const { return m_frames; }
    // Times the window was cut anew (without a compositor), and exposed pixels put back from the
    // picture without drawing.
    quint64 cutsMade() const { return m_cuts; }
    quint64 repairs() const { return m_repairs; }
    // The painted pixels of the last picture drawn without a compositor (window coordinates, y
    // down); empty while a compositor blends the window.
    QRegion paintedRegion() const { return m_painted; }
    // The boxes of the layers drawn in the last picture (window coordinates, y down), which take
    // the pointer.
    QRegion inputRegion() const { return m_inputRegion; }
    // The picture those pixels come from (device pixels); null while a compositor blends the window.
    QImage solidPicture() const { return m_paintedComposited == false ? m_picture : QImage(); }

    // The fastest pace of drawing, frames per second. A walk of 40 to 60 pixels a second then steps
    // two pixels now and then, which does not show at this pace; a frame for every pixel cost
    // half as much again, for every species, with a compositor and without.
    static constexpr double ceilingRate = 30;
    // The slowest pace of drawing while something moves, frames per second: fades and turns that
    // move no box still step this often.
    static constexpr double floorRate = 15;
    // The same without a compositor, where fades show nothing: only what moves no box at all.
    static constexpr double solidFloorRate = 2;
    // Seconds to the next frame while something moves: the time the fastest drawn box (`now`, and
    // the same boxes `ahead` seconds later) takes to move a pixel, between one frame of `fastestRate`
    // and one of `floor` (when no box moves: one of `floor`); boxes that come or go draw at the
    // fastest pace.
    static double framePace(const QList<QRectF> &now, const QList<QRectF> &later, double ahead,
                            double fastestRate, double floor = floorRate);
    // What a frame draws again: the boxes drawn before and now (y up, `height` high), in window
    // coordinates (y down), a pixel wider on every side for glows and smoothing.
    static QRegion changedArea(const QList<QRectF> &before, const QList<QRectF> &now, double height);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool event(QEvent *event) override;
    void exposeEvent(QExposeEvent *event) override;

private:
    // Asks for what an expose showed anew (empty: all of it) to be drawn with the next frame.
    void exposed(const QRegion &region);
    // The timer's frame: asks for the changed area to be drawn at the stage's time now.
    void frame();
    // Sets the timer for the next frame after a picture (none when nothing is due).
    void scheduleNext(bool composited);
    QPointF toPanel(QPointF windowPoint) const;
    QPointF toPet(QPointF globalPoint) const;
    // After a picture: the input region, and without a compositor the cut.
    void updateInputRegion(bool composited);
    // Draws `area` of the picture of a window no compositor blends (all of it when the picture
    // is new), solid; the device pixels it drew again.
    QRegion drawSolid(const QRegion &area, double at);
    // A picture drawn at stage time `at`: its boxes kept, the input region and cut follow.
    void drawn(bool composited, double at);
    // Draws a picture with nothing in it at once, pixels and cut (before the window moves).
    void clearNow();
    // The window is where it was last asked to be: the picture there is drawn.
    void placed();
    // Whether the shell puts the picture's pixels onto the window itself (asked once).
    bool putsPixels();
    // A region of the window in device pixels, within the window.
    QRegion devicePixels(const QRegion &region) const;

    PetStage &m_stage;
    PetPanelShell &m_shell;
    Input m_input;
    std::function<double()> m_primaryHeight;
    QTimer m_driver;
    QRegion m_inputRegion;
    QRegion m_painted;
    QImage m_picture;                // the picture of a window no compositor blends, drawn before it is shown
    std::optional<QRegion> m_shaped; // what the window was last cut to (none: not cut since drawn blended)
    QRegion m_repair;                // exposed, to be put back from the picture
    QList<QRectF> m_drawnBoxes;      // the boxes of the last picture (stage coordinates)
    std::optional<bool> m_paintedComposited; // how the last picture was drawn
    QSize m_paintedSize;                     // the window's size then
    std::optional<double> m_frameAt;         // the stage time the asked-for frame shows
    bool m_prepared = false;
    bool m_blank = false;            // the picture drawn now holds nothing
    std::optional<QRect> m_awaiting; // the window's new place, until the window is there
    QTimer m_placeTimeout;           // ends the wait when no window manager answers
    std::optional<bool> m_puts;      // whether the shell puts pixels (asked once)
    QPointF m_lastGlobal;
    bool m_haveLast = false;
    int m_clicks = 1;
    quint64 m_frames = 0;
    quint64 m_cuts = 0;
    quint64 m_repairs = 0;
};
