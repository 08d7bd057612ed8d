#pragma once

// How a compatibility verdict reads on screen (symbol, colour, title, detail), and the card of a
// version's requirement rows with the verdict banners above it. Pure functions: the same inputs
// always give the same presentation.

#include "Models/Software.h"
#include "Utilities/CompatibilityChecker.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace CompatibilityBanner {

// The look of one verdict, shared by the banner, the pill and the download warning.
struct Style {
    QString icon;  // symbol name
    QString color; // colour token name: "success", "warning", "primary" or "danger"
    QString title;
    std::optional<QString> detail; // absent for the compatible verdict

    friend bool operator==(const Style &, const Style &) = default;
};

// "macOS 14.5": the profile's major and minor numbers in Latin digits.
QString systemLabel(const SystemProfile &system);
// The profile's processor architecture as a reader knows it: "x86-64", "x86", "ARM64", else as
// the system names it; a profile without a name, by its Apple-silicon flag.
QString architectureLabel(const SystemProfile &system);
Style style(const CompatibilityVerdict &verdict, const SystemProfile &system = SystemProfile::current());
// The pill's tooltip: the detail when there is one, else the title.
QString tooltip(const Style &style);
// The verdict as a screen reader reads it, whole: the title, then the detail when there is one.
QString spoken(const Style &style);
// Whether the verdict warns (a screen reader announces it as an alert): not for a compatible
// version, nor for one that runs through Rosetta.
bool warns(const Style &style);

} // namespace CompatibilityBanner

namespace CompatibilitySpecs {

// One row of the requirements card.
struct Row {
    QString icon;
    QString label;
    QString value; // not drawn when empty
    std::optional<QString> note;
    QStringList lines; // the bullet lines of the system-notes row
    bool success = false;

    friend bool operator==(const Row &, const Row &) = default;
};

// The rows of the card in display order; `fileSize` is the version's size text.
QList<Row> rows(const Compatibility &compatibility, const std::optional<QString> &fileSize);
// The notes split at line breaks, each trimmed of spaces and tabs, empty ones dropped.
QStringList noteLines(const QString &notes);
// The verdicts drawn as banners above the card (most severe first); none when the version
// passes and states neither a minimum system nor a processor other than universal.
QList<CompatibilityVerdict> banners(const Compatibility &compatibility,
                                    const SystemProfile &system = SystemProfile::current());

} // namespace CompatibilitySpecs

// Verdicts and styles as the views see them.
namespace CompatibilityVariants {
// {kind, osVersion, requiredGB, availableGB, isHard}; kind is the case's name.
QVariantMap toMap(const CompatibilityVerdict &verdict);
std::optional<CompatibilityVerdict> fromMap(const QVariantMap &map);
// {icon, color, title, detail (undefined when absent), tooltip}.
QVariantMap toMap(const CompatibilityBanner::Style &style);
// {icon, label, value, note (undefined when absent), lines, success}.
QVariantMap toMap(const CompatibilitySpecs::Row &row);
} // namespace CompatibilityVariants
