/*
 * Runs the account calls against a local scripted HTTP service and checks both directions: the
 * requests that reach the service, and how its answers are decoded or turned into an APIError.
 * Routes are scripted before the calls that use them, runTask or failure drives a call to its end,
 * and the recorded request is read back afterwards. The last test needs no service: it decodes
 * bodies directly to check the wording of refusals.
 */
#include "Networking/Endpoints/AuthAPI.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "ClientTestSupport.h"

using namespace clienttest;

namespace {

// A body that is not a JSON object comes back as an empty object, so the comparison fails instead
// of crashing. Comparing objects also keeps key order and spacing out of the checks.
QJsonObject bodyOf(const RecordedRequest &r) {
    return QJsonDocument::fromJson(r.body).object();
}

const QByteArray userJson = R"({"id":7,"first_name":"سارا","last_name":"احمدی","mobile":"09121234567"})";

} // namespace

TEST_F(ClientTest, OtpSendAndVerify) {
    svc.script(
        QStringLiteral("POST /otp/send"),
        Answer::withStatus(
            200,
            R"({"status":"success","data":{"message":"کد ارسال شد","mobile":"09121234567","is_new_user":true,"expires_in":120}})"));
    svc.script(
        QStringLiteral("POST /otp/verify"),
        Answer::withStatus(
            200,
            R"({"status":"error","data":{"user":)" + userJson +
                R"(,"token":"tok","is_new_user":false,"needs_profile_completion":true,"message":"خوش آمدید"}})"));
    AuthAPI api;
    const OtpSendResponse sent = runTask(api.sendOTP(QStringLiteral(" 09121234567")));
    EXPECT_TRUE(sent.isNewUser);
    EXPECT_EQ(sent.expiresIn, 120);
    const OtpVerifyResponse verified =
        runTask(api.verifyOTP(QStringLiteral("09121234567"), QStringLiteral("1234")));
    EXPECT_EQ(verified.token, QStringLiteral("tok")); // a "status" of error does not matter
    EXPECT_EQ(verified.user.id, QStringLiteral("7"));
    EXPECT_TRUE(verified.needsProfileCompletion);

    // value(0) gives a default-built request when nothing was recorded, so a call that never
    // reached the service fails the comparisons below rather than reading past the end of the
    // list.
    const RecordedRequest send = svc.requests(QStringLiteral("POST"), QStringLiteral("/otp/send")).value(0);
    EXPECT_EQ(bodyOf(send), (QJsonObject{{"mobile", " 09121234567"}})); // sent unchanged
    EXPECT_EQ(send.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    const RecordedRequest verify =
        svc.requests(QStringLiteral("POST"), QStringLiteral("/otp/verify")).value(0);
    // Both values travel as JSON text, which keeps the leading zero of the number, and the empty
    // query shows that neither is put in the URL.
    EXPECT_EQ(bodyOf(verify), (QJsonObject{{"mobile", "09121234567"}, {"code", "1234"}}));
    EXPECT_TRUE(verify.query.isEmpty());
}

// A missing field, a number 1 in place of true, an absent status or a null user each refuses the
// whole answer, even under HTTP 200. A user object with just a mobile number is accepted and gets
// an id.
TEST_F(ClientTest, OtpAnswersAreStrict) {
    const QList<QByteArray> refused = {
        R"({"status":"success","data":{"message":"m","mobile":"0912","is_new_user":true}})", // no expires_in
        R"({"status":"success","data":{"message":"m","mobile":"0912","is_new_user":1,"expires_in":1}})", // 1
                                                                                                         // is
                                                                                                         // no
                                                                                                         // boolean
        R"({"data":{"message":"m","mobile":"0912","is_new_user":true,"expires_in":1}})", // no status
    };
    AuthAPI api;
    for (const QByteArray &body : refused) {
        svc.script(QStringLiteral("POST /otp/send"), Answer::withStatus(200, body));
        EXPECT_EQ(failure(api.sendOTP(QStringLiteral("0912"))).kind(), APIError::Kind::Decoding)
            << body.toStdString();
    }
    svc.script(
        QStringLiteral("POST /otp/verify"),
        {Answer::withStatus(
             200,
             R"({"status":"ok","data":{"user":null,"token":"t","is_new_user":false,"needs_profile_completion":false,"message":""}})"),
         Answer::withStatus(
             200,
             R"({"status":"ok","data":{"user":{"mobile":"0912"},"token":"t","is_new_user":false,"needs_profile_completion":false,"message":""}})")});
    EXPECT_EQ(failure(api.verifyOTP(QStringLiteral("0912"), QStringLiteral("1"))).kind(),
              APIError::Kind::Decoding);
    const OtpVerifyResponse noId = runTask(api.verifyOTP(QStringLiteral("0912"), QStringLiteral("1")));
    EXPECT_EQ(noId.user.id.size(), 36); // a fresh identifier
}

TEST_F(ClientTest, ProfileAndCompletion) {
    svc.script(QStringLiteral("GET /panel/profile"), Answer::withStatus(200, R"({"data":)" + userJson + "}"));
    svc.script(QStringLiteral("POST /otp/complete-profile"),
               Answer::withStatus(200, R"({"status":"success","data":{"user":)" + userJson +
                                           R"(,"message":"ذخیره شد"}})"));
    AuthAPI api;
    EXPECT_EQ(runTask(api.currentUser()).displayName(), QStringLiteral("سارا احمدی"));

    ProfileCompletionRequest profile;
    profile.firstName = QStringLiteral("سارا");
    profile.lastName = QStringLiteral("احمدی");
    EXPECT_EQ(runTask(api.completeProfile(profile)).message, QStringLiteral("ذخیره شد"));
    EXPECT_EQ(bodyOf(svc.requests(QStringLiteral("POST"), QStringLiteral("/otp/complete-profile")).value(0)),
              (QJsonObject{{"first_name", "سارا"}, {"last_name", "احمدی"}}));

    profile.email = QStringLiteral("sara@example.com");
    // Setting the field, even to a null QString, is enough to put its key in the JSON with empty
    // text. In the request sent above, email and referral code were left unset and their keys were
    // absent altogether.
    profile.referralCode = QString();
    EXPECT_EQ(profile.toJson(), (QJsonObject{{"first_name", "سارا"},
                                             {"last_name", "احمدی"},
                                             {"email", "sara@example.com"},
                                             {"referral_code", ""}}));

    // The one-time-code envelope is not the profile's.
    svc.script(QStringLiteral("GET /panel/profile"), Answer::withStatus(200, R"({"status":"ok","user":{}})"));
    // The user sits at the top level here instead of under data, so decoding is refused although
    // the status is 200.
    EXPECT_EQ(failure(api.currentUser()).kind(), APIError::Kind::Decoding);
}

TEST_F(ClientTest, AccountCallsNeverReachTheUnauthorizedHook) {
    TestObserver observer;
    // The client is shared by the whole process; the fixture's TearDown takes the observer off
    // again so that later tests do not inherit it.
    APIClient::shared().setAuthObserver(&observer);
    svc.script(QStringLiteral("GET /panel/profile"), Answer::withStatus(401));
    svc.script(QStringLiteral("POST /logout"),
               {Answer::withStatus(401), Answer::withStatus(200, "not json")});
    AuthAPI api;
    EXPECT_EQ(failure(api.currentUser()).kind(), APIError::Kind::Unauthenticated);
    EXPECT_EQ(failure(api.logout()).kind(), APIError::Kind::Unauthenticated);
    runTask(api.logout());                // the answer body is never read
    // Without this step the count could be zero merely because a queued hook had not run yet.
    QCoreApplication::sendPostedEvents(); // a hook is queued when the call fails
    EXPECT_EQ(observer.unauthorized, 0);
}

TEST_F(ClientTest, OlderAccountCallsFetchTheAntiForgeryCookieFirst) {
    // The service hands out a cookie with the value boot, and the same value must come back in the
    // X-XSRF-TOKEN header of the POST that follows.
    Answer cookie = Answer::withStatus(204);
    cookie.headers = {{QStringLiteral("Set-Cookie"), QStringLiteral("XSRF-TOKEN=boot; Path=/")}};
    svc.script(QStringLiteral("GET /sanctum/csrf-cookie"), cookie);
    svc.script(QStringLiteral("POST /register"), Answer::withStatus(201, "{}"));
    AuthAPI api;
    runTask(api.registerAccount(QStringLiteral("سارا"), QStringLiteral("sara"), QStringLiteral("s@x.ir"),
                                QStringLiteral("0912"), QStringLiteral("secret")));
    const RecordedRequest r = svc.requests(QStringLiteral("POST"), QStringLiteral("/register")).value(0);
    // The caller passes five values; the call adds the other two itself, repeating the password as
    // its confirmation and setting accept to true.
    EXPECT_EQ(bodyOf(r), (QJsonObject{{"name", "سارا"},
                                      {"user_name", "sara"},
                                      {"email", "s@x.ir"},
                                      {"mobile", "0912"},
                                      {"password", "secret"},
                                      {"password_confirmation", "secret"},
                                      {"accept", true}}));
    EXPECT_EQ(r.header(QStringLiteral("X-XSRF-TOKEN")), QStringLiteral("boot"));

    // A failed bootstrap sends nothing more.
    APIConfig::setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:1")));
    // Nothing is expected to listen on port 1, so the connection itself fails and the error is
    // Transport, not one taken from an HTTP status.
    EXPECT_EQ(failure(api.loginWithPassword(QStringLiteral("a"), QStringLiteral("b"))).kind(),
              APIError::Kind::Transport);

    APIConfig::setBaseURL(svc.baseUrl());
    svc.script(QStringLiteral("POST /panel/verification/mobile/verify"), Answer::withStatus(200, "{}"));
    // With no number given, the body is still an empty JSON object rather than no body at all.
    runTask(api.sendOTPLegacy(std::nullopt));
    EXPECT_EQ(svc.requests(QStringLiteral("POST"), QStringLiteral("/panel/verification/mobile/verify"))
                  .value(0)
                  .body,
              QByteArray("{}"));
    EXPECT_EQ(svc.requests(QStringLiteral("POST"), QStringLiteral("/login")).size(), 0);
}

// Decodes bare bodies, without the data envelope. A refusal has to name the field and the kind of
// value found, yet leave out text values and phone digits.
TEST(AuthAnswers, ARefusalNeverQuotesASecretOrAPersonsNumber) {
    // Its 45 characters give the length expected in the first case, and the loop searches for its
    // first three letters.
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.c2VjcmV0LXRva2VuLXZhbHVl");
    const struct {
        QByteArray body;
        QString reason;
    } cases[] = {
        // A token where a flag belongs: its length only.
        {R"({"message":"m","mobile":"09121234567","is_new_user":")" + token.toUtf8() +
             R"(","expires_in":120})",
         QStringLiteral("\"is_new_user\" holds text of %1 characters where true or false was expected")
             .arg(token.size())},
        // A mobile number sent as a number: not its digits.
        {R"({"message":"m","mobile":9121234567,"is_new_user":true,"expires_in":120})",
         QStringLiteral("\"mobile\" holds a number where text was expected")},
        // Other numbers are still shown: they help to find the fault.
        {R"({"message":"m","mobile":"09121234567","is_new_user":true,"expires_in":1.5})",
         QStringLiteral("\"expires_in\" holds a number (1.5) where a whole number was expected")},
    };
    // The reason may begin with more text, so only its ending is compared. The two searches cover
    // the whole of it: 912 occurs in the mobile number of each body and must not be repeated.
    for (const auto &c : cases) {
        QString reason;
        EXPECT_FALSE(decodeJson<OtpSendResponse>(c.body, &reason)) << c.body.constData();
        EXPECT_TRUE(reason.endsWith(c.reason)) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("eyJ"))) << reason.toStdString();
        EXPECT_FALSE(reason.contains(QStringLiteral("912"))) << reason.toStdString();
    }
}
