// The account: one-time code sign-in, profile, profile completion, sign-out and the older
// account calls.
//
//   GET  /sanctum/csrf-cookie        204 with the anti-forgery cookie (XSRF-TOKEN, percent-encoded)
//   POST /otp/send {"mobile"}         a mobile of 11 digits starting 09; the known account is
//                                     09120000000 (Sara), any other number is a new user
//   POST /otp/verify {"mobile","code"}  the code is always 12345; the answer carries the bearer
//                                     token "token-<mobile>" and sets the session cookie
//   GET  /panel/profile               needs the token or the session cookie
//   POST /otp/complete-profile        needs the token; first_name and last_name required
//   POST /logout, /login, /register, /panel/verification/mobile/verify[-code]
//
// Answers that a browser session would refresh set the anti-forgery and session cookies.

#include "Catalogue.h"

#include <QRegularExpression>

#include <map>
#include <mutex>

using namespace catalogue;

namespace {

constexpr const char *kCode = "12345";

// Accounts by mobile number: the fixture account and those created by a sign-in.
struct Accounts {
    std::mutex mutex;
    std::map<QString, QJsonObject> byMobile;
    qint64 nextId = 100;
};

Accounts &accounts(const StandIn &s) {
    static Accounts a;
    static std::once_flag once;
    std::call_once(once, [&s] {
        for (const QJsonValue &u : list(s, "users"))
            a.byMobile[u.toObject().value("mobile").toString()] = u.toObject();
    });
    return a;
}

QJsonObject body(const httplib::Request &req) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
}

void setSessionCookies(httplib::Response &res, const QString &mobile) {
    static std::atomic<int> counter{0};
    // The token holds "=" like the service's own, so it travels percent-encoded.
    res.headers.emplace("Set-Cookie",
                        "XSRF-TOKEN=eyJpdiI6" + std::to_string(++counter) + "%3D%3D; Path=/; SameSite=Lax");
    const std::string session = mobile.isEmpty() ? "guest" : "s-" + mobile.toStdString();
    res.headers.emplace("Set-Cookie", "reveziz_session=" + session + "; Path=/; HttpOnly; SameSite=Lax");
}

void invalid(httplib::Response &res, const QString &message, const QString &field) {
    const QJsonObject answer{{"message", message}, {"errors", QJsonObject{{field, QJsonArray{message}}}}};
    StandIn::sendJson(res, QJsonDocument(answer), 422);
}

// The client sends numbers in the international form ("+989..."); accounts are kept under
// the local form ("09...").
QString localForm(const QString &mobile) {
    return mobile.startsWith(QStringLiteral("+98")) ? QStringLiteral("0") + mobile.mid(3) : mobile;
}

bool validMobile(const QString &mobile) {
    static const QRegularExpression pattern(QStringLiteral("^09[0-9]{9}$"));
    return pattern.match(mobile).hasMatch();
}

QJsonObject ok(const QJsonObject &data) {
    return QJsonObject{{"status", "success"}, {"data", data}};
}

} // namespace

REVEZIZ_ROUTES(Auth) {
    s.get("/sanctum/csrf-cookie", [](const httplib::Request &, httplib::Response &res) {
        setSessionCookies(res, QString());
        res.status = 204;
    });
    s.post("/otp/send", [&s](const httplib::Request &req, httplib::Response &res) {
        const QString mobile = localForm(body(req).value("mobile").toString());
        setSessionCookies(res, QString());
        if (!validMobile(mobile))
            return invalid(res, QStringLiteral("شماره موبایل معتبر نیست."), QStringLiteral("mobile"));
        Accounts &a = accounts(s);
        std::lock_guard lock(a.mutex);
        const bool isNew = !a.byMobile.count(mobile);
        send(req, res,
             ok(QJsonObject{{"message", QStringLiteral("کد تأیید به شماره شما پیامک شد.")},
                            {"mobile", mobile},
                            {"is_new_user", isNew},
                            {"expires_in", 120}}));
    });
    s.post("/otp/verify", [&s](const httplib::Request &req, httplib::Response &res) {
        const QJsonObject in = body(req);
        const QString mobile = localForm(in.value("mobile").toString());
        if (!validMobile(mobile))
            return invalid(res, QStringLiteral("شماره موبایل معتبر نیست."), QStringLiteral("mobile"));
        if (in.value("code").toString() != QLatin1String(kCode))
            return invalid(res, QStringLiteral("کد تأیید نادرست است."), QStringLiteral("code"));
        Accounts &a = accounts(s);
        std::lock_guard lock(a.mutex);
        const bool isNew = !a.byMobile.count(mobile);
        if (isNew)
            a.byMobile[mobile] =
                QJsonObject{{"id", a.nextId++}, {"mobile", mobile}, {"mobile_verified", true}};
        const QJsonObject user = a.byMobile[mobile];
        setSessionCookies(res, mobile);
        send(req, res,
             ok(QJsonObject{{"user", user},
                            {"token", QStringLiteral("token-") + mobile},
                            {"is_new_user", isNew},
                            {"needs_profile_completion", !user.contains("first_name")},
                            {"message", QStringLiteral("خوش آمدید.")}}));
    });
    s.get("/panel/profile", [&s](const httplib::Request &req, httplib::Response &res) {
        const QString mobile = signedInMobile(req);
        Accounts &a = accounts(s);
        std::lock_guard lock(a.mutex);
        if (mobile.isEmpty() || !a.byMobile.count(mobile))
            return unauthenticated(res);
        send(req, res, QJsonObject{{"data", a.byMobile[mobile]}});
    });
    s.post("/otp/complete-profile", [&s](const httplib::Request &req, httplib::Response &res) {
        const QString mobile = signedInMobile(req);
        Accounts &a = accounts(s);
        std::lock_guard lock(a.mutex);
        if (mobile.isEmpty() || !a.byMobile.count(mobile))
            return unauthenticated(res);
        const QJsonObject in = body(req);
        for (const char *field : {"first_name", "last_name"})
            if (in.value(field).toString().trimmed().isEmpty())
                return invalid(res, QStringLiteral("نام و نام خانوادگی را وارد کنید."),
                               QString::fromLatin1(field));
        QJsonObject &user = a.byMobile[mobile];
        for (const char *field : {"first_name", "last_name", "email", "user_name", "referral_code"})
            if (in.value(field).isString())
                user.insert(QLatin1String(field), in.value(field));
        send(req, res, ok(QJsonObject{{"user", user}, {"message", QStringLiteral("پروفایل شما تکمیل شد.")}}));
    });
    s.post("/logout", [](const httplib::Request &, httplib::Response &res) {
        res.headers.emplace("Set-Cookie", "reveziz_session=; Path=/; Max-Age=0");
        StandIn::sendJson(res, R"({"message":"از حساب خود خارج شدید."})");
    });
    auto accepted = [](const httplib::Request &, httplib::Response &res) {
        StandIn::sendJson(res, R"({"message":"انجام شد."})");
    };
    s.post("/login", accepted);
    s.post("/register", accepted);
    s.post("/panel/verification/mobile/verify", accepted);
    s.post("/panel/verification/mobile/verify-code", accepted);
}
