#pragma once

// The stand-in service: a small HTTP server on loopback that speaks the service's API
// from fixture files and can be told to misbehave. Routes are registered one file per
// area with REVEZIZ_ROUTES(Area) { ... } (see routes/).

#include <httplib.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

// One scripted answer, taken from the front of a route's queue by the next matching request.
struct ScriptedAnswer {
    // A status of 0 keeps the route's own answer and only applies the misbehaviour below.
    int status = 0;
    bool hasBody = false;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    int delayMs = 0;                // wait before answering
    std::string hold;               // before that, wait until the hold of this name is released
    long long stallAfterBytes = -1; // write this many body bytes, then wait stallMs
    int stallMs = 0;
    int trickleMs = 0;              // from stallAfterBytes on, one byte every trickleMs
    long long closeAfterBytes = -1; // write this many body bytes, then drop the connection
    std::string options = "{}";     // route-specific misbehaviour, a JSON object (see the route)
};

class StandIn {
public:
    using Handler = std::function<void(const httplib::Request &, httplib::Response &)>;

    explicit StandIn(std::string fixturesDir);

    httplib::Server &server() { return m_server; }
    int port() const { return m_port; }
    std::string baseUrl() const;

    // Registers a route; every answer goes through the request log and the scripted answers.
    // HEAD requests are answered by the GET route of the same path.
    void get(const std::string &pattern, Handler handler);
    void post(const std::string &pattern, Handler handler);
    void put(const std::string &pattern, Handler handler);
    void del(const std::string &pattern, Handler handler);

    // Fixture helpers.
    std::string fixturesDir() const { return m_fixtures; }
    bool hasFixture(const std::string &relativePath) const;
    std::string fixture(const std::string &relativePath) const;
    QJsonDocument fixtureJson(const std::string &relativePath) const;
    static void sendJson(httplib::Response &res, const std::string &body, int status = 200);
    static void sendJson(httplib::Response &res, const QJsonDocument &doc, int status = 200);
    // Serves fixtures/<relativePath> as JSON, or 404 when it does not exist.
    void sendFixture(httplib::Response &res, const std::string &relativePath) const;

    // Counters that routes may keep (for example calls of one route).
    long long bump(const std::string &counter, long long by = 1);
    long long count(const std::string &counter) const;

    int listen(const std::string &host, int port);

    // While a route's handler runs: the scripted answer it serves, or null.
    static const ScriptedAnswer *currentAnswer();

    // For route files: a registry of area set-up functions.
    using Registrar = void (*)(StandIn &);
    static std::vector<std::pair<const char *, Registrar>> &registry();
    struct AutoRegister {
        AutoRegister(const char *name, Registrar fn) { registry().emplace_back(name, fn); }
    };

private:
    void add(const std::string &method, const std::string &pattern, Handler handler);
    void installControl();
    void installFallbackRoutes();
    void serveScripted(const httplib::Request &req, const ScriptedAnswer &answer, httplib::Response &res);
    bool takeScripted(const httplib::Request &req, ScriptedAnswer &out);
    void record(const httplib::Request &req);
    // The answer to the request this thread recorded last is made, about to be written: its time
    // goes into its entry.
    void noteAnswered(int status);
    static void applyMisbehaviour(const ScriptedAnswer &answer, httplib::Response &res);
    // Waits until the answer's hold, if it names one, is released.
    void waitForHold(const ScriptedAnswer &answer);

    httplib::Server m_server;
    std::string m_fixtures;
    int m_port = 0;
    std::string m_host = "127.0.0.1";

    mutable std::mutex m_mutex;
    std::map<std::string, std::deque<ScriptedAnswer>> m_scripts; // "METHOD /path" or "METHOD /prefix*"
    struct LogEntry {
        std::string json;     // the request, a JSON object
        double arrivedMs = 0; // steady clock
        double answerMs = -1; // from its arrival to its answer made, before its first byte; -1 until then
        int status = 0;       // the answer's status, once written
    };
    std::vector<LogEntry> m_log;  // one per request
    unsigned m_logGeneration = 0; // a reset starts a new one
    std::map<std::string, long long> m_counters;
    std::condition_variable m_holdReleased;
    std::set<std::string> m_releasedHolds;

public:
    // A service that refuses every call with one answer (the control routes aside): "404";
    // "429" (too many requests, no time given); "429-wait" (the same with Retry-After: `seconds`);
    // "html" (an HTML page under 200, as a proxy or a captive portal sends); "redirect" (302 to the
    // same path at another origin: `location`, else http://localhost:<port>); "404-slow" (the 404
    // after 2.5 s, as a loaded service refuses); "" answers
    // again. With a `path`, only the calls of that path are refused, and the others answered.
    void setRefusal(const std::string &mode, int seconds = 20, const std::string &location = {},
                    const std::string &path = {});

    // A service that renews its session cookie on every answer, as many web frameworks do: while
    // on, every answer to a call that carries a session cookie ("reveziz_session", not empty) and
    // sets none itself sets it again, with the same value.
    void setRenewSession(bool on) { m_renewSession = on; }

private:
    // Adds the renewed session cookie to `res`, when set to and the call carries one.
    void renewSession(const httplib::Request &req, httplib::Response &res) const;
    std::atomic<bool> m_renewSession{false};
    // Answers the request with the refusal, if one is set.
    bool refuse(const httplib::Request &req, httplib::Response &res);
    std::string m_refusal;
    int m_refusalSeconds = 20;
    std::string m_refusalLocation;
    std::string m_refusalPath;
};

#define REVEZIZ_ROUTES(Area)                                                                                 \
    static void revezizRoutes_##Area(StandIn &s);                                                            \
    static StandIn::AutoRegister revezizRoutesRegistrar_##Area(#Area, &revezizRoutes_##Area);                \
    static void revezizRoutes_##Area([[maybe_unused]] StandIn &s)
