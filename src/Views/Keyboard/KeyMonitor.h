#pragma once

// A window's key presses seen before the focused control: the handler swallows a key by
// returning true and passes it on otherwise. One monitor watches at most one window; watching
// another, or stop(), removes it from the first. A monitor watching for a layer of the window (an
// overlay, a card) passes every key on while something lies over that layer (KeyLayers).

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QQuickItem;

class KeyMonitor : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(const QKeyEvent &event)>;

    explicit KeyMonitor(Handler handler, QObject *parent = nullptr);
    ~KeyMonitor() override;

    // The window's keys; with a `layer`, only while nothing lies over it.
    void watch(QObject *window, QQuickItem *layer = nullptr);
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
    QPointer<QObject> m_target;
    QPointer<QQuickItem> m_layer;
};
