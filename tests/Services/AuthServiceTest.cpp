#include "Services/AuthService.h"
#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <algorithm>

namespace {

using Kind = AuthService::Stage::Kind;

QJsonObject userJson(const QString &id = QStringLiteral("7"), const QString &first = QStringLiteral("Sara")) {
    return {{"id", id},
            {"first_name", first},
            {"last_name", "Karimi"},
            {"mobile", "09121234567"},
            {"mobile_verified", true},
            {"email_verified", false}};
}

QByteArray json(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

Answer ok(const QJsonObject &data) {
    return Answer::withStatus(200, json({{"status", "success"}, {"data", data}}));
}

Answer sendAnswer(bool isNew = false) {
    return ok(
        {{"message", "sent"}, {"mobile", "+989121234567"}, {"is_new_user", isNew}, {"expires_in", 120}});
}

Answer verifyAnswer(bool needsProfile, const QString &token = QStringLiteral("tok-1")) {
    return ok({{"user", userJson()},
               {"token", token},
               {"is_new_user", needsProfile},
               {"needs_profile_completion", needsProfile},
               {"message", "ok"}});
}

Answer profileAnswer(const QJsonObject &user = userJson()) {
    return Answer::withStatus(200, json({{"data", user}}));
}

Answer refused(int status) {
    return Answer::withStatus(status, json({{"message", "no"}}));
}

QJsonObject bodyOf(const RecordedRequest &r) {
    return QJsonDocument::fromJson(r.body).object();
}

std::optional<User> cachedUser() {
    const std::optional<QByteArray> data = UserDefaults::standard().data(AuthService::cachedUserKey);
    return data ? decodeJson<User>(*data) : std::nullopt;
}

void storeCachedUser(const QJsonObject &user) {
    UserDefaults::standard().setValue(AuthService::cachedUserKey, json(user));
}

// A service on the shared client, with its stored session restored.
std::unique_ptr<AuthService> restoredSession() {
    auto auth = std::make_unique<AuthService>(APIClient::shared());
    EXPECT_TRUE(waitUntil([&] { return !auth->isRestoring(); }));
    return auth;
}

// Signs in with the stand-in's code; whether the account is signed in.
bool signIn(AuthService &auth, const QString &mobile) {
    runTask(auth.requestOTP(mobile));
    runTask(auth.verifyOTP(QStringLiteral("12345")));
    return auth.isAuthenticated();
}

// A call for the account's profile that the service holds (hold "late") until it is released;
// it ends before the case does, whatever fails meanwhile.
struct HeldProfileCall {
    explicit HeldProfileCall(StandInService &service)
        : svc(service) {
        APIRequest call;
        call.path = QStringLiteral("panel/profile");
        late = testsupport_detail::drive<RawResponse>(APIClient::shared().sendRaw(call), &answer, &error,
                                                      &answered);
    }
    ~HeldProfileCall() {
        svc.release(QStringLiteral("late"));
        testsupport_detail::spin(answered, serviceAnswerMs);
    }
    bool heldThere() const {
        return waitUntil([&] { return svc.counter(QStringLiteral("held:late")) == 1; }, serviceAnswerMs);
    }
    // Lets it be answered; whether the answer set the session cookie again to `value`.
    bool answeredRenewing(const QByteArray &value) {
        if (!svc.release(QStringLiteral("late")) || !testsupport_detail::spin(answered, serviceAnswerMs) ||
            !answer)
            return false;
        return std::any_of(answer->headers.cbegin(), answer->headers.cend(), [&](const auto &h) {
            return h.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0 &&
                   h.second.startsWith("reveziz_session=" + value);
        });
    }

    StandInService &svc;
    std::optional<RawResponse> answer;
    std::exception_ptr error;
    bool answered = false;
    QCoro::Task<void> late;
};

struct Fixture : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        APIConfig::setBaseURL(svc.baseUrl());
    }
    StandInService svc;
};

using AuthSession = Fixture;
using AuthRestore = Fixture;

} // namespace

