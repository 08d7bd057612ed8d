// The one-time-code field's digits and the sign-in card over the stand-in service: the card
// follows the session's stage, prefills the profile, and sends a code for verification once.

#include "AppStateHarness.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "Utilities/HorizontalSpace.h"
#include "Views/Auth/SignInCard.h"
#include "Views/Components/Text/OtpCodeModel.h"

#include <QGlyphRun>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTextLayout>

TEST(OtpCode, KeepsNumbersOfEveryScriptAsTypedOrPasted) {
    struct Case {
        QString typed;
        QString stored;
    };
    const QList<Case> cases = {
        {QStringLiteral("۱۲۳۴۵۶"), "123456"},                 // Persian digits become ASCII
        {QStringLiteral("کد: 12-34 56 78"), "123456"},        // pasted text, cut at six
        {QStringLiteral("١٢٣٤٥٦"), QStringLiteral("١٢٣٤٥٦")}, // Arabic-Indic digits stay
        {QStringLiteral("۱2٣"), QStringLiteral("12٣")},       // mixed scripts
        {"abc +-.", ""},                                      // nothing numeric
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OtpCodeModel::filter(c.typed, 6), c.stored) << c.typed.toStdString();
    EXPECT_EQ(OtpCodeModel::filter("123", 2), "12");
}

TEST(OtpCode, ReportsCompletionOnceWhenTheCodeBecomesFull) {
    OtpCodeModel field;
    QSignalSpy completed(&field, &OtpCodeModel::completed);
    field.edit("12345");
    EXPECT_EQ(completed.count(), 0);
    field.edit(QStringLiteral("12345۶"));
    EXPECT_EQ(field.code(), "123456");
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(field.boxes(), (QStringList{"۱", "۲", "۳", "۴", "۵", "۶"}));
    field.edit("1234567"); // a seventh keystroke
    field.edit("654321");  // a second paste
    EXPECT_EQ(completed.count(), 1);
    EXPECT_EQ(field.code(), "654321");
    field.edit("65432"); // a deletion, then the code full again
    EXPECT_FALSE(field.isComplete());
    field.edit("654329");
    EXPECT_EQ(completed.count(), 2);
    // Six Arabic-Indic digits count as a full code.
    field.setCode(QString());
    field.edit(QStringLiteral("١٢٣٤٥٦"));
    EXPECT_EQ(completed.count(), 3);
}

TEST(OtpCode, ACodeSetFromOutsideShowsOnlyItsLength) {
    OtpCodeModel field;
    field.setCode("12345678");
    EXPECT_EQ(field.boxes().size(), 6);
    field.edit(field.code() + "9");
    EXPECT_EQ(field.code(), "123456");
}

namespace {

// Where each character of `text` starts, on one right-to-left line as a label draws it.
QList<qreal> drawnPositions(const QString &text) {
    QTextLayout layout(text, QFont());
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(2000);
    layout.endLayout();
    QList<qreal> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(int(i), 1);
        out.append(
            runs.isEmpty() || runs.first().positions().isEmpty() ? -1 : runs.first().positions().first().x());
    }
    return out;
}

struct Card : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        harness = std::make_unique<StateHarness>(svc.baseUrl());
        auth = harness->state->auth();
        ASSERT_TRUE(waitUntil([&] { return !auth->isRestoring(); }));
    }
    StandInService svc;
    std::unique_ptr<StateHarness> harness;
    AuthService *auth = nullptr;
};

} // namespace

TEST_F(Card, SignsInAKnownAccountWithTheCodeTheServiceAccepts) {
    auth->setLoginPresented(true);
    SignInCard card(*auth);
    QSignalSpy shown(&card, &SignInCard::stepShown);
    EXPECT_EQ(card.step(), QStringLiteral("mobile"));
    EXPECT_FALSE(card.canSendCode());
    card.setMobile(QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    EXPECT_TRUE(card.canSendCode());
    card.sendCode();
    ASSERT_TRUE(waitUntil([&] { return card.step() == QStringLiteral("code"); }));
    EXPECT_EQ(shown.count(), 1);
    // The number, isolated as a left-to-right run, is drawn with its "+" in front of the
    // country code: left of every digit on the right-to-left line.
    const QString subtitle = card.codeSubtitle();
    EXPECT_EQ(subtitle.left(subtitle.indexOf(u'+')), QStringLiteral("کد ارسال شده به شماره \u2066"));
    EXPECT_TRUE(subtitle.endsWith(QStringLiteral("۹۸۹۱۲۰۰۰۰۰۰۰\u2069 را وارد کنید")));
    const QList<qreal> x = drawnPositions(subtitle);
    const qsizetype plus = subtitle.indexOf(u'+');
    for (qsizetype i = plus + 1; i < plus + 13; ++i)
        EXPECT_LT(x[plus], x[i]) << "the \"+\" is drawn right of the digit at " << i;

    card.otp()->edit(QStringLiteral("۱۲۳"));
    EXPECT_FALSE(card.canVerify());
    card.otp()->edit(QStringLiteral("۱۲۳۴۵"));
    EXPECT_TRUE(card.canVerify());
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
    EXPECT_FALSE(auth->isLoginPresented());
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);
}

