/*
 * Runs a loopback HTTP server whose answers come from route handlers, from queued scripted answers
 * or from a refusal mode. A pre-routing step refuses, logs or answers requests without a body; the
 * wrapper that add puts round a handler does the logging and scripting for those with one, since
 * their body is read later. A post-routing step then compresses the answer and completes its log
 * entry. Thread-locals carry a request's state between these steps, and m_mutex guards the
 * scripts, log, counters, refusal settings and released holds. Areas must be in the registry
 * before the constructor runs, and listen only binds the port.
 */
#include "StandIn.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <cmath>

#include <chrono>
#include <thread>
#include <utility>

#include <zlib.h>

namespace {
// Points at a local variable of the wrapper in add, so it holds only while the handler runs. A
// body provider that runs later has to copy what it needs.
thread_local const ScriptedAnswer *t_currentAnswer = nullptr;
// The request on this thread: the encodings it accepts (taken out of the request, so that the
// server's own compression never runs), and its entry in the request log with the log's
// generation then.
thread_local std::string t_acceptEncoding;
// Index into m_log, or -1 when no recorded request on this thread waits for its answer time.
thread_local long long t_logEntry = -1;
// Compared with m_logGeneration on answering: after a reset the same index could belong to another
// request's entry.
thread_local unsigned t_logGeneration = 0;

// Milliseconds with a fraction, counted in whole microseconds. The clock's start is arbitrary, so
// only differences between two readings mean anything.
double steadyNowMs() {
    return double(std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count()) /
           1000.0;
}

// Answers go out compressed as a service's front server sends them: gzip at its fastest level, to a
// client that accepts it, for text and JSON bodies worth it. The server's own compression (brotli
// at its highest level, where the client accepts brotli, as Qt does) made the stand-in's answer
// about a third of the store front's time at ten times the fixture's catalogue.
void compressAnswer(const httplib::Request &req, httplib::Response &res, const std::string &accepted) {
    constexpr size_t worthIt = 256;
    // A partial answer's offsets count uncompressed bytes, so ranges stay as they are. A body sent
    // by a content provider leaves res.body empty and drops out by its size, which keeps stall and
    // cut positions in plain bytes.
    if (req.method == "HEAD" || res.body.size() < worthIt || res.status == 206 || !req.ranges.empty() ||
        res.has_header("Content-Encoding") || accepted.find("gzip") == std::string::npos)
        return;
    const std::string type = res.get_header_value("Content-Type");
    if (type.rfind("text/", 0) != 0 && type.find("json") == std::string::npos &&
        type.find("xml") == std::string::npos)
        return;
    // Zeroed fields make zlib use its own default allocator.
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15 + 16 /* a gzip wrapper */, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return;
    // deflateBound gives the worst-case size, so one deflate call with Z_FINISH can take the whole
    // body. Any result other than Z_STREAM_END is then a failure, and the answer goes out
    // uncompressed.
    std::string out(deflateBound(&z, uLong(res.body.size())), '\0');
    z.next_in = reinterpret_cast<Bytef *>(res.body.data());
    z.avail_in = uInt(res.body.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(z.total_out);
    deflateEnd(&z);
    if (!done)
        return;
    res.body.swap(out);
    // The server has already set the length of the plain body, and set_header adds to a multimap.
    // Without the erase the answer would carry two lengths.
    res.headers.erase("Content-Length");
    res.set_header("Content-Length", std::to_string(res.body.size()));
    res.set_header("Content-Encoding", "gzip");
}

// Requests whose body httplib reads only after the pre-routing step; they are
// logged and answered from the route handlers, so the log holds their body.
bool carriesBody(const httplib::Request &req) {
    // Decides who records a request: the pre-routing step when this is false, the wrapper or the
    // fallback when it is true. Both sides have to use this same test, or a request would be
    // logged twice or not at all.
    return req.method == "POST" || req.method == "PUT" || req.method == "PATCH" || req.method == "DELETE";
}

// Missing fields fall back to the defaults of ScriptedAnswer. In particular, no status gives 0,
// which keeps the route's own answer.
ScriptedAnswer answerFromJson(const QJsonObject &o) {
    ScriptedAnswer a;
    a.status = o.value("status").toInt(0);
    if (o.contains("body")) {
        a.hasBody = true;
        // A string is sent as it stands, so a script can send text that is not JSON. An object or
        // array is written out as compact JSON.
        const QJsonValue b = o.value("body");
        a.body = b.isString()
                     ? b.toString().toStdString()
                     : QJsonDocument::fromVariant(b.toVariant()).toJson(QJsonDocument::Compact).toStdString();
    }
    if (o.contains("contentType"))
        a.contentType = o.value("contentType").toString().toStdString();
    // An array value yields one header per element, which allows repeated headers such as two
    // Set-Cookie lines.
    const QJsonObject headers = o.value("headers").toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it) {
        if (it.value().isArray()) {
            for (const QJsonValue &v : it.value().toArray())
                a.headers.emplace_back(it.key().toStdString(), v.toString().toStdString());
        } else {
            a.headers.emplace_back(it.key().toStdString(), it.value().toString().toStdString());
        }
    }
    a.delayMs = o.value("delayMs").toInt(0);
    a.hold = o.value("hold").toString().toStdString();
    // Here -1 means no stall, while 0 is a real position: the wait comes before the first body
    // byte.
    a.stallAfterBytes = o.value("stallAfterBytes").toInteger(-1);
    a.stallMs = o.value("stallMs").toInt(0);
    a.trickleMs = o.value("trickleMs").toInt(0);
    a.closeAfterBytes = o.value("closeAfterBytes").toInteger(-1);
    // Kept as JSON text for the route to parse. Anything but an object is ignored and leaves the
    // default "{}".
    if (o.value("options").isObject())
        a.options = QJsonDocument(o.value("options").toObject()).toJson(QJsonDocument::Compact).toStdString();
    return a;
}
} // namespace

