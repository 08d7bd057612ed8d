#pragma once

// The sign-in session: mobile number, one-time code, and for a new account the profile, then
// signed in; kept across launches through the stored token, the cached account record and the
// service's cookie session. The API client reports 401 and 419 answers here (AuthObserver).
// Failures become Persian text in lastError; nothing is thrown to the screens. Main thread only.

#include "Models/User.h"
#include "Networking/AuthObserver.h"
#include "Networking/Endpoints/AuthAPI.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AuthService : public QObject, public AuthObserver {
    Q_OBJECT
    // "anonymous", "awaitingOTP", "needsProfileCompletion" or "authenticated".
    Q_PROPERTY(QString stage READ stageName NOTIFY stageChanged)
    // The number the code was sent to ("+98..."), in the awaitingOTP stage.
    Q_PROPERTY(QString mobile READ stageMobile NOTIFY stageChanged)
    Q_PROPERTY(bool isNewUser READ stageIsNewUser NOTIFY stageChanged)
    Q_PROPERTY(bool isAuthenticated READ isAuthenticated NOTIFY stageChanged)
    Q_PROPERTY(bool needsProfileCompletion READ needsProfileCompletion NOTIFY stageChanged)
    // The signed-in account as a map of its stored fields; empty when nobody is signed in.
    Q_PROPERTY(QVariantMap currentUser READ currentUserVariant NOTIFY stageChanged)
    Q_PROPERTY(bool isWorking READ isWorking NOTIFY isWorkingChanged)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY lastErrorChanged)
    Q_PROPERTY(
        bool isLoginPresented READ isLoginPresented WRITE setLoginPresented NOTIFY isLoginPresentedChanged)
    Q_PROPERTY(QDateTime profileFetchedAt READ profileFetchedAtValue NOTIFY profileFetchedAtChanged)

public:
    struct Stage {
        enum class Kind { awaitingOTP, needsProfileCompletion, authenticated, anonymous };
        Kind kind = Kind::anonymous;
        QString mobile;         // awaitingOTP: the number as sent
        bool isNewUser = false; // awaitingOTP
        User user;              // needsProfileCompletion, authenticated
        QString token;          // needsProfileCompletion

        static Stage awaitingOTP(const QString &mobile, bool isNewUser) {
            return {Kind::awaitingOTP, mobile, isNewUser, {}, {}};
        }
        static Stage needsProfile(const User &user, const QString &token) {
            return {Kind::needsProfileCompletion, {}, false, user, token};
        }
        static Stage authenticated(const User &user) { return {Kind::authenticated, {}, false, user, {}}; }
        static Stage anonymous() { return {}; }

        friend bool operator==(const Stage &a, const Stage &b) {
            if (a.kind != b.kind)
                return false;
            switch (a.kind) {
            case Kind::awaitingOTP:
                return a.mobile == b.mobile && a.isNewUser == b.isNewUser;
            case Kind::needsProfileCompletion:
                return a.user == b.user && a.token == b.token;
            case Kind::authenticated:
                return a.user == b.user;
            case Kind::anonymous:
                return true;
            }
            return false;
        }
    };

    // The defaults key of the cached account record.
    static inline const QString cachedUserKey = QStringLiteral("cached_user");

    // Registers itself as the client's observer when the client is the application's
    // APIClient, then restores the stored session on a later turn of the event loop.
    explicit AuthService(APIClientProtocol &client, QObject *parent = nullptr);
    ~AuthService() override;

    const Stage &stage() const { return m_stage; }
    std::optional<User> currentUser() const;
    bool isAuthenticated() const { return m_stage.kind == Stage::Kind::authenticated; }
    bool needsProfileCompletion() const { return m_stage.kind == Stage::Kind::needsProfileCompletion; }
    bool isWorking() const { return m_isWorking; }
    std::optional<QString> lastError() const { return m_lastError; }
    bool isLoginPresented() const { return m_isLoginPresented; }
    void setLoginPresented(bool presented);
    std::optional<QDateTime> profileFetchedAt() const { return m_profileFetchedAt; }
    bool isRestoring() const { return m_restoring; }
    // Whether a fetch of the signed-in account (the one after a restore, or refreshProfile)
    // has not come back yet.
    bool isRefreshingProfile() const { return m_refreshesRunning > 0; }

    // Awaited when a sign-in completes (code accepted, or profile completed).
    std::function<QCoro::Task<void>()> onDidAuthenticate;
    // Called when the card is dismissed by dismissLogin().
    std::function<void()> onDidDismissLogin;

    Q_INVOKABLE void presentLogin();
    Q_INVOKABLE void dismissLogin();
    Q_INVOKABLE void backToMobileStep();

    QCoro::Task<void> requestOTP(QString mobile);
    QCoro::Task<void> resendOTP();
    QCoro::Task<void> verifyOTP(QString code);
    QCoro::Task<void> completeProfile(QString firstName, QString lastName, std::optional<QString> email = {},
                                      std::optional<QString> userName = {},
                                      std::optional<QString> password = {},
                                      std::optional<QString> referralCode = {});
    QCoro::Task<void> logout();
    // Fetches the signed-in account again; only in the authenticated stage.
    QCoro::Task<void> refreshProfile();

    // The same operations for the sign-in card (QML); empty optional texts count as absent.
    Q_INVOKABLE QCoro::QmlTask sendCode(const QString &mobile);
    Q_INVOKABLE QCoro::QmlTask resendCode();
    Q_INVOKABLE QCoro::QmlTask submitCode(const QString &code);
    Q_INVOKABLE QCoro::QmlTask submitProfile(const QString &firstName, const QString &lastName,
                                             const QString &email, const QString &userName,
                                             const QString &password, const QString &referralCode);
    Q_INVOKABLE QCoro::QmlTask signOut();

    // A typed number reduced to its digits in the local form ("09..."); valid when it is
    // eleven digits starting with "09".
    static QString sanitizeMobile(const QString &typed);
    static bool isValidMobile(const QString &normalised);

    // AuthObserver.
    void didReceiveUnauthorized() override;
    void didReceiveSessionExpired() override;