TEST_F(Card, ACodeIsVerifiedOnceWhileAVerificationRuns) {
    runTask(auth->requestOTP(QStringLiteral("09121112233")));
    SignInCard card(*auth);
    ASSERT_EQ(card.step(), QStringLiteral("code"));
    Answer slow = Answer::delayed(400);
    ASSERT_TRUE(svc.script("POST /otp/verify", slow));
    card.otp()->edit("123456"); // complete: the verification starts
    ASSERT_TRUE(card.isWorking());
    card.verify();              // the button
    card.otp()->edit("654321"); // a paste over the full code
    card.submitMobile();        // Return in the mobile field, had it still been there
    ASSERT_TRUE(waitUntil([&] { return !auth->isWorking(); }));
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);
    EXPECT_EQ(svc.requests("POST", "/otp/send").size(), 1);
    EXPECT_FALSE(card.error().isEmpty());
    // A new attempt after the answer is sent again.
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return svc.requests("POST", "/otp/verify").size() == 2; }));
}

TEST_F(Card, ANewAccountCompletesItsProfile) {
    runTask(auth->requestOTP(QStringLiteral("09127654321")));
    SignInCard card(*auth);
    card.otp()->edit("12345");
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return card.step() == QStringLiteral("profile"); }));
    EXPECT_FALSE(card.canSubmitProfile());
    card.setFirstName(QStringLiteral(" سارا "));
    card.setLastName(QStringLiteral("کریمی"));
    EXPECT_TRUE(card.canSubmitProfile());
    card.submitProfile();
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
    const auto sent = svc.requests("POST", "/otp/complete-profile");
    ASSERT_EQ(sent.size(), 1);
    const QJsonObject body = QJsonDocument::fromJson(sent[0].body).object();
    EXPECT_EQ(body.value("first_name").toString(), QStringLiteral(" سارا "));
    EXPECT_FALSE(body.contains("email"));
    EXPECT_FALSE(body.contains("referral_code"));
}

TEST_F(Card, TheProfileStepIsPrefilledButNotWithPlaceholders) {
    runTask(auth->requestOTP(QStringLiteral("09127654321")));
    const QJsonObject user{{"id", 9},
                           {"first_name", QStringLiteral("سارا")},
                           {"email", "temp_91@example.com"},
                           {"user_name", "user_91"},
                           {"mobile", "09127654321"}};
    const QJsonObject data{{"user", user},
                           {"token", "t-1"},
                           {"is_new_user", true},
                           {"needs_profile_completion", true},
                           {"message", "ok"}};
    ASSERT_TRUE(svc.script(
        "POST /otp/verify",
        Answer::withStatus(200, QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson())));
    SignInCard card(*auth);
    card.setEmail(QStringLiteral("typed@example.com"));
    card.otp()->edit("12345");
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return card.step() == QStringLiteral("profile"); }));
    EXPECT_EQ(card.firstName(), QStringLiteral("سارا"));
    EXPECT_TRUE(card.lastName().isEmpty());
    EXPECT_EQ(card.email(), QStringLiteral("typed@example.com")); // left as it was
    EXPECT_TRUE(card.userName().isEmpty());
    EXPECT_FALSE(card.canSubmitProfile());
}

TEST(SignInCardRules, StepsFollowTheStageAndTheProfileIsPrefilled) {
    using Stage = AuthService::Stage;
    EXPECT_EQ(SignInCard::stepFor(Stage::anonymous()), QStringLiteral("mobile"));
    EXPECT_EQ(SignInCard::stepFor(Stage::authenticated(User{})), QStringLiteral("mobile"));
    EXPECT_EQ(SignInCard::stepFor(Stage::awaitingOTP("+989121234567", false)), QStringLiteral("code"));
    EXPECT_EQ(SignInCard::stepFor(Stage::needsProfile(User{}, "t")), QStringLiteral("profile"));
    EXPECT_EQ(trimSpacesAndTabs(" \t a b\t "), QStringLiteral("a b"));
    EXPECT_EQ(trimSpacesAndTabs("\n"), QStringLiteral("\n"));
}