// Bound to the calling thread: another thread started by a handler gets its own null pointer here.
const ScriptedAnswer *StandIn::currentAnswer() {
    return t_currentAnswer;
}

// A local static is built on first use, so the AutoRegister objects of other source files can add
// to it during static initialisation, whatever order those files are initialised in.
std::vector<std::pair<const char *, StandIn::Registrar>> &StandIn::registry() {
    static std::vector<std::pair<const char *, Registrar>> r;
    return r;
}

// The server takes the first pattern that matches, in order of registration. The fallback patterns
// match every path, so they have to come last or they would swallow the areas' own routes.
StandIn::StandIn(std::string fixturesDir)
    : m_fixtures(std::move(fixturesDir)) {
    // Held, delayed and stalled answers block their thread while they wait. There must be threads
    // left over for other calls, above all for the release request that ends a hold.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    m_server.set_keep_alive_max_count(1000);
    installControl();
    for (auto &[name, fn] : registry())
        fn(*this);
    installFallbackRoutes();
}

// Useful only after listen has succeeded: until then the port is 0, and after a failed bind it is
// -1.
std::string StandIn::baseUrl() const {
    return "http://" + m_host + ":" + std::to_string(m_port);
}

// Port 0 lets the system choose a free one. The result is the bound port, or -1 on failure;
// accepting connections has to be started separately through server().
int StandIn::listen(const std::string &host, int port) {
    m_host = host;
    if (port == 0)
        m_port = m_server.bind_to_any_port(host);
    else
        m_port = m_server.bind_to_port(host, port) ? port : -1;
    return m_port;
}

void StandIn::get(const std::string &p, Handler h) {
    add("GET", p, std::move(h));
}
void StandIn::post(const std::string &p, Handler h) {
    add("POST", p, std::move(h));
}
void StandIn::put(const std::string &p, Handler h) {
    add("PUT", p, std::move(h));
}
void StandIn::del(const std::string &p, Handler h) {
    add("DELETE", p, std::move(h));
}

