/*
 * Turns a version's optional requirements and a machine profile into findings ordered by severity.
 * verdicts() runs its checks independently, so one version can gather several findings, and
 * headline() takes the first. A minimum system is compared as a full three-part version, a maximum
 * only as far as it is written out. The last part builds display labels for macOS versions from a
 * fixed table of names.
 */
#include "Utilities/CompatibilityChecker.h"

#include "Platform/System/SystemInfo.h"

#include <QHash>

#include <algorithm>
#include <cmath>

QString SystemProfile::osVersionString() const {
    return QStringLiteral("%1.%2.%3")
        .arg(osVersion.majorVersion)
        .arg(osVersion.minorVersion)
        .arg(osVersion.patchVersion);
}

qint64 SystemProfile::gigabytesFromBytes(qint64 bytes) {
    // Rounding instead of truncating lets a machine that reports a little under its nominal memory
    // pass: 15.6 units of 2^30 bytes count as 16, 15.4 as 15.
    return std::llround(double(bytes) / 1073741824.0);
}

SystemProfile SystemProfile::fromSystem() {
    SystemProfile profile;
    // A setting that does not parse falls back to the default version. The argument of value_or is
    // evaluated either way, so the default has to parse even when the setting is good.
    profile.osVersion = CompatibilityChecker::parseVersion(SystemInfo::macOSVersion())
                            .value_or(*CompatibilityChecker::parseVersion(
                                QString::fromLatin1(SystemInfo::defaultMacOSVersion)));
    profile.architecture = SystemInfo::cpuArchitecture();
    profile.isAppleSilicon = SystemInfo::isAppleSiliconArchitecture(profile.architecture);
    profile.physicalMemoryGB = gigabytesFromBytes(SystemInfo::physicalMemoryBytes());
    return profile;
}

const SystemProfile &SystemProfile::current() {
    static const SystemProfile profile = fromSystem();
    return profile;
}

// verdicts() sorts by these ranks, so changing one also changes which finding headline() returns.
int CompatibilityVerdict::severity() const {
    switch (kind) {
    case Kind::archUnsupported:
        return 5;
    case Kind::osTooOld:
        return 4;
    case Kind::osTooNew:
        return 3;
    case Kind::lowRam:
        return 2;
    case Kind::needsRosetta:
        return 1;
    case Kind::compatible:
        break;
    }
    return 0;
}

bool CompatibilityVerdict::isHard() const {
    return kind == Kind::archUnsupported || kind == Kind::osTooOld;
}

namespace CompatibilityChecker {

std::optional<OSVersion> parseVersion(const QString &text) {
    // Empty pieces are dropped before the count, so "14..5" reads as 14.5.0, while an empty text
    // or four pieces give no version.
    const QList<QStringView> pieces = QStringView(text).split(u'.', Qt::SkipEmptyParts);
    if (pieces.isEmpty() || pieces.size() > 3)
        return std::nullopt;
    qint64 numbers[3] = {0, 0, 0};
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const std::optional<qint64> n = Json::parseDecimalInteger(pieces[i]);
        if (!n)
            return std::nullopt;
        numbers[i] = *n;
    }
    return OSVersion{numbers[0], numbers[1], numbers[2]};
}

// Compares only as many parts as the maximum has. 14.5.0 does not exceed "14", because 14 equals
// 14 and the loop ends there, but it exceeds "14.2" at the second part, 5 against 2. A maximum
// without numbers limits nothing.
bool exceeds(const OSVersion &version, const QString &maximum) {
    QList<qint64> limits;
    for (QStringView piece : QStringView(maximum).split(u'.', Qt::SkipEmptyParts)) {
        if (std::optional<qint64> n = Json::parseDecimalInteger(piece))
            limits.append(*n);
    }
    const qint64 system[3] = {version.majorVersion, version.minorVersion, version.patchVersion};
    // Only the three numbers of the system version can be compared; further
    // pieces of the maximum make no difference.
    const qsizetype count = std::min<qsizetype>(limits.size(), 3);
    for (qsizetype i = 0; i < count; ++i) {
        if (system[i] != limits[i])
            return system[i] > limits[i];
    }
    return false;
}