TEST(AuthMobile, NumbersNormaliseToTheLocalElevenDigitForm) {
    struct Case {
        QString typed;
        QString normalised;
        bool valid;
    };
    const QList<Case> cases = {
        {QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷"), "09121234567", true},
        {"+98 912 123 4567", "09121234567", true},
        {"+989121234567", "09121234567", true},
        {"00989121234567", "09121234567", true},
        {"989121234567", "09121234567", true},
        {"9121234567", "09121234567", true},
        {"0912-123-4567", "09121234567", true},
        {"98912123456", "98912123456", false},     // eleven digits beginning with 98
        {"091212345678", "091212345678", false},   // twelve digits beginning with 09
        {"+9809121234567", "009121234567", false}, // +98 before the full number
        {QStringLiteral("٠٩١٢١٢٣٤٥٦٧"), QStringLiteral("٠٩١٢١٢٣٤٥٦٧"), false}, // Arabic-Indic digits
    };
    for (const Case &c : cases) {
        const QString normalised = AuthService::sanitizeMobile(c.typed);
        EXPECT_EQ(normalised, c.normalised) << c.typed.toStdString();
        EXPECT_EQ(AuthService::isValidMobile(normalised), c.valid) << c.typed.toStdString();
    }
}

TEST_F(AuthSession, CodeIsSentToTheInternationalFormAndInvalidNumbersSendNothing) {
    auto auth = restoredSession();
    QSignalSpy working(auth.get(), &AuthService::isWorkingChanged);
    runTask(auth->requestOTP(QStringLiteral("0912")));
    EXPECT_EQ(auth->lastError(), QStringLiteral("شماره موبایل وارد شده معتبر نیست."));
    EXPECT_EQ(working.count(), 0);
    EXPECT_TRUE(svc.requests("POST", "/otp/send").isEmpty());

    ASSERT_TRUE(svc.script("POST /otp/send", sendAnswer(true)));
    runTask(auth->requestOTP(QStringLiteral("۰۹۱۲ ۱۲۳ ۴۵۶۷")));
    const auto sent = svc.requests("POST", "/otp/send");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(bodyOf(sent[0]).value("mobile").toString(), QStringLiteral("+989121234567"));
    EXPECT_EQ(auth->stage(), AuthService::Stage::awaitingOTP("+989121234567", true));
    EXPECT_FALSE(auth->lastError().has_value());
    EXPECT_FALSE(auth->isWorking());

    // A refused resend keeps the stage and shows the service's reason.
    ASSERT_TRUE(svc.script("POST /otp/send", refused(500)));
    runTask(auth->resendOTP());
    EXPECT_EQ(svc.requests("POST", "/otp/send").size(), 2);
    EXPECT_EQ(bodyOf(svc.requests("POST", "/otp/send")[1]).value("mobile").toString(),
              QStringLiteral("+989121234567"));
    EXPECT_EQ(auth->stage().kind, Kind::awaitingOTP);
    EXPECT_TRUE(auth->lastError().has_value());
    EXPECT_FALSE(auth->isWorking());
}

TEST_F(AuthSession, VerifyChecksTheStageAndTheCodeBeforeAsking) {
    auto auth = restoredSession();
    runTask(auth->verifyOTP(QStringLiteral("1234")));
    EXPECT_EQ(auth->lastError(), QStringLiteral("ابتدا شماره موبایل خود را وارد کنید."));
    // Resend outside the code step does nothing.
    runTask(auth->resendOTP());
    EXPECT_TRUE(svc.requests("POST", "/otp/send").isEmpty());

    ASSERT_TRUE(svc.script("POST /otp/send", sendAnswer()));
    runTask(auth->requestOTP(QStringLiteral("09121234567")));
    runTask(auth->verifyOTP(QStringLiteral(" 123 ")));
    EXPECT_EQ(auth->lastError(), QStringLiteral("کد تایید را وارد کنید."));
    EXPECT_TRUE(svc.requests("POST", "/otp/verify").isEmpty());

    ASSERT_TRUE(svc.script("POST /otp/verify", refused(422)));
    runTask(auth->verifyOTP(QStringLiteral("12345678")));
    const auto verify = svc.requests("POST", "/otp/verify");
    ASSERT_EQ(verify.size(), 1);
    EXPECT_EQ(bodyOf(verify[0]).value("code").toString(), QStringLiteral("12345678"));
    EXPECT_EQ(auth->stage().kind, Kind::awaitingOTP);
    EXPECT_TRUE(auth->lastError().has_value());
    EXPECT_FALSE(AuthTokenStore::token().has_value());
}

TEST_F(AuthSession, AcceptedCodeSignsInStoresTheSessionAndRunsTheCallback) {
    auto auth = restoredSession();
    ASSERT_TRUE(svc.script("POST /otp/send", sendAnswer()));
    runTask(auth->requestOTP(QStringLiteral("09121234567")));
    auth->presentLogin();
    bool callbackSawCardHidden = false;
    auth->onDidAuthenticate = [&]() -> QCoro::Task<void> {
        callbackSawCardHidden = !auth->isLoginPresented() && auth->isWorking();
        return []() -> QCoro::Task<void> { co_return; }();
    };

    ASSERT_TRUE(svc.script("POST /otp/verify", verifyAnswer(false)));
    runTask(auth->verifyOTP(QStringLiteral("۱۲۳۴")));
    EXPECT_EQ(bodyOf(svc.requests("POST", "/otp/verify")[0]).value("code").toString(),
              QStringLiteral("1234"));
    ASSERT_EQ(auth->stage().kind, Kind::authenticated);
    EXPECT_EQ(auth->currentUser()->firstName, QStringLiteral("Sara"));
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("tok-1"));
    EXPECT_EQ(cachedUser(), auth->currentUser());
    EXPECT_TRUE(auth->profileFetchedAt().has_value());
    EXPECT_TRUE(callbackSawCardHidden);
    EXPECT_FALSE(auth->isWorking());
}

