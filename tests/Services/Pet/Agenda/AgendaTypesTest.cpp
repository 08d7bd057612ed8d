// The agenda's vocabulary and the pet's records: day keys, raw values, the major-jump
// rule of a pending update, the settings keys.

#include "AgendaTestSupport.h"

#include <gtest/gtest.h>

// The keys carry no zero padding, and the day runs from local midnight to the last second before
// the next one.
TEST(AgendaDayKey, FollowsTheLocalCalendarDay) {
    struct Case {
        PetDate date;
        const char *key;
    };
    // One second off midnight on 5 January lands on 23:59:59 of the day before, so the key steps
    // back to 2024-1-4. The year's last second and the next year's first differ in all three
    // parts.
    const Case cases[] = {
        {local(2024, 1, 5, 0, 0, 0), "2024-1-5"},
        {local(2024, 1, 5, 0, 0, 0) - 1, "2024-1-4"},
        {local(2024, 3, 7, 23, 59, 59), "2024-3-7"},
        {local(2024, 12, 25), "2024-12-25"},
        {local(2024, 12, 31, 23, 59, 59), "2024-12-31"},
        {local(2025, 1, 1, 0, 0, 0), "2025-1-1"},
        {local(2025, 12, 31), "2025-12-31"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(agendaDayKey(c.date), QString::fromLatin1(c.key)) << c.key;
}

TEST(AgendaDayKey, TheSameInstantFallsOnDifferentDaysInTwoZones) {
    // Half past ten in the evening UTC is two in the morning of 2 June in Tehran, three and a half
    // hours ahead, so the zone argument alone decides the day.
    const PetDate instant = PetDate::fromDateTime(QDateTime(QDate(2024, 6, 1), QTime(22, 30), Qt::UTC));
    EXPECT_EQ(agendaDayKey(instant, QTimeZone("UTC")), QStringLiteral("2024-6-1"));
    EXPECT_EQ(agendaDayKey(instant, QTimeZone("Asia/Tehran")), QStringLiteral("2024-6-2"));
}

TEST(AgendaDayKey, AMomentOutsideTheCalendarIsAllZeros) {
    // No real day has month 0 or day 0, so this key cannot collide with that of a valid date.
    EXPECT_EQ(agendaDayKey(PetDate{1e300}), QStringLiteral("0-0-0"));
}

TEST(AgendaTopic, RawValuesReadBackExactly) {
    for (AgendaTopic topic : {AgendaTopic::updates, AgendaTopic::login, AgendaTopic::chatter})
        EXPECT_EQ(AgendaTopics::fromRawValue(AgendaTopics::rawValue(topic)), topic);
    // Matching is exact: a capital letter, a missing letter or a trailing space gives no topic,
    // and nothing is trimmed or folded.
    for (const char *text : {"Updates", "", "update", "chatter "})
        EXPECT_EQ(AgendaTopics::fromRawValue(QString::fromLatin1(text)), std::nullopt) << text;
}

TEST(AgendaVocabulary, ValuesCompareByCaseAndPayload) {
    EXPECT_EQ(AppUsage(), (AppUsage{false, std::nullopt}));
    EXPECT_EQ(AgendaLine::login(1), AgendaLine::login(1));
    EXPECT_NE(AgendaLine::login(1), AgendaLine::login(2));
    // Same name and same total, so only the kind of line tells these two apart.
    EXPECT_NE(AgendaLine::updatesFresh(QStringLiteral("A"), 2),
              AgendaLine::updatesNudge(QStringLiteral("A"), 2));
    // A missing value is a payload of its own, not equal to a number.
    EXPECT_NE(AgendaLine::ping(40), AgendaLine::ping(std::nullopt));
    EXPECT_NE(AgendaAction::openSite(QStringLiteral("pet-site")),
              AgendaAction::launchHelp(QStringLiteral("pet-site")));
}

TEST(PendingUpdate, MajorJumpNeedsTwoLeadingNumbersTheLocalOneSmaller) {
    struct Case {
        std::optional<QString> local;
        QString remote;
        bool jump;
    };
    // Only the digits before the first other character count. 10.6.2 to 11.0 compares 10 with 11
    // and is a jump, 1.9 to 1.10 compares 1 with 1 and is not, and v1.0 has no leading number at
    // all. The last case is the largest signed 64-bit value, which still parses.
    const Case cases[] = {
        {QStringLiteral("10.6.2"), QStringLiteral("11.0"), true},
        {QStringLiteral("1.9"), QStringLiteral("1.10"), false},
        {QStringLiteral("12"), QStringLiteral("3"), false},
        {QStringLiteral("v1.0"), QStringLiteral("2.0"), false},
        {QStringLiteral("1.0"), QStringLiteral("beta"), false},
        {std::nullopt, QStringLiteral("2.0"), false},
        {QStringLiteral("2023b"), QStringLiteral("2024a"), true},
        // Persian digits are number characters but do not parse.
        {QStringLiteral("۱.۰"), QStringLiteral("2.0"), false},
        {QStringLiteral("1.0"), QStringLiteral("۲.۰"), false},
        // Twenty digits are past the 64-bit range.
        {QStringLiteral("1.0"), QStringLiteral("99999999999999999999"), false},
        {QStringLiteral("1"), QStringLiteral("9223372036854775807"), true},
    };
    for (const Case &c : cases) {
        PendingUpdate u = update(QStringLiteral("app"), c.remote, c.local);
        EXPECT_EQ(u.isMajorJump(), c.jump)
            << c.local.value_or("(none)").toStdString() << " -> " << c.remote.toStdString();
    }
}

TEST(PendingUpdate, EveryFieldCounts) {
    const PendingUpdate a = update(QStringLiteral("app"));
    PendingUpdate b = a;
    EXPECT_EQ(a, b);
    // The helper leaves the release date empty, so setting it is the only difference between the
    // two copies.
    b.releasedAt = PetDate{100};
    EXPECT_NE(a, b);
}

TEST(PetDefaults, VariantKeyPerKind) {
    // The kind's name is part of the key, so each kind keeps its own variant. Changing the
    // spelling would leave values saved under the old key unread.
    EXPECT_EQ(PetDefaults::variant(PetKind::zezoz), QStringLiteral("reveziz.pet.zezoz.variant"));
    EXPECT_EQ(PetDefaults::variant(PetKind::none), QStringLiteral("reveziz.pet.none.variant"));
    EXPECT_EQ(PetDefaults::variant(PetKind::rubah), QStringLiteral("reveziz.pet.rubah.variant"));
}
