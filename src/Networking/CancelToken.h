#pragma once

#include <QObject>

#include <memory>

// Emits cancelled() once, when the token is cancelled.
class CancelSignal : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel();

signals:
    void cancelled();

private:
    bool m_cancelled = false;
};

// A handle that lets the owner of a call cancel it. Copies share one state.
// A default-constructed token is inert: it can never be cancelled. Use it on
// the main thread.
class CancelToken {
public:
    CancelToken() = default;
    static CancelToken create();

    void cancel() const;
    bool isCancelled() const;
    // The object that emits cancelled(), or nullptr for an inert token.
    CancelSignal *signal() const { return m_state.get(); }

private:
    std::shared_ptr<CancelSignal> m_state;
};