TEST_F(AuthSession, NewAccountCompletesItsProfile) {
    auto auth = restoredSession();
    ASSERT_TRUE(svc.script("POST /otp/send", sendAnswer(true)));
    runTask(auth->requestOTP(QStringLiteral("09121234567")));
    ASSERT_TRUE(svc.script("POST /otp/verify", verifyAnswer(true, "tok-new")));
    runTask(auth->verifyOTP(QStringLiteral("1234")));
    ASSERT_EQ(auth->stage().kind, Kind::needsProfileCompletion);
    EXPECT_EQ(auth->stage().token, QStringLiteral("tok-new"));
    // Already stored, and the user counts as present.
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("tok-new"));
    EXPECT_TRUE(auth->currentUser().has_value());
    EXPECT_FALSE(auth->isAuthenticated());

    runTask(auth->completeProfile(QStringLiteral("  \t"), QStringLiteral("Karimi")));
    EXPECT_EQ(auth->lastError(), QStringLiteral("نام و نام خانوادگی الزامی است."));
    EXPECT_TRUE(svc.requests("POST", "/otp/complete-profile").isEmpty());

    ASSERT_TRUE(svc.script("POST /otp/complete-profile",
                           ok({{"user", userJson("7", "Sara Jan")}, {"message", "done"}})));
    runTask(auth->completeProfile(QStringLiteral(" Sara "), QStringLiteral("Karimi"), std::nullopt,
                                  QStringLiteral("sara")));
    const QJsonObject body = bodyOf(svc.requests("POST", "/otp/complete-profile")[0]);
    EXPECT_EQ(body.value("first_name").toString(), QStringLiteral(" Sara "));
    EXPECT_EQ(body.value("user_name").toString(), QStringLiteral("sara"));
    EXPECT_FALSE(body.contains("email"));
    EXPECT_EQ(svc.requests("POST", "/otp/complete-profile")[0].header("Authorization"),
              QStringLiteral("Bearer tok-new"));
    ASSERT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(cachedUser()->firstName, QStringLiteral("Sara Jan"));

    // Completing again is refused by the stage.
    runTask(auth->completeProfile(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(auth->lastError(), QStringLiteral("وضعیت نامعتبر برای تکمیل پروفایل."));
}

TEST_F(AuthSession, CardStepsSurviveClosingAndTheDismissCallbackRuns) {
    auto auth = restoredSession();
    int dismissed = 0;
    auth->onDidDismissLogin = [&] { ++dismissed; };
    ASSERT_TRUE(svc.script("POST /otp/send", sendAnswer()));
    runTask(auth->requestOTP(QStringLiteral("09121234567")));
    auth->presentLogin();
    runTask(auth->verifyOTP(QStringLiteral("12")));
    auth->dismissLogin();
    EXPECT_EQ(dismissed, 1);
    EXPECT_FALSE(auth->isLoginPresented());
    EXPECT_FALSE(auth->lastError().has_value());
    EXPECT_EQ(auth->stage().kind, Kind::awaitingOTP);
    auth->backToMobileStep();
    EXPECT_EQ(auth->stage().kind, Kind::anonymous);
}

TEST_F(AuthSession, LogoutWithoutAConnectionStillClearsTheLocalSession) {
    AuthTokenStore::save(QStringLiteral("tok-1"));
    storeCachedUser(userJson());
    CookieStore::shared().store({QNetworkCookie("laravel_session", "abc")}, svc.baseUrl());
    auto auth = restoredSession();
    ASSERT_TRUE(auth->isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return !svc.requests("GET", "/panel/profile").isEmpty(); }));

    svc.stop();
    runTask(auth->logout());
    EXPECT_EQ(auth->stage().kind, Kind::anonymous);
    EXPECT_FALSE(AuthTokenStore::token().has_value());
    EXPECT_FALSE(cachedUser().has_value());
    EXPECT_FALSE(CookieStore::shared().hasSession());
}

