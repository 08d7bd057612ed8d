/*
 * Checks the path from an update answer to the decision to offer an update: JSON is read into a
 * record through fallback keys, and the record's version and build are then compared with the
 * current ones. The tables give both sides as plain text, so one row shows one rule. Decoding is
 * lenient below the top level: a field of the wrong type takes its default and the record
 * survives, while a top-level array is refused.
 */
#include "JsonHelpers.h"

#include "Models/Common.h"

TEST(CompareVersions, ComparesNumericallyPerDottedPart) {
    using O = std::strong_ordering;
    // Each part is read as a number from its digits alone, and a missing part counts as 0. So 2 <
    // 10 puts 1.2 below 1.10, and "1.2rc1" reads as 1 and 21, equal to 1.21.
    const struct {
        const char *a;
        const char *b;
        O result;
    } cases[] = {
        {"1.2", "1.10", O::less},
        {"1.10", "1.9", O::greater},
        {"1.0", "1", O::equal},
        {"1.2", "1.2.0", O::equal},
        {"1.0.0.1", "1", O::greater},
        {"", "0", O::equal},
        {"...", "", O::equal},
        {"0.1", "", O::greater},
        {"v2.1", "2.1", O::equal},
        {"2.1-beta3", "2.1", O::greater}, // second part counts as 13
        {"1.2rc1", "1.21", O::equal},
        {"۱.۰", "1.0", O::less},                     // Persian digits count as 0
        {"1.12345678901234567890", "1.0", O::equal}, // overflowing part counts as 0
        {"1..2", "1.2", O::equal},
    };
    for (const auto &c : cases)
        EXPECT_EQ(compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.result)
            << c.a << " vs " << c.b;
}

TEST(ApplicationInfo, IsNewerNeedsAHigherVersionOrBothBuilds) {
    // The version decides first, so build 999 of 1.2 does not beat 1.3. Builds count only at equal
    // versions and when both hold text; they are trimmed, so " 120\n" against "119 " is 120 > 119.
    const struct {
        const char *latest;
        std::optional<QString> build;
        const char *current;
        std::optional<QString> currentBuild;
        bool newer;
    } cases[] = {
        {"1.3", std::nullopt, "1.2.9", std::nullopt, true},
        {"1.2", QString("999"), "1.3", QString("1"), false},
        {"1.2", QString("120"), "1.2", QString("119"), true},
        {"1.2", QString("120"), "1.2", QString("120"), false},
        {"1.2", QString("120"), "1.2", std::nullopt, false},
        {"1.2", QString("   "), "1.2", QString("119"), false},
        {"1.2", std::nullopt, "1.2", QString("119"), false},
        {"1.2", QString(" 120\n"), "1.2", QString("119 "), true},
    };
    for (const auto &c : cases) {
        ApplicationInfo info;
        info.latestVersion = c.latest;
        info.build = c.build;
        EXPECT_EQ(info.isNewer(c.current, c.currentBuild), c.newer) << c.latest << " vs " << c.current;
    }
}

TEST(ApplicationInfo, HasDownloadURLRefusesEmptyText) {
    ApplicationInfo info;
    EXPECT_FALSE(info.hasDownloadURL());
    info.downloadURL = "https://example.com/Reveziz-1.3.dmg";
    EXPECT_TRUE(info.hasDownloadURL());
    // Presence of text is the whole test: a bare word passes, so true does not mean the URL can be
    // opened.
    info.downloadURL = "word";
    EXPECT_TRUE(info.hasDownloadURL());
}

TEST(ApplicationInfo, ReadsAlternativeKeysInOrder) {
    EXPECT_EQ(ApplicationInfo::fromJson(json(R"({"version": "1.0"})"))->latestVersion, "1.0");
    EXPECT_EQ(
        ApplicationInfo::fromJson(json(R"({"latest_version": "2.0", "version": "1.0"})"))->latestVersion,
        "2.0");
    // A null text key is passed over for the next one, unlike the boolean keys below.
    EXPECT_EQ(ApplicationInfo::fromJson(json(R"({"latest_version": null, "version": "1.0"})"))->latestVersion,
              "1.0");
    EXPECT_EQ(ApplicationInfo::fromJson(json(R"({"url": "u"})"))->downloadURL, "u");
    EXPECT_EQ(ApplicationInfo::fromJson(json(R"({"change_log": "c"})"))->releaseNotes, "c");

    // A present flexible boolean key settles the flag, even when null.
    EXPECT_FALSE(ApplicationInfo::fromJson(json(R"({"mandatory": null, "force": true})"))->mandatory);
    EXPECT_TRUE(ApplicationInfo::fromJson(json(R"({"force": "yes"})"))->mandatory);
    EXPECT_TRUE(ApplicationInfo::fromJson(json(R"({"mandatory": 1})"))->mandatory);

    // Numbers are not turned into text here, so both fields stay absent; a missing version becomes
    // empty text, not a refusal.
    const auto info = ApplicationInfo::fromJson(json(R"({"file_size": 1024, "build": 12})"));
    EXPECT_FALSE(info->fileSize);
    EXPECT_FALSE(info->build);
    EXPECT_EQ(info->latestVersion, QString());
    EXPECT_FALSE(info->mandatory);
}

TEST(ApplicationResponse, TakesNestedDataOrTheTopLevel) {
    EXPECT_EQ(ApplicationResponse::fromJson(json(R"({"data": {"version": "2"}, "version": "1"})"))
                  ->data.latestVersion,
              "2");
    EXPECT_EQ(ApplicationResponse::fromJson(json(R"({"version": "1"})"))->data.latestVersion, "1");
    // A "data" that is not an object is ignored, and the top level is read in its place.
    EXPECT_EQ(ApplicationResponse::fromJson(json(R"({"data": "x", "version": "1"})"))->data.latestVersion,
              "1");
    EXPECT_FALSE(ApplicationResponse::fromJson(json("[]")));
}
