#include "Platform/System/Transfer.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>
#include <utility>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Bytes Qt may hold for one reply before it stops reading the socket. It keeps memory flat
// however large the file, and chunks this small are still in the processor's cache when they
// are written to disk: on loopback 256 KiB beat both 64 KiB and 4 MiB clearly. Each chunk is read
// into one buffer of this size.
constexpr qint64 kReadBufferSize = 256 * 1024;
// A transfer slower than this over the last kRateWindowMs gathers its bytes instead: Qt may hold
// up to kGatherReadBufferSize of them, and they are read once half of that waits, or with the
// first piece that comes kGatherMs or more after the first of them, or, if none does, kGatherMs
// later still. Read as they come, every piece the server sends would wake Qt's network thread a
// second time (to be told the reply has room again) and the delegate would write each; gathered,
// that happens a few times a second, and no timer wakes a transfer whose bytes keep coming.
constexpr qint64 kGatherBelowBytesPerSecond = 16 * 1024 * 1024;
constexpr qint64 kGatherReadBufferSize = 2 * 1024 * 1024;
constexpr int kGatherMs = 250;
constexpr int kRateWindowMs = 1000;
// Redirects one transfer may follow (as many as Qt allows by default).
constexpr int kMaxRedirects = 50;

// The body of a refused error answer that is skipped before the reply is ended anyway, and the
// time it gets in all: a body that trickles must not hold the transfer, however often a byte
// comes.
constexpr qint64 kMaxSkippedErrorBody = 64 * 1024;
constexpr int kSkippedErrorBodyMs = 3000;

// Whether the answer's status is an error (400 and up). Qt reports such an answer's error once its
// body is in, from its own thread; a reply aborted before that event arrives reports two errors,
// the cancellation and then the answer's, and Qt refuses the second with a warning.
bool isErrorAnswer(const QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
}

// Ends a reply early. One that has already failed finishes by itself, and so does an error answer
// (its body is skipped meanwhile), unless `evenAnErrorAnswer`: a time-out, or a body that goes on
// and on, ends it all the same.
void stopReply(QNetworkReply *reply, bool evenAnErrorAnswer = false) {
    if (!reply || reply->isFinished() || reply->error() != QNetworkReply::NoError)
        return;
    if (!evenAnErrorAnswer && isErrorAnswer(reply))
        return;
    reply->abort();
}

// Qt's network layer takes a fresh block for each chunk it reads, of a few hundred KiB and of up
// to kGatherReadBufferSize while a transfer gathers. glibc hands blocks that large straight back to
// the kernel when they are freed, so every chunk is faulted in anew; kept in the process below
// these thresholds, the same pages serve the whole transfer.
void keepChunkMemoryInTheProcess() {
#ifdef __GLIBC__
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, int(2 * kGatherReadBufferSize));
        mallopt(M_TRIM_THRESHOLD, int(4 * kGatherReadBufferSize));
    });
#endif
}

