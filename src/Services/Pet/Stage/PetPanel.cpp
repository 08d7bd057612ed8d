#include "Services/Pet/Stage/PetPanel.h"

#include "Services/Pet/Stage/PetStage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <cmath>

namespace {

// Clears `region` of the painter's device, which is then clipped to it and drawn over.
void clear(QPainter &painter, const QRegion &region) {
    painter.setClipRegion(region);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect &r : region)
        painter.fillRect(r, Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

} // namespace

PetPanel::PetPanel(PetStage &stage, PetPanelShell &shell, Input input, std::function<double()> primaryHeight)
    : m_stage(stage)
    , m_shell(shell)
    , m_input(std::move(input))
    , m_primaryHeight(std::move(primaryHeight)) {
    QSurfaceFormat format = this->format();
    format.setAlphaBufferSize(8);
    setFormat(format);
    setTitle(QStringLiteral("حیوان خانگی ریوزیز"));
    m_driver.setSingleShot(true);
    m_driver.setTimerType(Qt::PreciseTimer);
    connect(&m_driver, &QTimer::timeout, this, [this] { frame(); });
    m_placeTimeout.setSingleShot(true);
    connect(&m_placeTimeout, &QTimer::timeout, this, [this] { placed(); });
    create();
    m_shell.prepare(this);
    m_prepared = true;
}

PetPanel::~PetPanel() {
    m_driver.stop();
}

void PetPanel::place(const QRectF &frame, bool pictureMoves) {
    const double height = m_primaryHeight();
    const QRectF desktop = PetScreenSpace::toDesktop(frame, height);
    const QRect rect(int(std::lround(desktop.x())), int(std::lround(desktop.y())),
                     std::max(1, int(std::lround(desktop.width()))),
                     std::max(1, int(std::lround(desktop.height()))));
    if (geometry() == rect) {
        refresh();
        return;
    }
    // What the window shows stays where it is in the window when it moves: a picture laid out
    // anew would show where the window goes before the new one is drawn, and the new one would
    // show where the window was before the window manager moves it.
    if (!pictureMoves && isExposed() && rect.topLeft() != geometry().topLeft()) {
        clearNow();
        m_awaiting = rect;
        m_placeTimeout.start(250);
    } else if (pictureMoves && isExposed() && rect.size() != geometry().size()) {
        // Carried into a frame of another size: the picture shown goes along with the window, at
        // its top left (where the window keeps its pixels and its cut as it changes size), until
        // the new one is drawn at the new size and place. Drawn at once, the new picture would land
        // in the window of the old size, cut off where the window is still too small.
        m_awaiting = rect;
        m_placeTimeout.start(250);
    } else if (m_awaiting) {
        m_awaiting = rect;
    }
    setGeometry(rect);
    refresh();
}

void PetPanel::clearNow() {
    m_blank = true;
    m_driver.stop();
    m_frameAt = m_stage.now();
    if (!m_shell.composited(this) && putsPixels() && m_paintedComposited == false &&
        m_picture.size() == size() * devicePixelRatio()) {
        ++m_frames;
        const QRegion pixels = drawSolid(QRect(QPoint(0, 0), size()), *m_frameAt);
        m_frameAt.reset();
        drawn(false, m_stage.now());
        m_shell.putPixels(this, m_picture, pixels);
    } else {
        update();
        QEvent now(QEvent::UpdateRequest);
        QRasterWindow::event(&now);
    }
    m_blank = false;
}

void PetPanel::placed() {
    if (!m_awaiting)
        return;
    m_awaiting.reset();
    m_placeTimeout.stop();
    update();
}

void PetPanel::refresh() {
    if (!m_driver.isActive() || m_driver.remainingTime() > 16)
        m_driver.start(0);
}

void PetPanel::exposeEvent(QExposeEvent *) {
    // What an expose shows anew is drawn for the paint event that Qt sends after it (see event()).
}

void PetPanel::exposed(const QRegion &region) {
    // Only what came back into sight is drawn again; the first picture, or another size, is drawn
    // whole.
    if (!isExposed() || m_awaiting)
        return;
    if (m_paintedSize != size() || region.isEmpty()) {
        update();
        return;
    }
    // Without a compositor every cut that grows the window exposes its new pixels, and a window
    // manager that frames the window grows the frame's cut only after ours: until then the
    // pixels put there were cut away, and the window shows what it held before (black where that
    // was clear). They are put there again at once from the picture, which the cut was made for.
    if (m_paintedComposited == false && m_picture.size() == size() * devicePixelRatio()) {
        if (putsPixels()) {
            m_shell.putPixels(this, m_picture, devicePixels(region));
            ++m_repairs;
            return;
        }
        m_repair += region;
        update(region);
        QEvent now(QEvent::UpdateRequest);
        QRasterWindow::event(&now);
        return;
    }
    update(region);
}

void PetPanel::frame() {
    if (m_awaiting)
        return; // drawn once the window is at its new place
    const double t = m_stage.now();
    const bool composited = m_shell.composited(this);
    m_frameAt = t;
    if (m_paintedComposited != composited || m_paintedSize != size()) {
        update(); // drawn another way, or another size: all of it
        return;
    }
    const QRegion area = changedArea(m_drawnBoxes, m_stage.drawnBoxes(t), height());
    if (area.isEmpty()) {
        scheduleNext(composited); // nothing drawn before or now
        return;
    }
    // Without a compositor the frame is drawn into the picture and its pixels put onto the
    // window at once, after the cut they were drawn for: no paint through the toolkit's buffer,
    // which would wait for the server to have read the last frame before drawing the next.
    if (!composited && putsPixels()) {
        m_frameAt.reset();
        ++m_frames;
        const QRegion pixels = drawSolid(area, t);
        drawn(false, t);
        m_shell.putPixels(this, m_picture, pixels);
        scheduleNext(false);
        return;
    }
    update(area);
}

bool PetPanel::putsPixels() {
    if (!m_puts)
        m_puts = m_shell.putPixels(this, QImage(), QRegion());
    return *m_puts;
}

QRegion PetPanel::devicePixels(const QRegion &region) const {
    const double ratio = devicePixelRatio();
    const QRect bounds(QPoint(0, 0), size() * ratio);
    QRegion out;
    for (const QRect &r : region)
        out += QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio)
                   .toAlignedRect()
                   .intersected(bounds);
    return out;
}

