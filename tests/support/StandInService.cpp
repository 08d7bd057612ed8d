/*
 * Runs a helper HTTP service as a child process and steers it from the test. start() launches the
 * program and reads its port from standard output, while attach() takes the host and port of one
 * that runs already. The scripting, refusing, releasing and log calls then each make a short-lived
 * client from that host and port and talk to the `/__control/` routes, in JSON for the most part.
 * All of them block the calling thread, and they need a start() or attach() that came first.
 */
#include "StandInService.h"
#include "ChildProcess.h"

#include <httplib.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>

QString RecordedRequest::header(const QString &name) const {
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

// Counts repeats that header() hides, as it returns at the first match.
int RecordedRequest::headerCount(const QString &name) const {
    int n = 0;
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            ++n;
    return n;
}

StandInService::StandInService() = default;

StandInService::~StandInService() {
    stop();
}

QString StandInService::programPath() {
    return QStringLiteral(REVEZIZ_STANDIN_PROGRAM);
}

QString StandInService::fixturesDir() {
    return QStringLiteral(REVEZIZ_FIXTURES_DIR);
}

// Blocks until the program has announced its port. A process that was started but failed to
// announce one stays in m_process until the next stop(), which the destructor also calls.
bool StandInService::start(const QString &host, int port) {
    stop();
    m_host = host;
    m_process = std::make_unique<QProcess>();
    // Standard error stays out of the text searched for the port.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    diesWithTheTest(*m_process);
    m_process->start(programPath(), {"--port", QString::number(port), "--host", m_host, "--fixtures",
                                     fixturesDir(), "--scale", QString::number(m_scale)});
    // A loaded machine may take its time to start a process and to read the fixtures.
    if (!m_process->waitForStarted(kPatienceMs))
        return false;
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (timer.elapsed() < kPatienceMs) {
        // A wait that merely times out after 200 ms goes round again; only a process that has also
        // ended gives up early.
        if (!m_process->waitForReadyRead(200) && m_process->state() != QProcess::Running)
            return false;
        out += m_process->readAllStandardOutput();
        // Output may come in pieces, so it is gathered, and the number is read only once its line
        // is complete: "READY 43125\n" gives at 0 and end 11, hence the 5 characters from 6.
        // Without the newline check, a partial "READY 43" would pass for port 43.
        const int at = out.indexOf("READY ");
        const int end = out.indexOf('\n', at);
        if (at >= 0 && end > at) {
            m_port = out.mid(at + 6, end - at - 6).trimmed().toInt();
            return m_port > 0;
        }
    }
    return false;
}

// Asks the process to end, then kills it if it is still there after 3 seconds. With no process of
// its own it returns at once, so it can be called repeatedly and leaves an attached service alone.
void StandInService::stop() {
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(3000);
        }
    }
    m_process.reset();
    m_port = 0;
}

// `base` must name its port, since QUrl::port() gives -1 otherwise. isRunning() stays false
// afterwards, as no process is held here.
void StandInService::attach(const QUrl &base) {
    stop();
    m_host = base.host();
    m_port = base.port();
}

bool StandInService::isRunning() const {
    return m_process && m_process->state() == QProcess::Running;
}

QUrl StandInService::baseUrl() const {
    return QUrl(baseUrlString());
}

QString StandInService::baseUrlString() const {
    return QStringLiteral("http://%1:%2").arg(m_host).arg(m_port);
}

httplib::Client StandInService::control() const {
    httplib::Client client(m_host.toStdString(), m_port);
    // The stand-in answers its control requests at once, but on a loaded machine its process may
    // wait a while for the processor: longer than the client's few seconds by default.
    const time_t seconds = kPatienceMs / 1000;
    client.set_connection_timeout(seconds);
    client.set_read_timeout(seconds);
    client.set_write_timeout(seconds);
    return client;
}

