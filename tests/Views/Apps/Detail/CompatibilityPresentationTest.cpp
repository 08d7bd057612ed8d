/*
 * Checks how a compatibility verdict and an item's stated requirements become what the detail page
 * shows. A verdict plus a machine profile gives a banner style of icon, colour, title and optional
 * detail; the requirements alone give the table's rows, and together with a profile they give the
 * list of banners. The last test takes verdicts and styles through the variant maps handed to the
 * views. Machine profiles are built by hand, so results don't depend on the computer running the
 * tests.
 */
#include "Views/Apps/Detail/CompatibilityPresentation.h"

#include "TestSupport.h"

namespace {

// Builds a machine profile, by default an Intel one with 16 GB of memory. The architecture name is
// derived from the flag so that the two agree; a test that needs another name overwrites it
// afterwards.
SystemProfile mac(qint64 major, qint64 minor, qint64 patch = 0, bool appleSilicon = false,
                  qint64 memory = 16) {
    return SystemProfile{OSVersion{major, minor, patch}, appleSilicon, memory,
                         appleSilicon ? QStringLiteral("arm64") : QStringLiteral("x86_64")};
}

using Kind = CompatibilityVerdict::Kind;

} // namespace

TEST(CompatibilityStyle, EachVerdictHasItsSymbolColourAndTexts) {
    struct Case {
        CompatibilityVerdict verdict;
        const char *icon;
        const char *color;
        // The texts are Persian, so they are held as QString built from UTF-8 literals. Icon and
        // colour names are plain ASCII and can stay as C strings for QLatin1String.
        QString title;
        // Unset when the banner has a title only, as for the compatible verdict.
        std::optional<QString> detail;
    };
    // The profile used below is 14.5.1, but the texts say 14.5: the patch number is dropped. The
    // memory text takes both figures from the verdict: it says 8 GB although the profile has 16. A
    // limit such as 13.6 gains its release name, Ventura, while this machine's version is quoted
    // without one.
    const QList<Case> cases = {
        {CompatibilityVerdict::compatible(), "checkmark.seal.fill", "success",
         "با macOS 14.5 و این دستگاه سازگار است", std::nullopt},
        {CompatibilityVerdict::needsRosetta(), "arrow.triangle.2.circlepath", "primary",
         "از طریق Rosetta اجرا می‌شود",
         "این نسخه برای Intel ساخته شده؛ روی پردازنده‌ی ARM64 این دستگاه با "
         "Rosetta "
         "کار "
         "می‌کند."},
        {CompatibilityVerdict::lowRam(16, 8), "memorychip", "warning",
         "حافظه رم کمتر از حد توصیه‌شده",
         "به 16 GB نیاز دارد؛ این دستگاه 8 GB دارد. ممکن است کند اجرا شود."},
        {CompatibilityVerdict::osTooNew("13.6"), "exclamationmark.triangle.fill", "warning",
         "روی این نسخه‌ی macOS تست نشده",
         "تا macOS Ventura 13.6 پشتیبانی می‌شود؛ سازگاری با macOS 14.5 "
         "سنجیده "
         "می‌شود."},
        {CompatibilityVerdict::osTooOld("15.0"), "exclamationmark.triangle.fill", "warning",
         "نسخه‌ی macOS 14.5 قدیمی‌تر از حداقل لازم است",
         "به macOS Sequoia 15.0 نیاز دارد؛ سازگاری با macOS 14.5 سنجیده "
         "می‌شود. "
         "احتمالاً "
         "اجرا "
         "نمی‌شود."},
        {CompatibilityVerdict::archUnsupported(), "xmark.octagon.fill", "danger",
         "برای پردازنده‌ی این دستگاه ساخته نشده",
         "این نسخه فقط روی Apple Silicon اجرا می‌شود و پردازنده‌ی این "
         "دستگاه "
         "x86-64 "
         "است."},
    };
    for (const Case &c : cases) {
        // Each verdict on a machine it can be found on.
        const SystemProfile system = mac(14, 5, 1, c.verdict.kind == Kind::needsRosetta);
        const CompatibilityBanner::Style style = CompatibilityBanner::style(c.verdict, system);
        EXPECT_EQ(style.icon, QLatin1String(c.icon));
        EXPECT_EQ(style.color, QLatin1String(c.color));
        EXPECT_EQ(style.title, c.title);
        EXPECT_EQ(style.detail, c.detail) << c.title.toStdString();
        // The pill's tooltip is the detail, else the title.
        EXPECT_EQ(CompatibilityBanner::tooltip(style), c.detail.value_or(c.title));
        // Styling the same verdict and profile again must give an equal result, so the style
        // depends on its arguments alone.
        EXPECT_EQ(CompatibilityBanner::style(c.verdict, system), style);
    }
}