namespace {

// A secret store that does not answer, as a locked keyring with nobody at its prompt.
std::shared_ptr<MemorySecretStore> lockedStore() {
    auto store = std::make_shared<MemorySecretStore>();
    store->unanswering = true;
    SecretStore::setShared(store);
    SecretStore::setAnswerTimeoutMs(300);
    return store;
}

} // namespace

TEST_F(Card, ALockedSecretStoreEndsTheWaitWithAMessageAndTheSameButtonTriesAgain) {
    const std::shared_ptr<MemorySecretStore> store = lockedStore();
    auth->setLoginPresented(true);
    SignInCard card(*auth);
    card.setMobile(QStringLiteral("۰۹۱۲۰۰۰۰۰۰۰"));
    card.sendCode();
    ASSERT_TRUE(waitUntil([&] { return card.step() == QStringLiteral("code"); }));
    card.otp()->edit(QStringLiteral("۱۲۳۴۵"));
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return !card.isWorking(); }));
    // Not signed in yet, told why and what to do; what was typed is still there.
    EXPECT_FALSE(auth->isAuthenticated());
    EXPECT_TRUE(auth->isLoginPresented());
    EXPECT_EQ(card.step(), QStringLiteral("code"));
    EXPECT_EQ(
        card.error(),
        QStringLiteral(
            "ورود تایید شد، اما دسته‌کلید دستگاه قفل است یا پاسخ "
            "نمی‌دهد "
            "و "
            "ورود "
            "ذخیره نشد. قفل آن را باز کنید و دوباره «تایید و ورود» را بزنید."));
    EXPECT_EQ(card.otp()->code(), QStringLiteral("12345"));
    EXPECT_TRUE(card.canVerify());

    // Unlocked: the same button keeps the sign-in, without sending the used code again.
    store->unanswering = false;
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated(); }));
    EXPECT_TRUE(card.error().isEmpty());
    EXPECT_FALSE(auth->isLoginPresented());
    EXPECT_TRUE(store->contains(QStringLiteral("reveziz.auth_token")));
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);
}

// The keyring held, as a locked one whose unlock prompt is open: the sign-in's save outlives its
// wait (and stays in the keyring's queue), and the second try signs in for this run only. A
// sign-out while the prompt is still open, then the prompt answered: the save is done late, and
// undone with the sign-out's removal; neither the ended session's token nor its cookies are left.
TEST_F(Card, ASignOutWhileTheStoreHoldsLeavesNoTokenOnceItAnswers) {
    auto store = std::make_shared<MemorySecretStore>();
    SecretStore::setShared(store);
    SecretStore::setAnswerTimeoutMs(1000);
    runTask(auth->requestOTP(QStringLiteral("09120000000")));
    const int writesBefore = store->writeCount;
    store->hold();
    SignInCard card(*auth);
    card.otp()->edit("12345");
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return !card.isWorking() && !card.error().isEmpty(); }));
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated() && !auth->isWorking(); }));
    EXPECT_TRUE(CookieStore::shared().hasSession());

    runTask(auth->logout());
    ASSERT_FALSE(auth->isAuthenticated());
    EXPECT_EQ(store->writeCount, writesBefore);
    store->answer();
    EXPECT_GT(store->writeCount, writesBefore); // what the sign-in wrote, done late
    ASSERT_TRUE(waitUntil([&] {
        return !store->contains(QStringLiteral("reveziz.auth_token")) &&
               !store->contains(CookieStore::persistedKey);
    }));
    EXPECT_FALSE(UserDefaults::standard().contains(QString::fromLatin1(AuthTokenStore::staleDefaultsKey)));
    // The next start is signed out.
    AuthTokenStore::forgetSessionCopy();
    EXPECT_FALSE(AuthTokenStore::token().has_value());
}

TEST_F(Card, AStoreThatStaysLockedSignsInForThisRunOnTheSecondTry) {
    lockedStore();
    runTask(auth->requestOTP(QStringLiteral("09120000000")));
    SignInCard card(*auth);
    card.otp()->edit("12345");
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return !card.isWorking() && !card.error().isEmpty(); }));
    ASSERT_FALSE(auth->isAuthenticated());
    card.verify();
    ASSERT_TRUE(waitUntil([&] { return auth->isAuthenticated() && !auth->isWorking(); }));
    EXPECT_EQ(auth->lastError(), QStringLiteral("ورود انجام شد، اما ذخیره‌ی امن آن ممکن نشد؛ پس از "
                                                "بستن "
                                                "برنامه باید "
                                                "دوباره وارد شوید."));
    EXPECT_EQ(svc.requests("POST", "/otp/verify").size(), 1);
}
