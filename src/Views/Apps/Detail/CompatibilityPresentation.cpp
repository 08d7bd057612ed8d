/*
 * Turns compatibility verdicts and requirements into what the page draws. The style function picks
 * the look and wording of one verdict, rows lays out the requirements card, and banners chooses
 * which verdicts from CompatibilityChecker appear above it. The toMap functions pack these values
 * into string-keyed maps for the views, and fromMap rebuilds a verdict from such a map. Two links
 * must hold when editing: warns reads the colour names that style sets, and both map directions
 * for verdicts share the names in kindName.
 */
#include "Views/Apps/Detail/CompatibilityPresentation.h"

#include "Utilities/PersianFormatter.h"

#include <QRegularExpression>

namespace CompatibilityBanner {

QString systemLabel(const SystemProfile &system) {
    return QStringLiteral("macOS %1.%2")
        .arg(system.osVersion.majorVersion)
        .arg(system.osVersion.minorVersion);
}

QString architectureLabel(const SystemProfile &system) {
    // Comparison is exact, including case. A name outside the known aliases is returned as it
    // stands, and the Apple-silicon flag is consulted only when the name is empty.
    const QString &name = system.architecture;
    if (name == u"x86_64" || name == u"amd64")
        return QStringLiteral("x86-64");
    if (name == u"i386" || name == u"i686")
        return QStringLiteral("x86");
    if (name == u"arm64" || name == u"aarch64")
        return QStringLiteral("ARM64");
    if (!name.isEmpty())
        return name;
    return system.isAppleSilicon ? QStringLiteral("ARM64") : QStringLiteral("x86-64");
}

// The limits in the texts come from the verdict, while the words about this machine come from the
// system profile, so both must describe the same check.
Style style(const CompatibilityVerdict &verdict, const SystemProfile &system) {
    using Kind = CompatibilityVerdict::Kind;
    switch (verdict.kind) {
    case Kind::compatible:
        // With no detail, tooltip and spoken both fall back to the title.
        return {QStringLiteral("checkmark.seal.fill"), QStringLiteral("success"),
                QStringLiteral("با ") + systemLabel(system) + QStringLiteral(" و این دستگاه سازگار است"),
                std::nullopt};
    case Kind::needsRosetta:
        // The "primary" colour keeps this verdict out of warns. The call to arg binds to the
        // second literal alone, before the texts are joined, so %1 must stay in that literal.
        return {
            QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("primary"),
            QStringLiteral("از طریق Rosetta اجرا می‌شود"),
            QStringLiteral("این نسخه برای Intel ساخته شده؛ ") +
                QStringLiteral(
                    "روی پردازنده‌ی %1 این دستگاه با Rosetta کار می‌کند.")
                    .arg(architectureLabel(system))};
    case Kind::lowRam:
        // The two arg calls fill %1 and then %2, so their order matters: 16 required and 8
        // available reads as needing 16 GB while this device has 8 GB.
        return {QStringLiteral("memorychip"), QStringLiteral("warning"),
                QStringLiteral("حافظه رم کمتر از حد توصیه‌شده"),
                QStringLiteral("به %1 GB نیاز دارد؛ این دستگاه %2 GB دارد. ممکن است کند اجرا شود.")
                    .arg(verdict.requiredGB)
                    .arg(verdict.availableGB)};
    case Kind::osTooNew:
        // Here the verdict's osVersion is the newest supported system; in the osTooOld case below
        // the same field is the oldest one accepted.
        return {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning"),
                QStringLiteral("روی این نسخه‌ی macOS تست نشده"),
                QStringLiteral("تا ") + MacOSNames::label(verdict.osVersion) +
                    QStringLiteral(" پشتیبانی می‌شود؛ سازگاری با ") +
                    systemLabel(system) + QStringLiteral(" سنجیده می‌شود.")};
    case Kind::osTooOld:
        return {
            QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning"),
            QStringLiteral("نسخه‌ی ") + systemLabel(system) +
                QStringLiteral(" قدیمی‌تر از حداقل لازم است"),
            QStringLiteral("به ") + MacOSNames::label(verdict.osVersion) +
                QStringLiteral(" نیاز دارد؛ سازگاری با ") + systemLabel(system) +
                QStringLiteral(" سنجیده می‌شود. احتمالاً اجرا نمی‌شود.")};
    case Kind::archUnsupported:
        return {QStringLiteral("xmark.octagon.fill"), QStringLiteral("danger"),
                QStringLiteral("برای پردازنده‌ی این دستگاه ساخته نشده"),
                QStringLiteral("این نسخه فقط روی Apple Silicon اجرا می‌شود ") +
                    QStringLiteral("و پردازنده‌ی این دستگاه %1 است.")
                        .arg(architectureLabel(system))};
    }
    // Reached only for a kind outside the cases above. The switch has no default, which lets a
    // compiler warn when a new kind is added without a look.
    return {};
}

QString tooltip(const Style &style) {
    return style.detail.value_or(style.title);
}

QString spoken(const Style &style) {
    // The full stop and space separate the two sentences when they are read aloud.
    return style.detail ? style.title + QStringLiteral(". ") + *style.detail : style.title;
}

bool warns(const Style &style) {
    // Derived from the colour token, so recolouring a verdict in style also changes whether it is
    // announced as an alert. The low memory, system too new, system too old and unsupported
    // processor verdicts warn.
    return style.color == u"warning" || style.color == u"danger";
}

} // namespace CompatibilityBanner

