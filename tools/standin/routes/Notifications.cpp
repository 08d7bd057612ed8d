// The signed-in user's notifications (any signed-in user sees the fixture list).
//   GET  /notifications?page=        10 a page
//   GET  /notifications/count        {"count": unread}
//   POST /notifications/read         {"notification_id"} marks one, {} marks all

#include "Catalogue.h"

#include <QDateTime>

#include <mutex>
#include <set>

using namespace catalogue;

namespace {

// Read marks live here beside the fixture list, which is never changed. Once all is set it
// outweighs the set of ids, so later single marks change nothing. Handlers may run on several
// server threads at once, so both read and all are touched only with mutex held.
struct ReadState {
    std::mutex mutex;
    std::set<QString> read;
    bool all = false;
};

// A function-local static gives the list, count and read routes the same marks, and C++ makes its
// first construction thread-safe. The marks last as long as the process.
ReadState &state() {
    static ReadState r;
    return r;
}

QJsonArray notifications(const StandIn &s) {
    ReadState &r = state();
    std::lock_guard lock(r.mutex);
    QJsonArray out;
    for (const QJsonValue &v : list(s, "notifications")) {
        QJsonObject n = v.toObject();
        // QJsonValue::isNull() is true for an explicit null but not for a missing key, so only a
        // fixture entry with "read_at": null can be unread. The stamp is the time of this answer,
        // not of the marking, so it moves between requests.
        if (n.value("read_at").isNull() && (r.all || r.read.count(n.value("id").toString())))
            n.insert("read_at",
                     QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        out.append(n);
    }
    return out;
}

} // namespace

REVEZIZ_ROUTES(Notifications) {
    s.get("/notifications", [&s](const httplib::Request &req, httplib::Response &res) {
        if (signedInMobile(req).isEmpty())
            return unauthenticated(res);
        send(req, res, page(notifications(s), req, 10));
    });
    s.get("/notifications/count", [&s](const httplib::Request &req, httplib::Response &res) {
        if (signedInMobile(req).isEmpty())
            return unauthenticated(res);
        // Counting runs on the overlaid list, so with three null entries and one id marked the
        // answer is 2, and after a mark-all it is 0.
        int unread = 0;
        for (const QJsonValue &n : notifications(s))
            unread += n.toObject().value("read_at").isNull() ? 1 : 0;
        send(req, res, QJsonObject{{"count", unread}});
    });
    s.post("/notifications/read", [](const httplib::Request &req, httplib::Response &res) {
        if (signedInMobile(req).isEmpty())
            return unauthenticated(res);
        const QJsonObject in = QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
        ReadState &r = state();
        std::lock_guard lock(r.mutex);
        // Only a string id marks a single entry. A body that does not parse, an empty object or an
        // id of another JSON type all end in the mark-all branch.
        if (in.value("notification_id").isString())
            r.read.insert(in.value("notification_id").toString());
        else
            r.all = true;
        StandIn::sendJson(res, R"({"message":"انجام شد."})");
    });
}