TEST(CompatibilityStyle, OnlyTheSystemVerdictsQuoteThisMachinesVersion) {
    const auto before = CompatibilityBanner::style(CompatibilityVerdict::osTooOld("15.0"), mac(13, 6, 7));
    EXPECT_TRUE(
        before.detail->contains(QStringLiteral("سازگاری با macOS 13.6 سنجیده می‌شود")));
    EXPECT_EQ(CompatibilityBanner::style(CompatibilityVerdict::compatible(), mac(13, 6, 7)).title,
              QStringLiteral("با macOS 13.6 و این دستگاه سازگار است"));
    // The hard warning's title too names the version judged, not the reader's system.
    EXPECT_EQ(before.title,
              QStringLiteral("نسخه‌ی macOS 13.6 قدیمی‌تر از حداقل لازم است"));
    // The processor verdict quotes no system version, so two machines that differ only in macOS
    // version get identical styles.
    EXPECT_EQ(CompatibilityBanner::style(CompatibilityVerdict::archUnsupported(), mac(13, 6)),
              CompatibilityBanner::style(CompatibilityVerdict::archUnsupported(), mac(15, 1)));
}

// The processor is named by the machine's own architecture: an AMD or Intel machine is x86-64,
// an ARM one ARM64, whatever the verdict compares it with.
TEST(CompatibilityStyle, TheProcessorIsNamedByThisMachinesArchitecture) {
    // Known names are turned into a display form: x86_64 to x86-64, i386 to x86, aarch64 to ARM64.
    // An unfamiliar one, riscv64, is shown as it is.
    const struct {
        const char *architecture;
        bool appleSilicon;
        CompatibilityVerdict verdict;
        QString detail;
    } cases[] = {
        {"x86_64", false, CompatibilityVerdict::archUnsupported(),
         "این نسخه فقط روی Apple Silicon اجرا می‌شود و پردازنده‌ی این "
         "دستگاه "
         "x86-64 "
         "است."},
        {"i386", false, CompatibilityVerdict::archUnsupported(),
         "این نسخه فقط روی Apple Silicon اجرا می‌شود و پردازنده‌ی این "
         "دستگاه "
         "x86 "
         "است."},
        {"riscv64", false, CompatibilityVerdict::archUnsupported(),
         "این نسخه فقط روی Apple Silicon اجرا می‌شود و پردازنده‌ی این "
         "دستگاه "
         "riscv64 "
         "است."},
        {"aarch64", true, CompatibilityVerdict::needsRosetta(),
         "این نسخه برای Intel ساخته شده؛ روی پردازنده‌ی ARM64 این دستگاه با "
         "Rosetta "
         "کار "
         "می‌کند."},
        // A profile made without a name goes by its flag.
        {"", false, CompatibilityVerdict::archUnsupported(),
         "این نسخه فقط روی Apple Silicon اجرا می‌شود و پردازنده‌ی این "
         "دستگاه "
         "x86-64 "
         "است."},
    };
    for (const auto &c : cases) {
        SystemProfile system = mac(14, 5, 0, c.appleSilicon);
        // Must follow the call to mac(), which has already filled in a name from the flag.
        system.architecture = QString::fromLatin1(c.architecture);
        EXPECT_EQ(CompatibilityBanner::style(c.verdict, system).detail, c.detail) << c.architecture;
        // Catches a text that calls the reader's processor Intel. The Rosetta text also mentions
        // Intel, but as what the version was built for, so it doesn't contain this phrase.
        EXPECT_FALSE(CompatibilityBanner::style(c.verdict, system).detail->contains(u"Intel است"));
    }
}

