// The client's update feed and its release-notes pages.
//   GET /appcast.xml                    fixtures/appcast/appcast.xml (newest release 1.4.0, build 140)
//   GET /release-notes/<name>.html      fixtures/release-notes; latin1.html is not UTF-8

#include "Catalogue.h"

using namespace catalogue;

REVEZIZ_ROUTES(Appcast) {
    s.get("/appcast.xml", [&s](const httplib::Request &req, httplib::Response &res) {
        QString feed = QString::fromUtf8(QByteArray::fromStdString(s.fixture("appcast/appcast.xml")));
        feed.replace(QStringLiteral("{base}"), baseOf(req));
        res.set_content(feed.toUtf8().toStdString(), "application/rss+xml; charset=utf-8");
    });
    s.get("/release-notes/([a-z0-9.]+\\.html)", [&s](const httplib::Request &req, httplib::Response &res) {
        const std::string name = "release-notes/" + std::string(req.matches[1]);
        if (name.find("..") != std::string::npos || !s.hasFixture(name))
            return notFound(res);
        res.set_content(s.fixture(name), "text/html");
    });
}