// Whether two addresses share their origin: scheme, host and port (the scheme's default where
// none is given).
bool sameOrigin(const QUrl &a, const QUrl &b) {
    auto defaultPort = [](const QUrl &url) {
        const QString scheme = url.scheme().toLower();
        return scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QString describe(int code) {
    switch (code) {
    case TransferError::Cancelled:
        return QStringLiteral("درخواست لغو شد.");
    case TransferError::BadURL:
        return QStringLiteral("نشانی دانلود نامعتبر است.");
    case TransferError::TimedOut:
        return QStringLiteral("زمان درخواست به پایان رسید.");
    case TransferError::UnsupportedURL:
        return QStringLiteral("نشانی دانلود پشتیبانی نمی‌شود.");
    case TransferError::CannotFindHost:
        return QStringLiteral("سروری با این نام پیدا نشد.");
    case TransferError::CannotConnectToHost:
        return QStringLiteral("اتصال به سرور ممکن نشد.");
    case TransferError::NetworkConnectionLost:
        return QStringLiteral("اتصال شبکه قطع شد.");
    case TransferError::DNSLookupFailed:
        return QStringLiteral("جستجوی نام سرور ناموفق بود.");
    case TransferError::HTTPTooManyRedirects:
        return QStringLiteral("تعداد تغییر مسیرها بیش از حد بود.");
    case TransferError::ResourceUnavailable:
        return QStringLiteral("منبع در دسترس نیست.");
    case TransferError::SecureConnectionRequired:
        return QStringLiteral(
            "سرور دانلود را به یک نشانی ناامن (بدون رمزگذاری) فرستاد؛ برای امنیت، دریافت انجام نشد.");
    case TransferError::NotConnectedToInternet:
        return QStringLiteral("به نظر می‌رسد اتصال اینترنت برقرار نیست.");
    case TransferError::BadServerResponse:
        return QStringLiteral("پاسخ سرور نامعتبر بود.");
    case TransferError::UserAuthenticationRequired:
        return QStringLiteral("سرور واسط احراز هویت می‌خواهد.");
    case TransferError::CannotParseResponse:
        return QStringLiteral("پاسخ سرور خوانا نبود.");
    case TransferError::DataNotAllowed:
        return QStringLiteral("استفاده از شبکه مجاز نیست.");
    case TransferError::SecureConnectionFailed:
        return QStringLiteral("برقراری اتصال امن با سرور ممکن نشد.");
    case TransferError::ServerCertificateUntrusted:
        return QStringLiteral("گواهی امنیتی سرور معتبر نیست.");
    default:
        return QStringLiteral("خطای ناشناخته در شبکه رخ داد.");
    }
}

// "%D9%85" escapes of an RFC 5987 value.
QByteArray percentDecode(const QByteArray &in) {
    return QByteArray::fromPercentEncoding(in);
}
} // namespace

std::optional<QByteArray> TransferResponse::header(const QByteArray &name) const {
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return std::nullopt;
}

std::optional<QString> TransferResponse::filenameFromContentDisposition(const QByteArray &value) {
    // Split into parameters at ';' outside quotes.
    QList<QByteArray> parts;
    QByteArray current;
    bool quoted = false;
    for (int i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '"')
            quoted = !quoted;
        if (c == '\\' && quoted && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
            continue;
        }
        if (c == ';' && !quoted) {
            parts.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    parts.append(current.trimmed());

    std::optional<QString> plain;
    std::optional<QString> extended;
    for (const QByteArray &part : parts) {
        const int eq = part.indexOf('=');
        if (eq <= 0)
            continue;
        const QByteArray key = part.left(eq).trimmed().toLower();
        QByteArray val = part.mid(eq + 1).trimmed();
        if (key == "filename*") {
            // charset'language'percent-encoded
            const int first = val.indexOf('\'');
            const int second = first < 0 ? -1 : val.indexOf('\'', first + 1);
            if (second < 0)
                continue;
            const QByteArray charset = val.left(first).toLower();
            const QByteArray decoded = percentDecode(val.mid(second + 1));
            extended = charset == "iso-8859-1" ? QString::fromLatin1(decoded) : QString::fromUtf8(decoded);
        } else if (key == "filename") {
            if (val.size() >= 2 && val.startsWith('"') && val.endsWith('"')) {
                val = val.mid(1, val.size() - 2);
                QByteArray unescaped;
                for (int i = 0; i < val.size(); ++i) {
                    if (val.at(i) == '\\' && i + 1 < val.size())
                        ++i;
                    unescaped += val.at(i);
                }
                val = unescaped;
            }
            // Servers send raw UTF-8 here more often than anything else.
            plain = QString::fromUtf8(val);
        }
    }
    if (extended && !extended->isEmpty())
        return extended;
    if (plain && !plain->isEmpty())
        return plain;
    return std::nullopt;
}

TransferError TransferError::make(int code) {
    TransferError e;
    e.code = code;
    e.localizedDescription = describe(code);
    return e;
}

TransferError TransferError::fromNetworkError(int networkError) {
    switch (static_cast<QNetworkReply::NetworkError>(networkError)) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError:
        return make(CannotConnectToHost);
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
    // Qt reports a body cut short (a chunked body without its end, for one) as a protocol
    // failure; for a download that is a lost connection, worth another try.
    case QNetworkReply::ProtocolFailure:
        return make(NetworkConnectionLost);
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError:
        return make(CannotFindHost);
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return make(TimedOut);
    case QNetworkReply::OperationCanceledError:
        return make(Cancelled);
    case QNetworkReply::SslHandshakeFailedError:
        return make(SecureConnectionFailed);
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    // Qt's catch-all of the socket layer (an unreachable network, for one).
    case QNetworkReply::UnknownNetworkError:
        return make(NotConnectedToInternet);
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return make(DataNotAllowed);
    case QNetworkReply::TooManyRedirectsError:
        return make(HTTPTooManyRedirects);
    case QNetworkReply::InsecureRedirectError:
        return make(SecureConnectionRequired);
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return make(UserAuthenticationRequired);
    case QNetworkReply::ProtocolUnknownError:
        return make(UnsupportedURL);
    case QNetworkReply::ProtocolInvalidOperationError:
        return make(BadServerResponse);
    case QNetworkReply::NoError:
        return make(Unknown);
    default:
        // HTTP-level errors of Qt (content and server errors) and anything unforeseen.
        return make(BadServerResponse);
    }
}

LeastRate::LeastRate(qint64 bytesPerSecond, int windowMs, std::function<void()> tooSlow, QObject *parent)
    : QObject(parent)
    , m_tooSlow(std::move(tooSlow)) {
    if (bytesPerSecond <= 0 || windowMs <= 0) {
        m_ended = true;
        return;
    }
    m_least = bytesPerSecond * windowMs / 1000;
    m_window = new QTimer(this);
    m_window->setInterval(windowMs);
    QObject::connect(m_window, &QTimer::timeout, this, [this] { windowEnded(); });
}

void LeastRate::start() {
    if (m_ended || m_window->isActive())
        return;
    m_bytes = 0;
    m_window->start();
}

void LeastRate::stop() {
    if (m_window)
        m_window->stop();
}

void LeastRate::windowEnded() {
    if (std::exchange(m_bytes, 0) >= m_least)
        return;
    m_window->stop();
    m_ended = true;
    if (m_tooSlow)
        m_tooSlow();
}

// Lives on the session's thread and owns the network manager there.
class TransferWorker : public QObject {
public:
    TransferWorker(TransferSession *session, TransferDelegate *delegate)
        : m_session(session)
        , m_delegate(delegate) {}

    void start(int id);
    void abortTask(int id);
    void release(int id);
    void setOnline(bool online);
    void shutdown();

private:
    struct Live {
        QNetworkReply *reply = nullptr;
        QTimer *idleTimer = nullptr;
        QElapsedTimer sinceActivity;
        // Whether the bytes are gathered (the transfer is slow), since when bytes wait, the timer
        // that ends a gathering no piece ended, and the bytes read since the speed was measured.
        bool gathering = false;
        QElapsedTimer waitingSince;
        QTimer *gatherTimer = nullptr;
        QElapsedTimer rateWindow;
        qint64 rateWindowBytes = 0;
        QElapsedTimer sinceStart; // of the first hop
        int idleTimeoutMs = 60000;
        int answerTimeoutMs = 0;
        // The request went out on an open connection (a TLS one with its handshake done): the
        // wait for the answer counts from here.
        bool requestSent = false;
        bool bodyBegan = false;         // a byte of the accepted answer's body was handed on
        LeastRate *leastRate = nullptr; // the reply's child
        bool tooSlow = false;
        QUrl originalUrl;
        QUrl url;          // of this hop
        int redirects = 0; // hops before this one
        // Where this hop's redirect leads; its body is skipped and the next hop follows.
        std::optional<QUrl> redirectTo;
        // The Content-Length of the accepted answer (-1: none) and the body bytes handed on.
        qint64 expectedLength = -1;
        qint64 bodyBytes = 0;
        qint64 skippedBytes = 0; // of a refused answer
        bool judged = false;
        bool refused = false;
        bool timedOut = false;
        // The delegate holds the body back until it releases the task; a reply that finished
        // meanwhile finishes once it is released.
        bool held = false;
        bool finishedWhileHeld = false;
    };

    void send(int id, const TransferRequest &transfer, const QUrl &url, int redirects,
              QElapsedTimer sinceStart);
    void followRedirect(int id);
    void onReadyRead(int id);
    void deliver(int id);
    void measureRate(Live &live, qint64 bytes);
    void onFinished(int id);
    void onRequestSent(int id);
    void onIdleCheck(int id);
    void onTooSlow(int id);
    // How long the transfer may be silent now (0 or less: for ever).
    static int silenceLimitMs(const Live &live);
    void onTotalTimeout(int id);
    void judge(int id, Live &live);
    void complete(int id, const std::optional<TransferError> &error);

    TransferSession *m_session;
    TransferDelegate *m_delegate;
    QNetworkAccessManager *m_nam = nullptr;
    QHash<int, Live> m_live;
    QByteArray m_buffer; // what each chunk is read into
    QList<int> m_waiting;
    bool m_online = true;
    bool m_shuttingDown = false;
};

void TransferWorker::start(int id) {
    if (m_shuttingDown)
        return;
    const auto task = m_session->task(id);
    if (!task || m_live.contains(id))
        return;
    if (task->state == TransferSession::TaskState::Canceling) {
        complete(id, TransferError::make(TransferError::Cancelled));
        return;
    }
    if (!m_online) {
        if (!m_waiting.contains(id)) {
            m_waiting.append(id);
            m_delegate->transferIsWaitingForConnectivity(id);
        }
        return;
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    send(id, task->request, task->request.url, 0, sinceStart);
}

// One hop of a transfer: the task's first request, or the GET a redirect leads to.
void TransferWorker::send(int id, const TransferRequest &transfer, const QUrl &url, int redirects,
                          QElapsedTimer sinceStart) {
    if (!m_nam)
        m_nam = new QNetworkAccessManager(this);

    QNetworkRequest request(url);
    for (const auto &[name, value] : transfer.headers)
        request.setRawHeader(name, value);
    // Cookies and the like go to their own origin only (scheme, host and port): a file link that
    // redirects elsewhere, another port of the same host included, must not hand the session to
    // whoever it leads to.
    if (sameOrigin(url, transfer.url))
        for (const auto &[name, value] : transfer.sameOriginHeaders)
            request.setRawHeader(name, value);
    // Qt would otherwise ask for gzip and decode it, and byte counts and ranges would no
    // longer be those of the file.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Qt would carry every header of the first request along a redirect, wherever it leads.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    Live live;
    live.reply = m_nam->get(request);
    live.reply->setReadBufferSize(kReadBufferSize);
    live.originalUrl = transfer.url;
    live.url = url;
    live.redirects = redirects;
    live.sinceStart = sinceStart;
    live.idleTimeoutMs = transfer.idleTimeoutMs;
    live.answerTimeoutMs = transfer.answerTimeoutMs;
    live.leastRate = new LeastRate(
        transfer.leastBytesPerSecond, transfer.leastRateWindowMs, [this, id] { onTooSlow(id); }, live.reply);
    live.sinceActivity.start();
    live.idleTimer = new QTimer(live.reply);
    live.idleTimer->setSingleShot(true);
    QObject::connect(live.idleTimer, &QTimer::timeout, this, [this, id] { onIdleCheck(id); });
    live.gatherTimer = new QTimer(live.reply);
    live.gatherTimer->setSingleShot(true);
    QObject::connect(live.gatherTimer, &QTimer::timeout, this, [this, id] { deliver(id); });
    live.rateWindow.start();
    QObject::connect(live.reply, &QNetworkReply::requestSent, this, [this, id] { onRequestSent(id); });
    QObject::connect(live.reply, &QNetworkReply::readyRead, this, [this, id] { onReadyRead(id); });
    QObject::connect(live.reply, &QNetworkReply::finished, this, [this, id] { onFinished(id); });
    if (const int limit = silenceLimitMs(live); limit > 0)
        live.idleTimer->start(limit);
    if (transfer.totalTimeoutMs > 0) {
        // The limit holds for the whole transfer, redirects included.
        auto *total = new QTimer(live.reply);
        total->setSingleShot(true);
        QObject::connect(total, &QTimer::timeout, this, [this, id] { onTotalTimeout(id); });
        total->start(int(std::max<qint64>(1, transfer.totalTimeoutMs - sinceStart.elapsed())));
    }
    m_live.insert(id, live);
}

void TransferWorker::followRedirect(int id) {
    auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    const Live live = *it;
    m_live.erase(it);
    live.idleTimer->stop();
    live.leastRate->stop();
    live.reply->disconnect(this);
    live.reply->deleteLater();

    const auto task = m_session->task(id);
    if (!task || task->state == TransferSession::TaskState::Canceling) {
        complete(id, TransferError::make(TransferError::Cancelled));
        return;
    }
    if (live.timedOut) {
        complete(id, TransferError::make(TransferError::TimedOut));
        return;
    }
    const QUrl &target = *live.redirectTo;
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        complete(id, TransferError::make(TransferError::UnsupportedURL));
        return;
    }
    const bool lessSafe = live.url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                          scheme == QLatin1String("http");
    if (lessSafe) {
        complete(id, TransferError::make(TransferError::SecureConnectionRequired));
        return;
    }
    if (live.redirects + 1 > kMaxRedirects) {
        complete(id, TransferError::make(TransferError::HTTPTooManyRedirects));
        return;
    }
    send(id, task->request, target, live.redirects + 1, live.sinceStart);
}

int TransferWorker::silenceLimitMs(const Live &live) {
    // Connecting (a slow handshake, a proxy) is bounded by the silence limit alone; the shorter
    // wait for the answer starts once the request is out.
    if (live.bodyBegan || !live.requestSent || live.answerTimeoutMs <= 0)
        return live.idleTimeoutMs;
    return live.idleTimeoutMs > 0 ? std::min(live.idleTimeoutMs, live.answerTimeoutMs) : live.answerTimeoutMs;
}

void TransferWorker::onRequestSent(int id) {
    auto it = m_live.find(id);
    if (it == m_live.end() || it->judged)
        return;
    // Sent again (Qt resends on a fresh connection when a kept one was closed): the wait starts
    // over with it.
    it->requestSent = true;
    it->sinceActivity.restart();
    if (const int limit = silenceLimitMs(*it); limit > 0)
        it->idleTimer->start(limit);
}

void TransferWorker::onIdleCheck(int id) {
    auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    const int limit = silenceLimitMs(*it);
    if (limit <= 0)
        return;
    if (it->held) {
        // The silence is the delegate's own: nothing is read while it holds the body.
        it->sinceActivity.restart();
        it->idleTimer->start(limit);
        return;
    }
    const qint64 quiet = it->sinceActivity.elapsed();
    if (quiet < limit) {
        it->idleTimer->start(int(limit - quiet));
        return;
    }
    it->timedOut = true;
    stopReply(it->reply, true); // finished follows at once, or already comes
}

void TransferWorker::onTooSlow(int id) {
    auto it = m_live.find(id);
    if (it == m_live.end() || it->timedOut)
        return;
    it->timedOut = true;
    it->tooSlow = true;
    stopReply(it->reply, true); // finished follows at once, or already comes
}

void TransferWorker::onTotalTimeout(int id) {
    auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    it->timedOut = true;
    stopReply(it->reply, true); // finished follows at once, or already comes
}

void TransferWorker::judge(int id, Live &live) {
    live.judged = true;
    QNetworkReply *reply = live.reply;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && isRedirect(status.toInt())) {
        const QUrl location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (location.isValid() && !location.isEmpty()) {
            // The body of a redirect is of no use; the next hop starts when this one has ended.
            live.redirectTo = live.url.resolved(location);
            live.refused = true;
            QMetaObject::invokeMethod(
                this, [reply = QPointer<QNetworkReply>(reply)] { stopReply(reply); }, Qt::QueuedConnection);
            return;
        }
    }
    bool allow = false;
    if (status.isValid()) {
        TransferResponse response;
        response.statusCode = status.toInt();
        for (const auto &pair : reply->rawHeaderPairs())
            response.headers.append(pair);
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        response.expectedContentLength = ok ? length : -1;
        live.expectedLength = response.expectedContentLength;
        if (const auto cd = response.header("Content-Disposition"))
            response.suggestedFilename = TransferResponse::filenameFromContentDisposition(*cd);
        response.originalUrl = live.originalUrl;
        const ResponseDisposition disposition = m_delegate->transferDidReceiveResponse(id, response);
        allow = disposition != ResponseDisposition::Cancel;
        live.held = disposition == ResponseDisposition::Hold;
        // The body's least rate holds from its head on, while the delegate does not hold it back.
        if (disposition == ResponseDisposition::Allow)
            live.leastRate->start();
    }
    if (!allow) {
        // An error answer's body is skipped until Qt reports its error, but not for long.
        if (isErrorAnswer(reply))
            QTimer::singleShot(kSkippedErrorBodyMs, reply,
                               [reply = QPointer<QNetworkReply>(reply)] { stopReply(reply, true); });
        // Not an HTTP answer, or refused by the delegate: no data may follow. The abort is
        // queued so that it does not finish the reply inside its own signal.
        live.refused = true;
        QMetaObject::invokeMethod(
            this,
            [this, id] {
                auto it = m_live.find(id);
                if (it != m_live.end())
                    stopReply(it->reply);
            },
            Qt::QueuedConnection);
    }
}