// The wrapper keeps a fixed order: log, take a scripted answer, wait for its hold, wait its delay,
// run the handler, then alter the result. A method other than the four below registers nothing.
void StandIn::add(const std::string &method, const std::string &pattern, Handler handler) {
    auto wrapped = [this, handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
        ScriptedAnswer pending;
        if (carriesBody(req))
            record(req);
        // Answers that replace the route's own were served in the pre-routing step (requests
        // with a body: here); what is left is a misbehaviour applied to the route's own answer.
        const bool misbehave = takeScripted(req, pending);
        if (misbehave && pending.status != 0) {
            serveScripted(req, pending, res);
            return;
        }
        // Both waits come before the handler, so the handler sees the state as it is after the
        // release, not as it was on arrival.
        if (misbehave)
            waitForHold(pending);
        if (misbehave && pending.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pending.delayMs));
        t_currentAnswer = misbehave ? &pending : nullptr;
        handler(req, res);
        t_currentAnswer = nullptr;
        // Has to follow the handler, since it changes the status, headers and body the handler has
        // set.
        if (misbehave)
            applyMisbehaviour(pending, res);
    };
    if (method == "GET")
        m_server.Get(pattern, wrapped);
    else if (method == "POST")
        m_server.Post(pattern, wrapped);
    else if (method == "PUT")
        m_server.Put(pattern, wrapped);
    else if (method == "DELETE")
        m_server.Delete(pattern, wrapped);
}

// Keys are the method, a space and the path without its query. A HEAD request therefore does not
// use up answers scripted for GET, even though the GET route serves it.
bool StandIn::takeScripted(const httplib::Request &req, ScriptedAnswer &out) {
    std::lock_guard lock(m_mutex);
    const std::string exact = req.method + " " + req.path;
    auto it = m_scripts.find(exact);
    // A queue that has run empty stays in the map, so an exact key with nothing left counts as no
    // match and the prefix keys get their turn.
    if (it == m_scripts.end() || it->second.empty()) {
        it = m_scripts.end();
        for (auto p = m_scripts.begin(); p != m_scripts.end(); ++p) {
            const std::string &key = p->first;
            // The key "GET /items*" has 11 characters; its first 10 are compared, so "GET
            // /items/7" matches. Keys are tried in sorted order, not by length: "GET /a*" comes
            // before "GET /a/b*" and wins while it has answers.
            if (!key.empty() && key.back() == '*' && !p->second.empty() &&
                exact.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0) {
                it = p;
                break;
            }
        }
    }
    if (it == m_scripts.end() || it->second.empty())
        return false;
    // Copied and removed under one lock, so two requests at the same time cannot get the same
    // answer.
    out = it->second.front();
    it->second.pop_front();
    return true;
}

void StandIn::record(const httplib::Request &req) {
    QJsonObject o;
    o["method"] = QString::fromStdString(req.method);
    o["path"] = QString::fromStdString(req.path);
    // Cut from the raw target, so the query is logged with its percent-encoding: "/a?x=1%20" gives
    // "x=1%20".
    const auto q = req.target.find('?');
    o["query"] = q == std::string::npos ? QString() : QString::fromStdString(req.target.substr(q + 1));
    // Pairs in an array rather than an object, which would lose repeated header names.
    QJsonArray headers;
    for (const auto &[k, v] : req.headers)
        headers.append(QJsonArray{QString::fromStdString(k), QString::fromStdString(v)});
    // The pre-routing step removed this header from the request; it is put back so that the log
    // shows what the client sent.
    if (!t_acceptEncoding.empty() && !req.has_header("Accept-Encoding"))
        headers.append(
            QJsonArray{QStringLiteral("Accept-Encoding"), QString::fromStdString(t_acceptEncoding)});
    o["headers"] = headers;
    // Base64 lets a body of arbitrary bytes survive inside a JSON string.
    o["body"] = QString::fromLatin1(QByteArray::fromStdString(req.body).toBase64());
    const double now = steadyNowMs();
    o["time"] = now;
    // The index and generation are read under the same lock as the push, so they belong to this
    // entry even when other threads are logging.
    std::lock_guard lock(m_mutex);
    t_logEntry = (long long)m_log.size();
    t_logGeneration = m_logGeneration;
    m_log.push_back({QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), now, -1});
}