TEST(CompatibilitySpecs, RowsFollowTheStatedRequirements) {
    // Default requirements count as Universal, so the processor row is there even when nothing is
    // stated. The other rows appear only when their field is set.
    Compatibility onlyArch;
    QList<CompatibilitySpecs::Row> rows = CompatibilitySpecs::rows(onlyArch, std::nullopt);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].label, QStringLiteral("پردازنده"));
    EXPECT_EQ(rows[0].value, QStringLiteral("Universal"));
    EXPECT_EQ(rows[0].note,
              QStringLiteral("اجرای بومی روی مک‌های Intel و Apple Silicon"));
    // With no requirement stated there is nothing to confirm, so not even the compatible banner
    // shows.
    EXPECT_TRUE(CompatibilitySpecs::banners(onlyArch, mac(14, 5)).isEmpty());

    Compatibility minOnly;
    minOnly.minOS = QStringLiteral("12.0");
    // A system limit puts its row first and moves the processor row to second place. With one
    // bound the value is that bound and the note tells which direction is covered.
    rows = CompatibilitySpecs::rows(minOnly, std::nullopt);
    EXPECT_EQ(rows[0].value, QStringLiteral("macOS Monterey 12.0"));
    EXPECT_EQ(rows[0].note, QStringLiteral("و نسخه‌های جدید‌تر"));

    Compatibility maxOnly;
    maxOnly.maxOS = QStringLiteral("13.6");
    rows = CompatibilitySpecs::rows(maxOnly, std::nullopt);
    EXPECT_EQ(rows[0].value, QStringLiteral("macOS Ventura 13.6"));
    EXPECT_EQ(rows[0].note,
              QStringLiteral(
                  "و نسخه‌های قدیمی‌تر؛ روی نسخه‌های جدید‌تر کار "
                  "نمی‌کند"));

    // Starts as a copy, so the 12.0 minimum carries over and the row becomes a range.
    Compatibility both = minOnly;
    both.maxOS = QStringLiteral("14");
    both.arch = Compatibility::Arch::intel;
    both.minRamGB = 8;
    both.testedOnOS = QStringLiteral("14.5");
    rows = CompatibilitySpecs::rows(both, QStringLiteral("1.5 GB"));
    // The order is fixed: system, processor, memory, download size, tested-on. The indexes below
    // rely on it.
    ASSERT_EQ(rows.size(), 5);
    // With both bounds the value says everything and the note is dropped. The maximum is printed
    // as written, "14" and not "14.0".
    EXPECT_EQ(rows[0].value, QStringLiteral("macOS Monterey 12.0 تا macOS Sonoma 14"));
    EXPECT_FALSE(rows[0].note);
    EXPECT_EQ(rows[1].value, QStringLiteral("Intel"));
    // Memory keeps Latin digits; the download size takes Persian ones.
    EXPECT_EQ(rows[2].value, QStringLiteral("8 GB"));
    // The size text is localised as a whole: digits, decimal separator and unit.
    EXPECT_EQ(rows[3].value, QStringLiteral("۱٫۵ گیگابایت"));
    EXPECT_EQ(rows[4].value, QStringLiteral("macOS Sonoma 14.5"));
    // The tested-on row is flagged as a success.
    EXPECT_TRUE(rows[4].success);
    // "This device" is the reader's machine in the verdicts beside the card: the note points at
    // what the row names.
    EXPECT_EQ(rows[4].note, QStringLiteral("این نسخه عملاً روی سیستم‌عامل نام‌برده اجرا و "
                                           "بررسی "
                                           "شده "
                                           "است"));
    // An empty size gives no download-size row.
    EXPECT_EQ(CompatibilitySpecs::rows(both, QString()).size(), 4);

    Compatibility device;
    device.testedOnDevice = QString();
    device.testedOnOS = QStringLiteral("14.5");
    EXPECT_EQ(CompatibilitySpecs::rows(device, std::nullopt).last().value,
              QStringLiteral(" · macOS Sonoma 14.5"));
    // With the system reset, the row names the device alone, without a separator, and its note
    // speaks of the device instead of the operating system.
    device.testedOnOS.reset();
    device.testedOnDevice = QStringLiteral("MacBook Air M1");
    EXPECT_EQ(CompatibilitySpecs::rows(device, std::nullopt).last().value, QStringLiteral("MacBook Air M1"));
    EXPECT_EQ(
        CompatibilitySpecs::rows(device, std::nullopt).last().note,
        QStringLiteral(
            "این نسخه عملاً روی دستگاه نام‌برده اجرا و بررسی شده "
            "است"));
    // Goes over every row, not just the last; a row without a note counts as empty text and
    // passes.
    for (const CompatibilitySpecs::Row &row : CompatibilitySpecs::rows(device, std::nullopt))
        EXPECT_FALSE(row.note.value_or(QString()).contains(u"این دستگاه")) << row.label.toStdString();
}

