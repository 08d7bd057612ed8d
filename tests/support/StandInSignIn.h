#pragma once

// Signs a session in against the stand-in service: the code request is answered for an
// existing user and the code is accepted.

#include "Services/AuthService.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

inline void signInAgainst(StandInService &svc, AuthService &auth) {
    auto envelope = [](const QJsonObject &data) {
        return Answer::withStatus(
            200,
            QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(QJsonDocument::Compact));
    };
    ASSERT_TRUE(svc.script("POST /otp/send", envelope({{"message", "sent"},
                                                       {"mobile", "+989121234567"},
                                                       {"is_new_user", false},
                                                       {"expires_in", 120}})));
    ASSERT_TRUE(svc.script("POST /otp/verify", envelope({{"user", QJsonObject{{"id", "1"}}},
                                                         {"token", "tok"},
                                                         {"is_new_user", false},
                                                         {"needs_profile_completion", false},
                                                         {"message", "ok"}})));
    // Each a round trip to the stand-in, which a loaded machine may take many seconds over.
    runTask(auth.requestOTP(QStringLiteral("09121234567")), 30000);
    runTask(auth.verifyOTP(QStringLiteral("1234")), 30000);
    ASSERT_TRUE(auth.isAuthenticated());
}
