/*
 * Runs sign-in by mobile code as a state machine (anonymous, awaitingOTP, then
 * needsProfileCompletion or authenticated) and carries the session from one run to the next. A
 * step calls the service, then publishes its outcome through the setters, whose signals the views
 * follow. At the start restore() works out the stage from the stored token, the cached account
 * record or the session cookie, and followLateToken() does so for a token that becomes known
 * afterwards. Since the object may be destroyed or the stage changed during a wait, the coroutines
 * test a QPointer, and where it matters the stage and token, before they touch members again.
 */
#include "Services/AuthService.h"

#include "Networking/APIClient.h"
#include "Networking/APIError.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Networking/StoredSession.h"
#include "Platform/Storage/UserDefaults.h"
#include "Utilities/HorizontalSpace.h"
#include "Utilities/PersianFormatter.h"

#include <QJsonDocument>
#include <QPointer>
#include <QTimer>

namespace {

// A field left blank becomes no value rather than an empty one. A text of spaces alone still
// counts as present.
std::optional<QString> presentOrNone(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Awaits an account call: its value, or nothing with the failure kept in `error`.
template <class T>
QCoro::Task<std::optional<T>> attempt(QCoro::Task<T> call, std::exception_ptr *error) {
    // `error` is written only on failure and must outlive the task; callers pass a local of their
    // own coroutine, which lives across the wait. Carrying the failure out this way lets them test
    // that the service object still exists before they handle it.
    try {
        T value = co_await std::move(call);
        co_return value;
    } catch (...) {
        *error = std::current_exception();
    }
    co_return std::nullopt;
}

const QString invalidMobileText = QStringLiteral("شماره موبایل وارد شده معتبر نیست.");
const QString sendFailedText = QStringLiteral("ارسال کد ممکن نشد.");
const QString enterMobileFirstText = QStringLiteral("ابتدا شماره موبایل خود را وارد کنید.");
const QString enterCodeText = QStringLiteral("کد تایید را وارد کنید.");
const QString wrongCodeText = QStringLiteral("کد وارد شده اشتباه است.");
const QString invalidStageText = QStringLiteral("وضعیت نامعتبر برای تکمیل پروفایل.");
const QString namesRequiredText = QStringLiteral("نام و نام خانوادگی الزامی است.");
const QString completeFailedText = QStringLiteral("تکمیل پروفایل ممکن نشد.");
// Shown after the first failed storing, when sign-in has not gone through yet; the next text is
// for a second failure, when the user is signed in for this run only.
const QString storeLockedText = QStringLiteral(
    "ورود تایید شد، اما دسته‌کلید دستگاه قفل است یا پاسخ "
    "نمی‌دهد و ورود ذخیره نشد. "
    "قفل آن را باز کنید و دوباره «تایید و ورود» را بزنید.");
const QString tokenNotKeptText = QStringLiteral(
    "ورود انجام شد، اما ذخیره‌ی امن آن ممکن نشد؛ پس از بستن "
    "برنامه باید دوباره وارد شوید.");

} // namespace

AuthService::AuthService(APIClientProtocol &client, QObject *parent)
    : QObject(parent)
    , m_auth(client) {
    // The observer is set only on the shared client; any other client passed in gets none from
    // here.
    if (auto *real = dynamic_cast<APIClient *>(&client); real && real == &APIClient::shared())
        real->setAuthObserver(this);
    connect(&AuthTokenWatch::shared(), &AuthTokenWatch::knownLate, this, [this] { followLateToken(); });
    // Runs on a later turn of the event loop, so whoever builds the service can connect to its
    // signals and set its callbacks first.
    QTimer::singleShot(0, this, [this] { restore(); });
}

AuthService::~AuthService() = default;

// --- Published state --------------------------------------------------------------------------

std::optional<User> AuthService::currentUser() const {
    // There is a user while the profile is still incomplete, so having one does not mean that
    // sign-in is finished; test the stage for that.
    if (m_stage.kind == Stage::Kind::authenticated || m_stage.kind == Stage::Kind::needsProfileCompletion)
        return m_stage.user;
    return std::nullopt;
}

// Signals even when the kind of stage stays the same, because a profile refresh replaces the user
// within the authenticated stage.
void AuthService::setStage(const Stage &stage) {
    m_stage = stage;
    emit stageChanged();
}

void AuthService::setWorking(bool working) {
    m_isWorking = working;
    emit isWorkingChanged();
}

void AuthService::setLastError(const std::optional<QString> &text) {
    m_lastError = text;
    emit lastErrorChanged();
}

void AuthService::setLoginPresented(bool presented) {
    m_isLoginPresented = presented;
    emit isLoginPresentedChanged();
}

void AuthService::setProfileFetchedNow() {
    m_profileFetchedAt = QDateTime::currentDateTime();
    emit profileFetchedAtChanged();
}

QString AuthService::stageName() const {
    switch (m_stage.kind) {
    case Stage::Kind::awaitingOTP:
        return QStringLiteral("awaitingOTP");
    case Stage::Kind::needsProfileCompletion:
        return QStringLiteral("needsProfileCompletion");
    case Stage::Kind::authenticated:
        return QStringLiteral("authenticated");
    case Stage::Kind::anonymous:
        break;
    }
    return QStringLiteral("anonymous");
}

QVariantMap AuthService::currentUserVariant() const {
    const std::optional<User> user = currentUser();
    if (!user)
        return {};
    QVariantMap map = user->toJson().toVariantMap();
    // Inserted after the user's own JSON fields, so it replaces a field of the same name.
    map.insert(QStringLiteral("display_name"), user->displayName());
    return map;
}

// --- Card ---------------------------------------------------------------------------------------

void AuthService::presentLogin() {
    setLoginPresented(true);
}

// For a card closed by the user. A successful sign-in hides the card through setLoginPresented()
// instead, so onDidDismissLogin does not run then.
void AuthService::dismissLogin() {
    setLoginPresented(false);
    setLastError(std::nullopt);
    if (onDidDismissLogin)
        onDidDismissLogin();
}

void AuthService::backToMobileStep() {
    setLastError(std::nullopt);
    setStage(Stage::anonymous());
}

// --- Mobile numbers -----------------------------------------------------------------------------

QString AuthService::sanitizeMobile(const QString &typed) {
    // Converted first, because the prefix tests below compare with Latin digits.
    const QString latin = PersianFormatter::toEnglish(typed);
    QString text;
    // Drops spaces, dashes and brackets, but keeps a plus sign wherever it stands; isValidMobile()
    // turns away one left in the middle.
    for (QChar c : latin)
        if (c.isNumber() || c == u'+')
            text.append(c);
    // The tests run in turn on the same text, each aiming at the form 09 and nine digits:
    // "+989120000000" becomes "09120000000", which none of the later tests matches.
    if (text.startsWith(QStringLiteral("+98")))
        text = u'0' + text.mid(3);
    if (text.startsWith(QStringLiteral("0098")))
        text = u'0' + text.mid(4);
    // The length tells a country code from the number itself: "989120000000" has 12 characters and
    // loses its 98, while the ten digits "9810000000" are kept whole and only gain a 0 below.
    if (text.startsWith(QStringLiteral("98")) && text.size() == 12)
        text = u'0' + text.mid(2);
    if (text.startsWith(u'9') && text.size() == 10)
        text.prepend(u'0');
    return text;
}

bool AuthService::isValidMobile(const QString &normalised) {
    // Expects the output of sanitizeMobile(); a number still in its +98 form fails here.
    if (normalised.size() != 11 || !normalised.startsWith(QStringLiteral("09")))
        return false;
    for (QChar c : normalised)
        if (!c.isNumber())
            return false;
    return true;
}

QString AuthService::describe(const std::exception_ptr &error, const QString &fallback) {
    try {
        // `error` must not be null, as rethrowing a null pointer is undefined. Callers come here
        // only after attempt() gave no value, which means it was set.
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        const QString text = e.errorDescription();
        // Only an APIError carries a text for the user; other exceptions, and an APIError without
        // a text, give the fallback.
        return text.isEmpty() ? fallback : text;
    } catch (...) {
        return fallback;
    }
}

bool AuthService::isRefusal(const std::exception_ptr &error) {
    // Without an error there was no refusal; the test also keeps a null pointer from being
    // rethrown.
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        // A refusal comes as its own kind or as a plain server status of 401 or 403. A status of
        // 500 is none, so restore() keeps the stored sign-in then.
        return e.kind() == APIError::Kind::Unauthenticated || e.kind() == APIError::Kind::Forbidden ||
               (e.kind() == APIError::Kind::Server && (e.status() == 401 || e.status() == 403));
    } catch (...) {
        return false;
    }
}

