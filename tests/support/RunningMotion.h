#pragma once

// What in a window keeps the event loop ticking: running animations (animators included) and
// running timers, each with the path of the objects that hold it and whether the item it
// belongs to is seen at all: the item and its parents visible, in a window that is shown and not
// minimized, not under an open modal sheet or modal card it is not part of, and at least partly
// inside every clipping item above it (not scrolled out of its page). An animation or timer that
// runs while it is not seen costs frames or wake-ups that nobody sees.

#include <QList>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>

struct RunningMotion {
    QString path;
    bool shown = false;
};

namespace running_motion_detail {

inline QString nameOf(const QObject *object) {
    if (!object->objectName().isEmpty())
        return object->objectName();
    QString type = QString::fromLatin1(object->metaObject()->className());
    const qsizetype qml = type.indexOf(QLatin1String("_QML"));
    if (qml > 0)
        type.truncate(qml);
    return type;
}

inline QString pathOf(const QObject *object) {
    QStringList parts;
    for (const QObject *o = object; o; o = o->parent())
        parts.prepend(nameOf(o));
    return parts.join(u'/');
}

// The item an animation or timer belongs to: its nearest ancestor that is an item.
inline QQuickItem *ownerItem(QObject *object) {
    for (QObject *o = object->parent(); o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o))
            return item;
    return nullptr;
}

inline bool isAnimation(const QObject *object) {
    return object->inherits("QQuickAbstractAnimation");
}

inline bool running(QObject *object) {
    if (isAnimation(object)) {
        // A group's members run with it and are reported through the group.
        if (object->parent() && isAnimation(object->parent()))
            return false;
        return object->property("running").toBool();
    }
    if (object->inherits("QQmlTimer"))
        return object->property("running").toBool();
    if (auto *timer = qobject_cast<QTimer *>(object))
        return timer->isActive() && !timer->isSingleShot();
    return false;
}

inline bool inherits(const QObject *object, const char *typeName) {
    for (const QMetaObject *m = object->metaObject(); m; m = m->superClass())
        if (QByteArray(m->className()).startsWith(typeName))
            return true;
    return false;
}

inline bool within(const QQuickItem *item, const QQuickItem *root) {
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (i == root)
            return true;
    return false;
}

// The roots of what covers the window now: the body of every open modal popup and every modal
// card on screen.
inline QList<QQuickItem *> coversOf(QObject *object, QSet<QObject *> &seen) {
    QList<QQuickItem *> out;
    if (!object || seen.contains(object))
        return out;
    seen.insert(object);
    if (object->inherits("QQuickPopup") && object->property("opened").toBool() &&
        object->property("modal").toBool()) {
        if (auto *content = object->property("contentItem").value<QQuickItem *>();
            content && content->parentItem())
            out << content->parentItem();
    }
    if (auto *item = qobject_cast<QQuickItem *>(object);
        item && item->isVisible() && inherits(item, "ModalCard"))
        out << item;
    for (QObject *child : object->children())
        out << coversOf(child, seen);
    if (auto *item = qobject_cast<QQuickItem *>(object))
        for (QQuickItem *child : item->childItems())
            out << coversOf(child, seen);
    return out;
}

// At least partly inside every clipping item above it.
inline bool insideClips(const QQuickItem *item) {
    const QRectF own(0, 0, item->width(), item->height());
    for (const QQuickItem *above = item->parentItem(); above; above = above->parentItem())
        if (above->clip() &&
            !item->mapRectToItem(above, own).intersects(QRectF(0, 0, above->width(), above->height())))
            return false;
    return true;
}

inline bool seenInWindow(const QQuickItem *owner, QQuickWindow *window, const QList<QQuickItem *> &covers) {
    if (!owner)
        return true;
    if (owner->window() != window)
        return false;
    for (const QQuickItem *i = owner; i; i = i->parentItem())
        if (!i->isVisible())
            return false;
    for (const QQuickItem *cover : covers)
        if (!within(owner, cover))
            return false;
    return insideClips(owner);
}

inline void walk(QObject *object, QQuickWindow *window, const QList<QQuickItem *> &covers,
                 QSet<QObject *> &seen, QList<RunningMotion> &out) {
    if (!object || seen.contains(object))
        return;
    seen.insert(object);
    if (running(object)) {
        const bool windowShown = window->isVisible() && window->visibility() != QWindow::Minimized &&
                                 window->visibility() != QWindow::Hidden;
        out.append({pathOf(object), windowShown && seenInWindow(ownerItem(object), window, covers)});
    }
    const QObjectList children = object->children();
    for (QObject *child : children)
        walk(child, window, covers, seen, out);
    if (auto *item = qobject_cast<QQuickItem *>(object)) {
        const QList<QQuickItem *> items = item->childItems();
        for (QQuickItem *child : items)
            walk(child, window, covers, seen, out);
    }
}

} // namespace running_motion_detail

// Every running animation and timer of the window's objects and items.
inline QList<RunningMotion> runningMotion(QQuickWindow *window) {
    QSet<QObject *> looked;
    QList<QQuickItem *> covers = running_motion_detail::coversOf(window, looked);
    covers << running_motion_detail::coversOf(window->contentItem(), looked);
    QList<RunningMotion> out;
    QSet<QObject *> seen;
    running_motion_detail::walk(window, window, covers, seen, out);
    running_motion_detail::walk(window->contentItem(), window, covers, seen, out);
    return out;
}

// The paths of those that run while not drawn, one a line; empty when there are none.
inline QString runningUnseen(QQuickWindow *window) {
    QStringList paths;
    for (const RunningMotion &m : runningMotion(window))
        if (!m.shown)
            paths << m.path;
    return paths.join(u'\n');
}

// Waits (with `wait`, which runs the event loop until its condition holds or it gives up) until
// `done` holds, while the window draws at most `frames` frames. What moves in steps draws a frame a
// step however slowly a loaded machine brings them, so the budget holds there too; what moves at
// the display's rate spends it within seconds. A wait in which nothing is drawn fails as well.
inline bool withinFrames(QQuickWindow *window, const std::function<bool()> &done, int frames,
                         const std::function<bool(const std::function<bool()> &)> &wait) {
    int drawn = 0;
    const QMetaObject::Connection counting =
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] { ++drawn; });
    const auto stopCounting = qScopeGuard([&] { QObject::disconnect(counting); });
    for (;;) {
        const int before = drawn;
        const bool drew = wait([&] { return done() || drawn != before; });
        if (done())
            return true;
        if (!drew || drawn > frames)
            return false;
    }
}