void TransferWorker::onReadyRead(int id) {
    if (m_shuttingDown)
        return;
    auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    it->sinceActivity.restart();
    if (!it->judged) {
        judge(id, *it);
        it = m_live.find(id);
        if (it == m_live.end())
            return;
    }
    QNetworkReply *reply = it->reply;
    if (it->refused) {
        it->skippedBytes += reply->skip(reply->bytesAvailable());
        if (it->skippedBytes > kMaxSkippedErrorBody)
            stopReply(reply, true);
        return;
    }
    if (it->held)
        return; // read once released
    if (!it->gathering || reply->bytesAvailable() >= kGatherReadBufferSize / 2 ||
        (it->waitingSince.isValid() && it->waitingSince.elapsed() >= kGatherMs)) {
        deliver(id);
        return;
    }
    if (!it->waitingSince.isValid()) {
        it->waitingSince.start();
        it->gatherTimer->start(2 * kGatherMs);
    }
}

void TransferWorker::release(int id) {
    if (m_shuttingDown)
        return;
    auto it = m_live.find(id);
    if (it == m_live.end() || !it->held)
        return;
    it->held = false;
    it->sinceActivity.restart();
    it->leastRate->start();
    const bool finished = std::exchange(it->finishedWhileHeld, false);
    deliver(id);
    if (finished)
        onFinished(id);
}

