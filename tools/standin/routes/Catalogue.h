#pragma once

// The fixture catalogue (fixtures/catalogue/catalogue.json) and the helpers the catalogue,
// content, account and notification routes share: the stand-in's own address in place of
// "{base}", pages with meta and links, and the record shapes of the service's answers.

#include "../StandIn.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <algorithm>
#include <mutex>
#include <string>

namespace catalogue {

// How many times over the catalogue's collections, articles, videos and items are served (a
// service with a real catalogue's amount of content); 1: the fixture as it is. Set before the
// service listens (`--scale N`).
inline int &scale() {
    static int factor = 1;
    return factor;
}

// Every picture address in `value` made its own for copy `copy` (the same picture under another
// address, as each of a real catalogue's records has its own pictures).
inline QJsonValue picturesOfCopy(const QJsonValue &value, int copy) {
    if (value.isObject()) {
        QJsonObject out = value.toObject();
        for (auto it = out.begin(); it != out.end(); ++it)
            it.value() = picturesOfCopy(it.value(), copy);
        return out;
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(picturesOfCopy(v, copy));
        return out;
    }
    const QString text = value.toString();
    if (value.isString() && text.startsWith(QLatin1String("{base}/media/")))
        return text + QStringLiteral("?copy=%1").arg(copy);
    return value;
}

// The copy `copy` (1, 2, …) of a record: its own id, slug, title ("… ۲", the number in Persian
// digits as the service writes it) and pictures; what it points to (categories, versions, the
// items of a collection) stays the original's.
inline QJsonObject copyOf(const QJsonObject &record, int copy) {
    QJsonObject out = picturesOfCopy(record, copy).toObject();
    if (out.value("id").isDouble())
        out.insert("id", out.value("id").toInteger() + qint64(copy) * 100000);
    if (out.value("slug").isString())
        out.insert("slug", out.value("slug").toString() + QStringLiteral("-%1").arg(copy + 1));
    if (out.value("title").isString()) {
        QString number = QString::number(copy + 1);
        for (QChar &c : number)
            c = QChar(0x06F0 + c.digitValue());
        out.insert("title", out.value("title").toString() + u' ' + number);
    }
    return out;
}

inline const QJsonObject &data(const StandIn &s) {
    static std::once_flag once;
    static QJsonObject root;
    std::call_once(once, [&s] {
        root = s.fixtureJson("catalogue/catalogue.json").object();
        for (const char *name : {"collections", "articles", "videos", "software"}) {
            const QJsonArray originals = root.value(QLatin1String(name)).toArray();
            QJsonArray all = originals;
            for (int copy = 1; copy < scale(); ++copy)
                for (const QJsonValue &record : originals)
                    all.append(copyOf(record.toObject(), copy));
            root.insert(QLatin1String(name), all);
        }
    });
    return root;
}

inline QJsonArray list(const StandIn &s, const char *name) {
    return data(s).value(QLatin1String(name)).toArray();
}

// "http://<host>:<port>" as the client addressed the stand-in.
inline QString baseOf(const httplib::Request &req) {
    const std::string host = req.get_header_value("Host");
    return QStringLiteral("http://") + QString::fromStdString(host.empty() ? "127.0.0.1" : host);
}

inline QJsonValue withBase(const QJsonValue &value, const QString &base) {
    if (value.isString()) {
        QString text = value.toString();
        return text.replace(QStringLiteral("{base}"), base);
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &v : value.toArray())
            out.append(withBase(v, base));
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            out.insert(it.key(), withBase(it.value(), base));
        return out;
    }
    return value;
}

inline void send(const httplib::Request &req, httplib::Response &res, const QJsonValue &value,
                 int status = 200) {
    const QJsonValue v = withBase(value, baseOf(req));
    StandIn::sendJson(res, v.isArray() ? QJsonDocument(v.toArray()) : QJsonDocument(v.toObject()), status);
}

inline void notFound(httplib::Response &res) {
    StandIn::sendJson(res, R"({"message":"یافت نشد."})", 404);
}

inline int pageParam(const httplib::Request &req) {
    const int page = req.has_param("page") ? std::atoi(req.get_param_value("page").c_str()) : 1;
    return std::max(page, 1);
}