void StandIn::noteAnswered(int status) {
    // Clearing the index lets an entry be completed only once. Control requests were never
    // recorded, so they stop at the next test.
    const long long entry = std::exchange(t_logEntry, -1);
    if (entry < 0)
        return;
    const double now = steadyNowMs();
    std::lock_guard lock(m_mutex);
    // A reset while the answer was being made has emptied the log; the time is then dropped.
    // Otherwise an arrival at 1000.0 and an answer at 1250.5 give 250.5 ms.
    if (t_logGeneration == m_logGeneration && entry < (long long)m_log.size()) {
        m_log[size_t(entry)].answerMs = now - m_log[size_t(entry)].arrivedMs;
        m_log[size_t(entry)].status = status;
    }
}

void StandIn::applyMisbehaviour(const ScriptedAnswer &a, httplib::Response &res) {
    if (a.status != 0)
        res.status = a.status;
    // Added beside the headers already there, not in place of them.
    for (const auto &[k, v] : a.headers)
        res.headers.emplace(k, v);
    if (a.stallAfterBytes < 0 && a.closeAfterBytes < 0)
        return;
    // A route that streams its body itself applies the stall and the cut in its own provider.
    if (res.content_provider_)
        return;
    // Copied into the provider, which the server calls after this function has returned.
    const std::string body = res.body;
    std::string type = res.get_header_value("Content-Type");
    if (type.empty())
        type = a.contentType;
    res.body.clear();
    const long long stallAt = a.stallAfterBytes;
    const int stallMs = a.stallMs;
    const int trickleMs = a.trickleMs;
    const long long closeAt = a.closeAfterBytes;
    // The full body size is announced even when closeAfterBytes cuts it, so the client can tell
    // that the transfer is incomplete. The server calls the provider with a growing offset until
    // that size is reached; `stalled` keeps its value between the calls.
    res.set_content_provider(body.size(), type,
                             [body, stallAt, stallMs, trickleMs, closeAt,
                              stalled = false](size_t offset, size_t, httplib::DataSink &sink) mutable {
                                 // With 10 bytes, stallAt 4 and trickleMs 50, the first call
                                 // writes 4 bytes and waits stallMs; the other 6 then go one per
                                 // call, 50 ms apart.
                                 if (trickleMs > 0 && stallAt >= 0 && offset >= size_t(stallAt)) {
                                     std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs));
                                     sink.write(body.data() + offset, 1);
                                     return true;
                                 }
                                 // With 10 bytes, stallAt 4 and closeAt 7, the first call writes
                                 // bytes 0 to 3 and stalls; the second writes 4 to 6 and returns
                                 // false, which ends the connection.
                                 size_t end = body.size();
                                 if (stallAt >= 0 && !stalled && offset <= size_t(stallAt))
                                     end = std::min(end, size_t(stallAt));
                                 if (closeAt >= 0)
                                     end = std::min(end, size_t(closeAt));
                                 // With stallAt 0 there is nothing to write on the first call: it
                                 // only waits, and the server calls again with the same offset.
                                 if (end > offset)
                                     sink.write(body.data() + offset, end - offset);
                                 // A closeAt at or beyond the body's size cuts nothing, as the
                                 // transfer is then complete.
                                 if (closeAt >= 0 && end >= size_t(closeAt) && end < body.size())
                                     return false; // drop the connection early
                                 if (stallAt >= 0 && !stalled && end >= size_t(stallAt)) {
                                     stalled = true;
                                     std::this_thread::sleep_for(std::chrono::milliseconds(stallMs));
                                 }
                                 return true;
                             });
}

void StandIn::serveScripted(const httplib::Request &req, const ScriptedAnswer &a, httplib::Response &res) {
    // A scripted answer is the whole answer: the server's own range handling would otherwise cut
    // its body to the request's Range, or turn it into a 416 when the body is shorter.
    const_cast<httplib::Request &>(req).ranges.clear();
    waitForHold(a);
    if (a.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(a.delayMs));
    res.status = a.status;
    // A script without a body sends its status and headers alone.
    if (a.hasBody)
        res.set_content(a.body, a.contentType);
    // Comes last because a stall or cut moves the finished body into a provider.
    applyMisbehaviour(a, res);
}

