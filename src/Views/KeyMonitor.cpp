/*
 * Hands key presses to a callback through a Qt event filter on one weakly held target.
 */
#include "Views/KeyMonitor.h"

#include <QKeyEvent>

KeyMonitor::KeyMonitor(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {}

KeyMonitor::~KeyMonitor() {
    stop();
}

void KeyMonitor::watch(QObject *window) {
    // Runs before the null check, so watch(nullptr) just stops.
    stop();
    if (!window)
        return;
    m_target = window;
    window->installEventFilter(this);
}

void KeyMonitor::stop() {
    if (m_target)
        m_target->removeEventFilter(this);
    m_target.clear();
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event) {
    // Calling an empty std::function would throw.
    if (watched != m_target || !m_handler)
        return false;
    if (event->type() == QEvent::KeyPress)
        return m_handler(*static_cast<QKeyEvent *>(event));
    return false;
}
