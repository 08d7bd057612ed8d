// The catalogue and update feed as the installed-apps tests see them, under "/installed"
// (tests point the API base URL at "<base>/installed").
//
//   GET /installed/search?keyword=&page=&type=   {"data": [...], "meta": {...}}: the hits listed
//       under the keyword in fixtures/installed/search.json (none for other keywords).
//   GET /installed/software/<slug>                fixtures/installed/software/<slug>.json, or 404.
//   GET /installed/appcast.xml                    fixtures/installed/appcast.xml (tests script their
//       own feed as a scripted answer with status 200).
//   GET /installed/notes                          a plain-text release-notes page.
//   GET /installed/releases/<name>                fixtures/installed/<name> as a file, or 404.

#include "../StandIn.h"

#include <QJsonArray>
#include <QJsonObject>

REVEZIZ_ROUTES(InstalledExtras) {
    s.get("/installed/search", [&s](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject all = s.fixtureJson("installed/search.json").object();
        const QString keyword = QString::fromStdString(req.get_param_value("keyword"));
        const QJsonArray hits = all.value(keyword).toArray();
        QJsonObject meta{{"current_page", 1}, {"last_page", 1}, {"total", hits.size()}, {"per_page", 20}};
        StandIn::sendJson(res, QJsonDocument(QJsonObject{{"data", hits}, {"meta", meta}}));
    });
    s.get("/installed/software/([A-Za-z0-9-]+)", [&s](const httplib::Request &req, httplib::Response &res) {
        s.sendFixture(res, "installed/software/" + std::string(req.matches[1]) + ".json");
    });
    s.get("/installed/appcast.xml", [&s](const httplib::Request &, httplib::Response &res) {
        res.status = 200;
        res.set_content(s.fixture("installed/appcast.xml"), "application/xml");
    });
    s.get("/installed/notes", [](const httplib::Request &, httplib::Response &res) {
        res.status = 200;
        res.set_content("  Faster scans.\n", "text/plain; charset=utf-8");
    });
    s.get("/installed/releases/([A-Za-z0-9.-]+)", [&s](const httplib::Request &req, httplib::Response &res) {
        const std::string name = std::string("installed/") + std::string(req.matches[1]);
        if (!s.hasFixture(name)) {
            StandIn::sendJson(res, R"({"message":"یافت نشد"})", 404);
            return;
        }
        res.status = 200;
        res.set_content(s.fixture(name), "application/octet-stream");
    });
}