// --- Interactive sign-in ------------------------------------------------------------------------

QCoro::Task<void> AuthService::requestOTP(QString mobile) {
    setLastError(std::nullopt);
    // Asking for a new code gives up an accepted answer still waiting to be stored, even if the
    // number then fails the check below.
    m_unkept.reset();
    const QString normalised = sanitizeMobile(mobile);
    if (!isValidMobile(normalised)) {
        setLastError(invalidMobileText);
        co_return;
    }
    // "09120000000" becomes "+989120000000"; the service gets this form and the stage keeps it for
    // verifyOTP().
    const QString international = QStringLiteral("+98") + normalised.mid(1);
    setWorking(true);
    QPointer<AuthService> self(this);
    std::exception_ptr error;
    QCoro::Task<std::optional<OtpSendResponse>> call = attempt(m_auth.sendOTP(international), &error);
    const std::optional<OtpSendResponse> answer = co_await std::move(call);
    if (!self)
        co_return;
    // A failure leaves the stage alone, so a failed resend keeps the user at the code step with
    // the earlier number.
    if (answer)
        setStage(Stage::awaitingOTP(international, answer->isNewUser));
    else
        setLastError(describe(error, sendFailedText));
    setWorking(false);
}

QCoro::Task<void> AuthService::resendOTP() {
    if (m_stage.kind != Stage::Kind::awaitingOTP)
        co_return;
    // The stage holds the +98 form; it goes back to the form with a leading 0, which requestOTP()
    // checks and converts once more.
    QString mobile = m_stage.mobile;
    if (mobile.startsWith(QStringLiteral("+98")))
        mobile = u'0' + mobile.mid(3);
    QCoro::Task<void> request = requestOTP(mobile);
    co_await request;
}