TEST(CompatibilitySpecs, NotesBecomeTrimmedLinesAndBlankNotesNoRow) {
    Compatibility c;
    // Splits into a padded word, an empty line, a line with only a tab, and a second word.
    // Trimming and dropping the blanks leaves two lines.
    c.notes = QStringLiteral("  یک  \r\n\n\t\nدو");
    const QList<CompatibilitySpecs::Row> rows = CompatibilitySpecs::rows(c, std::nullopt);
    // The processor row, present in any case, and the notes row after it.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].label, QStringLiteral("یادداشت‌های سیستم"));
    EXPECT_EQ(rows[1].lines, (QStringList{QStringLiteral("یک"), QStringLiteral("دو")}));
    // Notes are carried in lines, so the value stays empty.
    EXPECT_TRUE(rows[1].value.isEmpty());
    // The line separator U+2028 and the no-break space count as blank too, so only the processor
    // row is left.
    c.notes = QStringLiteral("\n \t\r\n\u2028\u00a0");
    EXPECT_EQ(CompatibilitySpecs::rows(c, std::nullopt).size(), 1);
}

TEST(CompatibilitySpecs, BannersShowTheVerdictsMostSevereFirst) {
    // Apple silicon only, no minimum, on Apple silicon: the lone compatible banner shows.
    Compatibility silicon;
    silicon.arch = Compatibility::Arch::appleSilicon;
    QList<CompatibilityVerdict> banners = CompatibilitySpecs::banners(silicon, mac(14, 5, 0, true));
    ASSERT_EQ(banners.size(), 1);
    EXPECT_EQ(banners[0].kind, Kind::compatible);

    // Universal, no minimum, enough memory: no banner, though the memory row shows.
    Compatibility memory;
    memory.minRamGB = 4;
    // Both limits are met, 4 GB against 16 and 15 against 14.5. Meeting a maximum or a memory
    // limit doesn't bring up the compatible banner, while a stated minimum or an Apple silicon
    // requirement does.
    memory.maxOS = QStringLiteral("15");
    EXPECT_TRUE(CompatibilitySpecs::banners(memory, mac(14, 5)).isEmpty());

    // An unreadable minimum fails nothing, but its presence shows the compatible banner.
    Compatibility unreadable;
    unreadable.minOS = QStringLiteral("جدید");
    banners = CompatibilitySpecs::banners(unreadable, mac(14, 5));
    ASSERT_EQ(banners.size(), 1);
    EXPECT_EQ(banners[0].kind, Kind::compatible);

    Compatibility two;
    // Fails twice on the profile below: 14.5 is under 15.0, and 16 GB is under 32. Each failure
    // gives its own banner and the system one comes first.
    two.minOS = QStringLiteral("15.0");
    two.minRamGB = 32;
    banners = CompatibilitySpecs::banners(two, mac(14, 5));
    ASSERT_EQ(banners.size(), 2);
    EXPECT_EQ(banners[0].kind, Kind::osTooOld);
    // The needed amount comes first, then what the machine has.
    EXPECT_EQ(banners[1], CompatibilityVerdict::lowRam(32, 16));
}

TEST(CompatibilityVariants, VerdictsTravelToTheViewsAndBack) {
    // Covers verdicts with no payload, with a version and with two numbers, so a field lost on the
    // way through the map breaks the comparison.
    for (const CompatibilityVerdict &v :
         {CompatibilityVerdict::compatible(), CompatibilityVerdict::osTooOld("15.0"),
          CompatibilityVerdict::lowRam(8, 4), CompatibilityVerdict::archUnsupported()}) {
        const QVariantMap map = CompatibilityVariants::toMap(v);
        // The map carries the hardness ready-made, so a view can read it without rebuilding the
        // verdict.
        EXPECT_EQ(map.value("isHard").toBool(), v.isHard());
        EXPECT_EQ(CompatibilityVariants::fromMap(map), v);
    }
    const QVariantMap style =
        CompatibilityVariants::toMap(CompatibilityBanner::style(CompatibilityVerdict::compatible()));
    // An unset detail must arrive as an invalid variant, not as an empty string, so that a view
    // can tell that there is none.
    EXPECT_FALSE(style.value("detail").isValid());
}
