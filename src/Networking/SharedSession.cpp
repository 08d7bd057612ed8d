#include "Networking/SharedSession.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QTimer>

#include <memory>

namespace {
SharedSession *s_session = nullptr;

// Stops a reply from the event loop: abort() finishes the reply at once, and the waiting call
// must not resume inside the signal that asked for the stop. A reply that has failed meanwhile
// ends by itself, and so does an answer with an error status unless `evenAnErrorAnswer`: Qt
// reports that answer's error once its body is in, from its own thread, and a reply aborted before
// then reports a second error, which Qt refuses with a warning.
void stopLater(QNetworkReply *reply, bool evenAnErrorAnswer) {
    QMetaObject::invokeMethod(
        reply,
        [reply, evenAnErrorAnswer] {
            if (reply->isFinished() || reply->error() != QNetworkReply::NoError)
                return;
            if (!evenAnErrorAnswer &&
                reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400)
                return;
            reply->abort();
        },
        Qt::QueuedConnection);
}
} // namespace

// The session goes before the application does: its manager's connection thread must not
// deliver events while the application is being torn down.
SharedSession &SharedSession::shared() {
    if (!s_session) {
        s_session = new SharedSession();
        qAddPostRoutine([] {
            delete s_session;
            s_session = nullptr;
        });
    }
    return *s_session;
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
    auto outcome = std::make_shared<Outcome>(Outcome::Finished);

    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, outcome] {
        if (*outcome == Outcome::Finished)
            *outcome = Outcome::TimedOut;
        stopLater(reply, true);
    });
    timer.start(timeoutMs);
    if (CancelSignal *signal = cancel.signal()) {
        QObject::connect(signal, &CancelSignal::cancelled, reply, [reply, outcome] {
            if (*outcome == Outcome::Finished)
                *outcome = Outcome::Cancelled;
            stopLater(reply, false);
        });
    }

    co_await qCoro(reply).waitForFinished();
    timer.stop();
    co_return *outcome;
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
    // A limited read collects the body as it arrives and stops the transfer past the limit.
    auto collected = std::make_shared<QByteArray>();
    auto overLimit = std::make_shared<bool>(false);
    if (maxBodyBytes > 0) {
        QObject::connect(reply, &QIODevice::readyRead, reply, [reply, collected, overLimit, maxBodyBytes] {
            if (*overLimit)
                return;
            collected->append(reply->read(maxBodyBytes + 1 - collected->size()));
            if (collected->size() > maxBodyBytes) {
                *overLimit = true;
                collected->truncate(maxBodyBytes);
                stopLater(reply, true);
            }
        });
    }
    QCoro::Task<Outcome> watched = finish(reply, timeoutMs, std::move(cancel));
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