QCoro::Task<void> AuthService::verifyOTP(QString code) {
    if (m_stage.kind != Stage::Kind::awaitingOTP) {
        setLastError(enterMobileFirstText);
        co_return;
    }
    setLastError(std::nullopt);
    const QString cleaned = PersianFormatter::toEnglish(code).trimmed();
    // Only the length is judged here, after trimming; whether the code is right is for the service
    // to say.
    if (cleaned.size() < 4) {
        setLastError(enterCodeText);
        co_return;
    }
    setWorking(true);
    QPointer<AuthService> self(this);
    std::optional<OtpVerifyResponse> answer;
    // Verified already, only not kept: the code is not sent again (it has been used).
    const bool keepingAgain = m_unkept && m_unkept->mobile == m_stage.mobile;
    // The kept answer counts only for the number it was given for. This second try repeats just
    // the storing.
    if (keepingAgain) {
        answer = m_unkept->answer;
    } else {
        std::exception_ptr error;
        QCoro::Task<std::optional<OtpVerifyResponse>> call =
            attempt(m_auth.verifyOTP(m_stage.mobile, cleaned), &error);
        answer = co_await std::move(call);
        if (!self)
            co_return;
        if (!answer) {
            setLastError(describe(error, wrongCodeText));
            setWorking(false);
            co_return;
        }
    }

    // Stored before the stage changes, since the outcome decides whether sign-in goes on at all. A
    // second failure does not stop it: the user is then signed in without a stored token.
    const bool tokenKept = AuthTokenStore::save(answer->token);
    if (!self)
        co_return; // the store's wait runs the event loop
    if (!tokenKept && !keepingAgain) {
        // A locked secret store: the user may unlock it and try again, with nothing typed lost.
        // Until then the token is not used.
        AuthTokenStore::forgetSessionCopy();
        // The stage stays at awaitingOTP, so a second submit passes the check at the top, finds
        // this entry by its number and goes straight to the storing.
        m_unkept = Unkept{m_stage.mobile, *answer};
        setLastError(storeLockedText);
        setWorking(false);
        co_return;
    }
    // Kept, or still not on the second try: signed in for this run (and told so).
    m_unkept.reset();
    saveUserData(answer->user);
    // The code was accepted but the account is unfinished: the card stays open, and
    // onDidAuthenticate waits until completeProfile() succeeds.
    if (answer->needsProfileCompletion) {
        setStage(Stage::needsProfile(answer->user, answer->token));
        if (!tokenKept)
            setLastError(tokenNotKeptText);
        setWorking(false);
        co_return;
    }
    setStage(Stage::authenticated(answer->user));
    setProfileFetchedNow();
    setLoginPresented(false);
    // Awaited before the working flag is cleared, so the views show work until the callback is
    // done.
    QCoro::Task<void> callback = runOnDidAuthenticate();
    co_await callback;
    if (!self)
        co_return;
    // Set after the callback, so nothing the callback does to the error text can hide this
    // warning.
    if (!tokenKept)
        setLastError(tokenNotKeptText);
    setWorking(false);
}

