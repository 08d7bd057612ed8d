// Name rules: search names, match forms, similarity, best match, title keys, versions.

#include "InstalledTestSupport.h"

#include "Services/InstalledApps/InstalledAppsMatching.h"

using namespace installedtest;
using namespace InstalledAppsMatching;

// Checks the text rules that tie an installed app to a catalogue title, using tables of literal
// inputs and expected results. A name is reduced to a search name and to a stricter match form,
// bestMatch picks one candidate title or none, and compareVersions orders two version texts. The
// last test settles when two update or known-app records count as the same. The tests share no
// state, so their order does not matter.
TEST(NameMatching, SearchNames) {
    // Dropping words from the middle leaves both spaces behind, hence the double space in "photo
    // editor". A name that would lose everything, such as "2024" or "(Beta)", is kept in lower
    // case instead, so the search text is not empty.
    const QList<QPair<QString, QString>> cases{
        {"Photo Editor Pro 2024 (Intel)", "photo editor"},
        {"Music Box Lite 1.2.3", "music box"},
        {"PRO Tools 3D x64", "pro tools 3d x64"},
        {"Pixel Studio HD 2.5", "pixel studio"},
        {"Clip Tool (Universal) 3", "clip tool"},
        {"Photo Pro 2024 Editor", "photo  editor"},
        {"Photo Editor.app", "photo editor.app"},
        {"2024", "2024"},
        {"(Beta)", "(beta)"},
        {"نگارگر", "نگارگر"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(searchableName(name), expected) << name.toStdString();
}

TEST(NameMatching, MatchFormsAndTitleKeys) {
    EXPECT_EQ(normalizeForMatch("photo  editor"), "photo editor");
    EXPECT_EQ(normalizeForMatch("photo editor.app"), "photo editor");
    EXPECT_EQ(normalizeForMatch("PHOTO EDITOR.APP"), "photo editor");
    EXPECT_EQ(normalizeForMatch("(beta)"), "");
    EXPECT_EQ(normalizeForMatch("نگارگر"), "");
    // The two accents differ in form: a precomposed é is one non-ASCII letter and vanishes
    // ("caf"), while e plus a combining accent keeps its plain e ("cafe").
    EXPECT_EQ(normalizeForMatch("Caf\u00e9 Plus 26.1"), "caf plus 26 1");
    EXPECT_EQ(normalizeForMatch("Cafe\u0301"), "cafe");

    EXPECT_EQ(NameNormalizer::normalize("Photo Pro 2024 Editor"), "photo  editor");
    EXPECT_EQ(NameNormalizer::normalize("Photo Editor.APP"), "photo editor");
    // Unlike searchableName, which falls back to "(beta)" for "(Beta)", this form may end up
    // empty.
    EXPECT_EQ(NameNormalizer::normalize("(Beta) 2024"), "");
}

TEST(NameMatching, Similarity) {
    // The same swap of words scores 1.0 for "ab cd", so the zero here comes from the words
    // themselves and not from their order.
    EXPECT_DOUBLE_EQ(similarity("mac app", "app mac"), 0.0);
    EXPECT_DOUBLE_EQ(similarity("ab cd", "cd ab"), 1.0);
    EXPECT_DOUBLE_EQ(similarity("a", "a"), 1.0);
    EXPECT_DOUBLE_EQ(similarity("", ""), 1.0);
    // No whole word is shared, which leaves just the length part: 5 of 11 letters, weighted 0.15,
    // about 0.068.
    EXPECT_NEAR(similarity("photo", "photography"), 5.0 / 11.0 * 0.15, 1e-12);
    // Two of three words are shared (0.667) and the lengths are 12 and 16 (0.75 * 0.15 = 0.1125),
    // about 0.779 together.
    EXPECT_NEAR(similarity("photo editor", "photo editor max"), 2.0 / 3.0 + 12.0 / 16.0 * 0.15, 1e-12);
}

TEST(NameMatching, BestMatchWorkedExamples) {
    struct Case {
        QString installed;
        QStringList candidates;
        std::optional<QString> expected;
    };
    // "Sketch" is chosen over "Sketch Pad Studio" although the latter contains both words of
    // "Sketch Pad", so the count of shared words alone does not decide.
    const QList<Case> cases{
        {"Photo Editor Pro 2024 (Intel)", {"Photo Editor Pro"}, "Photo Editor Pro"},
        {"Photo Editor", {"Photo Editor Max"}, "Photo Editor Max"},
        {"Photo Editor", {"Editor Photo", "Photo Editor X"}, "Editor Photo"},
        {"Music Box Lite 1.2.3", {"Box Music", "Music Box Studio"}, "Box Music"},
        {"Sketch Pad", {"Sketch Pad for Designers 9.2"}, "Sketch Pad for Designers 9.2"},
        {"Sketch Pad", {"Sketch", "Sketch Pad Studio"}, "Sketch"},
        {"Nota Pro", {"Nota Writer"}, std::nullopt},
        {"Photo Editor", {"Photo Editors"}, std::nullopt},
        // Exact pass before scores.
        {"Photo Editor", {"Photo Editor Max", "photo-editor"}, "photo-editor"},
        // Persian-only names never match; titles without Latin letters are never chosen.
        {"نگارگر", {"نگارگر"}, std::nullopt},
        {"Sketch Pad", {"طراح", "Sketch Pad Pro"}, "Sketch Pad Pro"},
        {"(Beta)", {"Beta"}, std::nullopt},
        {"Photo Editor", {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.installed.toStdString() + " <- " + c.candidates.join(" | ").toStdString());
        LocalApp local;
        local.name = c.installed;
        QList<SearchResult> candidates;
        for (const QString &t : c.candidates)
            candidates << result(t, t);
        const auto chosen = bestMatch(local, candidates);
        // Wrapping the title in an optional lets one comparison cover both a wrong title and a
        // match where none was expected.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->title) : std::nullopt, c.expected);
    }
}

TEST(NameMatching, VersionComparison) {
    // Versions compare as lists of numbers with missing ones read as zero: "2.0b3" gives 2, 0, 3
    // and so beats 2, 0, 2. Text without a number, such as "beta", compares equal to anything
    // here, so it yields no update.
    const QList<std::tuple<QString, QString, Comparison>> cases{
        {"1.0", "1.0.0", Comparison::equal},
        {"1.9", "1.10", Comparison::older},
        {"1.10", "1.9", Comparison::newer},
        {"۲.۱", "2.1", Comparison::equal},
        {"beta", "2.0", Comparison::equal},
        {"", "2.0", Comparison::equal},
        {"1.2.3 (45)", "1.2.3 (46)", Comparison::older},
        {"2.0b3", "2.0.2", Comparison::newer},
        {"2024.1 build 7", "2024.1.7", Comparison::equal},
        {"1.0-2", "1.0.2", Comparison::equal},
        // Arabic-Indic digits are not read; a number too large for 64 bits is dropped.
        {"١.٢", "1.2", Comparison::equal},
        {"99999999999999999999.1", "1", Comparison::equal},
    };
    for (const auto &[local, remote, expected] : cases)
        EXPECT_EQ(InstalledAppsMatching::compareVersions(local, remote), expected)
            << local.toStdString() << " vs " << remote.toStdString();
}

TEST(NameMatching, RecordIdentity) {
    LocalApp a;
    a.id = "com.example.a";
    a.name = "A";
    SoftwareItem one;
    one.id = 1;
    one.slug = "one";
    SoftwareItem two;
    two.id = 2;
    two.slug = "two";
    const UpdateAvailable u1{a, one, "2.0", QStringLiteral("1 MB")};
    const UpdateAvailable u2{a, two, "2.0", std::nullopt};
    // The records differ in item and size, yet app id and offered version agree, and those two
    // make up the id.
    EXPECT_EQ(u1, u2);
    EXPECT_EQ(u1.id(), "com.example.a|2.0");
    // Equal records must hash alike, or a QSet or QHash would keep both.
    EXPECT_EQ(qHash(u1), qHash(u2));
    const KnownApp k1(a, one, std::nullopt, std::nullopt);
    const KnownApp k2(a, one, std::nullopt, std::nullopt);
    // Two records built from identical arguments still get different ids, so a KnownApp is equal
    // by instance and not by content.
    EXPECT_NE(k1.id, k2.id);
    EXPECT_NE(k1, k2);
}