void StandIn::waitForHold(const ScriptedAnswer &a) {
    if (a.hold.empty())
        return;
    // Lets a test learn through the counter route that a request has reached its hold: hold "a"
    // counts as "held:a". It comes before the lock because bump takes the same non-recursive
    // mutex.
    bump("held:" + a.hold);
    std::unique_lock lock(m_mutex);
    // The condition is tested before the first wait, so a name released earlier passes straight
    // through. Waiting gives up the mutex, which the release route needs.
    m_holdReleased.wait(lock, [&] { return m_releasedHolds.count(a.hold) > 0; });
}

void StandIn::installFallbackRoutes() {
    // Requests with a body to paths no area serves: logged with their body, answered from
    // the scripted answers or with 404.
    auto fallback = [this](const httplib::Request &req, httplib::Response &res) {
        // The pre-routing step passes these methods on unlogged, so the entry has to be made here.
        record(req);
        ScriptedAnswer a;
        if (takeScripted(req, a) && a.status != 0) {
            serveScripted(req, a, res);
            return;
        }
        sendJson(res, R"({"message":"یافت نشد"})", 404);
    };
    m_server.Post(R"(/.*)", fallback);
    m_server.Put(R"(/.*)", fallback);
    m_server.Patch(R"(/.*)", fallback);
    m_server.Delete(R"(/.*)", fallback);
}

void StandIn::setRefusal(const std::string &mode, int seconds, const std::string &location,
                         const std::string &path) {
    std::lock_guard lock(m_mutex);
    // The four values change under one lock, so refuse cannot see a new mode with an old path or
    // location.
    m_refusal = mode;
    m_refusalSeconds = seconds;
    m_refusalLocation = location;
    m_refusalPath = path;
}

bool StandIn::refuse(const httplib::Request &req, httplib::Response &res) {
    std::string mode;
    int seconds = 0;
    std::string location;
    {
        // The settings are copied and the lock dropped before answering: record takes the same
        // mutex, and the slow mode sleeps.
        std::lock_guard lock(m_mutex);
        mode = m_refusal;
        seconds = m_refusalSeconds;
        location =
            m_refusalLocation.empty() ? "http://localhost:" + std::to_string(m_port) : m_refusalLocation;
        // Compared with the whole path, without the query; other paths go on to their normal
        // answer.
        if (!m_refusalPath.empty() && req.path != m_refusalPath)
            return false;
    }
    if (mode.empty())
        return false;
    // A refused request goes no further, so it is logged here. At this point a POST's body has not
    // been read, and its entry has an empty one.
    record(req);
    if (mode == "404" || mode == "404-slow") {
        if (mode == "404-slow")
            std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        sendJson(res, R"({"message":"یافت نشد"})", 404);
    } else if (mode == "429" || mode == "429-wait") {
        sendJson(res, R"({"message":"Too Many Attempts."})", 429);
        if (mode == "429-wait")
            res.set_header("Retry-After", std::to_string(seconds));
    } else if (mode == "html") {
        res.status = 200;
        res.set_content("<!DOCTYPE html><html><body><h1>Sign in to the network</h1></body></html>",
                        "text/html; charset=utf-8");
    } else {
        // Any other mode that is not empty ends here. The target keeps its query, so "/a?x=1" is
        // redirected to the same path and query at the other origin.
        res.status = 302;
        res.set_header("Location", location + req.target);
    }
    return true;
}

void StandIn::renewSession(const httplib::Request &req, httplib::Response &res) const {
    if (!m_renewSession)
        return;
    const std::string key = "reveziz_session=";
    for (const auto &[name, value] : res.headers)
        if (name == "Set-Cookie" && value.rfind(key, 0) == 0)
            return; // the answer sets the session itself
    const std::string cookies = req.get_header_value("Cookie");
    size_t at = cookies.find(key);
    // The match must start a cookie's name. In "old_reveziz_session=1; reveziz_session=2" the
    // first hit follows an underscore and is passed over; the second follows a space and is taken.
    while (at != std::string::npos && at != 0 && cookies[at - 1] != ' ' && cookies[at - 1] != ';')
        at = cookies.find(key, at + 1);
    if (at == std::string::npos)
        return;
    // The value ends at the next semicolon or at the end of the header: "reveziz_session=abc; x=1"
    // gives "abc".
    const size_t start = at + key.size();
    const size_t end = cookies.find(';', start);
    const std::string value =
        cookies.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (value.empty())
        return;
    res.headers.emplace("Set-Cookie", key + value + "; Path=/; HttpOnly; SameSite=Lax");
}

