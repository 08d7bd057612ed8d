#pragma once

// Judges a version's requirements against this machine.

#include "Models/Software.h"

#include <compare>

// A system version of three numbers.
struct OSVersion {
    qint64 majorVersion = 0;
    qint64 minorVersion = 0;
    qint64 patchVersion = 0;

    friend auto operator<=>(const OSVersion &, const OSVersion &) = default;
};

// The machine the requirements are judged against.
struct SystemProfile {
    OSVersion osVersion;
    bool isAppleSilicon = false;
    qint64 physicalMemoryGB = 0;
    // The processor's architecture as the system names it ("x86_64", "arm64", "i386"…).
    QString architecture;

    // Always three numbers, e.g. "14.5.0".
    QString osVersionString() const;

    // This machine, read once and kept.
    static const SystemProfile &current();
    // This machine, read now: the macOS version setting, the CPU architecture
    // and the installed memory.
    static SystemProfile fromSystem();
    // Bytes to whole gigabytes (2^30), halves rounded away from zero.
    static qint64 gigabytesFromBytes(qint64 bytes);

    friend bool operator==(const SystemProfile &, const SystemProfile &) = default;
};

// One finding about a version's requirements, from the most severe down.
struct CompatibilityVerdict {
    enum class Kind { archUnsupported, osTooOld, osTooNew, lowRam, needsRosetta, compatible };

    Kind kind = Kind::compatible;
    // osTooOld: the required minimum; osTooNew: the maximum (both as sent).
    QString osVersion;
    // lowRam: required and available gigabytes.
    qint64 requiredGB = 0;
    qint64 availableGB = 0;

    static CompatibilityVerdict archUnsupported() { return {Kind::archUnsupported, {}, 0, 0}; }
    static CompatibilityVerdict osTooOld(const QString &required) { return {Kind::osTooOld, required, 0, 0}; }
    static CompatibilityVerdict osTooNew(const QString &maximum) { return {Kind::osTooNew, maximum, 0, 0}; }
    static CompatibilityVerdict lowRam(qint64 required, qint64 available) {
        return {Kind::lowRam, {}, required, available};
    }
    static CompatibilityVerdict needsRosetta() { return {Kind::needsRosetta, {}, 0, 0}; }
    static CompatibilityVerdict compatible() { return {Kind::compatible, {}, 0, 0}; }

    // 5 for archUnsupported down to 0 for compatible.
    int severity() const;
    // The version cannot run here (archUnsupported, osTooOld).
    bool isHard() const;

    friend bool operator==(const CompatibilityVerdict &, const CompatibilityVerdict &) = default;
};

namespace CompatibilityChecker {

// Never empty, most severe first.
QList<CompatibilityVerdict> verdicts(const std::optional<Compatibility> &compatibility,
                                     const SystemProfile &profile = SystemProfile::current());
// The first verdict.
CompatibilityVerdict headline(const std::optional<Compatibility> &compatibility,
                              const SystemProfile &profile = SystemProfile::current());
// One to three dot-separated decimal numbers; missing parts are 0.
std::optional<OSVersion> parseVersion(const QString &text);
// Whether the system version is newer than a maximum such as "14" or "14.2".
bool exceeds(const OSVersion &version, const QString &maximum);

} // namespace CompatibilityChecker

namespace MacOSNames {

// "macOS Sonoma 14.5", or "macOS " and the version when the name is unknown.
QString label(const QString &version);

} // namespace MacOSNames