// A sign-out while the keyring holds (its unlock prompt open), the service's sign-out refused, and
// an answer's cookies written just before: the process quits, then the keyring answers and does
// the cookie copy's write late. The next start is signed out, asks the service nothing, and
// leaves neither the token nor the copy.
TEST_F(AuthRestore, ASignOutTheKeyringHeldIsNotUndoneByTheNextStart) {
    auto store = std::make_shared<MemorySecretStore>();
    SecretStore::setShared(store);
    SecretStore::setAnswerTimeoutMs(300);
    AuthTokenStore::save(QStringLiteral("tok-1"));
    storeCachedUser(userJson());
    CookieStore::shared().store({QNetworkCookie("laravel_session", "abc")}, svc.baseUrl());
    auto auth = restoredSession();
    ASSERT_TRUE(auth->isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return !auth->isRefreshingProfile(); }));

    store->hold();
    CookieStore::shared().store({QNetworkCookie("laravel_session", "renewed")}, svc.baseUrl());
    EXPECT_EQ(store->read(QStringLiteral("other")).status, SecretStore::ReadStatus::Failed);
    ASSERT_TRUE(svc.script("POST /logout", refused(503)));
    runTask(auth->logout());
    ASSERT_FALSE(auth->isAuthenticated());

    // The quit; the keyring answers afterwards.
    auth.reset();
    CookieStore::resetShared();
    AuthTokenStore::forgetSessionCopy();
    store->answer();
    ASSERT_TRUE(store->contains(CookieStore::persistedKey)); // the renewed copy, written late
    const qsizetype asked = svc.requests("GET", "/panel/profile").size();
    ASSERT_TRUE(svc.script("GET /panel/profile", profileAnswer()));

    auto next = restoredSession();
    EXPECT_FALSE(next->isAuthenticated());
    EXPECT_FALSE(CookieStore::shared().hasSession());
    EXPECT_EQ(svc.requests("GET", "/panel/profile").size(), asked);
    EXPECT_TRUE(waitUntil([&] {
        return !store->contains(CookieStore::persistedKey) &&
               !store->contains(QStringLiteral("reveziz.auth_token"));
    }));
    // Nor is the run's account record (its number) left in the settings.
    EXPECT_FALSE(cachedUser().has_value());
}

