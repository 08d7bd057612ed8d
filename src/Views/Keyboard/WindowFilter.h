#pragma once

// An event filter kept on one window: the window an item is shown in, for a helper that looks at
// (or takes) the window's input before its items. Set again as the item moves to another window,
// taken off the old one, and off the last one as the helper goes.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <functional>
#include <utility>

class WindowFilter {
public:
    explicit WindowFilter(QObject *filter)
        : m_filter(filter) {}
    ~WindowFilter() {
        QObject::disconnect(m_follow);
        setWindow(nullptr);
    }
    WindowFilter(const WindowFilter &) = delete;
    WindowFilter &operator=(const WindowFilter &) = delete;

    QQuickWindow *window() const { return m_window; }
    // The filter on `window` alone (none: on no window); false when it already was.
    bool setWindow(QQuickWindow *window) {
        if (m_window == window)
            return false;
        if (m_window)
            m_window->removeEventFilter(m_filter);
        m_window = window;
        if (window)
            window->installEventFilter(m_filter);
        return true;
    }
    // The filter on the window `item` is shown in, now and as it moves to another (none: on no
    // window); `moved` is called each time the filter went to another window.
    void follow(QQuickItem *item, std::function<void()> moved = {}) {
        QObject::disconnect(m_follow);
        m_moved = std::move(moved);
        if (item)
            m_follow = QObject::connect(item, &QQuickItem::windowChanged, m_filter,
                                        [this](QQuickWindow *window) { moveTo(window); });
        moveTo(item ? item->window() : nullptr);
    }

private:
    void moveTo(QQuickWindow *window) {
        if (setWindow(window) && m_moved)
            m_moved();
    }

    QObject *const m_filter;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_follow;
    std::function<void()> m_moved;
};
