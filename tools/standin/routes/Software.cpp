// The catalogue: store front, lists, item and version detail, categories, search,
// collections, creators and the images of the fixture catalogue.
//
//   GET /discover, /home, /slider
//   GET /software/featured?page=         featured items, 6 a page
//   GET /software/<apps|games|articles|news>?page=   items of a kind, newest first, 6 a page
//   GET /software/<slug>                 {"data": detail}; 404 for an unknown slug
//   GET /software/<slug>/<version>       {"data": version}, by the version's slug or id
//   GET /categories?type=apps|games      categories of a kind with their sub-categories
//   GET /categories/<slug>?page=         items of a category or sub-category
//   GET /search?keyword=&type=&page=     hits whose title, slug or description holds the keyword
//   GET /collections, /collections/<slug>, /creators/<slug>?page=
//   GET /media/<folder>/<name>.png       generated images (fixtures/media)
//
// The download-link route lives with the files (Files.cpp).

#include "Catalogue.h"

#include <QFile>

using namespace catalogue;

namespace {

constexpr int kPerPage = 6;

// Walks the categories in list order, testing each one before its own sub-categories, so the first
// match wins when a slug occurs twice. An empty object means no match, which the route turns into
// a 404.
QJsonObject categoryBySlug(const StandIn &s, const QString &slug) {
    for (const QJsonValue &v : list(s, "categories")) {
        const QJsonObject c = v.toObject();
        if (c.value("slug").toString() == slug)
            return c;
        for (const QJsonValue &sub : c.value("sub_category").toArray())
            if (sub.toObject().value("slug").toString() == slug)
                return sub.toObject();
    }
    return {};
}

// Copies the version without its slug. The slug serves for lookup and is listed under
// other_versions in detail(), but is not part of a version's own record.
QJsonObject versionRecord(const QJsonObject &v) {
    QJsonObject out = v;
    out.remove("slug");
    return out;
}

// Builds the full item answer by joining the item with its related items and its creator, which
// the fixture names by slug. The first entry of versions counts as the current one by position
// alone: is_latest is passed on but not consulted, so the fixture must list the newest version
// first.
QJsonObject detail(const StandIn &s, const QJsonObject &sw) {
    const QJsonArray versions = sw.value("versions").toArray();
    QJsonArray others;
    // Each version goes into the list, the current one included, in a short form without the rest
    // of its record. The post_type comes from the item, as it is the same for all its versions.
    for (const QJsonValue &v : versions) {
        const QJsonObject o = v.toObject();
        others.append(QJsonObject{{"id", o.value("id")},
                                  {"version", o.value("version")},
                                  {"is_latest", o.value("is_latest")},
                                  {"slug", o.value("slug")},
                                  {"post_type", sw.value("post_type")}});
    }
    QJsonArray related;
    // Related items keep the order of the slugs in the fixture. Their version text is again that
    // of the first versions entry. QJsonArray::at() gives an undefined value past the end, so an
    // item with no versions ends up without a version key instead of failing.
    for (const QJsonValue &slug : sw.value("related").toArray()) {
        const QJsonObject r = software(s, slug.toString());
        related.append(
            QJsonObject{{"logo", r.value("logo")},
                        {"title", r.value("title")},
                        {"slug", r.value("slug")},
                        {"post_type", r.value("post_type")},
                        {"version", r.value("versions").toArray().at(0).toObject().value("version")}});
    }
    const QJsonObject maker = creator(s, sw.value("creator").toString());
    // Inserting an undefined value into a QJsonObject leaves the key out, so a field the fixture
    // lacks is absent from the answer, not null. The item's categories are published under the
    // singular key category, and its one creator is wrapped in an array.
    return QJsonObject{{"id", sw.value("id")},
                       {"post_type", sw.value("post_type")},
                       {"title", sw.value("title")},
                       {"slug", sw.value("slug")},
                       {"logo", sw.value("logo")},
                       {"content", sw.value("content")},
                       {"created_at", sw.value("created_at")},
                       {"version", versionRecord(versions.at(0).toObject())},
                       {"appstore_url", sw.value("appstore_url")},
                       {"developer", sw.value("developer")},
                       {"category", sw.value("categories")},
                       {"screenshots", sw.value("screenshots")},
                       {"other_versions", others},
                       {"related", related},
                       {"creators", QJsonArray{maker}}};
}

// Compares ids with the item's own categories list and does not climb from a sub-category to its
// parent. An item that lists only the sub-category is therefore not found under the parent; the
// fixture must name both for it to show in both.
bool inCategory(const QJsonObject &sw, qint64 categoryId) {
    for (const QJsonValue &c : sw.value("categories").toArray())
        if (c.toObject().value("id").toInteger() == categoryId)
            return true;
    return false;
}

// The short form used in lists: the post slugs are replaced by their number, so a collection with
// three slugs gets posts_count 3. The long description is left to the single-collection route.
QJsonObject collectionSummary(const QJsonObject &c) {
    return QJsonObject{{"id", c.value("id")},
                       {"title", c.value("title")},
                       {"slug", c.value("slug")},
                       {"thumbnail", c.value("thumbnail")},
                       {"posts_count", c.value("posts").toArray().size()},
                       {"type", c.value("type")},
                       {"short_description", c.value("short_description")}};
}

QJsonArray collectionSummaries(const StandIn &s) {
    QJsonArray out;
    for (const QJsonValue &c : list(s, "collections"))
        out.append(collectionSummary(c.toObject()));
    return out;
}

// Three views of the same kind of item, differing only in order, each taken with a limit of 8.
// They are built independently, so one item can appear in more than one of them.
QJsonObject softwareGroup(const StandIn &s, const QString &kind) {
    return QJsonObject{{"new", take(items(s, kind, Order::Newest), 8)},
                       {"trending", take(items(s, kind, Order::Pinned), 8)},
                       {"most_downloaded", take(items(s, kind, Order::MostDownloaded), 8)}};
}

// Unlike softwareGroup(), this passes on the whole list, neither ordered nor cut here.
QJsonArray contentList(const StandIn &s, const char *name) {
    return list(s, name);
}

} // namespace