QRegion PetPanel::drawSolid(const QRegion &area, double at) {
    // Drawn whole into a picture of its own, whose pixels then give the window's shape; the
    // picture keeps what lies outside the area.
    const double ratio = devicePixelRatio();
    const QSize pixels = size() * ratio;
    QRegion redraw = area;
    QRegion painted = m_painted;
    if (m_picture.size() != pixels || m_paintedComposited != false) {
        // A new picture: nothing of the last one's outline stays (it may have been wider).
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        redraw = QRect(QPoint(0, 0), size());
        painted = QRegion();
    }
    m_picture.setDevicePixelRatio(ratio);
    {
        QPainter painter(&m_picture);
        clear(painter, redraw);
        if (!m_blank)
            m_stage.paintSolid(painter, height(), at);
    }
    // Every pixel drawn again is made whole or clear and counted, wherever a layer put it (a
    // bubble popping in draws past its box); the rest of the picture kept its pixels.
    const QRegion within = devicePixels(redraw);
    for (const QRect &r : within) {
        painted -= r;
        painted += PetPixels::solidify(m_picture, r);
    }
    m_painted = painted;
    return within;
}

void PetPanel::drawn(bool composited, double at) {
    m_drawnBoxes = m_blank ? QList<QRectF>() : m_stage.drawnBoxes(at);
    m_paintedComposited = composited;
    m_paintedSize = size();
    updateInputRegion(composited);
}

QRegion PetPanel::changedArea(const QList<QRectF> &before, const QList<QRectF> &now, double height) {
    QRegion area;
    for (const QList<QRectF> *boxes : {&before, &now})
        for (const QRectF &box : *boxes)
            area += QRectF(box.x(), height - box.y() - box.height(), box.width(), box.height())
                        .toAlignedRect()
                        .adjusted(-1, -1, 1, 1);
    return area;
}

void PetPanel::paintEvent(QPaintEvent *event) {
    const QRegion area = event->region();
    const bool composited = m_shell.composited(this);
    // Exposed pixels of the picture as it is: put back, nothing drawn anew.
    if (!m_frameAt && !composited && m_paintedComposited == false && (area - m_repair).isEmpty()) {
        m_repair -= area;
        QPainter painter(this);
        painter.setClipRegion(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), m_picture);
        ++m_repairs;
        return;
    }
    m_repair -= area;
    ++m_frames;
    const double at = m_frameAt.value_or(m_stage.now());
    m_frameAt.reset();
    if (composited) {
        QPainter painter(this);
        clear(painter, area);
        if (!m_blank)
            m_stage.paint(painter, height(), at);
        m_painted = QRegion();
    } else {
        drawSolid(area, at);
        QPainter painter(this);
        painter.setClipRegion(area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), m_picture);
    }
    drawn(composited, at);
    // The toolkit puts the picture's pixels on the window once this returns.
    if (composited)
        m_shell.blendedPictureDrawn(this, [this, at, blank = m_blank] {
            QImage picture(size() * devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(devicePixelRatio());
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            if (!blank)
                m_stage.paint(painter, height(), at);
            return picture;
        });
    if (!m_blank)
        scheduleNext(composited);
}