// The last step for an account without a full profile. On failure the stage is kept, so the form
// can be sent again.
QCoro::Task<void> AuthService::completeProfile(QString firstName, QString lastName,
                                               std::optional<QString> email, std::optional<QString> userName,
                                               std::optional<QString> password,
                                               std::optional<QString> referralCode) {
    if (m_stage.kind != Stage::Kind::needsProfileCompletion) {
        setLastError(invalidStageText);
        co_return;
    }
    setLastError(std::nullopt);
    // Names made only of spaces or tabs count as missing; others are sent as typed, not trimmed.
    if (trimSpacesAndTabs(firstName).isEmpty() || trimSpacesAndTabs(lastName).isEmpty()) {
        setLastError(namesRequiredText);
        co_return;
    }
    ProfileCompletionRequest request;
    request.firstName = firstName;
    request.lastName = lastName;
    request.email = email;
    request.userName = userName;
    request.password = password;
    request.referralCode = referralCode;

    setWorking(true);
    QPointer<AuthService> self(this);
    std::exception_ptr error;
    QCoro::Task<std::optional<ProfileCompletionResponse>> call =
        attempt(m_auth.completeProfile(std::move(request)), &error);
    const std::optional<ProfileCompletionResponse> answer = co_await std::move(call);
    if (!self)
        co_return;
    if (!answer) {
        setLastError(describe(error, completeFailedText));
        setWorking(false);
        co_return;
    }
    // The token was dealt with in verifyOTP(); only the account record and the stage are left to
    // update.
    saveUserData(answer->user);
    setStage(Stage::authenticated(answer->user));
    setProfileFetchedNow();
    setLoginPresented(false);
    QCoro::Task<void> callback = runOnDidAuthenticate();
    co_await callback;
    if (self)
        setWorking(false);
}

// Shared by both ends of sign-in, with and without the profile step; with no callback set it
// finishes at once.
QCoro::Task<void> AuthService::runOnDidAuthenticate() {
    if (!onDidAuthenticate)
        co_return;
    QCoro::Task<void> callback = onDidAuthenticate();
    co_await std::move(callback);
}

QCoro::Task<void> AuthService::logout() {
    QPointer<AuthService> self(this);
    try {
        QCoro::Task<void> call = m_auth.logout();
        co_await std::move(call);
    } catch (...) {
        // The local session ends whatever the service answered.
    }
    if (!self)
        co_return;
    // Cleared after the call, so the sign-out request itself still goes out with the session in
    // place. The stage changes last, when the stores no longer hold the user.
    CookieStore::shared().clear();
    AuthTokenStore::clear();
    UserDefaults::standard().remove(cachedUserKey);
    UserDefaults::standard().sync();
    setStage(Stage::anonymous());
}

// --- Stored session -----------------------------------------------------------------------------

