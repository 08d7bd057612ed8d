// Articles and news of the fixture catalogue, 10 a page.
//   GET /content/articles?page=, /content/news?page=

#include "Catalogue.h"

using namespace catalogue;

REVEZIZ_ROUTES(Content) {
    s.get("/content/(articles|news)", [&s](const httplib::Request &req, httplib::Response &res) {
        const std::string kind = req.matches[1];
        send(req, res, page(list(s, kind.c_str()), req, 10));
    });
}