// A call still under way at the sign-out, on a service that renews its session cookie on every
// answer: its answer comes after the sign-out with the ended session's cookie. It stores nothing:
// the session stays ended, and the next start is signed out and sends no session.
TEST_F(AuthSession, ACallUnderWayAtTheSignOutDoesNotRenewTheEndedSession) {
    auto store = std::make_shared<MemorySecretStore>();
    SecretStore::setShared(store);
    auto auth = restoredSession();
    ASSERT_TRUE(signIn(*auth, QStringLiteral("09120000000")))
        << auth->lastError().value_or(QString()).toStdString();
    ASSERT_TRUE(CookieStore::shared().hasSession());
    ASSERT_TRUE(waitUntil([&] { return store->contains(CookieStore::persistedKey); }));

    ASSERT_TRUE(svc.renewSession(true));
    ASSERT_TRUE(svc.script("GET /panel/profile", Answer::held(QStringLiteral("late"))));
    HeldProfileCall held(svc);
    ASSERT_TRUE(held.heldThere());

    runTask(auth->logout());
    ASSERT_FALSE(auth->isAuthenticated());
    ASSERT_FALSE(CookieStore::shared().hasSession());
    ASSERT_TRUE(held.answeredRenewing("s-09120000000")) << "the answer renews the ended session";
    EXPECT_FALSE(CookieStore::shared().hasSession());
    // Every write asked is done: the copy is gone and its mark with it.
    ASSERT_TRUE(waitUntil([&] { return !store->contains(CookieStore::persistedKey); }));

    // The next start.
    auth.reset();
    CookieStore::resetShared();
    AuthTokenStore::forgetSessionCopy();
    const qsizetype asked = svc.requests("GET", "/panel/profile").size();
    auto next = restoredSession();
    EXPECT_FALSE(next->isAuthenticated());
    EXPECT_FALSE(CookieStore::shared().hasSession());
    EXPECT_EQ(svc.requests("GET", "/panel/profile").size(), asked);
}

// A call of one account held while the service refuses that account's session (a 401 to another
// call signs the window out) and another account signs in; the held call is then answered,
// renewing the first account's session cookie. It stores nothing: the session of the second
// account stays the only one, in this run and at the next start.
TEST_F(AuthSession, AHeldAnswerOfAnAccountSignedOutByTheServiceStoresNoCookieOverTheNextOne) {
    auto store = std::make_shared<MemorySecretStore>();
    SecretStore::setShared(store);
    auto auth = restoredSession();
    ASSERT_TRUE(signIn(*auth, QStringLiteral("09120000000")))
        << auth->lastError().value_or(QString()).toStdString();

    ASSERT_TRUE(svc.renewSession(true));
    ASSERT_TRUE(svc.script("GET /panel/profile", {Answer::held(QStringLiteral("late")), refused(401)}));
    HeldProfileCall held(svc);
    ASSERT_TRUE(held.heldThere());

    // The service refuses the session: the window is signed out.
    APIRequest refusedCall;
    refusedCall.path = QStringLiteral("panel/profile");
    refusedCall.allowAuthInterceptor = true;
    EXPECT_THROW(runTask(APIClient::shared().sendRaw(refusedCall)), APIError);
    ASSERT_TRUE(waitUntil([&] { return auth->stage().kind == Kind::anonymous; }));
    // Another account signs in (a new one, asked to complete its profile).
    runTask(auth->requestOTP(QStringLiteral("09121111111")));
    runTask(auth->verifyOTP(QStringLiteral("12345")));
    ASSERT_EQ(auth->stage().kind, Kind::needsProfileCompletion)
        << auth->lastError().value_or(QString()).toStdString();
    ASSERT_EQ(CookieStore::shared().sessionCookie().value_or(QNetworkCookie()).value(), "s-09121111111");

    ASSERT_TRUE(held.answeredRenewing("s-09120000000")) << "the answer renews the first account's session";
    EXPECT_EQ(CookieStore::shared().sessionCookie().value_or(QNetworkCookie()).value(), "s-09121111111");
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray copy = store->value(CookieStore::persistedKey);
        return copy.contains("s-09121111111") && !copy.contains("s-09120000000");
    }));

    // The next start sends the second account's session only.
    auth.reset();
    CookieStore::resetShared();
    AuthTokenStore::forgetSessionCopy();
    auto next = restoredSession();
    const QList<QNetworkCookie> sent = CookieStore::shared().cookies(QUrl(svc.baseUrl()));
    ASSERT_EQ(std::count_if(sent.cbegin(), sent.cend(),
                            [](const QNetworkCookie &c) { return c.name().contains("session"); }),
              1);
    EXPECT_EQ(CookieStore::shared().sessionCookie()->value(), "s-09121111111");
}

