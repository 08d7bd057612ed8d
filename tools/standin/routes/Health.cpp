// Liveness of the stand-in itself and a sample of the fixture loading.
#include "../StandIn.h"

REVEZIZ_ROUTES(Health) {
    s.get("/__health", [](const httplib::Request &, httplib::Response &res) {
        StandIn::sendJson(res, R"({"status":"ok"})");
    });
    s.get("/__fixture/(.+)", [&s](const httplib::Request &req, httplib::Response &res) {
        const std::string name = req.matches[1];
        if (name.find("..") != std::string::npos) {
            StandIn::sendJson(res, R"({"message":"bad name"})", 400);
            return;
        }
        s.sendFixture(res, name);
    });
}
