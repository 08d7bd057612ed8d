/*
 * Checks how a user record is read from JSON, given a name to show, and written back for storage.
 * Most cases go through the local user helper; the last one passes the output of toJson to
 * decodeJson and expects an equal value. Missing or wrongly typed fields do not refuse the record
 * but leave it with absent fields, false flags or a generated id.
 */
#include "JsonHelpers.h"

#include "Models/User.h"

#include <QRegularExpression>

namespace {
// Dereferences the result unchecked, so the text must be one that User::fromJson accepts.
User user(const char *text) {
    return *User::fromJson(json(text));
}
} // namespace

TEST(User, IdIsTextNumberOrAFreshUuid) {
    EXPECT_EQ(user(R"({"id": 42})").id, "42");
    EXPECT_EQ(user(R"({"id": "42"})").id, "42");
    EXPECT_EQ(user(R"({"id": "abc"})").id, "abc");
    // Without a usable id each decode generates a new one, in upper case and without braces, so
    // two reads of the same empty object differ. The fraction 1.5 is not turned into text but
    // replaced in the same way.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const User a = user("{}");
    EXPECT_TRUE(uuid.match(a.id).hasMatch()) << a.id.toStdString();
    EXPECT_NE(a.id, user("{}").id);
    EXPECT_TRUE(uuid.match(user(R"({"id": 1.5})").id).hasMatch());
    EXPECT_FALSE(a.firstName || a.lastName || a.email || a.mobile || a.gravatar || a.fullname || a.userName ||
                 a.referralCode);
    EXPECT_FALSE(a.emailVerified || a.mobileVerified);
    EXPECT_EQ(a.displayName(), QStringLiteral("کاربر ریوزیز"));
}

// The verified key is asked first, and a boolean there settles the flag even when it is false. Any
// other type passes the question to the status key: "yes" is skipped and the true behind it is
// taken. The number 1 is no boolean, so it leaves the flag false.
TEST(User, FlagsTakeOnlyBooleansFromTheirKeysInOrder) {
    const struct {
        const char *json;
        bool email;
        bool mobile;
    } cases[] = {
        {R"({"email_verified": false, "email_status": true})", false, false},
        {R"({"email_verified": "yes", "email_status": true})", true, false},
        {R"({"email_status": "verified"})", false, false},
        {R"({"mobile_verified": 1})", false, false},
        {R"({"mobile_verified": null, "mobile_status": true})", false, true},
        {R"({"email_verified": true, "mobile_status": false})", true, false},
    };
    for (const auto &c : cases) {
        const User u = user(c.json);
        EXPECT_EQ(u.emailVerified, c.email) << c.json;
        EXPECT_EQ(u.emailStatus(), c.email) << c.json;
        EXPECT_EQ(u.mobileVerified, c.mobile) << c.json;
        EXPECT_EQ(u.mobileStatus(), c.mobile) << c.json;
    }
    EXPECT_FALSE(user(R"({"first_name": 7})").firstName);
}

// First and last name count only together, so "F" with an empty last name moves on to the user
// name. Filled means not empty, without trimming: a single space wins over the mobile number.
TEST(User, DisplayNameTakesTheFirstFilledChoice) {
    const struct {
        const char *json;
        const char *name;
    } cases[] = {
        {R"({"fullname": "Full", "first_name": "F", "last_name": "L"})", "Full"},
        {R"({"fullname": "", "first_name": "F", "last_name": "L", "user_name": "u"})", "F L"},
        {R"({"first_name": "F", "last_name": "", "user_name": "u", "mobile": "0912"})", "u"},
        {R"({"first_name": "F", "user_name": "", "mobile": "0912"})", "0912"},
        {R"({"fullname": " ", "mobile": "0912"})", " "},
        {R"({"first_name": "F", "mobile": ""})", "کاربر ریوزیز"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(user(c.json).displayName(), QString::fromUtf8(c.name)) << c.json;
}

TEST(User, StoredFormRoundTripsAndOmitsAbsentFields) {
    const User u = user(R"({"id": 42, "first_name": "علی", "mobile": "09120000000", "email_status": true,
                            "mobile_verified": true, "referral_code": ""})");
    // A flag read from email_status is stored under email_verified, so the status keys vanish from
    // the stored form. The empty referral code is written as "", since leaving it out would read
    // back as absent.
    const QJsonObject stored = u.toJson();
    EXPECT_EQ(stored.value("id"), QJsonValue("42"));
    EXPECT_EQ(stored.value("email_verified"), QJsonValue(true));
    EXPECT_EQ(stored.value("mobile_verified"), QJsonValue(true));
    EXPECT_EQ(stored.value("referral_code"), QJsonValue(""));
    for (const char *absent :
         {"email", "last_name", "gravatar", "fullname", "user_name", "email_status", "mobile_status"})
        EXPECT_FALSE(stored.contains(absent)) << absent;

    const QByteArray text = QJsonDocument(stored).toJson();
    const auto back = decodeJson<User>(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, u);

    // Absent and empty are different values, so clearing the empty referral code is enough to make
    // the users unequal.
    User other = *back;
    other.referralCode.reset();
    EXPECT_NE(other, u);
}
