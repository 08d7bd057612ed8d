/*
 * Decides when the pictures visible in a view have come in, or have been waited for long enough.
 * Activation starts the limit and waits for one drawn frame; check() then collects the busy
 * pictures and watches them, and each change queues another check through m_look. Finding none
 * left, or reaching the limit, settles it, which ends the watching until it is deactivated and
 * activated again.
 */
#include "Views/Components/Pictures/PicturesInView.h"

#include "Views/Components/Pictures/RemoteImageView.h"

#include <QQuickWindow>

namespace {

// Walks the item tree in scene coordinates. A hidden or fully transparent item rules out
// everything beneath it, and the walk does not go inside a picture.
void collect(QQuickItem *item, const QRectF &seen, QList<RemoteImageView *> &out) {
    if (!item || !item->isVisible() || item->opacity() <= 0)
        return;
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (auto *picture = qobject_cast<RemoteImageView *>(item)) {
        if (picture->busy() && box.intersects(seen))
            out << picture;
        return;
    }
    // Only a clipping item narrows the area. If `seen` covers y 0 to 800 and a clipping list spans
    // 600 to 1000, its children are tested against 600 to 800, so a picture at 850 is not awaited.
    const QRectF inner = item->clip() ? seen.intersected(box) : seen;
    if (inner.isEmpty())
        return;
    for (QQuickItem *child : item->childItems())
        collect(child, inner, out);
}

} // namespace

PicturesInView::PicturesInView(QObject *parent)
    : QObject(parent) {
    m_look.setSingleShot(true);
    m_look.setInterval(0);
    connect(&m_look, &QTimer::timeout, this, &PicturesInView::check);
    m_limit.setSingleShot(true);
    m_limit.setInterval(1500);
    connect(&m_limit, &QTimer::timeout, this, [this] { setSettled(true); });
}

QList<RemoteImageView *> PicturesInView::awaited(QQuickItem *scope, QQuickItem *view) {
    QList<RemoteImageView *> out;
    if (!scope || !view)
        return out;
    collect(scope, view->mapRectToScene(QRectF(0, 0, view->width(), view->height())), out);
    return out;
}

void PicturesInView::setScope(QQuickItem *scope) {
    if (m_scope == scope)
        return;
    m_scope = scope;
    emit scopeChanged();
    lookAgain();
}

void PicturesInView::setView(QQuickItem *view) {
    if (m_view == view)
        return;
    m_view = view;
    emit viewChanged();
    lookAgain();
}

void PicturesInView::lookAgain() {
    // Before the first frame, the first look is still to come.
    if (m_active && !m_settled && !m_frame)
        m_look.start();
}

void PicturesInView::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    // Drops a frame still awaited from an earlier activation.
    disconnect(m_frame);
    if (active) {
        m_limit.start();
        QQuickWindow *window = m_view ? m_view->window() : nullptr;
        if (!window) {
            // With no window there is no frame to wait for, so the look is only queued and `drawn`
            // stays false.
            m_look.start();
            return;
        }
        m_frame = connect(window, &QQuickWindow::frameSwapped, this, [this] {
            // Only the first frame counts; clearing m_frame also lets lookAgain() work from now
            // on.
            disconnect(m_frame);
            setDrawn(true);
            check();
        });
        // Asks for a frame, since an idle window might not draw one by itself.
        window->update();
    } else {
        m_limit.stop();
        m_look.stop();
        forget();
        setSettled(false);
        setDrawn(false);
    }
}

void PicturesInView::setDrawn(bool drawn) {
    if (m_drawn == drawn)
        return;
    m_drawn = drawn;
    emit drawnChanged();
}

void PicturesInView::setLimitMs(int ms) {
    if (m_limit.interval() == ms)
        return;
    m_limit.setInterval(ms);
    emit limitMsChanged();
}

void PicturesInView::check() {
    // The old watches go first, or a picture still awaited would be connected twice.
    forget();
    if (!m_active || m_settled || !m_scope || !m_view)
        return;
    const QList<RemoteImageView *> waiting = awaited(m_scope, m_view);
    if (waiting.isEmpty()) {
        setSettled(true);
        return;
    }
    // Looked at again as any of them comes in (or goes).
    for (RemoteImageView *picture : waiting) {
        // Restarting the 0 ms single-shot timer merges several changes in one turn into a single
        // check.
        m_watched << connect(picture, &RemoteImageView::busyChanged, &m_look, qOverload<>(&QTimer::start));
        m_watched << connect(picture, &QObject::destroyed, &m_look, qOverload<>(&QTimer::start));
    }
}

void PicturesInView::setSettled(bool settled) {
    // Done even if already settled, so no timer or watch is left running.
    if (settled) {
        m_limit.stop();
        m_look.stop();
        forget();
    }
    if (m_settled == settled)
        return;
    m_settled = settled;
    emit settledChanged();
}

void PicturesInView::forget() {
    for (const QMetaObject::Connection &c : std::as_const(m_watched))
        disconnect(c);
    m_watched.clear();
}
