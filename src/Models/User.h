#pragma once

// The signed-in account, read from the service and kept in its stored form.

#include "Models/Common.h"

struct User {
    // As sent (a number becomes its decimal text); a fresh upper-case UUID
    // when the service sends none.
    QString id;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> email;
    bool emailVerified = false;
    std::optional<QString> mobile;
    bool mobileVerified = false;
    std::optional<QString> gravatar;
    std::optional<QString> fullname;
    std::optional<QString> userName;
    std::optional<QString> referralCode;

    // The name shown for the account.
    QString displayName() const;
    bool emailStatus() const { return emailVerified; }
    bool mobileStatus() const { return mobileVerified; }

    static std::optional<User> fromJson(const QJsonValue &value);
    // The stored form: absent fields have no key; flags only under "_verified".
    QJsonObject toJson() const;

    friend bool operator==(const User &, const User &) = default;
};