void PetPanel::scheduleNext(bool composited) {
    const double next = m_stage.settle(!composited);
    if (next == 0) {
        constexpr double ahead = 0.05;
        const double t = m_stage.now();
        const double pace = framePace(m_stage.drawnBoxes(t), m_stage.drawnBoxes(t + ahead), ahead,
                                      ceilingRate, composited ? floorRate : solidFloorRate);
        m_driver.start(std::max(1, int(std::lround(pace * 1000))));
    } else if (std::isfinite(next)) {
        m_driver.start(std::max(1, int(std::ceil(next * 1000))));
    } else {
        m_driver.stop();
    }
}

double PetPanel::framePace(const QList<QRectF> &now, const QList<QRectF> &later, double ahead,
                           double fastestRate, double floor) {
    const double fastest = 1.0 / fastestRate;
    if (now.size() != later.size() || ahead <= 0)
        return fastest;
    double moved = 0; // pixels, the largest change of any edge
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QRectF &a = now[i];
        const QRectF &b = later[i];
        moved = std::max({moved, std::abs(a.left() - b.left()), std::abs(a.right() - b.right()),
                          std::abs(a.top() - b.top()), std::abs(a.bottom() - b.bottom())});
    }
    const double slowest = 1.0 / floor;
    if (moved <= 0)
        return slowest;
    return std::clamp(ahead / moved, fastest, slowest);
}

void PetPanel::updateInputRegion(bool composited) {
    QRegion region;
    const double h = height();
    for (const QRectF &box : std::as_const(m_drawnBoxes)) {
        const QRectF flipped(box.x(), h - box.y() - box.height(), box.width(), box.height());
        region += flipped.toAlignedRect();
    }
    if (region != m_inputRegion) {
        m_inputRegion = region;
        m_shell.setInputRegion(this, region);
    }
    if (composited) {
        m_shaped.reset();
        return;
    }
    // In the shell's pixels: undo the device pixel ratio it applies itself.
    const double ratio = devicePixelRatio();
    QRegion points;
    for (const QRect &r : std::as_const(m_painted))
        points += QRectF(r.x() / ratio, r.y() / ratio, r.width() / ratio, r.height() / ratio).toAlignedRect();
    const QRegion shape = qFuzzyCompare(ratio, 1.0) ? m_painted : points;
    // Cut again only when the painted pixels changed: every cut makes the server expose what lies
    // below. The cut goes out just before the picture's pixels, which follow it at once.
    if (m_shaped == shape)
        return;
    m_shaped = shape;
    ++m_cuts;
    m_shell.setDrawnRegion(this, shape);
}

QPointF PetPanel::toPanel(QPointF p) const {
    return QPointF(p.x(), height() - p.y());
}

QPointF PetPanel::toPet(QPointF g) const {
    return QPointF(g.x(), m_primaryHeight() - g.y());
}

void PetPanel::mouseMoveEvent(QMouseEvent *event) {
    const QPointF global = event->globalPosition();
    const double dx = m_haveLast ? global.x() - m_lastGlobal.x() : 0;
    m_lastGlobal = global;
    m_haveLast = true;
    if (event->buttons() & Qt::LeftButton) {
        if (m_input.dragged)
            m_input.dragged(toPet(global));
        return;
    }
    if (m_input.moved)
        m_input.moved(toPanel(event->position()), dx, toPet(global));
}

void PetPanel::mousePressEvent(QMouseEvent *event) {
    const QPointF point = toPanel(event->position());
    const QPointF global = toPet(event->globalPosition());
    if (event->button() == Qt::RightButton) {
        if (m_input.rightPressed)
            m_input.rightPressed(point, global);
        return;
    }
    m_clicks = 1;
    if (event->button() == Qt::LeftButton && m_input.pressed)
        m_input.pressed(point, 1, global);
}

void PetPanel::mouseDoubleClickEvent(QMouseEvent *event) {
    m_clicks = 2;
    if (event->button() == Qt::LeftButton && m_input.pressed)
        m_input.pressed(toPanel(event->position()), 2, toPet(event->globalPosition()));
}

void PetPanel::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && m_input.released)
        m_input.released(m_clicks);
}

bool PetPanel::event(QEvent *event) {
    // Qt follows every expose with a paint event of the region shown anew, which a raster window
    // would answer by drawing the whole window at once: a second frame for each cut that grows
    // the window. The region is drawn with the next frame instead.
    if (event->type() == QEvent::Paint) {
        exposed(static_cast<QPaintEvent *>(event)->region());
        return true;
    }
    // A compositor came or went (the shell asks for a picture): all of it, drawn the new way.
    if (event->type() == QEvent::UpdateRequest && m_paintedComposited &&
        *m_paintedComposited != m_shell.composited(this))
        update();
    // The window manager put the window where it was asked to (or somewhere of its own, which
    // the timeout lets the picture follow).
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && m_awaiting &&
        geometry() == *m_awaiting)
        placed();
    if (event->type() == QEvent::Leave) {
        m_haveLast = false;
        if (m_input.exited)
            m_input.exited();
    }
    return QRasterWindow::event(event);
}