// Hands what the reply holds to the delegate, through the one buffer of this thread: no memory
// is taken or given back per chunk, however long the transfer, and each chunk is still in the
// processor's cache when the delegate writes it.
void TransferWorker::deliver(int id) {
    if (m_buffer.size() != kReadBufferSize)
        m_buffer.resize(kReadBufferSize);
    qint64 delivered = 0;
    for (;;) {
        auto it = m_live.find(id);
        if (it == m_live.end() || it->refused || it->held)
            return;
        it->gatherTimer->stop();
        it->waitingSince.invalidate();
        const qint64 n = it->reply->read(m_buffer.data(), m_buffer.size());
        if (n <= 0) {
            measureRate(*it, delivered);
            return;
        }
        it->bodyBytes += n;
        it->bodyBegan = true;
        it->leastRate->counted(n);
        delivered += n;
        m_delegate->transferDidReceiveData(id, QByteArray::fromRawData(m_buffer.constData(), qsizetype(n)));
    }
}

// Whether the transfer gathers its bytes follows its speed over the last kRateWindowMs.
void TransferWorker::measureRate(Live &live, qint64 bytes) {
    live.rateWindowBytes += bytes;
    const qint64 elapsed = live.rateWindow.elapsed();
    if (elapsed < kRateWindowMs)
        return;
    const bool slow = live.rateWindowBytes * 1000 / elapsed < kGatherBelowBytesPerSecond;
    live.rateWindow.restart();
    live.rateWindowBytes = 0;
    if (slow == live.gathering)
        return;
    live.gathering = slow;
    if (!live.reply->isFinished())
        live.reply->setReadBufferSize(slow ? kGatherReadBufferSize : kReadBufferSize);
}

