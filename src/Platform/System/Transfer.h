#pragma once

// Resumable HTTP transfers for the download manager.
//
// A TransferSession runs one QNetworkAccessManager on a thread of its own. Every callback of
// every transfer is delivered to one TransferDelegate on that thread, one callback at a time and
// in the order the events happened, so the delegate may write files without a lock. The owner
// creates a task (suspended), registers whatever it needs under the task's identifier, then
// resumes it; cancel() stops a task, and its completion then reports a cancellation.
//
// The body reaches the delegate as it comes while the transfer is fast. A slow one (below 16 MiB a
// second) has its bytes gathered and handed over a few times a second, each at most about half a
// second after it came, so that a server's every small send does not cost the session's threads
// a round of their own.
//
// The body of an error answer (400 and up) is skipped, for a few seconds in all at most.
//
// Redirects (301, 302, 303, 307, 308 with a Location) are followed by the session itself, at most
// 50 of them, each hop a GET with the headers meant for its origin. A redirect from https to plain
// http is never followed: the task ends with SecureConnectionRequired.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QThread;
class QTimer;
class TransferWorker;

struct TransferRequest {
    QUrl url;
    // Extra request headers, sent as given on every hop. The session itself adds
    // "Accept-Encoding: identity".
    QList<QPair<QByteArray, QByteArray>> headers;
    // Headers that belong to the origin of `url` (its cookies): sent to that scheme, host and port
    // only, never to another origin a redirect leads to.
    QList<QPair<QByteArray, QByteArray>> sameOriginHeaders;
    // A transfer that receives nothing for this long ends with a time-out error; connecting (a
    // slow handshake, a proxy) is bounded by it too.
    int idleTimeoutMs = 60000;
    // The same from the moment the request is out on an open connection until the answer's body
    // begins (the wait for its head included), where shorter; 0: idleTimeoutMs throughout. A
    // server that takes the request and holds its answer is told sooner than one whose body stops
    // midway.
    int answerTimeoutMs = 0;
    // A transfer still running after this long ends with a time-out error; 0: no limit.
    int totalTimeoutMs = 0;
    // The least rate of the body (LeastRate): from the answer's head on, every window of
    // leastRateWindowMs must bring leastBytesPerSecond on average, or the transfer ends with a
    // time-out error marked `tooSlow`. A server that trickles never falls silent for long; 0: none.
    qint64 leastBytesPerSecond = 0;
    int leastRateWindowMs = 0;
};

struct TransferResponse {
    int statusCode = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    // The Content-Length of the answer, -1 when it has none.
    qint64 expectedContentLength = -1;
    // The file name a Content-Disposition header names, if any (not yet made safe).
    std::optional<QString> suggestedFilename;
    // The URL of the request the task was created with.
    QUrl originalUrl;

    // The first value of a header, compared without regard to case.
    std::optional<QByteArray> header(const QByteArray &name) const;

    // The file name of a Content-Disposition value: filename* (RFC 5987) before filename.
    static std::optional<QString> filenameFromContentDisposition(const QByteArray &value);
};

// A transport failure, with codes of the URL-loading family.
struct TransferError {
    enum Code {
        Unknown = -1,
        Cancelled = -999,
        BackgroundSessionDisconnected = -997,
        BadURL = -1000,
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        DNSLookupFailed = -1006,
        HTTPTooManyRedirects = -1007,
        ResourceUnavailable = -1008,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011,
        UserAuthenticationRequired = -1013,
        CannotParseResponse = -1017,
        InternationalRoamingOff = -1018,
        CallIsActive = -1019,
        DataNotAllowed = -1020,
        RequestBodyStreamExhausted = -1021,
        // A redirect from https to plain http: refused, the rest would travel unprotected.
        SecureConnectionRequired = -1022,
        SecureConnectionFailed = -1200,
        ServerCertificateUntrusted = -1202,
    };

    // The domain of every error the session itself reports.
    static QString urlLoadingDomain() { return QStringLiteral("URLLoading"); }

    QString domain = urlLoadingDomain();
    int code = Unknown;
    QString localizedDescription;
    // A time-out (TimedOut) because the bytes came below the least rate, not because none came.
    bool tooSlow = false;

    static TransferError make(int code);
    // Maps a QNetworkReply::NetworkError (given as its integer value) to a transfer error.
    static TransferError fromNetworkError(int networkError);
};

// The least rate a transfer must keep, for every transfer that has one (the download manager's
// and the client's own update): once started, every window must bring at least the least number
// of bytes on average. The first window that does not calls `tooSlow`, once, and the watch stops.
// A stop (while the owner holds the body back, say) ends the window under way; a start begins a
// fresh one. Lives on the thread of its transfer, whose event loop runs its timer.
class LeastRate : public QObject {
public:
    // No least rate (start() does nothing) when either is 0 or less.
    LeastRate(qint64 bytesPerSecond, int windowMs, std::function<void()> tooSlow, QObject *parent = nullptr);

    // Begins a window unless one runs or the watch has ended.
    void start();
    void stop();
    // Bytes that came.
    void counted(qint64 bytes) { m_bytes += bytes; }

private:
    void windowEnded();

    QTimer *m_window = nullptr;
    qint64 m_least = 0; // bytes a window must bring
    qint64 m_bytes = 0; // in the window under way
    bool m_ended = false;
    std::function<void()> m_tooSlow;
};

// Allow: the body follows. Hold: the body follows once the owner calls TransferSession::release()
// (the answer is kept meanwhile, and the silence it causes is no time-out). Cancel: no body.
enum class ResponseDisposition { Allow, Hold, Cancel };

// Receives the events of every transfer of a session, on the session's thread.
class TransferDelegate {
public:
    virtual ~TransferDelegate() = default;
    // The response head (after redirects). Cancel ends the transfer: no data follows and the
    // completion reports a cancellation.
    virtual ResponseDisposition transferDidReceiveResponse(int taskId, const TransferResponse &response) = 0;
    // The chunk's bytes are the session's buffer: valid only during the call, never kept.
    virtual void transferDidReceiveData(int taskId, const QByteArray &chunk) = 0;
    // Exactly once per resumed task.
    virtual void transferDidComplete(int taskId, const std::optional<TransferError> &error) = 0;
    // The session holds the task back because the network is gone; it starts once it returns.
    virtual void transferIsWaitingForConnectivity(int taskId) = 0;
};

class TransferSession : public QObject {
    Q_OBJECT
public:
    enum class TaskState { Suspended, Running, Canceling, Completed };

    // The delegate must outlive the session.
    explicit TransferSession(TransferDelegate *delegate, QObject *parent = nullptr);
    ~TransferSession() override;

    // Any thread. A new task starts suspended.
    int createTask(const TransferRequest &request);
    void resume(int taskId);
    // Stops the task; its completion reports TransferError::Cancelled. Safe on a finished task.
    void cancel(int taskId);
    // Lets the body of a task whose response was held reach the delegate. Safe on a finished task.
    void release(int taskId);
    TaskState state(int taskId) const;

    // While offline, resumed tasks wait (and the delegate is told) until the network is back.
    void setOnline(bool online);
    bool isOnline() const;

private:
    friend class TransferWorker;
    struct Task {
        TransferRequest request;
        TaskState state = TaskState::Suspended;
        bool resumed = false;
    };

    void markCompleted(int taskId);
    std::optional<Task> task(int taskId) const;

    TransferDelegate *m_delegate;
    QThread *m_thread = nullptr;
    TransferWorker *m_worker = nullptr;
    mutable QMutex m_mutex;
    QHash<int, Task> m_tasks;
    int m_nextId = 1;
    bool m_online = true;
};
