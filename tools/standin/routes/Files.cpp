// Downloadable files and the download-link endpoint.
//
//   GET .../download/<slug>/<versionId>   {"link": "<base>/files/<slug>/<versionId>/<name>?sig=<n>"}
//       a fresh signed address on every call; counters "download-link" and
//       "download-link:<slug>/<versionId>" count the calls.
//   GET /files/<slug>/<versionId>/<name>   the file: deterministic bytes made on the fly (never
//       held whole), with Content-Length, ETag, Last-Modified, Accept-Ranges; honours
//       "Range: bytes=N-" (206, or 416 with "bytes */T" past the end) and If-Range (a validator
//       that no longer matches gives the whole file with 200). Counter "file:<slug>/<versionId>";
//       counter "file-cut:<slug>/<versionId>" counts bodies the client stopped taking (it closed
//       the connection) before their end; counter "file-sent:<slug>/<versionId>" counts the body
//       bytes handed to the connection.
//   POST /__control/files   {"slug", "versionId", "size", "revision", "contentDisposition",
//       "contentType", "noEtag"}: describes a file; a new revision changes its bytes and its ETag;
//       noEtag: true answers without an ETag (an If-Range naming one then never matches);
//       "bareUnsatisfiable": true answers a Range past the end with a 416 that names no validator
//       (only "Content-Range: bytes */T", as nginx's does); "ignoreIfRange": true answers every
//       Range even when its If-Range no longer matches.
//   POST /__control/files/hold   {"slug", "versionId"}: every body of that file under way stops
//       before its next chunk and waits until the file is released.
//   POST /__control/files/release   {"slug", "versionId"}: lets the held answers and bodies of that
//       file go on (see holdAnswer, holdAfterBytes and the hold above); one that reaches its hold
//       later goes on at once. Holds last until released: the stand-in ends with its test.
//       Counter "file-held:<slug>/<versionId>" counts the answers and bodies that came to a hold
//       (the bytes before it are in "file-sent" by then).
//
// A file that was never described has 262144 bytes and no Content-Disposition.
//
// Misbehaviour of the next file answer, through a scripted answer with status 0:
//   stallAfterBytes / stallMs     pause mid-body
//   options.holdAnswer: true      the answer waits, before its head, until the file is released
//   options.holdAfterBytes: n     pause after n body bytes until the file is released
//   closeAfterBytes               drop the connection after that many body bytes
//   options.closeUnrangedAfterBytes: n   the same, for a request without a Range only (so that
//       answers need not be scripted in the order of the requests)
//   options.ignoreRange: true     answer 200 with the whole file whatever the Range
//   options.rangeShift: k         answer 206 starting k bytes after the requested offset
//   options.ignoreIfRange: true   answer a Range even when its If-Range no longer matches
//   options.extraBytes: k         a 206 body k bytes longer than its Content-Range says
//   options.bytesPerSecond: r     throttle the body
//   options.chunked: true         send the body chunked, without Content-Length
// Statuses (401, 403, 410, 404, 416 with or without Content-Range, 5xx, text/html bodies)
// are scripted answers with their own status, which replace the route's answer.

#include "../StandIn.h"

#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <thread>

namespace {

struct FileShape {
    long long size = 262144;
    int revision = 0;
    std::string contentDisposition;
    std::string contentType = "application/octet-stream";
    bool noEtag = false;
    bool bareUnsatisfiable = false;
    bool ignoreIfRange = false;
};

// The bytes of a file repeat a pattern of a prime length, so that no power-of-two offset lines
// up with it; every slug, version and revision gets its own pattern.
constexpr size_t kPatternSize = 1048573;

std::shared_ptr<const std::string> makePattern(unsigned long long seed) {
    auto pattern = std::make_shared<std::string>(kPatternSize, '\0');
    unsigned long long x = seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL;
    for (size_t i = 0; i < kPatternSize; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        (*pattern)[i] = char(x >> 56);
    }
    return pattern;
}

class Files {
public:
    FileShape shape(const std::string &key) {
        std::lock_guard lock(m_mutex);
        return m_shapes[key];
    }
    void setShape(const std::string &key, const FileShape &shape) {
        std::lock_guard lock(m_mutex);
        m_shapes[key] = shape;
    }
    std::shared_ptr<const std::string> pattern(const std::string &key, int revision) {
        const unsigned long long seed = std::hash<std::string>{}(key + "#" + std::to_string(revision));
        std::lock_guard lock(m_mutex);
        auto &slot = m_patterns[seed];
        if (!slot)
            slot = makePattern(seed);
        return slot;
    }