QList<CompatibilityVerdict> verdicts(const std::optional<Compatibility> &compatibility,
                                     const SystemProfile &profile) {
    if (!compatibility)
        return {CompatibilityVerdict::compatible()};
    const Compatibility &c = *compatibility;
    QList<CompatibilityVerdict> out;
    // The two mismatches differ in weight: an Apple silicon build cannot run on an Intel machine,
    // while an Intel build can run on Apple silicon through Rosetta.
    if (c.arch == Compatibility::Arch::appleSilicon && !profile.isAppleSilicon)
        out.append(CompatibilityVerdict::archUnsupported());
    else if (c.arch == Compatibility::Arch::intel && profile.isAppleSilicon)
        out.append(CompatibilityVerdict::needsRosetta());
    if (c.minOS) {
        // A minimum that does not parse is ignored and does not block the version. Missing parts
        // are 0, so "14" accepts 14.0.0 and rejects 13.7.1.
        if (std::optional<OSVersion> required = parseVersion(*c.minOS);
            required && profile.osVersion < *required)
            out.append(CompatibilityVerdict::osTooOld(*c.minOS));
    }
    if (c.maxOS && exceeds(profile.osVersion, *c.maxOS))
        out.append(CompatibilityVerdict::osTooNew(*c.maxOS));
    if (c.minRamGB && profile.physicalMemoryGB < *c.minRamGB)
        out.append(CompatibilityVerdict::lowRam(*c.minRamGB, profile.physicalMemoryGB));
    if (out.isEmpty())
        return {CompatibilityVerdict::compatible()};
    // The checks above do not run in order of severity: needsRosetta (1) is appended before lowRam
    // (2) and has to move behind it.
    std::stable_sort(out.begin(), out.end(),
                     [](const CompatibilityVerdict &a, const CompatibilityVerdict &b) {
                         return a.severity() > b.severity();
                     });
    return out;
}

CompatibilityVerdict headline(const std::optional<Compatibility> &compatibility,
                              const SystemProfile &profile) {
    const QList<CompatibilityVerdict> list = verdicts(compatibility, profile);
    return list.isEmpty() ? CompatibilityVerdict::compatible() : list.first();
}

} // namespace CompatibilityChecker

namespace MacOSNames {

QString label(const QString &version) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("26"), QStringLiteral("Tahoe")},
        {QStringLiteral("15"), QStringLiteral("Sequoia")},
        {QStringLiteral("14"), QStringLiteral("Sonoma")},
        {QStringLiteral("13"), QStringLiteral("Ventura")},
        {QStringLiteral("12"), QStringLiteral("Monterey")},
        {QStringLiteral("11"), QStringLiteral("Big Sur")},
        {QStringLiteral("10.15"), QStringLiteral("Catalina")},
        {QStringLiteral("10.14"), QStringLiteral("Mojave")},
        {QStringLiteral("10.13"), QStringLiteral("High Sierra")},
        {QStringLiteral("10.12"), QStringLiteral("Sierra")},
        {QStringLiteral("10.11"), QStringLiteral("El Capitan")},
        {QStringLiteral("10.10"), QStringLiteral("Yosemite")},
        {QStringLiteral("10.9"), QStringLiteral("Mavericks")},
    };
    const QStringList pieces = version.split(u'.', Qt::SkipEmptyParts);
    QString key;
    // Names go by the first number from 11 on, but by the first two for 10.x: "14.5" looks up
    // "14", and "10.15.7" looks up "10.15". The label keeps the full version, as in "macOS
    // Catalina 10.15.7".
    if (!pieces.isEmpty())
        key = (pieces[0] == u"10" && pieces.size() >= 2) ? pieces[0] + u'.' + pieces[1] : pieces[0];
    const auto it = names.constFind(key);
    if (it != names.constEnd())
        return QStringLiteral("macOS ") + *it + u' ' + version;
    return QStringLiteral("macOS ") + version;
}

} // namespace MacOSNames