bool StandInService::script(const QString &route, const QList<Answer> &answers) {
    QJsonArray list;
    for (const Answer &a : answers) {
        QJsonObject o;
        o["status"] = a.status;
        // No body and an empty body differ: Answer::delayed() sends no "body" key, withStatus(404)
        // sends an empty one. The bytes must be UTF-8 text to arrive unchanged.
        if (a.body)
            o["body"] = QString::fromUtf8(*a.body);
        o["contentType"] = a.contentType;
        QJsonObject headers;
        for (const auto &[k, v] : a.headers) {
            // A JSON object holds one value per name, so a repeated header becomes an array: "a"
            // then "b" turns into ["a","b"], and a third is appended. Names are compared with case
            // here.
            if (headers.contains(k)) {
                QJsonArray values =
                    headers.value(k).isArray() ? headers.value(k).toArray() : QJsonArray{headers.value(k)};
                values.append(v);
                headers[k] = values;
            } else {
                headers[k] = v;
            }
        }
        o["headers"] = headers;
        o["delayMs"] = a.delayMs;
        if (!a.hold.isEmpty())
            o["hold"] = a.hold;
        o["stallAfterBytes"] = a.stallAfterBytes;
        o["stallMs"] = a.stallMs;
        if (a.trickleMs > 0)
            o["trickleMs"] = a.trickleMs;
        o["closeAfterBytes"] = a.closeAfterBytes;
        if (!a.options.isEmpty())
            o["options"] = a.options;
        list.append(o);
    }
    const QJsonObject payload{{"route", route}, {"answers", list}};
    httplib::Client client = control();
    auto res =
        client.Post("/__control/script", QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
    // `res` is empty when the request itself failed, so it is tested before the status.
    return res && res->status == 200;
}

bool StandInService::reset() {
    httplib::Client client = control();
    auto res = client.Post("/__control/reset", "", "application/json");
    return res && res->status == 200;
}

bool StandInService::refuse(const QString &mode, int seconds, const QString &location, const QString &path) {
    httplib::Client client = control();
    const QJsonObject payload{{"mode", mode}, {"seconds", seconds}, {"location", location}, {"path", path}};
    auto res =
        client.Post("/__control/refuse", QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
    return res && res->status == 200;
}

bool StandInService::renewSession(bool on) {
    httplib::Client client = control();
    const QJsonObject payload{{"on", on}};
    auto res =
        client.Post("/__control/renew-session",
                    QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    return res && res->status == 200;
}

bool StandInService::release(const QString &hold) {
    httplib::Client client = control();
    const QJsonObject payload{{"hold", hold}};
    auto res =
        client.Post("/__control/release", QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
    return res && res->status == 200;
}

// Each method gets its own `count` answers, so the default queues 500 for GET and 500 for HEAD.
bool StandInService::holdEverything(int count) {
    // An answer of its own status, so that it stands for every path, served or not; it never comes.
    Answer held = Answer::withStatus(503);
    held.hold = QStringLiteral("never");
    const QList<Answer> answers(count, held);
    return script(QStringLiteral("GET /*"), answers) && script(QStringLiteral("HEAD /*"), answers);
}

// An empty list also comes back when the log could not be fetched.
QList<RecordedRequest> StandInService::requests() const {
    QList<RecordedRequest> out;
    httplib::Client client = control();
    auto res = client.Get("/__control/log");
    if (!res || res->status != 200)
        return out;
    const QJsonArray list = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).array();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        RecordedRequest r;
        r.method = o.value("method").toString();
        r.path = o.value("path").toString();
        r.query = o.value("query").toString();
        for (const QJsonValue &h : o.value("headers").toArray())
            r.headers.append({h.toArray().at(0).toString(), h.toArray().at(1).toString()});
        r.body = QByteArray::fromBase64(o.value("body").toString().toLatin1());
        r.timeMs = o.value("time").toDouble();
        // A missing or non-numeric value becomes -1, the mark of an answer still being made.
        r.answerMs = o.value("answerMs").toDouble(-1);
        out.append(r);
    }
    return out;
}

// Fetches the whole log on each call, then keeps exact, case-sensitive matches; the query text
// plays no part.
QList<RecordedRequest> StandInService::requests(const QString &method, const QString &path) const {
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : requests())
        if (r.method == method && r.path == path)
            out.append(r);
    return out;
}

// Gives 0 on a failed request too. The body must begin with a number, or std::stoll throws.
qint64 StandInService::counter(const QString &name) const {
    httplib::Client client = control();
    httplib::Params params{{"name", name.toStdString()}};
    auto res = client.Get("/__control/counter", params, httplib::Headers{});
    return res && res->status == 200 ? std::stoll(res->body) : 0;
}