void StandIn::installControl() {
    m_server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // The stand-in compresses its answers itself (compressAnswer), after the server's own step.
        t_logEntry = -1;
        t_acceptEncoding = req.get_header_value("Accept-Encoding");
        const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
        if (req.path.rfind("/__control/", 0) == 0)
            return httplib::Server::HandlerResponse::Unhandled;
        // Tested before the scripts, so a refused request leaves the queued answers in place.
        if (refuse(req, res))
            return httplib::Server::HandlerResponse::Handled;
        if (carriesBody(req))
            return httplib::Server::HandlerResponse::Unhandled;
        record(req);
        // A scripted answer with its own status replaces the route's answer entirely.
        ScriptedAnswer a;
        {
            // The lock ends with this block: serveScripted may wait on a hold, and it takes the
            // same mutex to do so.
            std::lock_guard lock(m_mutex);
            const std::string exact = req.method + " " + req.path;
            std::deque<ScriptedAnswer> *queue = nullptr;
            auto it = m_scripts.find(exact);
            if (it != m_scripts.end() && !it->second.empty())
                queue = &it->second;
            else {
                for (auto &[key, q] : m_scripts) {
                    if (!key.empty() && key.back() == '*' && !q.empty() &&
                        exact.compare(0, key.size() - 1, key, 0, key.size() - 1) == 0) {
                        queue = &q;
                        break;
                    }
                }
            }
            // An answer of status 0 stays in the queue for the route's wrapper, which takes it and
            // applies it to the route's own answer.
            if (!queue || queue->front().status == 0)
                return httplib::Server::HandlerResponse::Unhandled;
            a = queue->front();
            queue->pop_front();
        }
        serveScripted(req, a, res);
        return httplib::Server::HandlerResponse::Handled;
    });

    // The answer is made: compressed, and its time taken before its first byte is written. Taken
    // once written, the time would hold how long the client took to read it, and whatever kept
    // the stand-in's thread from running meanwhile on a loaded machine: later than the client had
    // the answer.
    m_server.set_post_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        if (req.path.rfind("/__control/", 0) != 0)
            renewSession(req, res);
        // Compression comes before noteAnswered so that the logged time includes it. The exchange
        // also leaves no encodings behind on this thread.
        compressAnswer(req, res, std::exchange(t_acceptEncoding, {}));
        noteAnswered(res.status);
    });

    // POST /__control/script {"route": "GET /path", "answers": [{...}, ...]}
    m_server.Post("/__control/script", [this](const httplib::Request &req, httplib::Response &res) {
        // Text that is not valid JSON parses to an empty object, so it ends in the 400 below just
        // as a missing route does.
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const std::string route = o.value("route").toString().toStdString();
        if (route.empty()) {
            res.status = 400;
            return;
        }
        std::lock_guard lock(m_mutex);
        // Added behind answers still queued for that route; a second script call does not replace
        // the first.
        for (const QJsonValue &v : o.value("answers").toArray())
            m_scripts[route].push_back(answerFromJson(v.toObject()));
        res.set_content("{}", "application/json");
    });
    // POST /__control/release {"hold": "<name>"}: answers held under that name go on, and so do
    // those that reach it later.
    m_server.Post("/__control/release", [this](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        {
            std::lock_guard lock(m_mutex);
            m_releasedHolds.insert(o.value("hold").toString().toStdString());
        }
        // Holds of all names share one condition variable, so every waiter is woken and tests its
        // own name again.
        m_holdReleased.notify_all();
        res.set_content("{}", "application/json");
    });
    // POST /__control/refuse {"mode": "404", "seconds": 20, "location": "http://...", "path": "/discover"}
    // (see setRefusal)
    m_server.Post("/__control/refuse", [this](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        // A missing mode reads as empty, which turns the refusal off.
        setRefusal(o.value("mode").toString().toStdString(), o.value("seconds").toInt(20),
                   o.value("location").toString().toStdString(), o.value("path").toString().toStdString());
        res.set_content("{}", "application/json");
    });
    // POST /__control/renew-session {"on": true} (see setRenewSession)
    m_server.Post("/__control/renew-session", [this](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        setRenewSession(o.value("on").toBool());
        res.set_content("{}", "application/json");
    });
    m_server.Post("/__control/reset", [this](const httplib::Request &, httplib::Response &res) {
        std::lock_guard lock(m_mutex);
        m_renewSession = false;
        m_refusal.clear();
        m_scripts.clear();
        m_log.clear();
        // Changes under the same lock that empties the log, so answers still under way cannot
        // write their time into a newer request's entry.
        ++m_logGeneration;
        m_counters.clear();
        res.set_content("{}", "application/json");
    });
    m_server.Get("/__control/log", [this](const httplib::Request &, httplib::Response &res) {
        std::string out = "[";
        std::lock_guard lock(m_mutex);
        for (size_t i = 0; i < m_log.size(); ++i) {
            if (i)
                out += ",";
            // The entry with the time its answer took, from its arrival to the answer made.
            const LogEntry &entry = m_log[i];
            // Copies the stored object without its closing brace so that more fields can follow:
            // {"a":1} becomes {"a":1,"status":200}. A request not yet answered shows neither
            // field.
            out.append(entry.json, 0, entry.json.size() - 1);
            if (entry.answerMs >= 0)
                out += ",\"answerMs\":" + std::to_string(entry.answerMs);
            if (entry.status != 0)
                out += ",\"status\":" + std::to_string(entry.status);
            out += "}";
        }
        out += "]";
        res.set_content(out, "application/json");
    });
    m_server.Get("/__control/counter", [this](const httplib::Request &req, httplib::Response &res) {
        res.set_content(std::to_string(count(req.get_param_value("name"))), "text/plain");
    });
}

