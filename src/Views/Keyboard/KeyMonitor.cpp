/*
 * An event filter on the watched window hands key presses to the handler, asking KeyLayers afresh
 * at each press whether the layer is covered.
 */
#include "Views/Keyboard/KeyMonitor.h"

#include "Views/Keyboard/KeyLayers.h"

#include <QKeyEvent>
#include <QQuickItem>

KeyMonitor::KeyMonitor(Handler handler, QObject *parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {}

KeyMonitor::~KeyMonitor() {
    stop();
}

void KeyMonitor::watch(QObject *window, QQuickItem *layer) {
    // Comes before the null check, so watching null just ends the current watch.
    stop();
    if (!window)
        return;
    m_target = window;
    m_layer = layer;
    window->installEventFilter(this);
}

void KeyMonitor::stop() {
    if (m_target)
        m_target->removeEventFilter(this);
    m_target.clear();
    m_layer.clear();
}

bool KeyMonitor::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_target || !m_handler)
        return false;
    // Without a layer, or once it is destroyed, no cover holds presses back.
    if (event->type() == QEvent::KeyPress && !(m_layer && KeyLayers::coveredFor(m_layer)))
        return m_handler(*static_cast<QKeyEvent *>(event));
    return false;
}
