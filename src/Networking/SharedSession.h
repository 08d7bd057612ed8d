#pragma once

#include "Networking/CancelToken.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroTask>

// The plain HTTP session for requests outside the service's API (release-notes
// pages, DNS-over-HTTPS queries): no cookies, no client headers. Main thread.
class SharedSession {
public:
    enum class Outcome { Finished, TimedOut, Cancelled };

    struct Result {
        Outcome outcome = Outcome::Finished;
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString errorString;
        // Absent when no HTTP answer arrived.
        std::optional<int> status;
        QByteArray body;
        // The answer went on past the reader's limit: `body` holds its first bytes only.
        bool truncated = false;
    };

    static SharedSession &shared();

    // Network-level failures (no usable answer), as opposed to the HTTP
    // statuses that Qt also reports as errors.
    static bool isTransportFailure(QNetworkReply::NetworkError error);

    // GET with a time limit for the whole request; never throws. With a positive maxBodyBytes
    // the transfer stops once that much has arrived and the answer keeps only those bytes.
    QCoro::Task<Result> get(QNetworkRequest request, int timeoutMs, CancelToken cancel = {},
                            qint64 maxBodyBytes = 0);

    // Awaits the end of a reply of any manager, or timeoutMs, or cancel, and tells which came
    // first. A reply that has not finished is not stopped: its owner deletes it, which ends the
    // request.
    static QCoro::Task<Outcome> finish(QNetworkReply *reply, int timeoutMs, CancelToken cancel);

    // Ends every wait of finish() and get() on a reply of `manager` as Cancelled, and resumes the
    // coroutines that wait before it returns: for an owner whose manager goes, and its replies
    // with it, while calls are under way (they would otherwise wait for good).
    static void cancelWaits(const QNetworkAccessManager *manager);

private:
    SharedSession();
    QNetworkAccessManager m_network;
};