bool StandIn::hasFixture(const std::string &relativePath) const {
    return QFile::exists(QString::fromStdString(m_fixtures + "/" + relativePath));
}

// A file that cannot be opened gives the same empty string as an empty file; hasFixture tells a
// missing one apart.
std::string StandIn::fixture(const std::string &relativePath) const {
    QFile f(QString::fromStdString(m_fixtures + "/" + relativePath));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().toStdString();
}

// A missing or malformed fixture gives a null document, not an error.
QJsonDocument StandIn::fixtureJson(const std::string &relativePath) const {
    return QJsonDocument::fromJson(QByteArray::fromStdString(fixture(relativePath)));
}

void StandIn::sendJson(httplib::Response &res, const std::string &body, int status) {
    res.status = status;
    res.set_content(body, "application/json");
}

void StandIn::sendJson(httplib::Response &res, const QJsonDocument &doc, int status) {
    sendJson(res, doc.toJson(QJsonDocument::Compact).toStdString(), status);
}

void StandIn::sendFixture(httplib::Response &res, const std::string &relativePath) const {
    // Checked first because fixture would return an empty string, which would go out as a 200 with
    // no content.
    if (!hasFixture(relativePath)) {
        sendJson(res, R"({"message":"یافت نشد"})", 404);
        return;
    }
    sendJson(res, fixture(relativePath));
}

// A new counter starts at 0, and the result is the total after adding. It takes m_mutex, so a
// caller must not hold it already.
long long StandIn::bump(const std::string &counter, long long by) {
    std::lock_guard lock(m_mutex);
    return m_counters[counter] += by;
}

long long StandIn::count(const std::string &counter) const {
    std::lock_guard lock(m_mutex);
    // Uses find so that asking for an unknown counter gives 0 without creating it.
    auto it = m_counters.find(counter);
    return it == m_counters.end() ? 0 : it->second;
}
