/*
 * Gives the networking tests a fixture that points the client at a local scripted service and
 * keeps secrets in memory, plus helpers to build requests, catch an expected error and count
 * observer calls. The cookie store, the token store's session copy and the base URL are
 * process-wide, so SetUp prepares them anew before each test.
 */
#pragma once

// A fresh client state against a fresh stand-in service for every test.

#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Networking/AuthObserver.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"

#include <QThread>

#include <gtest/gtest.h>

#include "StandInService.h"
#include "TestSupport.h"

namespace clienttest {

class TestObserver : public QObject, public AuthObserver {
public:
    void didReceiveUnauthorized() override {
        ++unauthorized;
        onMainThread = QThread::currentThread() == qApp->thread();
    }
    void didReceiveSessionExpired() override {
        ++expired;
        onMainThread = QThread::currentThread() == qApp->thread();
    }
    int unauthorized = 0;
    int expired = 0;
    // Describes the latest call only, and stays false when there was none.
    bool onMainThread = false;
};

inline APIRequest get(const QString &path) {
    APIRequest r;
    r.path = path;
    return r;
}

inline APIRequest post(const QString &path) {
    APIRequest r;
    r.method = APIRequest::Method::Post;
    r.path = path;
    return r;
}

// The APIError a task fails with; fails the test when it succeeds.
template <typename T>
APIError failure(QCoro::Task<T> task) {
    try {
        if constexpr (std::is_void_v<T>)
            runTask(std::move(task));
        else
            (void)runTask(std::move(task));
    } catch (const APIError &e) {
        return e;
    }
    // This does not end the test, so a value must still be returned for the caller to inspect.
    ADD_FAILURE() << "the call succeeded";
    return APIError::unknown(QStringLiteral("succeeded"));
}

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The empty secret store goes in before the cookie store is dropped, so that a new cookie
        // store cannot restore a copy left by an earlier test.
        SecretStore::setShared(secrets);
        CookieStore::resetShared();
        AuthTokenStore::forgetSessionCopy();
        ASSERT_TRUE(svc.start());
        APIConfig::setBaseURL(svc.baseUrl());
    }
    void TearDown() override {
        APIClient::shared().setAuthObserver(nullptr);
        CookieStore::resetShared();
        AuthTokenStore::forgetSessionCopy();
    }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    StandInService svc;
};

} // namespace clienttest