void TransferWorker::onFinished(int id) {
    if (m_shuttingDown)
        return;
    auto it = m_live.find(id);
    if (it == m_live.end())
        return;
    QNetworkReply *reply = it->reply;
    if (!it->judged && !it->timedOut && reply->error() != QNetworkReply::OperationCanceledError) {
        // An answer without a body (a bare 404 or 416, say) never signalled readyRead.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            judge(id, *it);
            it = m_live.find(id);
        }
    }
    if (it->redirectTo) {
        followRedirect(id);
        return;
    }
    if (it->held && !it->timedOut) {
        // What came stays in the reply until the delegate takes it; a stop ends the task now.
        const auto task = m_session->task(id);
        if (task && task->state != TransferSession::TaskState::Canceling) {
            it->finishedWhileHeld = true;
            return;
        }
    }
    if (it->judged && !it->refused && !it->held && reply->bytesAvailable() > 0) {
        deliver(id);
        it = m_live.find(id);
        if (it == m_live.end())
            return;
    }
    const Live live = *it;
    m_live.erase(it);
    live.idleTimer->stop();
    live.leastRate->stop();
    live.reply->disconnect(this);
    live.reply->deleteLater();

    std::optional<TransferError> error;
    const auto task = m_session->task(id);
    const bool canceling = task && task->state == TransferSession::TaskState::Canceling;
    if (live.refused || (canceling && !live.timedOut))
        error = TransferError::make(TransferError::Cancelled);
    else if (live.timedOut) {
        error = TransferError::make(TransferError::TimedOut);
        error->tooSlow = live.tooSlow;
    } else if (reply->error() != QNetworkReply::NoError)
        error = TransferError::fromNetworkError(reply->error());
    else if (live.expectedLength >= 0 && live.bodyBytes < live.expectedLength)
        // A connection closed before the announced length ends the reply either with an error or,
        // depending on when Qt notices, as finished; it is the same lost connection either way.
        error = TransferError::make(TransferError::NetworkConnectionLost);
    complete(id, error);
}

