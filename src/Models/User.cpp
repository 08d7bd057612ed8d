/*
 * Turns the service's account JSON into a User and back into a stored object, and picks the name
 * to show. Reading accepts two names for each verification flag, while writing uses one, and
 * fromJson can read what toJson writes. An absent optional text stays absent both ways.
 */
#include "Models/User.h"

#include <QUuid>

namespace {

bool filled(const std::optional<QString> &text) {
    return text && !text->isEmpty();
}

void putOptional(QJsonObject &object, const char *key, const std::optional<QString> &text) {
    if (text)
        object.insert(QLatin1StringView(key), *text);
}

} // namespace

// Tries the full name, then first and last name together, then the user name, then the mobile
// number, then a fixed Persian label. Empty text counts as missing, and a first name without a
// last name is passed over.
QString User::displayName() const {
    if (filled(fullname))
        return *fullname;
    if (filled(firstName) && filled(lastName))
        return *firstName + u' ' + *lastName;
    if (filled(userName))
        return *userName;
    if (filled(mobile))
        return *mobile;
    return QStringLiteral("کاربر ریوزیز");
}

std::optional<User> User::fromJson(const QJsonValue &value) {
    if (!value.isObject())
        return std::nullopt;
    const Json::Lenient r(value.toObject());
    User user;
    // Without an id from the service a new UUID is made on each call, so reading the same JSON
    // twice then gives two unequal users.
    if (std::optional<QString> text = r.text("id"))
        user.id = *text;
    else if (std::optional<qint64> number = r.integer("id"))
        user.id = QString::number(*number);
    else
        user.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    user.firstName = r.text("first_name");
    user.lastName = r.text("last_name");
    user.email = r.text("email");
    // The "_verified" key wins over "_status" when both are present; with neither, the flag is
    // false.
    user.emailVerified =
        Json::firstOf(r.boolean("email_verified"), r.boolean("email_status")).value_or(false);
    user.mobile = r.text("mobile");
    user.mobileVerified =
        Json::firstOf(r.boolean("mobile_verified"), r.boolean("mobile_status")).value_or(false);
    user.gravatar = r.text("gravatar");
    user.fullname = r.text("fullname");
    user.userName = r.text("user_name");
    user.referralCode = r.text("referral_code");
    return user;
}

QJsonObject User::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), id);
    putOptional(object, "first_name", firstName);
    putOptional(object, "last_name", lastName);
    putOptional(object, "email", email);
    object.insert(QStringLiteral("email_verified"), emailVerified);
    putOptional(object, "mobile", mobile);
    object.insert(QStringLiteral("mobile_verified"), mobileVerified);
    putOptional(object, "gravatar", gravatar);
    putOptional(object, "fullname", fullname);
    putOptional(object, "user_name", userName);
    putOptional(object, "referral_code", referralCode);
    return object;
}
