/*
 * Turns each account action into an API request and hands back the decoded answer. The methods
 * build their request with accountRequest, give it to the client and await it; failures travel to
 * the caller as exceptions. Sign-in runs through sendOTP, then verifyOTP, then completeProfile
 * when the answer asks for it. verifyOTP returns the token without storing it, so the caller must
 * put it in place before using a call that requires authentication.
 */
#include "Networking/Endpoints/AuthAPI.h"

namespace {

// Every account request: no 401 hook.
APIRequest accountRequest(APIRequest::Method method, const QString &path, bool requiresAuth,
                          std::optional<QJsonObject> body, CancelToken cancel) {
    APIRequest request;
    request.method = method;
    request.path = path;
    // With nullopt the request keeps its default body. An empty object still counts as a body,
    // which sendOTPLegacy relies on.
    if (body)
        request.body = APIRequest::JsonBody{*body};
    request.requiresAuth = requiresAuth;
    // A 401 goes back to the caller as an error; with the hook on, a refused login could set off
    // the app-wide sign-in handling.
    request.allowAuthInterceptor = false;
    request.allowToastInterceptor = true;
    request.cancel = std::move(cancel);
    return request;
}

} // namespace

std::optional<OtpSendResponse> OtpSendResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    // The reads run straight through without a check after each one; r.result at the end decides
    // whether the object is handed out. A new field must therefore be read before that last line.
    Json::Strict r(value.toObject());
    OtpSendResponse out;
    out.message = r.requiredText("message");
    out.mobile = r.requiredText("mobile");
    out.isNewUser = r.requiredBool("is_new_user");
    out.expiresIn = r.requiredInteger("expires_in");
    return r.result(std::move(out));
}

std::optional<OtpVerifyResponse> OtpVerifyResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    OtpVerifyResponse out;
    // The key itself must be present, although the fields inside follow User's own, lenient
    // reading.
    out.user = r.requiredRecord<User>("user");
    out.token = r.requiredText("token");
    out.isNewUser = r.requiredBool("is_new_user");
    out.needsProfileCompletion = r.requiredBool("needs_profile_completion");
    out.message = r.requiredText("message");
    return r.result(std::move(out));
}

std::optional<ProfileCompletionResponse> ProfileCompletionResponse::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    Json::Strict r(value.toObject());
    ProfileCompletionResponse out;
    out.user = r.requiredRecord<User>("user");
    out.message = r.requiredText("message");
    return r.result(std::move(out));
}

QJsonObject ProfileCompletionRequest::toJson() const {
    // Both names are written even when empty. An optional holding an empty string is sent too,
    // since only nullopt leaves its key out: names alone give two keys, names plus an email three.
    QJsonObject o{{QStringLiteral("first_name"), firstName}, {QStringLiteral("last_name"), lastName}};
    if (email)
        o.insert(QStringLiteral("email"), *email);
    if (userName)
        o.insert(QStringLiteral("user_name"), *userName);
    if (password)
        o.insert(QStringLiteral("password"), *password);
    if (referralCode)
        o.insert(QStringLiteral("referral_code"), *referralCode);
    return o;
}

// The client is borrowed, not owned: it must outlive this object and every call still running.
AuthAPI::AuthAPI(APIClientProtocol &client)
    : m_client(&client) {}

QCoro::Task<User> AuthAPI::currentUser(CancelToken cancel) {
    // Copied to a local so that the coroutine does not need this object after it suspends. It
    // matters most where the client is used again after a first wait, as in loginWithPassword. The
    // other methods follow the same pattern.
    APIClientProtocol *client = m_client;
    APIRequest request = accountRequest(APIRequest::Method::Get, QStringLiteral("panel/profile"), true,
                                        std::nullopt, std::move(cancel));
    QCoro::Task<CollectionItem<User>> call = client->send<CollectionItem<User>>(std::move(request));
    CollectionItem<User> answer = co_await std::move(call);
    // The profile sits under "data"; the wrapper is dropped here.
    co_return std::move(answer.data);
}

// This request requires authentication, so local credentials should be cleared after the call, not
// before it.
QCoro::Task<void> AuthAPI::logout(CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request = accountRequest(APIRequest::Method::Post, QStringLiteral("logout"), true,
                                        std::nullopt, std::move(cancel));
    QCoro::Task<void> call = client->sendVoid(std::move(request));
    co_await std::move(call);
}