void TransferWorker::complete(int id, const std::optional<TransferError> &error) {
    m_session->markCompleted(id);
    m_delegate->transferDidComplete(id, error);
}

void TransferWorker::abortTask(int id) {
    if (m_shuttingDown)
        return;
    if (m_waiting.removeOne(id)) {
        complete(id, TransferError::make(TransferError::Cancelled));
        return;
    }
    auto it = m_live.find(id);
    if (it != m_live.end()) {
        stopReply(it->reply); // finished runs at once (or comes by itself) and completes the task
        return;
    }
    // Never resumed: nothing will start it, so it completes here. A resumed task whose start
    // is still queued completes there, when it sees the cancel.
    const auto task = m_session->task(id);
    if (task && !task->resumed)
        complete(id, TransferError::make(TransferError::Cancelled));
}

void TransferWorker::setOnline(bool online) {
    m_online = online;
    if (!online || m_shuttingDown)
        return;
    const QList<int> waiting = m_waiting;
    m_waiting.clear();
    for (int id : waiting)
        start(id);
}

void TransferWorker::shutdown() {
    m_shuttingDown = true;
    // Deleting a reply stops its request without reporting anything.
    for (auto &live : m_live) {
        live.reply->disconnect(this);
        delete live.reply;
    }
    m_live.clear();
    m_waiting.clear();
    delete m_nam;
    m_nam = nullptr;
}