// One rule for both copies of a session in the secret store. A run whose keyring never answers
// (locked the whole session), after a run signed in as one account; a sign-in, perhaps as
// another account, kept for that run only: neither its token nor its cookies reach the store.
// The next start, the keyring answering, is signed out: the token the store may hold is removed,
// and so is the cookie copy, of the account before.
TEST_F(AuthSession, ASignInTheKeyringNeverAnsweredLeavesTheNextStartSignedOut) {
    auto store = std::make_shared<MemorySecretStore>();
    SecretStore::setShared(store);
    SecretStore::setAnswerTimeoutMs(300);
    {
        auto before = restoredSession();
        runTask(before->requestOTP(QStringLiteral("09120000000")));
        runTask(before->verifyOTP(QStringLiteral("12345")));
        ASSERT_TRUE(before->isAuthenticated()) << before->lastError().value_or(QString()).toStdString();
        ASSERT_TRUE(waitUntil([&] {
            return store->value(CookieStore::persistedKey).contains("s-09120000000") &&
                   store->contains(QStringLiteral("reveziz.auth_token"));
        }));
    }
    // The quit; the next run's keyring never answers.
    CookieStore::resetShared();
    AuthTokenStore::forgetSessionCopy();
    UserDefaults::standard().remove(AuthService::cachedUserKey);
    store->unanswering = true;
    auto auth = restoredSession();
    runTask(auth->requestOTP(QStringLiteral("09121111111")), serviceAnswerMs);
    ASSERT_EQ(auth->stage().kind, Kind::awaitingOTP) << auth->lastError().value_or(QString()).toStdString();
    runTask(auth->verifyOTP(QStringLiteral("12345")), serviceAnswerMs);
    // Refused once, then signed in for this run only.
    runTask(auth->verifyOTP(QStringLiteral("12345")), serviceAnswerMs);
    ASSERT_NE(auth->stage().kind, Kind::anonymous) << auth->lastError().value_or(QString()).toStdString();
    ASSERT_NE(auth->stage().kind, Kind::awaitingOTP) << auth->lastError().value_or(QString()).toStdString();

    // The quit; the keyring answers at the next start.
    auth.reset();
    CookieStore::resetShared();
    AuthTokenStore::forgetSessionCopy();
    store->unanswering = false;
    const qsizetype asked = svc.requests("GET", "/panel/profile").size();
    auto next = restoredSession();
    EXPECT_FALSE(next->isAuthenticated());
    EXPECT_FALSE(CookieStore::shared().hasSession());
    EXPECT_FALSE(AuthTokenStore::token().has_value());
    EXPECT_EQ(svc.requests("GET", "/panel/profile").size(), asked);
    EXPECT_TRUE(waitUntil([&] {
        return !store->contains(CookieStore::persistedKey) &&
               !store->contains(QStringLiteral("reveziz.auth_token"));
    }));
}

TEST_F(AuthRestore, NothingStoredMakesNoRequest) {
    auto auth = restoredSession();
    EXPECT_EQ(auth->stage().kind, Kind::anonymous);
    // The restore has decided, and left nothing running that could still ask.
    EXPECT_FALSE(auth->isRefreshingProfile());
    EXPECT_TRUE(svc.requests().isEmpty());
    // Refreshing while signed out asks nothing either.
    runTask(auth->refreshProfile());
    EXPECT_TRUE(svc.requests().isEmpty());
}

TEST_F(AuthRestore, CachedUserSignsInAtOnceAndSurvivesAnUnreachableService) {
    AuthTokenStore::save(QStringLiteral("tok-1"));
    storeCachedUser(userJson());
    svc.stop();
    auto auth = restoredSession();
    EXPECT_TRUE(auth->isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return !auth->isRefreshingProfile(); }, 10000)); // it fails
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_FALSE(auth->profileFetchedAt().has_value());
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("tok-1"));
    EXPECT_TRUE(cachedUser().has_value());
}

