#pragma once

// An event filter kept on one window: the window an item is shown in, for a helper that looks at
// (or takes) the window's input before its items. Set again as the item moves to another window,
// taken off the old one, and off the last one as the helper goes.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class WindowFilter {
public:
    explicit WindowFilter(QObject *filter)
        : m_filter(filter) {}
    ~WindowFilter() { setWindow(nullptr); }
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

private:
    QObject *const m_filter;
    QPointer<QQuickWindow> m_window;
};
