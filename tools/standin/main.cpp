// reveziz-standin: serves the fixture catalogue on loopback.
//   reveziz-standin [--port N] [--fixtures DIR] [--scale N]
//                   [--refuse MODE [--refuse-seconds N] [--refuse-path PATH]] [--renew-session]
//   --scale N: the catalogue's collections, articles, videos and items N times over (copies of
//   each with their own ids, slugs, titles and picture addresses), as a real service's amount of
//   content.
//   --refuse MODE: every call refused with one answer: 404, 404-slow (after 2.5 s), 429, 429-wait
//   (Retry-After), html (an HTML page under 200) or redirect (302 to another origin); with
//   --refuse-path, only the calls of that path; see StandIn::setRefusal.
//   --renew-session: every answer to a call that carries the session cookie sets it again, as a
//   service that renews its session on every answer; see StandIn::setRenewSession.
// Prints "READY <port>" on standard output once it accepts connections.

#include "StandIn.h"
#include "routes/Catalogue.h"

#include <QCoreApplication>

#include <algorithm>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// The service keeps nothing worth flushing: end at once.
static void stopOnSignal(int) {
    std::_Exit(0);
}

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv); // only for Qt's JSON and file helpers; no event loop runs
    int port = 0;
    std::string fixtures = REVEZIZ_FIXTURES_DIR;
    std::string host = "127.0.0.1";
    std::string refusal;
    int refusalSeconds = 20;
    std::string refusalPath;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!std::strcmp(argv[i], "--port"))
            port = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--fixtures"))
            fixtures = argv[++i];
        else if (!std::strcmp(argv[i], "--host"))
            host = argv[++i];
        else if (!std::strcmp(argv[i], "--scale"))
            catalogue::scale() = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--refuse"))
            refusal = argv[++i];
        else if (!std::strcmp(argv[i], "--refuse-seconds"))
            refusalSeconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--refuse-path"))
            refusalPath = argv[++i];
    }
    StandIn service(fixtures);
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--renew-session"))
            service.setRenewSession(true);
    std::signal(SIGTERM, stopOnSignal);
    std::signal(SIGINT, stopOnSignal);
    const int bound = service.listen(host, port);
    if (bound <= 0) {
        std::fprintf(stderr, "reveziz-standin: cannot listen on %s:%d\n", host.c_str(), port);
        return 1;
    }
    service.setRefusal(refusal, refusalSeconds, {}, refusalPath);
    std::printf("READY %d\n", bound);
    std::fflush(stdout);
    service.server().listen_after_bind();
    return 0;
}