void AuthService::saveUserData(const User &user) {
    // This record lets restore() show the user at the next start before the service has answered.
    const QByteArray json = QJsonDocument(user.toJson()).toJson(QJsonDocument::Compact);
    UserDefaults::standard().setValue(cachedUserKey, json);
    UserDefaults::standard().sync();
}

std::optional<User> AuthService::loadUserData() const {
    const std::optional<QByteArray> data = UserDefaults::standard().data(cachedUserKey);
    if (!data)
        return std::nullopt;
    return decodeJson<User>(*data);
}

// Leaves cookies and stage alone: restore() still tries the session cookie afterwards, and
// refreshSignedIn() ends the session itself.
void AuthService::dropStoredSignIn() {
    AuthTokenStore::clear();
    UserDefaults::standard().remove(cachedUserKey);
    UserDefaults::standard().sync();
}

QCoro::Task<std::optional<User>> AuthService::fetchUser(std::exception_ptr *error) {
    return attempt(m_auth.currentUser(), error);
}

QCoro::Task<void> AuthService::restore() {
    QPointer<AuthService> self(this);
    // The questions about token and cookie below are asked only once the stored session has been
    // read.
    if (!StoredSession::isRead()) {
        QCoro::Task<void> session = StoredSession::read();
        co_await std::move(session);
        if (!self)
            co_return;
    }
    const std::optional<QString> token = AuthTokenStore::token();
    bool tryCookie = false;

    if (!token) {
        // Without a token, a session cookie may still identify the user.
        tryCookie = CookieStore::shared().hasSession();
    } else if (const std::optional<User> cached = loadUserData()) {
        setStage(Stage::authenticated(*cached));
        // Not awaited: a QCoro task starts at once and runs on after its handle is dropped, so the
        // start need not wait for the service. A token that is no longer accepted ends the session
        // from in there.
        QCoro::Task<void> refresh = refreshSignedIn();
        Q_UNUSED(refresh);
    } else {
        std::exception_ptr error;
        QCoro::Task<std::optional<User>> fetch = fetchUser(&error);
        const std::optional<User> user = co_await std::move(fetch);
        if (!self)
            co_return;
        if (user) {
            saveUserData(*user);
            setStage(Stage::authenticated(*user));
            setProfileFetchedNow();
        } else if (isRefusal(error)) {
            // The service refused the token: forget it. Without a connection, or when the
            // service failed, the stored sign-in is kept for a later start.
            dropStoredSignIn();
            tryCookie = CookieStore::shared().hasSession();
        }
    }

    if (tryCookie) {
        std::exception_ptr error;
        QCoro::Task<std::optional<User>> fetch = fetchUser(&error);
        const std::optional<User> user = co_await std::move(fetch);
        if (!self)
            co_return;
        if (user) {
            // No account record is written on this path; loadUserData() is consulted only when
            // there is a token.
            setStage(Stage::authenticated(*user));
            setProfileFetchedNow();
        }
    }
    // Signed out at the start (the keyring holds no token to use, and the service accepts no
    // session cookie): no account record is left behind, as a sign-out leaves none. A keyring that
    // did not answer leaves the record for a later start.
    if (!token && AuthTokenStore::known() && m_stage.kind == Stage::Kind::anonymous &&
        UserDefaults::standard().contains(cachedUserKey)) {
        UserDefaults::standard().remove(cachedUserKey);
        UserDefaults::standard().sync();
    }
    // Reached whether the user ended up signed in or not. The flag is cleared before the signal,
    // so a late token is followed from here on.
    m_restoring = false;
    emit restoreFinished();
}

QCoro::Task<void> AuthService::refreshProfile() {
    if (m_stage.kind != Stage::Kind::authenticated)
        co_return;
    QCoro::Task<void> refresh = refreshSignedIn();
    co_await refresh;
}