TransferSession::TransferSession(TransferDelegate *delegate, QObject *parent)
    : QObject(parent)
    , m_delegate(delegate) {
    keepChunkMemoryInTheProcess();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("Reveziz transfers"));
    m_worker = new TransferWorker(this, m_delegate);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

TransferSession::~TransferSession() {
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->shutdown(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
}

int TransferSession::createTask(const TransferRequest &request) {
    QMutexLocker lock(&m_mutex);
    const int id = m_nextId++;
    m_tasks.insert(id, Task{request, TaskState::Suspended, false});
    return id;
}

void TransferSession::resume(int taskId) {
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_tasks.find(taskId);
        if (it == m_tasks.end() || it->state != TaskState::Suspended || it->resumed)
            return;
        it->state = TaskState::Running;
        it->resumed = true;
    }
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, taskId] { w->start(taskId); }, Qt::QueuedConnection);
}

void TransferSession::release(int taskId) {
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, taskId] { w->release(taskId); }, Qt::QueuedConnection);
}

void TransferSession::cancel(int taskId) {
    {
        QMutexLocker lock(&m_mutex);
        auto it = m_tasks.find(taskId);
        if (it == m_tasks.end() || it->state == TaskState::Canceling)
            return;
        it->state = TaskState::Canceling;
    }
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, taskId] { w->abortTask(taskId); }, Qt::QueuedConnection);
}

TransferSession::TaskState TransferSession::state(int taskId) const {
    QMutexLocker lock(&m_mutex);
    auto it = m_tasks.constFind(taskId);
    return it == m_tasks.cend() ? TaskState::Completed : it->state;
}

std::optional<TransferSession::Task> TransferSession::task(int taskId) const {
    QMutexLocker lock(&m_mutex);
    auto it = m_tasks.constFind(taskId);
    if (it == m_tasks.cend())
        return std::nullopt;
    return *it;
}

void TransferSession::markCompleted(int taskId) {
    QMutexLocker lock(&m_mutex);
    m_tasks.remove(taskId);
}

void TransferSession::setOnline(bool online) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_online == online)
            return;
        m_online = online;
    }
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker, online] { w->setOnline(online); }, Qt::QueuedConnection);
}

bool TransferSession::isOnline() const {
    QMutexLocker lock(&m_mutex);
    return m_online;
}
