#pragma once

#include "Models/User.h"
#include "Networking/APIClient.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Envelope of the one-time-code answers: {"status": ..., "data": {...}}. Strict.
template <class T>
struct APIResponse {
    QString status;
    T data;

    static std::optional<APIResponse> fromJson(const QJsonValue &value) {
        if (!value.isObject())
            return std::nullopt;
        Json::Strict r(value.toObject());
        APIResponse out;
        out.status = r.requiredText("status");
        out.data = r.requiredRecord<T>("data");
        return r.result(std::move(out));
    }
};

// Answer of "otp/send". Strict: every field required.
struct OtpSendResponse {
    QString message;
    QString mobile;
    bool isNewUser = false;
    qint64 expiresIn = 0;

    static std::optional<OtpSendResponse> fromJson(const QJsonValue &value);
};

// Answer of "otp/verify". Strict; the nested user is read leniently.
struct OtpVerifyResponse {
    User user;
    // The bearer token of the new session.
    QString token;
    bool isNewUser = false;
    bool needsProfileCompletion = false;
    QString message;

    static std::optional<OtpVerifyResponse> fromJson(const QJsonValue &value);
};

// Answer of "otp/complete-profile". Strict.
struct ProfileCompletionResponse {
    User user;
    QString message;

    static std::optional<ProfileCompletionResponse> fromJson(const QJsonValue &value);
};

// Body of "otp/complete-profile"; an absent optional has no key at all.
struct ProfileCompletionRequest {
    QString firstName;
    QString lastName;
    std::optional<QString> email;
    std::optional<QString> userName;
    std::optional<QString> password;
    std::optional<QString> referralCode;

    QJsonObject toJson() const;
};

// The account endpoints. Every call throws APIError (a 401 never reaches the
// sign-in observer from here). Arguments go out unchanged.
class AuthAPI {
public:
    explicit AuthAPI(APIClientProtocol &client = APIClient::shared());

    // GET panel/profile: the signed-in account.
    QCoro::Task<User> currentUser(CancelToken cancel = {});
    // POST logout; the answer is ignored.
    QCoro::Task<void> logout(CancelToken cancel = {});
    // POST otp/send {"mobile"}.
    QCoro::Task<OtpSendResponse> sendOTP(QString mobile, CancelToken cancel = {});
    // POST otp/verify {"mobile", "code"}.
    QCoro::Task<OtpVerifyResponse> verifyOTP(QString mobile, QString code, CancelToken cancel = {});
    // POST otp/complete-profile.
    QCoro::Task<ProfileCompletionResponse> completeProfile(ProfileCompletionRequest request,
                                                           CancelToken cancel = {});

    // Older account calls, kept complete; each but the last fetches the
    // anti-forgery cookie first.
    QCoro::Task<void> loginWithPassword(QString email, QString password, CancelToken cancel = {});
    QCoro::Task<void> registerAccount(QString name, QString userName, QString email, QString mobile,
                                      QString password, CancelToken cancel = {});
    QCoro::Task<void> sendOTPLegacy(std::optional<QString> mobile, CancelToken cancel = {});
    QCoro::Task<void> verifyOTPLegacy(QString code, CancelToken cancel = {});

private:
    APIClientProtocol *m_client;
};