// One page of `items` with the service's meta and links.
inline QJsonObject page(const QJsonArray &items, const httplib::Request &req, int perPage) {
    const int total = int(items.size());
    const int lastPage = std::max(1, (total + perPage - 1) / perPage);
    const int current = pageParam(req);
    QJsonArray slice;
    const int from = (current - 1) * perPage;
    for (int i = from; i < std::min(total, from + perPage); ++i)
        slice.append(items.at(i));
    const QString path = baseOf(req) + QString::fromStdString(req.path);
    auto link = [&](int n) { return QJsonValue(path + QStringLiteral("?page=") + QString::number(n)); };
    QJsonObject meta{{"total", total},
                     {"per_page", perPage},
                     {"current_page", current},
                     {"last_page", lastPage},
                     {"path", path},
                     {"from", slice.isEmpty() ? QJsonValue() : QJsonValue(from + 1)},
                     {"to", slice.isEmpty() ? QJsonValue() : QJsonValue(from + int(slice.size()))}};
    QJsonObject links{{"first", link(1)},
                      {"last", link(lastPage)},
                      {"prev", current > 1 ? link(current - 1) : QJsonValue()},
                      {"next", current < lastPage ? link(current + 1) : QJsonValue()}};
    return QJsonObject{{"data", slice}, {"meta", meta}, {"links", links}, {"last_page", lastPage}};
}

inline QJsonObject findBy(const QJsonArray &items, const char *key, const QString &value) {
    for (const QJsonValue &v : items) {
        if (v.toObject().value(QLatin1String(key)).toString() == value)
            return v.toObject();
    }
    return {};
}

inline QJsonObject software(const StandIn &s, const QString &slug) {
    return findBy(list(s, "software"), "slug", slug);
}

inline QJsonObject creator(const StandIn &s, const QString &slug) {
    return findBy(list(s, "creators"), "slug", slug);
}

// A catalogue item as lists show it.
inline QJsonObject listItem(const QJsonObject &sw) {
    const QJsonObject latest = sw.value("versions").toArray().at(0).toObject();
    return QJsonObject{{"id", sw.value("id")},
                       {"post_type", sw.value("post_type")},
                       {"title", sw.value("title")},
                       {"slug", sw.value("slug")},
                       {"version", latest.value("version")},
                       {"logo", sw.value("logo")},
                       {"category", sw.value("categories")},
                       {"content", sw.value("content")},
                       {"is_pinned", sw.value("is_pinned")},
                       {"is_featured", sw.value("is_featured")},
                       {"updated_at", sw.value("updated_at")},
                       {"file_size", latest.value("file_size")},
                       {"file_size_bytes", latest.value("file_size_bytes")}};
}

// Items of one kind ("apps" / "games"), or every item for an empty kind, in `order`.
enum class Order { Newest, MostDownloaded, Pinned };

inline QJsonArray items(const StandIn &s, const QString &kind, Order order = Order::Newest) {
    QList<QJsonObject> picked;
    for (const QJsonValue &v : list(s, "software")) {
        const QJsonObject sw = v.toObject();
        if (kind.isEmpty() || sw.value("post_type").toString() == kind)
            picked.append(sw);
    }
    std::stable_sort(picked.begin(), picked.end(), [order](const QJsonObject &a, const QJsonObject &b) {
        switch (order) {
        case Order::MostDownloaded:
            return a.value("downloads_rank").toInt() < b.value("downloads_rank").toInt();
        case Order::Pinned:
            return a.value("is_pinned").toBool() && !b.value("is_pinned").toBool();
        case Order::Newest:
            break;
        }
        return a.value("updated_at").toString() > b.value("updated_at").toString();
    });
    QJsonArray out;
    for (const QJsonObject &sw : picked)
        out.append(listItem(sw));
    return out;
}

inline QJsonArray take(const QJsonArray &items, int n) {
    QJsonArray out;
    for (int i = 0; i < std::min(n, int(items.size())); ++i)
        out.append(items.at(i));
    return out;
}

// The mobile number a bearer token ("token-<mobile>") or session cookie ("s-<mobile>") names.
inline QString signedInMobile(const httplib::Request &req) {
    const std::string auth = req.get_header_value("Authorization");
    const std::string bearer = "Bearer token-";
    if (auth.rfind(bearer, 0) == 0)
        return QString::fromStdString(auth.substr(bearer.size()));
    const std::string cookies = req.get_header_value("Cookie");
    const std::string key = "reveziz_session=s-";
    const auto at = cookies.find(key);
    if (at != std::string::npos) {
        const auto end = cookies.find(';', at);
        return QString::fromStdString(cookies.substr(
            at + key.size(), end == std::string::npos ? std::string::npos : end - at - key.size()));
    }
    return {};
}

inline void unauthenticated(httplib::Response &res) {
    StandIn::sendJson(res, R"({"message":"Unauthenticated."})", 401);
}

} // namespace catalogue