    // How often the file's held bodies were released so far.
    long long releases(const std::string &key) {
        std::lock_guard lock(m_mutex);
        return m_releases[key];
    }
    void release(const std::string &key) {
        {
            std::lock_guard lock(m_mutex);
            ++m_releases[key];
            m_holding.erase(key);
        }
        m_released.notify_all();
    }
    // Stops the file's bodies at their next chunk, until it is released.
    void hold(const std::string &key) {
        std::lock_guard lock(m_mutex);
        m_holding.insert(key);
    }
    // While the file is held: calls onHeld, then waits until it is released.
    void waitWhileHeld(const std::string &key, const std::function<void()> &onHeld) {
        std::unique_lock lock(m_mutex);
        if (m_holding.count(key) == 0)
            return;
        const long long after = m_releases[key];
        onHeld();
        m_released.wait(lock, [&] { return m_releases[key] != after; });
    }
    // Waits until the file is released after the given count.
    void waitForRelease(const std::string &key, long long after) {
        std::unique_lock lock(m_mutex);
        m_released.wait(lock, [&] { return m_releases[key] != after; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    std::map<std::string, long long> m_releases;
    std::set<std::string> m_holding;
    std::map<std::string, FileShape> m_shapes;
    std::map<unsigned long long, std::shared_ptr<const std::string>> m_patterns;
};

Files &files() {
    static Files instance;
    return instance;
}

std::string etagOf(const std::string &key, int revision) {
    return "\"" + key + "-r" + std::to_string(revision) + "\"";
}

std::string lastModifiedOf(int revision) {
    static const char *days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return std::string(days[revision % 7]) + ", " + std::to_string(10 + revision % 18) +
           " Nov 2025 08:00:00 GMT";
}

// "bytes=N-" or "bytes=N-M": the first byte, or -1 when the header is absent or not of that form.
long long requestedStart(const httplib::Request &req) {
    if (!req.has_header("Range"))
        return -1;
    const std::string value = req.get_header_value("Range");
    if (value.rfind("bytes=", 0) != 0 || value.find(',') != std::string::npos)
        return -1;
    const std::string range = value.substr(6);
    const auto dash = range.find('-');
    if (dash == std::string::npos || dash == 0)
        return -1;
    try {
        return std::stoll(range.substr(0, dash));
    } catch (...) {
        return -1;
    }
}

struct Misbehaviour {
    long long stallAfterBytes = -1;
    int stallMs = 0;
    bool holdAnswer = false;
    long long holdAfterBytes = -1;
    long long closeAfterBytes = -1;
    long long closeUnrangedAfterBytes = -1;
    bool ignoreRange = false;
    long long rangeShift = 0;
    long long bytesPerSecond = 0;
    bool chunked = false;
    bool ignoreIfRange = false;
    long long extraBytes = 0;
};

Misbehaviour currentMisbehaviour() {
    Misbehaviour m;
    const ScriptedAnswer *answer = StandIn::currentAnswer();
    if (!answer)
        return m;
    m.stallAfterBytes = answer->stallAfterBytes;
    m.stallMs = answer->stallMs;
    m.closeAfterBytes = answer->closeAfterBytes;
    const QJsonObject options = QJsonDocument::fromJson(QByteArray::fromStdString(answer->options)).object();
    m.ignoreRange = options.value("ignoreRange").toBool(false);
    m.rangeShift = options.value("rangeShift").toInteger(0);
    m.bytesPerSecond = options.value("bytesPerSecond").toInteger(0);
    m.chunked = options.value("chunked").toBool(false);
    m.ignoreIfRange = options.value("ignoreIfRange").toBool(false);
    m.extraBytes = options.value("extraBytes").toInteger(0);
    m.holdAnswer = options.value("holdAnswer").toBool(false);
    m.holdAfterBytes = options.value("holdAfterBytes").toInteger(-1);
    m.closeUnrangedAfterBytes = options.value("closeUnrangedAfterBytes").toInteger(-1);
    return m;
}

void serveFile(StandIn &s, const httplib::Request &req, httplib::Response &res) {
    const std::string slug = req.matches[1];
    const std::string version = req.matches[2];
    const std::string key = slug + "/" + version;
    s.bump("file:" + key);
    // A release that comes before an answer or a body reaches its hold counts for it.
    long long releasedBefore = files().releases(key);
    Misbehaviour m = currentMisbehaviour();
    if (m.holdAnswer) {
        s.bump("file-held:" + key);
        files().waitForRelease(key, releasedBefore);
        releasedBefore = files().releases(key);
    }
    const FileShape shape = files().shape(key);
    const std::string etag = etagOf(key, shape.revision);
    const std::string lastModified = lastModifiedOf(shape.revision);
    if (m.closeUnrangedAfterBytes >= 0 && !req.has_header("Range"))
        m.closeAfterBytes = m.closeUnrangedAfterBytes;

    // This route answers ranges itself; the server's own range handling would cut the body
    // a second time.
    const_cast<httplib::Request &>(req).ranges.clear();

    long long start = requestedStart(req);
    if (start >= 0 && req.has_header("If-Range") && !m.ignoreIfRange && !shape.ignoreIfRange) {
        const std::string validator = req.get_header_value("If-Range");
        if ((shape.noEtag || validator != etag) && validator != lastModified)
            start = -1; // changed since: the whole file
    }
    if (m.ignoreRange)
        start = -1;

    const long long size = shape.size;
    if (start >= size && start > 0 && shape.bareUnsatisfiable) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    if (!shape.noEtag)
        res.set_header("ETag", etag);
    res.set_header("Last-Modified", lastModified);
    res.set_header("Accept-Ranges", "bytes");
    if (!shape.contentDisposition.empty())
        res.set_header("Content-Disposition", shape.contentDisposition);

    if (start >= size && start > 0) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        return;
    }
    long long first = std::max(0LL, start);
    if (start >= 0) {
        first = std::clamp(start + m.rangeShift, 0LL, size);
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(size - 1) +
                                            "/" + std::to_string(size));
    } else {
        res.status = 200;
    }

    const auto pattern = files().pattern(key, shape.revision);
    const long long length = size - first + (res.status == 206 ? std::max(0LL, m.extraBytes) : 0);
    auto provide = [&s, key, pattern, first, length, m, releasedBefore, stalled = false,
                    held = false](size_t offset, httplib::DataSink &sink) mutable {
        const long long at = (long long)offset;
        if (m.closeAfterBytes >= 0 && at >= m.closeAfterBytes)
            return false; // drop the connection
        if (m.stallAfterBytes >= 0 && !stalled && at >= m.stallAfterBytes) {
            stalled = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(m.stallMs));
        }
        if (m.holdAfterBytes >= 0 && !held && at >= m.holdAfterBytes) {
            held = true;
            s.bump("file-held:" + key);
            files().waitForRelease(key, releasedBefore);
        }
        files().waitWhileHeld(key, [&s, &key] { s.bump("file-held:" + key); });
        if (at >= length) {
            sink.done(); // only reached by the chunked form
            return true;
        }
        long long n = std::min<long long>(length - at, 1 << 20);
        if (m.closeAfterBytes >= 0)
            n = std::min(n, m.closeAfterBytes - at);
        if (m.stallAfterBytes >= 0 && !stalled)
            n = std::min(n, m.stallAfterBytes - at);
        if (m.holdAfterBytes >= 0 && !held)
            n = std::min(n, m.holdAfterBytes - at);
        if (m.bytesPerSecond > 0)
            n = std::min<long long>(n, std::max<long long>(1, m.bytesPerSecond / 20));
        const size_t pos = size_t((first + at) % (long long)kPatternSize);
        n = std::min<long long>(n, (long long)(kPatternSize - pos));
        if (n > 0 && !sink.write(pattern->data() + pos, size_t(n))) {
            s.bump("file-cut:" + key);
            return false;
        }
        s.bump("file-sent:" + key, n);
        if (m.bytesPerSecond > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000LL / m.bytesPerSecond));
        return true;
    };
    if (m.chunked) {
        res.set_chunked_content_provider(
            shape.contentType,
            [provide](size_t offset, httplib::DataSink &sink) mutable { return provide(offset, sink); });
    } else {
        res.set_content_provider(size_t(length), shape.contentType,
                                 [provide](size_t offset, size_t, httplib::DataSink &sink) mutable {
                                     return provide(offset, sink);
                                 });
    }
}

} // namespace

