/*
 * Checks how an app's stated requirements are weighed against a Mac's system version, processor
 * and memory. verdicts() compares each requirement with a profile and returns the failures, worst
 * first, or a single compatible verdict when there are none; headline() gives the worst alone.
 * Version texts go through a strict parser, yet one it refuses can still set a maximum. Profiles
 * are built by hand, so the results do not depend on the machine running the tests. The rounding
 * of memory sizes and the macOS names are checked at the end.
 */
#include "Utilities/CompatibilityChecker.h"

#include <gtest/gtest.h>

using V = CompatibilityVerdict;

// GoogleTest finds this through the namespace of the argument's type, so it has to stay outside
// the unnamed namespace below. Without it a failed comparison would not print the verdict in this
// readable form.
inline void PrintTo(const CompatibilityVerdict &v, std::ostream *os) {
    *os << "verdict(" << int(v.kind) << ", " << v.osVersion.toStdString() << ", " << v.requiredGB << ", "
        << v.availableGB << ")";
}

namespace {
// The two profile helpers differ only in the middle flag, false for Intel and true for Arm. The
// defaults let a test name just the value it varies.
SystemProfile intelMac(OSVersion os = {14, 5, 0}, qint64 ram = 16) {
    return {os, false, ram};
}
SystemProfile armMac(OSVersion os = {14, 5, 0}, qint64 ram = 16) {
    return {os, true, ram};
}
Compatibility minOS(const QString &v) {
    Compatibility c;
    c.minOS = v;
    return c;
}
Compatibility maxOS(const QString &v) {
    Compatibility c;
    c.maxOS = v;
    return c;
}
} // namespace

// An absent requirement and one with no field set must give the same answer, and that answer is
// one compatible verdict, not an empty list.
TEST(CompatibilityChecker, NothingStatedIsCompatible) {
    EXPECT_EQ(CompatibilityChecker::verdicts(std::nullopt, intelMac()), QList<V>{V::compatible()});
    EXPECT_EQ(CompatibilityChecker::verdicts(Compatibility{}, armMac()), QList<V>{V::compatible()});
    EXPECT_EQ(CompatibilityChecker::headline(std::nullopt, intelMac()), V::compatible());
}

TEST(CompatibilityChecker, Architecture) {
    Compatibility silicon;
    silicon.arch = Compatibility::Arch::appleSilicon;
    Compatibility intel;
    intel.arch = Compatibility::Arch::intel;
    EXPECT_EQ(CompatibilityChecker::verdicts(silicon, intelMac()), QList<V>{V::archUnsupported()});
    EXPECT_EQ(CompatibilityChecker::verdicts(intel, intelMac()), QList<V>{V::compatible()});
    // The two mismatches are not alike: an Arm Mac can run Intel code through Rosetta, while an
    // Intel Mac cannot run Arm code at all.
    EXPECT_EQ(CompatibilityChecker::verdicts(intel, armMac()), QList<V>{V::needsRosetta()});
    EXPECT_EQ(CompatibilityChecker::verdicts(silicon, armMac()), QList<V>{V::compatible()});
}