QCoro::Task<void> AuthService::refreshSignedIn() {
    QPointer<AuthService> self(this);
    // Remembered so that a refusal of this token does not sign out a session that got another one
    // during the wait.
    const std::optional<QString> tokenBefore = AuthTokenStore::token();
    std::exception_ptr error;
    ++m_refreshesRunning;
    QCoro::Task<std::optional<User>> fetch = fetchUser(&error);
    const std::optional<User> user = co_await std::move(fetch);
    if (!self)
        co_return;
    --m_refreshesRunning;
    // Read after the wait, because the user may have signed out while the call was under way.
    const bool stillSignedIn = m_stage.kind == Stage::Kind::authenticated;
    if (user) {
        // A user who signed out meanwhile leaves no account record behind.
        if (stillSignedIn) {
            saveUserData(*user);
            setStage(Stage::authenticated(*user));
            setProfileFetchedNow();
        }
        co_return;
    }
    bool unauthorized = false;
    try {
        std::rethrow_exception(error);
    } catch (const APIError &e) {
        // Narrower than isRefusal(): only this kind ends a running session, while a Forbidden
        // answer leaves the user signed in with the profile as it was.
        unauthorized = e.kind() == APIError::Kind::Unauthenticated;
    } catch (...) {
    }
    // The service no longer accepts the token this session signed in with: sign out.
    if (unauthorized && stillSignedIn && AuthTokenStore::token() == tokenBefore) {
        dropStoredSignIn();
        endSessionInWindow();
    }
}

void AuthService::endSessionInWindow() {
    // The session the calls were sent in has ended: an answer to one still under way stores no
    // cookie, so the ended session does not come back beside the next one.
    if (m_stage.kind == Stage::Kind::authenticated)
        CookieStore::beginSession();
    setStage(Stage::anonymous());
}

QCoro::Task<void> AuthService::followLateToken() {
    // A start still restoring reads the token itself; a person signed in meanwhile, or in the
    // middle of signing in, is left where they are.
    if (m_restoring || m_stage.kind != Stage::Kind::anonymous || !AuthTokenStore::token())
        co_return;
    // As in restore(), the cached record signs the user in at once and the service is asked in the
    // background; without a record its answer has to come first.
    if (const std::optional<User> cached = loadUserData()) {
        setStage(Stage::authenticated(*cached));
        QCoro::Task<void> refresh = refreshSignedIn();
        Q_UNUSED(refresh);
        co_return;
    }
    QPointer<AuthService> self(this);
    const std::optional<QString> token = AuthTokenStore::token();
    std::exception_ptr error;
    QCoro::Task<std::optional<User>> fetch = fetchUser(&error);
    const std::optional<User> user = co_await std::move(fetch);
    // The answer is dropped if the call failed, if someone began signing in meanwhile, or if the
    // token is no longer the one read before the wait. Unlike restore(), a refusal here removes
    // nothing from the stores.
    if (!self || !user || m_stage.kind != Stage::Kind::anonymous || AuthTokenStore::token() != token)
        co_return;
    saveUserData(*user);
    setStage(Stage::authenticated(*user));
    setProfileFetchedNow();
}

void AuthService::didReceiveUnauthorized() {
    // Ends the session of this run only; unlike refreshSignedIn(), it removes no token or account
    // record itself.
    endSessionInWindow();
}

void AuthService::didReceiveSessionExpired() {
    // An expired session loses its cookies as well; the stored token is not touched here.
    CookieStore::shared().clear();
    setStage(Stage::anonymous());
}

// --- QML ---------------------------------------------------------------------------------------

QCoro::QmlTask AuthService::sendCode(const QString &mobile) {
    // The coroutine takes its text by value, so the copy stays valid after this reference is gone.
    return requestOTP(mobile);
}

QCoro::QmlTask AuthService::resendCode() {
    return resendOTP();
}

QCoro::QmlTask AuthService::submitCode(const QString &code) {
    return verifyOTP(code);
}

QCoro::QmlTask AuthService::submitProfile(const QString &firstName, const QString &lastName,
                                          const QString &email, const QString &userName,
                                          const QString &password, const QString &referralCode) {
    // The names go through unchanged, as completeProfile() checks them itself; only the optional
    // fields turn into no value when blank.
    return completeProfile(firstName, lastName, presentOrNone(email), presentOrNone(userName),
                           presentOrNone(password), presentOrNone(referralCode));
}

QCoro::QmlTask AuthService::signOut() {
    return logout();
}