REVEZIZ_ROUTES(Files) {
    s.get(R"((?:/.*)?/download/([^/]+)/(\d+))", [&s](const httplib::Request &req, httplib::Response &res) {
        const std::string slug = req.matches[1];
        const std::string version = req.matches[2];
        const long long n = s.bump("download-link");
        s.bump("download-link:" + slug + "/" + version);
        std::string name = slug + "-" + version + ".dmg";
        const std::string link = s.baseUrl() + "/files/" + slug + "/" + version + "/" +
                                 QUrl::toPercentEncoding(QString::fromStdString(name)).toStdString() +
                                 "?sig=" + std::to_string(n);
        QJsonObject body{{"link", QString::fromStdString(link)}};
        StandIn::sendJson(res, QJsonDocument(body));
    });

    s.get(R"(/files/([^/]+)/(\d+)/([^/]+))",
          [&s](const httplib::Request &req, httplib::Response &res) { serveFile(s, req, res); });

    s.server().Post("/__control/files", [](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        const std::string key =
            o.value("slug").toString().toStdString() + "/" + std::to_string(o.value("versionId").toInteger());
        FileShape shape = files().shape(key);
        if (o.contains("size"))
            shape.size = o.value("size").toInteger();
        if (o.contains("revision"))
            shape.revision = o.value("revision").toInt();
        if (o.contains("contentDisposition"))
            shape.contentDisposition = o.value("contentDisposition").toString().toStdString();
        if (o.contains("contentType"))
            shape.contentType = o.value("contentType").toString().toStdString();
        if (o.contains("noEtag"))
            shape.noEtag = o.value("noEtag").toBool();
        if (o.contains("bareUnsatisfiable"))
            shape.bareUnsatisfiable = o.value("bareUnsatisfiable").toBool();
        if (o.contains("ignoreIfRange"))
            shape.ignoreIfRange = o.value("ignoreIfRange").toBool();
        files().setShape(key, shape);
        res.set_content("{}", "application/json");
    });

    s.server().Post("/__control/files/hold", [](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        files().hold(o.value("slug").toString().toStdString() + "/" +
                     std::to_string(o.value("versionId").toInteger()));
        res.set_content("{}", "application/json");
    });

    s.server().Post("/__control/files/release", [](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        files().release(o.value("slug").toString().toStdString() + "/" +
                        std::to_string(o.value("versionId").toInteger()));
        res.set_content("{}", "application/json");
    });
}