// Registration order matters for the /software routes. The server takes the first pattern that
// fits, and "featured" or "apps" would also fit the slug pattern, so the fixed words have to be
// registered before it. It follows that an item whose slug is one of those words cannot be reached
// by its slug.
REVEZIZ_ROUTES(Software) {
    s.get("/discover", [&s](const httplib::Request &req, httplib::Response &res) {
        send(req, res,
             QJsonObject{{"applications", softwareGroup(s, "apps")},
                         {"games", softwareGroup(s, "games")},
                         {"collections", QJsonObject{{"featured", collectionSummaries(s)}}},
                         {"articles", QJsonObject{{"new", contentList(s, "articles")}}},
                         {"news", QJsonObject{{"new", contentList(s, "news")}}},
                         {"videos", QJsonObject{{"new", list(s, "videos")}}}});
    });
    s.get("/home", [&s](const httplib::Request &req, httplib::Response &res) {
        send(req, res,
             QJsonObject{{"applications", QJsonObject{{"new", take(items(s, "apps"), 8)}}},
                         {"games", QJsonObject{{"new", take(items(s, "games"), 8)}}}});
    });
    s.get("/slider", [&s](const httplib::Request &req, httplib::Response &res) {
        send(req, res, QJsonObject{{"data", list(s, "slider")}});
    });
    // The filter runs before paging, so page numbers count featured items only: with eight of
    // them, page 1 holds six and page 2 the other two.
    s.get("/software/featured", [&s](const httplib::Request &req, httplib::Response &res) {
        QJsonArray featured;
        for (const QJsonValue &v : items(s, QString()))
            if (v.toObject().value("is_featured").toBool())
                featured.append(v);
        send(req, res, page(featured, req, kPerPage));
    });
    s.get("/software/(apps|games|articles|news)", [&s](const httplib::Request &req, httplib::Response &res) {
        const QString kind = QString::fromStdString(req.matches[1]);
        send(req, res, page(items(s, kind), req, kPerPage));
    });
    // The pattern must fit the entire path and allows no slash, so a path with a version after the
    // slug passes on to the next route.
    s.get("/software/([^/]+)", [&s](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject sw = software(s, QString::fromStdString(req.matches[1]));
        if (sw.isEmpty())
            return notFound(res);
        send(req, res, QJsonObject{{"data", detail(s, sw)}});
    });
    // An unknown item needs no check of its own: an empty object has no versions, the loop does
    // not run and the request ends in the same 404 as an unknown version. The id is compared as
    // decimal text, so a version with id 12 answers to ".../12". If one version's slug equals
    // another's id, the earlier entry wins.
    s.get("/software/([^/]+)/([^/]+)", [&s](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject sw = software(s, QString::fromStdString(req.matches[1]));
        const QString wanted = QString::fromStdString(req.matches[2]);
        for (const QJsonValue &v : sw.value("versions").toArray()) {
            const QJsonObject version = v.toObject();
            if (version.value("slug").toString() == wanted ||
                QString::number(version.value("id").toInteger()) == wanted)
                return send(req, res, QJsonObject{{"data", versionRecord(version)}});
        }
        notFound(res);
    });
    // Only top-level categories are filtered and counted for paging; sub-categories travel inside
    // their parent. Without a type, all of them are listed.
    s.get("/categories", [&s](const httplib::Request &req, httplib::Response &res) {
        const QString type = QString::fromStdString(req.get_param_value("type"));
        QJsonArray picked;
        for (const QJsonValue &v : list(s, "categories"))
            if (type.isEmpty() || v.toObject().value("type").toString() == type)
                picked.append(v);
        send(req, res, page(picked, req, 50));
    });
    s.get("/categories/([^/]+)", [&s](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject category = categoryBySlug(s, QString::fromStdString(req.matches[1]));
        if (category.isEmpty())
            return notFound(res);
        // From here on the slug is done with, and items are matched by id. This is why one route
        // serves categories and sub-categories alike.
        const qint64 id = category.value("id").toInteger();
        QJsonArray picked;
        for (const QJsonValue &v : list(s, "software"))
            if (inCategory(v.toObject(), id))
                picked.append(listItem(v.toObject()));
        send(req, res, page(picked, req, kPerPage));
    });
    s.get("/search", [&s](const httplib::Request &req, httplib::Response &res) {
        // Trimming comes first so that a keyword of blanks counts as empty.
        const QString keyword = QString::fromStdString(req.get_param_value("keyword")).trimmed();
        const QString type = QString::fromStdString(req.get_param_value("type"));
        QJsonArray hits;
        for (const QJsonValue &v : list(s, "software")) {
            const QJsonObject sw = v.toObject();
            if (!type.isEmpty() && sw.value("post_type").toString() != type)
                continue;
            // The emptiness test is needed because QString::contains() is true for an empty
            // string, and without it a search with no keyword would return the whole catalogue.
            // One field holding the keyword is enough, whatever its letter case.
            const bool match =
                !keyword.isEmpty() && (sw.value("title").toString().contains(keyword, Qt::CaseInsensitive) ||
                                       sw.value("slug").toString().contains(keyword, Qt::CaseInsensitive) ||
                                       sw.value("content").toString().contains(keyword, Qt::CaseInsensitive));
            if (!match)
                continue;
            // Version and file size describe the first versions entry, the same one detail()
            // presents as current.
            const QJsonObject latest = sw.value("versions").toArray().at(0).toObject();
            hits.append(QJsonObject{{"title", sw.value("title")},
                                    {"slug", sw.value("slug")},
                                    {"logo", sw.value("logo")},
                                    {"post_type", sw.value("post_type")},
                                    {"version", latest.value("version")},
                                    {"content", sw.value("content")},
                                    {"file_size", latest.value("file_size")}});
        }
        send(req, res, page(hits, req, 10));
    });
    s.get("/collections", [&s](const httplib::Request &req, httplib::Response &res) {
        send(req, res, page(collectionSummaries(s), req, 20));
    });
    // The full form of one collection, with its posts as list items in the order of the fixture's
    // slugs and not paged. One post is appended per slug, so posts_count agrees with the number in
    // collectionSummary().
    s.get("/collections/([^/]+)", [&s](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject c = findBy(list(s, "collections"), "slug", QString::fromStdString(req.matches[1]));
        if (c.isEmpty())
            return notFound(res);
        QJsonArray posts;
        for (const QJsonValue &slug : c.value("posts").toArray())
            posts.append(listItem(software(s, slug.toString())));
        send(req, res,
             QJsonObject{{"data", QJsonObject{{"id", c.value("id")},
                                              {"title", c.value("title")},
                                              {"slug", c.value("slug")},
                                              {"description", c.value("description")},
                                              {"short_description", c.value("short_description")},
                                              {"thumbnail", c.value("thumbnail")},
                                              {"type", c.value("type")},
                                              {"posts_count", posts.size()},
                                              {"posts", posts}}}});
    });
    // Items name their creator by slug, so the creator is looked up first and its slug then picks
    // the items. A creator without items still gets an answer, with an empty page; only an unknown
    // one gets a 404.
    s.get("/creators/([^/]+)", [&s](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject maker = creator(s, QString::fromStdString(req.matches[1]));
        if (maker.isEmpty())
            return notFound(res);
        QJsonArray made;
        for (const QJsonValue &v : list(s, "software"))
            if (v.toObject().value("creator").toString() == maker.value("slug").toString())
                made.append(listItem(v.toObject()));
        // This answer starts as an ordinary page and is then reshaped: links and last_page are
        // taken out and the creator's public fields added, so clients cannot read the number of
        // pages from last_page here.
        QJsonObject answer = page(made, req, kPerPage);
        answer.remove("links");
        answer.remove("last_page");
        answer.insert("creator", QJsonObject{{"title", maker.value("title")},
                                             {"slug", maker.value("slug")},
                                             {"url", maker.value("url")},
                                             {"logo", maker.value("logo")}});
        send(req, res, answer);
    });
    s.get("/media/([a-z]+)/([a-z0-9-]+\\.png)", [&s](const httplib::Request &req, httplib::Response &res) {
        // The patterns leave only lowercase letters for the folder, and lowercase letters, digits
        // and hyphens before ".png", so a request for icons/app-1.png becomes the fixture name
        // media/icons/app-1.png.
        const std::string name = "media/" + std::string(req.matches[1]) + "/" + std::string(req.matches[2]);
        if (!s.hasFixture(name))
            return notFound(res);
        // Set only after the fixture is known to exist, so a 404 does not carry the one-hour cache
        // lifetime.
        res.set_header("Cache-Control", "max-age=3600");
        res.set_content(s.fixture(name), "image/png");
    });
}