// A keyring locked at the start whose unlock prompt is declined finds nothing and says no more:
// that is no answer. The account record stays (the next start may find the keyring open), and once
// the keyring is unlocked the window follows the token the next call reads.
// A keyring that answers only after the start's bound: the window follows the token once it does.
TEST_F(AuthRestore, AKeyringThatDidNotAnswerAtTheStartKeepsTheRecordAndTheWindowFollowsItsLateToken) {
    for (const bool declined : {true, false}) {
        SCOPED_TRACE(declined ? "locked, its unlock declined" : "answering late");
        auto store = std::make_shared<MemorySecretStore>();
        SecretStore::setShared(store);
        SecretStore::setAnswerTimeoutMs(300);
        AuthTokenStore::save(QStringLiteral("tok-1"));
        storeCachedUser(userJson());
        CookieStore::resetShared();
        AuthTokenStore::forgetSessionCopy();
        if (declined)
            store->lockedDeclined = true;
        else
            store->hold();

        auto auth = restoredSession();
        EXPECT_EQ(auth->stage().kind, Kind::anonymous);
        EXPECT_FALSE(AuthTokenStore::known());
        EXPECT_TRUE(cachedUser().has_value()) << "the record of a live session was removed";

        // The account fetched once the window follows the token.
        ASSERT_TRUE(svc.script("GET /panel/profile", profileAnswer(userJson("7", "Fresh"))));
        if (declined) {
            // Unlocked; the next call reads the token.
            store->lockedDeclined = false;
            APIRequest request;
            request.path = QStringLiteral("software/apps");
            (void)runTask(APIClient::shared().sendRaw(request));
            EXPECT_EQ(
                svc.requests("GET", "/software/apps").constLast().header(QStringLiteral("Authorization")),
                QStringLiteral("Bearer tok-1"));
        } else {
            store->answer();
        }
        ASSERT_TRUE(waitUntil([&] { return auth->profileFetchedAt().has_value(); }));
        EXPECT_TRUE(auth->isAuthenticated());
        EXPECT_EQ(auth->currentUser()->firstName, QStringLiteral("Fresh"));
    }
}

TEST_F(AuthRestore, BackgroundRefreshReplacesTheRecordOrSignsOutOnRefusal) {
    AuthTokenStore::save(QStringLiteral("tok-1"));
    storeCachedUser(userJson());
    ASSERT_TRUE(svc.script("GET /panel/profile", profileAnswer(userJson("7", "Fresh"))));
    auto auth = restoredSession();
    ASSERT_TRUE(waitUntil([&] { return auth->profileFetchedAt().has_value(); }));
    EXPECT_EQ(auth->currentUser()->firstName, QStringLiteral("Fresh"));
    EXPECT_EQ(cachedUser()->firstName, QStringLiteral("Fresh"));

    // The service no longer accepts the token: signed out, token forgotten.
    ASSERT_TRUE(svc.script("GET /panel/profile", refused(401)));
    runTask(auth->refreshProfile());
    EXPECT_EQ(auth->stage().kind, Kind::anonymous);
    EXPECT_FALSE(AuthTokenStore::token().has_value());
}

TEST_F(AuthRestore, TokenWithoutCacheIsDroppedOnlyWhenRefused) {
    struct Case {
        int status; // 0: the service is down
        bool signedIn;
        bool tokenKept;
    };
    for (const Case &c : {Case{200, true, true}, Case{500, false, true}, Case{0, false, true},
                          Case{401, false, false}, Case{403, false, false}}) {
        AuthTokenStore::save(QStringLiteral("tok-1"));
        UserDefaults::standard().remove(AuthService::cachedUserKey);
        StandInService local;
        ASSERT_TRUE(local.start());
        APIConfig::setBaseURL(local.baseUrl());
        if (c.status == 200)
            ASSERT_TRUE(local.script("GET /panel/profile", profileAnswer()));
        else if (c.status)
            ASSERT_TRUE(local.script("GET /panel/profile", refused(c.status)));
        else
            local.stop();
        auto auth = restoredSession();
        EXPECT_EQ(auth->isAuthenticated(), c.signedIn) << c.status;
        EXPECT_EQ(AuthTokenStore::token().has_value(), c.tokenKept) << c.status;
        EXPECT_EQ(cachedUser().has_value(), c.signedIn) << c.status;
    }
}

TEST_F(AuthRestore, SessionCookieAloneSignsInWithoutCaching) {
    CookieStore::shared().store({QNetworkCookie("reveziz_session", "abc")}, svc.baseUrl());
    ASSERT_TRUE(svc.script("GET /panel/profile", profileAnswer()));
    auto auth = restoredSession();
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_TRUE(auth->profileFetchedAt().has_value());
    EXPECT_FALSE(cachedUser().has_value());
    EXPECT_FALSE(AuthTokenStore::token().has_value());
}

