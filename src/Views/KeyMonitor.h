#pragma once

// A window's key presses seen before the focused control: the handler swallows a key by
// returning true and passes it on otherwise. One monitor watches at most one window; watching
// another, or stop(), removes it from the first.

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;

class KeyMonitor : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(const QKeyEvent &event)>;

    explicit KeyMonitor(Handler handler, QObject *parent = nullptr);
    ~KeyMonitor() override;

    void watch(QObject *window);
    void stop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Handler m_handler;
    QPointer<QObject> m_target;
};
