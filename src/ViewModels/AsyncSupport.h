#pragma once

// Building blocks shared by the screen models: the outcome of one endpoint call
// (never thrown), the bookkeeping that supersedes and aborts running requests,
// a pause that a cancellation cuts short, and a tally of what is still under way.

#include "Networking/APIError.h"
#include "Networking/CancelToken.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <exception>
#include <optional>
#include <utility>

namespace ViewModelSupport {

// What a screen says when the catalogue could not be reached.
inline const QString connectionFailedText = QStringLiteral("اتصال به سرور برقرار نشد.");

// What the screen models of this process have under way: calls that have not come back
// (aborted calls included, until their failure is handled) and pauses that have not ended.
// Both are zero once everything a model started has been answered and dealt with, which is
// what tests wait for before they look at what a late or dropped answer did. Main thread only.
struct Underway {
    int calls = 0;
    int pauses = 0;
    bool idle() const { return calls == 0 && pauses == 0; }
};

inline Underway &underway() {
    static Underway tally;
    return tally;
}

namespace detail {
// Counts one call or pause for as long as the frame that holds it lives.
class Counted {
public:
    explicit Counted(int Underway::*what)
        : m_what(what) {
        ++(underway().*m_what);
    }
    ~Counted() { --(underway().*m_what); }
    Counted(const Counted &) = delete;
    Counted &operator=(const Counted &) = delete;

private:
    int Underway::*m_what;
};
} // namespace detail

// What one call brought: a value, an APIError, or another failure.
template <class T>
struct Outcome {
    std::optional<T> value;
    std::optional<APIError> error;
    bool failedOtherwise = false;

    bool ok() const { return value.has_value(); }
    bool isCancelled() const { return error && error->isCancelled(); }
    // The call waited out the client's whole time-out.
    bool timedOut() const {
        return error && error->kind() == APIError::Kind::Transport &&
               error->transportCode() == QNetworkReply::TimeoutError;
    }
    // The service answered the call, but not with what was asked: a status that is neither a
    // success nor a failure of its own (below 500), a body that does not decode, a redirect
    // refused. The same call made again at once would only be refused again.
    bool refused() const {
        if (!error)
            return false;
        switch (error->kind()) {
        case APIError::Kind::Forbidden:
        case APIError::Kind::Validation:
        case APIError::Kind::RateLimited:
        case APIError::Kind::Decoding:
        case APIError::Kind::Unauthenticated:
        case APIError::Kind::SessionExpired:
            return true;
        case APIError::Kind::Server:
            return error->status() < 500;
        case APIError::Kind::Transport:
            return error->transportCode() == QNetworkReply::TooManyRedirectsError ||
                   error->transportCode() == QNetworkReply::InsecureRedirectError;
        default:
            return false;
        }
    }
    // The Persian text of the failure: the APIError's description when it has
    // one, else the caller's own text.
    QString text(const QString &fallback) const {
        if (error) {
            const QString description = error->errorDescription();
            if (!description.isEmpty())
                return description;
        }
        return fallback;
    }
};

// Awaits a task and turns its result or exception into an Outcome.
template <class T>
QCoro::Task<Outcome<T>> capture(QCoro::Task<T> task) {
    const detail::Counted counted(&Underway::calls);
    Outcome<T> out;
    try {
        T value = co_await task;
        out.value.emplace(std::move(value));
    } catch (const APIError &e) {
        out.error.emplace(e);
    } catch (...) {
        out.failedOtherwise = true;
    }
    co_return out;
}

// Calls an endpoint of an endpoint group held by value in this frame, so the call
// may outlive the screen model that started it. Every argument is taken by value.
template <class Api, class R, class... Params, class... Args>
QCoro::Task<Outcome<R>> call(Api api, QCoro::Task<R> (Api::*endpoint)(Params...), Args... args) {
    QCoro::Task<R> task = (api.*endpoint)(std::move(args)...);
    Outcome<R> out = co_await capture(std::move(task));
    co_return out;
}

// One line of requests of a model: starting a new one supersedes (and aborts) the
// one before; cancel() aborts the running one without superseding it, so its own
// failure handling runs. Destroying the scope aborts whatever still runs.
class RequestScope {
public:
    struct Ticket {
        quint64 generation = 0;
        CancelToken token;
    };

    RequestScope() = default;
    RequestScope(const RequestScope &) = delete;
    RequestScope &operator=(const RequestScope &) = delete;
    ~RequestScope() { m_token.cancel(); }

    Ticket begin() {
        m_token.cancel();
        m_token = CancelToken::create();
        return Ticket{++m_generation, m_token};
    }
    bool isCurrent(const Ticket &ticket) const { return ticket.generation == m_generation; }
    // Aborts the running request; its answer takes the cancellation path.
    void cancel() const { m_token.cancel(); }
    // Aborts the running request and drops whatever it answers.
    void supersede() {
        m_token.cancel();
        ++m_generation;
    }
    // Gives up the load under way, when `running` says one is, for a new one to start: the
    // running load finds itself superseded and leaves its flags to the new one.
    void supersede(bool &running) {
        if (!running)
            return;
        supersede();
        running = false;
    }

private:
    quint64 m_generation = 0;
    CancelToken m_token;
};

// Waits for the given time, or less when the token is cancelled meanwhile.
inline QCoro::Task<void> pause(int ms, CancelToken token) {
    if (token.isCancelled())
        co_return;
    const detail::Counted counted(&Underway::pauses);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    if (CancelSignal *signal = token.signal())
        QObject::connect(signal, &CancelSignal::cancelled, &timer, [&timer] { timer.start(0); });
    timer.start(ms);
    co_await timer;
}

} // namespace ViewModelSupport