QCoro::Task<OtpSendResponse> AuthAPI::sendOTP(QString mobile, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    // No session exists at this point, so the request must not require authentication.
    APIRequest request = accountRequest(APIRequest::Method::Post, QStringLiteral("otp/send"), false,
                                        QJsonObject{{QStringLiteral("mobile"), mobile}}, std::move(cancel));
    QCoro::Task<APIResponse<OtpSendResponse>> call =
        client->send<APIResponse<OtpSendResponse>>(std::move(request));
    APIResponse<OtpSendResponse> answer = co_await std::move(call);
    // Only the data part goes back. The envelope's status text must be present for decoding to
    // succeed, but it is not passed on.
    co_return std::move(answer.data);
}

// The number has to be given again along with the code, because nothing is remembered from
// sendOTP.
QCoro::Task<OtpVerifyResponse> AuthAPI::verifyOTP(QString mobile, QString code, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request = accountRequest(
        APIRequest::Method::Post, QStringLiteral("otp/verify"), false,
        QJsonObject{{QStringLiteral("mobile"), mobile}, {QStringLiteral("code"), code}}, std::move(cancel));
    QCoro::Task<APIResponse<OtpVerifyResponse>> call =
        client->send<APIResponse<OtpVerifyResponse>>(std::move(request));
    APIResponse<OtpVerifyResponse> answer = co_await std::move(call);
    co_return std::move(answer.data);
}

QCoro::Task<ProfileCompletionResponse> AuthAPI::completeProfile(ProfileCompletionRequest profile,
                                                                CancelToken cancel) {
    APIClientProtocol *client = m_client;
    // Unlike the two steps before it, this one requires authentication, so the token from
    // verifyOTP must already be installed.
    APIRequest request = accountRequest(APIRequest::Method::Post, QStringLiteral("otp/complete-profile"),
                                        true, profile.toJson(), std::move(cancel));
    QCoro::Task<APIResponse<ProfileCompletionResponse>> call =
        client->send<APIResponse<ProfileCompletionResponse>>(std::move(request));
    APIResponse<ProfileCompletionResponse> answer = co_await std::move(call);
    co_return std::move(answer.data);
}

QCoro::Task<void> AuthAPI::loginWithPassword(QString email, QString password, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    APIRequest request =
        accountRequest(APIRequest::Method::Post, QStringLiteral("login"), false,
                       QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}},
                       std::move(cancel));
    // The anti-forgery cookie has to be there before the POST goes out, so this wait comes first.
    // If it throws, the login request is never sent.
    QCoro::Task<void> bootstrap = client->bootstrapCSRF();
    co_await std::move(bootstrap);
    QCoro::Task<void> call = client->sendVoid(std::move(request));
    co_await std::move(call);
}

QCoro::Task<void> AuthAPI::registerAccount(QString name, QString userName, QString email, QString mobile,
                                           QString password, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    // One password fills both fields, so a mismatch between two typed entries must be caught by
    // the caller. "accept" is always true and is not a parameter.
    const QJsonObject body{
        {QStringLiteral("name"), name},         {QStringLiteral("user_name"), userName},
        {QStringLiteral("email"), email},       {QStringLiteral("mobile"), mobile},
        {QStringLiteral("password"), password}, {QStringLiteral("password_confirmation"), password},
        {QStringLiteral("accept"), true}};
    APIRequest request =
        accountRequest(APIRequest::Method::Post, QStringLiteral("register"), false, body, std::move(cancel));
    // Same order as in loginWithPassword: cookie first, then the POST.
    QCoro::Task<void> bootstrap = client->bootstrapCSRF();
    co_await std::move(bootstrap);
    QCoro::Task<void> call = client->sendVoid(std::move(request));
    co_await std::move(call);
}

QCoro::Task<void> AuthAPI::sendOTPLegacy(std::optional<QString> mobile, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    // Without a number the body is still sent, as {}.
    QJsonObject body;
    if (mobile)
        body.insert(QStringLiteral("mobile"), *mobile);
    APIRequest request =
        accountRequest(APIRequest::Method::Post, QStringLiteral("panel/verification/mobile/verify"), false,
                       body, std::move(cancel));
    QCoro::Task<void> bootstrap = client->bootstrapCSRF();
    co_await std::move(bootstrap);
    QCoro::Task<void> call = client->sendVoid(std::move(request));
    co_await std::move(call);
}

QCoro::Task<void> AuthAPI::verifyOTPLegacy(QString code, CancelToken cancel) {
    APIClientProtocol *client = m_client;
    // Needs a signed-in session, and goes out without the bootstrapCSRF step of the other older
    // calls.
    APIRequest request =
        accountRequest(APIRequest::Method::Post, QStringLiteral("panel/verification/mobile/verify-code"),
                       true, QJsonObject{{QStringLiteral("code"), code}}, std::move(cancel));
    QCoro::Task<void> call = client->sendVoid(std::move(request));
    co_await std::move(call);
}
