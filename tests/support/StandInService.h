#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace httplib {
class Client;
}

// One request as the stand-in service saw it.
struct RecordedRequest {
    QString method;
    QString path;
    QString query;                          // raw query text, without "?"
    QList<QPair<QString, QString>> headers; // in arrival order; names as sent
    QByteArray body;
    double timeMs = 0; // arrival time (monotonic clock of the service)
    // The service's own time, from arrival to its answer made (compressed, its first byte not yet
    // written); -1 while it runs. The client cannot have the answer before timeMs + answerMs.
    double answerMs = -1;

    // The first header of that name (case-insensitive), or a null string.
    QString header(const QString &name) const;
    int headerCount(const QString &name) const;
};

// A scripted answer for the next request of a route. status 0 keeps the route's own
// answer and applies only the delay and the body misbehaviour.
struct Answer {
    int status = 0;
    std::optional<QByteArray> body;
    QString contentType = QStringLiteral("application/json");
    QList<QPair<QString, QString>> headers;
    int delayMs = 0;
    QString hold; // before the delay, wait until the hold of this name is released (release())
    qint64 stallAfterBytes = -1;
    int stallMs = 0;
    int trickleMs = 0; // from stallAfterBytes on, one byte every trickleMs (no single stall)
    qint64 closeAfterBytes = -1;
    QJsonObject options; // route-specific misbehaviour (see the route)

    static Answer withStatus(int status, const QByteArray &body = {}) {
        Answer a;
        a.status = status;
        a.body = body;
        return a;
    }
    static Answer delayed(int ms) {
        Answer a;
        a.delayMs = ms;
        return a;
    }
    // The route's own answer, once the hold of that name is released.
    static Answer held(const QString &name) {
        Answer a;
        a.hold = name;
        return a;
    }
};

// Starts the stand-in service program on a free loopback port for one test; stops it
// when destroyed.
class StandInService {
public:
    StandInService();
    ~StandInService();
    StandInService(const StandInService &) = delete;
    StandInService &operator=(const StandInService &) = delete;

    // Listens on the given loopback address (127.0.0.2 stands for a host other than the usual),
    // on a free port or on the one given (a service that comes back where it was).
    bool start(const QString &host = QStringLiteral("127.0.0.1"), int port = 0);
    // The catalogue's collections, articles, videos and items served `factor` times over (copies
    // with their own ids, slugs, titles and pictures), as a real service's amount of content; for
    // the next start.
    void setCatalogueScale(int factor) { m_scale = factor; }
    void stop();
    bool isRunning() const;
    // Reaches, for its control routes, a stand-in that another process started at `base`; that
    // process stops it.
    void attach(const QUrl &base);

    int port() const { return m_port; }
    // "http://<host>:<port>" (no trailing slash).
    QUrl baseUrl() const;
    QString baseUrlString() const;

    // Queues answers for a route: "GET /software/featured", or a prefix ending in "*".
    bool script(const QString &route, const QList<Answer> &answers);
    bool script(const QString &route, const Answer &answer) { return script(route, QList<Answer>{answer}); }
    bool reset();
    // Lets the answers held under `hold` go on, and those that reach it later; counter
    // "held:<hold>" counts the answers that came to it.
    bool release(const QString &hold);
    // A service that takes every call and never answers (a hung server, a proxy holding the
    // request): the next `count` GET and HEAD requests are held for good. The control routes
    // answer only while fewer requests than the service's threads are held.
    bool holdEverything(int count = 500);
    // Refuses every call with one answer until called with an empty mode (or reset()): "404",
    // "404-slow" (after 2.5 s), "429", "429-wait" (Retry-After: `seconds`), "html" (an HTML
    // page under 200) or "redirect" (302 to the same path at `location`, another origin; none:
    // http://localhost:<port>). With a `path`, only the calls of that path are refused.
    bool refuse(const QString &mode, int seconds = 20, const QString &location = {},
                const QString &path = {});
    // While on, every answer to a call that carries the session cookie and sets none renews it
    // (Set-Cookie with the same value), as a service that renews its session on every answer.
    bool renewSession(bool on);
    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requests(const QString &method, const QString &path) const;
    qint64 counter(const QString &name) const;

    static QString programPath();
    static QString fixturesDir();

private:
    // How long a start or a control request may take on a loaded machine.
    static constexpr int kPatienceMs = 60000;
    // A client for the control routes, with that patience.
    httplib::Client control() const;

    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
    QString m_host = QStringLiteral("127.0.0.1");
    int m_scale = 1;
};
