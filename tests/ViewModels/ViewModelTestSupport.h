#pragma once

// Screen models against a fresh stand-in service: answers are scripted per route
// with their bodies, so each test shows the sequence it relies on.

#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/System/PathMonitor.h"
#include "Services/NetworkMonitor.h"
#include "ViewModels/AsyncSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "StandInService.h"
#include "TestSupport.h"

#include <optional>

namespace vmtest {

inline QByteArray json(const QJsonObject &object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QJsonObject item(qint64 id, const QString &title, std::optional<qint64> categoryId = std::nullopt,
                        std::optional<bool> featured = std::nullopt) {
    QJsonObject o{{"id", id}, {"title", title}, {"slug", QStringLiteral("app-%1").arg(id)}};
    if (categoryId)
        o["category"] = QJsonObject{{"id", *categoryId}, {"name", "c"}, {"slug", "c"}};
    if (featured)
        o["is_featured"] = *featured;
    return o;
}

// Entries first .. first + count - 1, titled "App <id>".
inline QJsonArray items(int first, int count) {
    QJsonArray out;
    for (int id = first; id < first + count; ++id)
        out.append(item(id, QStringLiteral("App %1").arg(id)));
    return out;
}

// A paged answer; meta is left out when neither page number is given.
inline QByteArray page(const QJsonArray &data, std::optional<int> current = std::nullopt,
                       std::optional<int> last = std::nullopt, std::optional<int> total = std::nullopt) {
    QJsonObject o{{"data", data}};
    if (current || last || total) {
        QJsonObject meta;
        if (current)
            meta["current_page"] = *current;
        if (last)
            meta["last_page"] = *last;
        if (total)
            meta["total"] = *total;
        o["meta"] = meta;
    }
    return json(o);
}

inline Answer ok(const QByteArray &body, int delayMs = 0) {
    Answer a = Answer::withStatus(200, body);
    a.delayMs = delayMs;
    return a;
}

inline Answer failure(int status = 500, int delayMs = 0) {
    Answer a = Answer::withStatus(status, QByteArrayLiteral(R"({"message":null})"));
    a.delayMs = delayMs;
    return a;
}

// A 200 answer whose body is no JSON.
inline Answer malformed() {
    return Answer::withStatus(200, QByteArrayLiteral("{not json"));
}

inline QString queryValue(const RecordedRequest &request, const QString &key) {
    return QUrlQuery(request.query).queryItemValue(key, QUrl::FullyDecoded);
}

// A path monitor the test drives by hand.
class HandPathMonitor final : public PathMonitor {
public:
    void start() override {}
    void report(bool satisfied) { emit pathUpdated(satisfied); }
};

// A network monitor checking `base`, with a network path the test takes away and gives back.
struct WatchedNetwork {
    explicit WatchedNetwork(const QUrl &base) {
        auto hand = std::make_unique<HandPathMonitor>();
        path = hand.get();
        NetworkMonitor::Options options;
        options.pathMonitor = std::move(hand);
        options.baseURL = base;
        // Re-checked only when the test asks.
        options.recheckDelayMs = [](int) { return 600000; };
        monitor = std::make_unique<NetworkMonitor>(std::move(options));
        path->report(true); // the path there at the start: every later report is a change
    }
    HandPathMonitor *path = nullptr;
    std::unique_ptr<NetworkMonitor> monitor;
};

class ViewModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SecretStore::setShared(std::make_shared<MemorySecretStore>());
        CookieStore::resetShared();
        AuthTokenStore::forgetSessionCopy();
        ASSERT_TRUE(svc.start());
        APIConfig::setBaseURL(svc.baseUrl());
    }

    void TearDown() override {
        // Aborted and dropped calls wind down here, while the service still answers, so that
        // nothing of this test reaches the next one.
        EXPECT_TRUE(settled());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Waits until every call the models started has come back and been handled and every
    // pause of theirs has ended: an answer that was to be dropped has been dropped by then.
    static bool settled() {
        return waitUntil([] { return ViewModelSupport::underway().idle(); }, 10000);
    }

    qsizetype count(const QString &path) const { return svc.requests(QStringLiteral("GET"), path).size(); }

    APIClientProtocol &client() { return APIClient::shared(); }

    StandInService svc;
};

} // namespace vmtest
