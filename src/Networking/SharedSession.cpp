#include "Networking/SharedSession.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace {
SharedSession *s_session = nullptr;

class ReplyWait;

// Every wait not yet over, for the owner of a manager that goes while its calls are under way.
// Main thread only.
QList<ReplyWait *> &liveWaits() {
    static QList<ReplyWait *> waits;
    return waits;
}

// The wait for the end of a reply. The reply's own end finishes it at once; a time-out, a cancel
// or a read that has had enough finishes it a turn of the event loop later, never inside the
// signal that asked for it, and leaves the reply running for its owner to delete, which ends the
// request. An abort would not do: Qt's connection thread may already have sent the reply its
// failure, and an aborted reply that then receives it reports a second error, which Qt refuses
// with a warning. Deleting the reply drops whatever was sent to it.
class ReplyWait {
public:
    explicit ReplyWait(QNetworkReply *reply)
        : m_reply(reply) {
        QObject::connect(reply, &QNetworkReply::finished, &m_ended, &CancelSignal::cancel);
        if (reply->isFinished())
            m_ended.cancel();
        liveWaits().append(this);
    }
    ~ReplyWait() { liveWaits().removeOne(this); }
    ReplyWait(const ReplyWait &) = delete;
    ReplyWait &operator=(const ReplyWait &) = delete;

    QNetworkAccessManager *manager() const { return m_reply ? m_reply->manager() : nullptr; }

    // Ends the wait; `why` is its outcome unless an earlier stop gave one.
    void stop(SharedSession::Outcome why) {
        if (m_outcome == SharedSession::Outcome::Finished)
            m_outcome = why;
        QTimer::singleShot(0, &m_ended, &CancelSignal::cancel);
    }

    // Ends a wait still under way as cancelled at once, not a turn later; returns what tells
    // the waiting coroutine to resume, which it does on that object's next queued call.
    CancelSignal *cancelNow() {
        if (!m_ended.isCancelled()) {
            m_outcome = SharedSession::Outcome::Cancelled;
            m_ended.cancel();
        }
        return &m_ended;
    }

    QCoro::Task<SharedSession::Outcome> ended() {
        if (!m_ended.isCancelled())
            co_await qCoro(&m_ended, &CancelSignal::cancelled);
        co_return m_outcome;
    }

private:
    QPointer<QNetworkReply> m_reply;
    // Fires once, when the wait ends.
    CancelSignal m_ended;
    SharedSession::Outcome m_outcome = SharedSession::Outcome::Finished;
};

QCoro::Task<SharedSession::Outcome> awaitEnd(std::shared_ptr<ReplyWait> wait, int timeoutMs,
                                             CancelToken cancel) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &timer,
                     [wait] { wait->stop(SharedSession::Outcome::TimedOut); });
    timer.start(timeoutMs);
    if (CancelSignal *signal = cancel.signal())
        QObject::connect(signal, &CancelSignal::cancelled, &timer,
                         [wait] { wait->stop(SharedSession::Outcome::Cancelled); });
    co_return co_await wait->ended();
}
} // namespace

// The session goes before the application does: its manager's connection thread must not
// deliver events while the application is being torn down.
SharedSession &SharedSession::shared() {
    if (!s_session) {
        s_session = new SharedSession();
        qAddPostRoutine([] {
            cancelWaits(&s_session->m_network);
            delete s_session;
            s_session = nullptr;
        });
    }
    return *s_session;
}

void SharedSession::cancelWaits(const QNetworkAccessManager *manager) {
    QList<QPointer<CancelSignal>> ended;
    for (ReplyWait *wait : std::as_const(liveWaits())) {
        if (wait->manager() == manager)
            ended.append(wait->cancelNow());
    }
    // Only the waits' own queued calls are delivered: the coroutines resume, and nothing else of
    // the event loop runs early. A wait whose coroutine has ended is gone, and its pointer null.
    for (const QPointer<CancelSignal> &signal : std::as_const(ended)) {
        if (signal)
            QCoreApplication::sendPostedEvents(signal, QEvent::MetaCall);
    }
}

bool SharedSession::isTransportFailure(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= 1 && code < 200) || (code >= 300 && code < 400);
}

SharedSession::SharedSession() {
    m_network.setCookieJar(nullptr);
}

QCoro::Task<SharedSession::Outcome> SharedSession::finish(QNetworkReply *reply, int timeoutMs,
                                                          CancelToken cancel) {
    return awaitEnd(std::make_shared<ReplyWait>(reply), timeoutMs, std::move(cancel));
}

QCoro::Task<SharedSession::Result> SharedSession::get(QNetworkRequest request, int timeoutMs,
                                                      CancelToken cancel, qint64 maxBodyBytes) {
    Result result;
    if (cancel.isCancelled()) {
        result.outcome = Outcome::Cancelled;
        result.error = QNetworkReply::OperationCanceledError;
        result.errorString = QStringLiteral("Operation canceled");
        co_return result;
    }
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    QNetworkReply *reply = m_network.get(request);
    auto wait = std::make_shared<ReplyWait>(reply);
    // A limited read collects the body as it arrives and stops the transfer past the limit.
    auto collected = std::make_shared<QByteArray>();
    auto overLimit = std::make_shared<bool>(false);
    if (maxBodyBytes > 0) {
        QObject::connect(reply, &QIODevice::readyRead, reply,
                         [reply, wait, collected, overLimit, maxBodyBytes] {
                             if (*overLimit)
                                 return;
                             collected->append(reply->read(maxBodyBytes + 1 - collected->size()));
                             if (collected->size() > maxBodyBytes) {
                                 *overLimit = true;
                                 collected->truncate(maxBodyBytes);
                                 wait->stop(Outcome::Finished);
                             }
                         });
    }
    QCoro::Task<Outcome> watched = awaitEnd(wait, timeoutMs, std::move(cancel));
    result.outcome = co_await std::move(watched);
    switch (result.outcome) {
    case Outcome::TimedOut:
        result.error = QNetworkReply::TimeoutError;
        result.errorString = QStringLiteral("Operation timed out");
        break;
    case Outcome::Cancelled:
        result.error = QNetworkReply::OperationCanceledError;
        result.errorString = QStringLiteral("Operation canceled");
        break;
    case Outcome::Finished: {
        result.error = reply->error();
        result.errorString = reply->errorString();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            result.status = status.toInt();
        if (maxBodyBytes <= 0) {
            result.body = reply->readAll();
        } else if (*overLimit) {
            result.error = QNetworkReply::NoError;
            result.errorString.clear();
            result.body = *collected;
            result.truncated = true;
        } else {
            collected->append(reply->read(maxBodyBytes + 1 - collected->size()));
            result.truncated = collected->size() > maxBodyBytes;
            collected->truncate(maxBodyBytes);
            result.body = *collected;
        }
        break;
    }
    }
    reply->deleteLater();
    co_return result;
}