signals:
    void stageChanged();
    void isWorkingChanged();
    void lastErrorChanged();
    void isLoginPresentedChanged();
    void profileFetchedAtChanged();
    // The stored session has been looked at (the stage then holds its outcome).
    void restoreFinished();

private:
    QCoro::Task<void> restore();
    // Fetches the account; on success caches it and, while still signed in, replaces the
    // stage. A 401 or 403 while the same token is in use signs out and forgets the token.
    QCoro::Task<void> refreshSignedIn();
    QCoro::Task<std::optional<User>> fetchUser(std::exception_ptr *error);
    QCoro::Task<void> runOnDidAuthenticate();
    // The token became known after the start went on without it (the keyring answered late):
    // the window follows it, as a start that had read it would have.
    QCoro::Task<void> followLateToken();
    // The service ended the window's session (a refusal): signed out, and the calls of the
    // session that ended store no cookie from now on.
    void endSessionInWindow();

    void setStage(const Stage &stage);
    void setWorking(bool working);
    void setLastError(const std::optional<QString> &text);
    void setProfileFetchedNow();
    void saveUserData(const User &user);
    std::optional<User> loadUserData() const;
    void dropStoredSignIn();
    static bool isRefusal(const std::exception_ptr &error);
    static QString describe(const std::exception_ptr &error, const QString &fallback);

    QString stageName() const;
    QString stageMobile() const { return m_stage.mobile; }
    bool stageIsNewUser() const { return m_stage.isNewUser; }
    QVariantMap currentUserVariant() const;
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    QDateTime profileFetchedAtValue() const { return m_profileFetchedAt.value_or(QDateTime()); }

    AuthAPI m_auth;
    Stage m_stage;
    bool m_isWorking = false;
    std::optional<QString> m_lastError;
    bool m_isLoginPresented = false;
    std::optional<QDateTime> m_profileFetchedAt;
    bool m_restoring = true;
    int m_refreshesRunning = 0;
    // A verified code whose sign-in the secret store did not take (locked, or not answering):
    // the next verification of the same number keeps it instead of asking again.
    struct Unkept {
        QString mobile;
        OtpVerifyResponse answer;
    };
    std::optional<Unkept> m_unkept;
};
