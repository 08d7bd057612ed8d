#pragma once

// The catalogue screens' tests: the stand-in service with its fixture catalogue, an app-wide
// state aimed at it, clean sign-in and settings state, and a signed-in user when asked.

#include "AppStateHarness.h"
#include "StandInService.h"
#include "StandInSignIn.h"

#include "Networking/APIClient.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/AuthService.h"
#include "ViewModels/AsyncSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace appstest {

class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override {
        SecretStore::setShared(std::make_shared<MemorySecretStore>());
        CookieStore::resetShared();
        AuthTokenStore::forgetSessionCopy();
        UserDefaults::standard().remove(AuthService::cachedUserKey);
        UserDefaults::standard().remove(QStringLiteral("reveziz.downloads.v2"));
        ASSERT_TRUE(svc.start());
        harness = std::make_unique<StateHarness>(svc.baseUrl());
        ASSERT_TRUE(waitUntil([&] { return !state().auth()->isRestoring(); }));
    }

    void TearDown() override {
        harness.reset();
        // Calls the screens' models aborted wind down here, while the service still answers, so
        // that nothing of this test reaches the next one.
        EXPECT_TRUE(waitUntil([] { return ViewModelSupport::underway().idle(); }, 10000));
        deletePostponed();
    }

    AppState &state() { return *harness->state; }

    void signIn() { signIn(*state().auth()); }

    void signIn(AuthService &auth) { signInAgainst(svc, auth); }

    // Download-link requests the stand-in has seen for an item.
    QStringList linkRequests(const QString &slug) const {
        QStringList out;
        for (const RecordedRequest &r : svc.requests())
            if (r.path.contains(QStringLiteral("/download/") + slug + u'/'))
                out.append(r.path.section(u'/', -1));
        return out;
    }

    StandInService svc;
    std::unique_ptr<StateHarness> harness;
};

} // namespace appstest