// A minimum is inclusive: 12.3 admits 12.3.0 and refuses 12.2.1. One that does not parse, such as
// "12.x" or a version of four parts, rules nothing out, so even 10.0.0 passes. "12..3" does parse,
// as 12.3, and the verdict carries the text as it was stated.
TEST(CompatibilityChecker, MinimumAndMaximumSystem) {
    const struct {
        Compatibility requirement;
        OSVersion os;
        QList<V> expected;
    } cases[] = {
        {minOS("12.3"), {12, 3, 0}, {V::compatible()}},
        {minOS("12.3"), {12, 2, 1}, {V::osTooOld("12.3")}},
        {minOS("12"), {11, 7, 10}, {V::osTooOld("12")}},
        {minOS("12"), {12, 0, 0}, {V::compatible()}},
        {minOS("12..3"), {12, 2, 0}, {V::osTooOld("12..3")}},
        {minOS("12.x"), {10, 0, 0}, {V::compatible()}},
        {minOS("10.15.7.1"), {10, 0, 0}, {V::compatible()}},
        {maxOS("14"), {14, 6, 1}, {V::compatible()}},
        {maxOS("14"), {15, 0, 0}, {V::osTooNew("14")}},
        {maxOS("14.2"), {14, 2, 5}, {V::compatible()}},
        {maxOS("14.2"), {14, 3, 0}, {V::osTooNew("14.2")}},
        {maxOS("14.x"), {14, 9, 0}, {V::compatible()}},
        {maxOS("14.x"), {15, 0, 0}, {V::osTooNew("14.x")}},
        {maxOS("beta"), {99, 0, 0}, {V::compatible()}},
        {maxOS("14.5.0.3"), {14, 5, 0}, {V::compatible()}},
        {maxOS("14.5.0.3"), {14, 5, 1}, {V::osTooNew("14.5.0.3")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CompatibilityChecker::verdicts(c.requirement, intelMac(c.os)), c.expected)
            << c.requirement.minOS.value_or(c.requirement.maxOS.value_or("")).toStdString();
}

TEST(CompatibilityChecker, Memory) {
    Compatibility c;
    c.minRamGB = 8;
    EXPECT_EQ(CompatibilityChecker::verdicts(c, intelMac({14, 5, 0}, 8)), QList<V>{V::compatible()});
    // Exactly the stated amount is enough, as the line above shows. The verdict names the required
    // size first, then the one present.
    EXPECT_EQ(CompatibilityChecker::verdicts(c, intelMac({14, 5, 0}, 7)), QList<V>{V::lowRam(8, 7)});
    // A requirement of zero or less asks for nothing, even of a profile with 0 GB.
    for (qint64 none : {0, -4}) {
        c.minRamGB = none;
        EXPECT_EQ(CompatibilityChecker::verdicts(c, intelMac({14, 5, 0}, 0)), QList<V>{V::compatible()});
    }
}

TEST(CompatibilityChecker, VerdictsAreSortedBySeverity) {
    Compatibility c;
    c.arch = Compatibility::Arch::appleSilicon;
    c.minOS = "15";
    c.minRamGB = 16;
    const QList<V> list = CompatibilityChecker::verdicts(c, intelMac({14, 5, 0}, 8));
    // Three requirements fail at once and all are reported, by severity 5, 4 and 2.
    EXPECT_EQ(list, (QList<V>{V::archUnsupported(), V::osTooOld("15"), V::lowRam(16, 8)}));
    EXPECT_EQ(CompatibilityChecker::headline(c, intelMac({14, 5, 0}, 8)), V::archUnsupported());
    EXPECT_TRUE(list.first().isHard());

    Compatibility soft;
    soft.arch = Compatibility::Arch::intel;
    soft.maxOS = "13";
    soft.minRamGB = 32;
    // The same order among soft verdicts: severity 3, 2 and 1, though the architecture was set
    // first.
    EXPECT_EQ(CompatibilityChecker::verdicts(soft, armMac({14, 5, 0}, 16)),
              (QList<V>{V::osTooNew("13"), V::lowRam(32, 16), V::needsRosetta()}));
}

// The list order above rests on these numbers. Only the two highest, 5 and 4, are hard; a system
// newer than the stated maximum is not.
TEST(CompatibilityVerdict, SeverityAndHardness) {
    const struct {
        V verdict;
        int severity;
        bool hard;
    } cases[] = {
        {V::archUnsupported(), 5, true}, {V::osTooOld("1"), 4, true},   {V::osTooNew("1"), 3, false},
        {V::lowRam(1, 0), 2, false},     {V::needsRosetta(), 1, false}, {V::compatible(), 0, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.verdict.severity(), c.severity);
        EXPECT_EQ(c.verdict.isHard(), c.hard);
    }
    // Equality covers the values carried as well as the kind; otherwise the lists compared above
    // would match with wrong versions or sizes.
    EXPECT_NE(V::osTooOld("12"), V::osTooOld("13"));
    EXPECT_NE(V::lowRam(8, 4), V::lowRam(8, 2));
}

TEST(CompatibilityChecker, ParseVersion) {
    EXPECT_EQ(CompatibilityChecker::parseVersion("14.5"), (OSVersion{14, 5, 0}));
    EXPECT_EQ(CompatibilityChecker::parseVersion("14..5"), (OSVersion{14, 5, 0}));
    EXPECT_EQ(CompatibilityChecker::parseVersion("10.15.7"), (OSVersion{10, 15, 7}));
    // Empty pieces are skipped, which is why "14..5" parses, but "..." has none left. Letters, a
    // fourth part, a leading space and Persian digits are refused too.
    for (const char *bad : {"", "...", "12.x", "10.15.7.1", " 12", "۱۲"})
        EXPECT_FALSE(CompatibilityChecker::parseVersion(QString::fromUtf8(bad))) << bad;
}

TEST(SystemProfile, MemoryRoundsToWholeGigabytesAndVersionHasThreeParts) {
    // A gigabyte is 2^30 bytes here: 16 × 1073741824 = 17179869184. The last case is one byte
    // short of 1.5 and so goes down to 1.
    EXPECT_EQ(SystemProfile::gigabytesFromBytes(17179869184LL), 16);
    EXPECT_EQ(SystemProfile::gigabytesFromBytes(1610612736LL), 2); // 1.5 GB rounds away from zero
    EXPECT_EQ(SystemProfile::gigabytesFromBytes(1610612735LL), 1);
    EXPECT_EQ(intelMac({14, 5, 0}).osVersionString(), "14.5.0");
    EXPECT_EQ(intelMac({15, 0, 0}).osVersionString(), "15.0.0");
}

TEST(MacOSNames, LabelsKnownVersions) {
    // Versions under 10 are named by their second number, so "10" alone gets no name. "16.0" has
    // none either, and an empty version leaves the prefix with its trailing space.
    const struct {
        const char *version;
        const char *label;
    } cases[] = {
        {"14.5", "macOS Sonoma 14.5"},
        {"10.15.7", "macOS Catalina 10.15.7"},
        {"26", "macOS Tahoe 26"},
        {"11.2", "macOS Big Sur 11.2"},
        {"10", "macOS 10"},
        {"16.0", "macOS 16.0"},
        {"", "macOS "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MacOSNames::label(c.version), QString::fromUtf8(c.label)) << c.version;
}