namespace CompatibilitySpecs {

QStringList noteLines(const QString &notes) {
    // Line breaks as ICU counts them; CR LF is one break (the empty piece between is dropped).
    static const QRegularExpression breaks(
        QStringLiteral("\\r\\n|[\\n\\x{000B}\\x{000C}\\r\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList out;
    for (const QString &piece : notes.split(breaks, Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        qsizetype end = piece.size();
        // Unicode classes the tab as a control character, not a space separator, so it is named
        // separately. The category test also covers the no-break space.
        auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
        // Both loops stop when start meets end, so a piece made only of spaces ends up empty and
        // is dropped below. For two spaces, "a b" and a tab, start becomes 2 and end 5, which
        // keeps "a b" with its inner space.
        while (start < end && isSpace(piece.at(start)))
            ++start;
        while (end > start && isSpace(piece.at(end - 1)))
            --end;
        if (end > start)
            out.append(piece.mid(start, end - start));
    }
    return out;
}

// The processor row is added whatever the record holds; the other rows depend on their data being
// present. The order of the appends is the display order.
QList<Row> rows(const Compatibility &c, const std::optional<QString> &fileSize) {
    QList<Row> out;
    if (c.minOS || c.maxOS) {
        Row row{QStringLiteral("macwindow"), QStringLiteral("سیستم‌عامل"), {}, {}, {}, false};
        // With both limits the value is a range and the note stays absent. With a single limit the
        // value names that limit, and the note says which way support extends.
        if (c.minOS && c.maxOS) {
            row.value = MacOSNames::label(*c.minOS) + QStringLiteral(" تا ") + MacOSNames::label(*c.maxOS);
        } else if (c.minOS) {
            row.value = MacOSNames::label(*c.minOS);
            row.note = QStringLiteral("و نسخه‌های جدید‌تر");
        } else {
            row.value = MacOSNames::label(*c.maxOS);
            row.note = QStringLiteral(
                "و نسخه‌های قدیمی‌تر؛ روی نسخه‌های جدید‌تر کار "
                "نمی‌کند");
        }
        out.append(row);
    }
    Row processor{QStringLiteral("cpu"), QStringLiteral("پردازنده"), {}, {}, {}, false};
    switch (c.arch) {
    case Compatibility::Arch::universal:
        processor.value = QStringLiteral("Universal");
        processor.note = QStringLiteral("اجرای بومی روی مک‌های Intel و Apple Silicon");
        break;
    case Compatibility::Arch::appleSilicon:
        processor.value = QStringLiteral("Apple Silicon");
        processor.note = QStringLiteral("فقط روی مک‌های M-series اجرا می‌شود");
        break;
    case Compatibility::Arch::intel:
        processor.value = QStringLiteral("Intel");
        processor.note =
            QStringLiteral("روی مک‌های Apple Silicon از طریق Rosetta اجرا می‌شود");
        break;
    }
    out.append(processor);
    if (c.minRamGB)
        out.append({QStringLiteral("memorychip"),
                    QStringLiteral("حافظه رم"),
                    QString::number(*c.minRamGB) + QStringLiteral(" GB"),
                    QStringLiteral("حداقل مقدار لازم"),
                    {},
                    false});
    // A size that is present but empty gets no row, the same rule as the size cell in
    // AppDetailRules::metaCells.
    if (fileSize && !fileSize->isEmpty())
        out.append({QStringLiteral("internaldrive"),
                    QStringLiteral("حجم دانلود"),
                    PersianFormatter::serviceSize(*fileSize),
                    QStringLiteral("برای نصب معمولاً به فضای خالی بیشتری نیاز است"),
                    {},
                    false});
    if (c.testedOnDevice || c.testedOnOS) {
        // Device and system are joined in that order, with the dot only when both are present.
        QStringList parts;
        if (c.testedOnDevice)
            parts.append(*c.testedOnDevice);
        if (c.testedOnOS)
            parts.append(MacOSNames::label(*c.testedOnOS));
        // "This device" is the user's machine in the verdicts beside this card: the note points
        // at what the row names instead.
        const bool namesDevice = c.testedOnDevice && !c.testedOnDevice->trimmed().isEmpty();
        // The note points at the system only when the device is missing or blank and a system is
        // given. When both are named, it points at the device.
        const QString named = !namesDevice && c.testedOnOS
                                  ? QStringLiteral("سیستم‌عامل نام‌برده")
                                  : QStringLiteral("دستگاه نام‌برده");
        // This is the one row with success set to true.
        out.append({QStringLiteral("flask"),
                    QStringLiteral("تست شده روی"),
                    parts.join(QStringLiteral(" · ")),
                    QStringLiteral("این نسخه عملاً روی %1 اجرا و بررسی شده است").arg(named),
                    {},
                    true});
    }
    if (c.notes) {
        const QStringList lines = noteLines(*c.notes);
        // Notes holding nothing but blanks and line breaks leave no lines, so no row is added. The
        // text goes into lines, and the value stays empty so that it is not drawn.
        if (!lines.isEmpty())
            out.append({QStringLiteral("list.clipboard"),
                        QStringLiteral("یادداشت‌های سیستم"), QString(), std::nullopt, lines,
                        false});
    }
    return out;
}

QList<CompatibilityVerdict> banners(const Compatibility &compatibility, const SystemProfile &system) {
    const QList<CompatibilityVerdict> verdicts = CompatibilityChecker::verdicts(compatibility, system);
    // The list must not be empty, because first() requires an element. Only the first verdict is
    // examined to decide whether the version passes.
    if (verdicts.first().kind == CompatibilityVerdict::Kind::compatible) {
        // A version that is universal and gives only a maximum system therefore shows no banner
        // when it passes, while one with a minimum system, or built for a single processor type,
        // gets the compatible banner.
        if (!compatibility.minOS && compatibility.arch == Compatibility::Arch::universal)
            return {};
        return {CompatibilityVerdict::compatible()};
    }
    return verdicts;
}

} // namespace CompatibilitySpecs

namespace CompatibilityVariants {

namespace {
// These strings are the "kind" values in the maps: toMap writes them and fromMap compares against
// them, so a renamed string changes both directions, and any view that tests the old one must
// follow.
const char *kindName(CompatibilityVerdict::Kind kind) {
    using Kind = CompatibilityVerdict::Kind;
    switch (kind) {
    case Kind::archUnsupported:
        return "archUnsupported";
    case Kind::osTooOld:
        return "osTooOld";
    case Kind::osTooNew:
        return "osTooNew";
    case Kind::lowRam:
        return "lowRam";
    case Kind::needsRosetta:
        return "needsRosetta";
    case Kind::compatible:
        break;
    }
    return "compatible";
}

QVariant opt(const std::optional<QString> &text) {
    // An invalid QVariant reaches QML as undefined, which a view can tell apart from a text that
    // is present but empty.
    return text ? QVariant(*text) : QVariant();
}
} // namespace

QVariantMap toMap(const CompatibilityVerdict &verdict) {
    // The isHard entry is computed for the views; fromMap does not read it back.
    return {{QStringLiteral("kind"), QString::fromLatin1(kindName(verdict.kind))},
            {QStringLiteral("osVersion"), verdict.osVersion},
            {QStringLiteral("requiredGB"), verdict.requiredGB},
            {QStringLiteral("availableGB"), verdict.availableGB},
            {QStringLiteral("isHard"), verdict.isHard()}};
}

std::optional<CompatibilityVerdict> fromMap(const QVariantMap &map) {
    using Kind = CompatibilityVerdict::Kind;
    const QString name = map.value(QStringLiteral("kind")).toString();
    // The kinds are listed by hand, so a new one must be added here as well as in kindName, or its
    // map will not turn back into a verdict.
    for (Kind kind : {Kind::archUnsupported, Kind::osTooOld, Kind::osTooNew, Kind::lowRam, Kind::needsRosetta,
                      Kind::compatible}) {
        // Only the kind is checked. A missing osVersion becomes an empty string, and a missing or
        // non-numeric amount becomes 0.
        if (name == QLatin1String(kindName(kind)))
            return CompatibilityVerdict{kind, map.value(QStringLiteral("osVersion")).toString(),
                                        map.value(QStringLiteral("requiredGB")).toLongLong(),
                                        map.value(QStringLiteral("availableGB")).toLongLong()};
    }
    // A missing or unknown kind gives none instead of a default verdict.
    return std::nullopt;
}

QVariantMap toMap(const CompatibilityBanner::Style &style) {
    // Tooltip, spoken text and the warning flag are worked out here, so views get the results
    // without repeating the rules.
    return {{QStringLiteral("icon"), style.icon},
            {QStringLiteral("color"), style.color},
            {QStringLiteral("title"), style.title},
            {QStringLiteral("detail"), opt(style.detail)},
            {QStringLiteral("tooltip"), CompatibilityBanner::tooltip(style)},
            {QStringLiteral("spoken"), CompatibilityBanner::spoken(style)},
            {QStringLiteral("warns"), CompatibilityBanner::warns(style)}};
}

QVariantMap toMap(const CompatibilitySpecs::Row &row) {
    return {{QStringLiteral("icon"), row.icon},   {QStringLiteral("label"), row.label},
            {QStringLiteral("value"), row.value}, {QStringLiteral("note"), opt(row.note)},
            {QStringLiteral("lines"), row.lines}, {QStringLiteral("success"), row.success}};
}

} // namespace CompatibilityVariants