TEST_F(AuthRestore, ServiceAnswers401And419EndTheRunningSessionOnly) {
    AuthTokenStore::save(QStringLiteral("tok-1"));
    storeCachedUser(userJson());
    CookieStore::shared().store({QNetworkCookie("laravel_session", "abc")}, svc.baseUrl());
    // The background refreshes of both starts succeed.
    ASSERT_TRUE(svc.script("GET /panel/profile", {profileAnswer(), profileAnswer()}));
    auto auth = restoredSession();
    ASSERT_TRUE(auth->isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return auth->profileFetchedAt().has_value(); }));

    APIRequest request;
    request.path = QStringLiteral("software/apps");
    request.allowAuthInterceptor = true;
    ASSERT_TRUE(svc.script("GET /software/apps", refused(401)));
    EXPECT_THROW(runTask(APIClient::shared().sendRaw(request)), APIError);
    ASSERT_TRUE(waitUntil([&] { return !auth->isAuthenticated(); }));
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("tok-1"));
    EXPECT_TRUE(cachedUser().has_value());
    EXPECT_TRUE(CookieStore::shared().hasSession());

    // A later start restores from the stored token and cache.
    auto restarted = restoredSession();
    EXPECT_TRUE(restarted->isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return restarted->profileFetchedAt().has_value(); }));

    ASSERT_TRUE(svc.script("GET /software/apps", refused(419)));
    EXPECT_THROW(runTask(APIClient::shared().sendRaw(request)), APIError);
    ASSERT_TRUE(waitUntil([&] { return !restarted->isAuthenticated(); }));
    EXPECT_FALSE(CookieStore::shared().hasSession());
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("tok-1"));
}

TEST_F(AuthRestore, ASessionOnAnotherClientRegistersNoObserver) {
    struct OtherClient : APIClientProtocol {
        QCoro::Task<RawResponse> sendRaw(APIRequest) override { co_return RawResponse{}; }
        QCoro::Task<void> bootstrapCSRF() override { co_return; }
    } other;
    auto shared = restoredSession();
    AuthService onOther(other);
    EXPECT_EQ(APIClient::shared().authObserver(), static_cast<AuthObserver *>(shared.get()));
}

TEST_F(AuthSession, ATokenTheKeyringRefusedIsKeptForTheSessionAndSaidSo) {
    auto store = std::make_shared<MemorySecretStore>();
    store->failWrites = true;
    SecretStore::setShared(store);
    auto auth = restoredSession();
    ASSERT_TRUE(svc.script("POST /otp/send", sendAnswer()));
    runTask(auth->requestOTP(QStringLiteral("09121234567")));
    ASSERT_TRUE(svc.script("POST /otp/verify", verifyAnswer(false)));
    runTask(auth->verifyOTP(QStringLiteral("1234")));
    // First refusal: still on the code step, told why, the token not in use.
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_FALSE(AuthTokenStore::token().has_value());
    ASSERT_TRUE(auth->lastError().has_value());
    EXPECT_FALSE(auth->lastError()->isEmpty());
    // Refused again on the same button: signed in for this run only, and told so.
    runTask(auth->verifyOTP(QStringLiteral("1234")));
    EXPECT_TRUE(auth->isAuthenticated());
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("tok-1")); // in memory for this session
    EXPECT_FALSE(store->contains(QStringLiteral("reveziz.auth_token")));
    ASSERT_TRUE(auth->lastError().has_value());
    EXPECT_FALSE(auth->lastError()->isEmpty());
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1) << "the used code was sent again";
}

TEST_F(AuthSession, SignInAgainstTheServiceSurvivesARestart) {
    {
        auto auth = restoredSession();
        runTask(auth->requestOTP(QStringLiteral("0912 000 0000")));
        ASSERT_EQ(auth->stage().kind, Kind::awaitingOTP)
            << auth->lastError().value_or(QString()).toStdString();
        runTask(auth->verifyOTP(QStringLiteral("۱۲۳۴۵")));
        ASSERT_TRUE(auth->isAuthenticated()) << auth->lastError().value_or(QString()).toStdString();
    }
    auto restarted = restoredSession();
    EXPECT_TRUE(restarted->isAuthenticated());
    ASSERT_TRUE(waitUntil([&] { return restarted->profileFetchedAt().has_value(); }));
    EXPECT_TRUE(restarted->isAuthenticated());
    EXPECT_EQ(restarted->currentUser()->mobile, QStringLiteral("09120000000"));
}
