/*
 * Checks what a download control shows and does, from single values up to the live model. Items
 * and an installed flag resolve to a phase, several items are summed into one, and byte counts
 * become Persian strings; controlItem() picks the one item of a list that a control stands for.
 * The model tests then drive DownloadControlModel either with a preview map or with a real service
 * whose downloads are held in the queue, and watch its phase, pill and signals.
 */
#include "Views/Components/Downloads/DownloadControls.h"
#include "AppStateHarness.h"
#include "TestSupport.h"
#include "Views/Components/Downloads/CancelConfirmation.h"
#include "Views/Components/Downloads/DownloadControlModel.h"

#include <QSignalSpy>

using Phase = DownloadControlPhase;
using K = DownloadControlPhase::Kind;

namespace {
// Progress is given apart from the bytes and is not worked out from them, so a test can tell which
// of the two the code reads.
DownloadItem item(DownloadState state, qint64 received = 0, qint64 total = 0, double progress = 0) {
    DownloadItem i;
    i.id = QUuid::createUuid();
    i.slug = QStringLiteral("frame-cut");
    i.title = QStringLiteral("FrameCut");
    i.version = QStringLiteral("10.6");
    i.state = state;
    i.receivedBytes = received;
    i.totalBytes = total;
    i.progress = progress;
    return i;
}
} // namespace

TEST(DownloadControlPhase, ResolvesOneItem) {
    // The flag says whether the app is installed. It decides the phase when there is no item or a
    // cancelled or completed one; a queued or failed item shows its own phase even when the flag
    // is set.
    EXPECT_EQ(Phase::resolve(std::nullopt, false), Phase::of(K::idle));
    EXPECT_EQ(Phase::resolve(std::nullopt, true), Phase::of(K::installed));
    EXPECT_EQ(Phase::resolve(item(DownloadState::canceled()), false), Phase::of(K::idle));
    EXPECT_EQ(Phase::resolve(item(DownloadState::canceled()), true), Phase::of(K::installed));
    EXPECT_EQ(Phase::resolve(item(DownloadState::queued()), true), Phase::of(K::queued));
    // No byte yet, or no total: connecting, never downloading(0).
    EXPECT_EQ(Phase::resolve(item(DownloadState::downloading(), 0, 100), false), Phase::of(K::connecting));
    EXPECT_EQ(Phase::resolve(item(DownloadState::downloading(), 10, 0), false), Phase::of(K::connecting));
    EXPECT_EQ(Phase::resolve(item(DownloadState::downloading(), 10, 100, 0.1), false),
              Phase::of(K::downloading, 0.1));
    EXPECT_EQ(Phase::resolve(item(DownloadState::paused(), 10, 100, 0.1), false), Phase::of(K::paused, 0.1));
    // Equality takes in the progress as well as the kind, so a ring that moved counts as a
    // different phase.
    EXPECT_FALSE(Phase::of(K::paused, 0.1) == Phase::of(K::paused, 0.2));
    EXPECT_EQ(Phase::resolve(item(DownloadState::completed()), false), Phase::of(K::completed));
    EXPECT_EQ(Phase::resolve(item(DownloadState::completed()), true), Phase::of(K::installed));
    EXPECT_EQ(Phase::resolve(item(DownloadState::failed(QStringLiteral("x"))), true), Phase::of(K::failed));

    for (K ring : {K::downloading, K::paused, K::queued, K::connecting})
        EXPECT_TRUE(Phase::of(ring).showsRing());
    for (K flat : {K::idle, K::installed, K::failed, K::completed})
        EXPECT_FALSE(Phase::of(flat).showsRing());
}

TEST(DownloadControlPhase, AggregatesBytesNotProgresses) {
    // A queued item and a download without its first byte have no progress to show together, so
    // the sum is connecting.
    EXPECT_EQ(Phase::aggregate({item(DownloadState::queued()), item(DownloadState::downloading(), 0, 50)}),
              Phase::of(K::connecting));
    const Phase both =
        Phase::aggregate({item(DownloadState::downloading(), 10, 100),
                          item(DownloadState::downloading(), 300, 300), item(DownloadState::queued())});
    // The bytes give (10 + 300) / (100 + 300) = 0.775. A mean of the two shares would give 0.55,
    // and the items' own progress fields are left at 0. The queued item, with no total, adds
    // nothing but does not hold the phase back.
    EXPECT_EQ(both.kind, K::downloading);
    EXPECT_DOUBLE_EQ(both.progress, 0.775);
}

TEST(DownloadStats, PersianStringsOfOneItem) {
    struct Case {
        double progress;
        QString percent;
    };
    // The percent is rounded to a whole number and held within 0 to 100: 42.6 becomes 43, 99.6
    // already reads as 100, 99.4 stays 99, and 1.2 and -0.3 end at the two limits.
    for (const Case &c :
         {Case{0.426, "۴۳٪"}, Case{0.996, "۱۰۰٪"}, Case{0.994, "۹۹٪"}, Case{1.2, "۱۰۰٪"}, Case{-0.3, "۰٪"}}) {
        // The bytes alone would say 50 percent, so a match shows that the percent comes from the
        // progress field.
        DownloadItem i = item(DownloadState::downloading(), 1, 2, c.progress);
        EXPECT_EQ(DownloadStats(i).percent, c.percent) << c.progress;
    }
    // Amounts that share a unit name it once, after the total; the next case has two units and
    // names both. Units step by thousands, not by 1024.
    EXPECT_EQ(DownloadStats(item(DownloadState::downloading(), 12'500'000, 100'000'000)).size,
              QStringLiteral("۱۲٫۵ از ۱۰۰ مگابایت"));
    EXPECT_EQ(DownloadStats(item(DownloadState::downloading(), 900'000, 1'200'000'000)).size,
              QStringLiteral("۹۰۰ کیلوبایت از ۱٫۲ گیگابایت"));
    EXPECT_EQ(DownloadStats(item(DownloadState::downloading(), 0, 2000)).size,
              QStringLiteral("۰ بایت از ۲ کیلوبایت"));
    // 999 is the largest count still written in bytes; 2000 above is already 2 kilobytes.
    EXPECT_EQ(DownloadStats(item(DownloadState::downloading(), 900, 999)).size,
              QStringLiteral("۹۰۰ از ۹۹۹ بایت"));
    // Without a total only the received amount is written.
    EXPECT_EQ(DownloadStats(item(DownloadState::paused(), 900, 0)).size, QStringLiteral("۹۰۰ بایت"));

    // The total is 312 seconds' worth of bytes at the speed set below, so the time left must read
    // 5 minutes and 12 seconds.
    DownloadItem moving = item(DownloadState::downloading(), 0, 2'500'000 * 312, 0);
    moving.bytesPerSecond = 2'500'000;
    const DownloadStats stats(moving);
    EXPECT_EQ(stats.speed, QStringLiteral("۲٫۵ مگابایت/ث"));
    EXPECT_EQ(stats.eta, QStringLiteral("۵ دقیقه و ۱۲ ثانیه"));
    // 1000 bytes at 2,500,000 a second leave 0.0004 s: the text reads zero seconds rather than
    // going missing.
    moving.receivedBytes = moving.totalBytes - 1000;
    EXPECT_EQ(DownloadStats(moving).eta, QStringLiteral("۰ ثانیه"));
    // The speed is still set here, so it is the paused state alone that takes the time left away.
    moving.state = DownloadState::paused();
    EXPECT_FALSE(DownloadStats(moving).eta.has_value());
    // A speed of zero gives no text at all, not a zero with its unit.
    moving.bytesPerSecond = 0;
    EXPECT_FALSE(DownloadStats(moving).speed.has_value());
}

TEST(DownloadControls, ControlItemPrefersActiveThenFinishedWithAFile) {
    // Stands in for the look at the disk: only a path ending in here.dmg counts as present, so no
    // real file is needed.
    const auto existing = [](const QUrl &url) { return url.path().endsWith(QStringLiteral("here.dmg")); };
    DownloadItem completedGone = item(DownloadState::completed());
    completedGone.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/gone.dmg"));
    DownloadItem failed = item(DownloadState::failed(QStringLiteral("x")));
    DownloadItem canceled = item(DownloadState::canceled());
    // A deleted file is skipped; the older failed item is chosen.
    auto chosen = DownloadControls::controlItem(
        {canceled, completedGone, failed}, QStringLiteral("frame-cut"), QStringLiteral("10.6"), existing);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->id, failed.id);

    // Active items win over newer finished ones.
    DownloadItem completedHere = item(DownloadState::completed());
    completedHere.localURL = QUrl::fromLocalFile(QStringLiteral("/tmp/here.dmg"));
    DownloadItem queued = item(DownloadState::queued());
    chosen = DownloadControls::controlItem({completedHere, queued}, QStringLiteral("frame-cut"),
                                           QStringLiteral("10.6"), existing);
    EXPECT_EQ(chosen->id, queued.id);

    // Another version does not match; an item without a version matches any.
    chosen = DownloadControls::controlItem({completedHere}, QStringLiteral("frame-cut"),
                                           QStringLiteral("11.0"), existing);
    EXPECT_FALSE(chosen);
    DownloadItem noVersion = item(DownloadState::paused());
    // The paused item now has no version, and so matches the 11.0 that the item before it did not.
    noVersion.version.reset();
    chosen = DownloadControls::controlItem({noVersion}, QStringLiteral("frame-cut"), QStringLiteral("11.0"),
                                           existing);
    EXPECT_TRUE(chosen);
    // A cancelled item is never the control's item, even when it is the only one.
    EXPECT_FALSE(
        DownloadControls::controlItem({canceled}, QStringLiteral("frame-cut"), std::nullopt, existing));
    // Slugs are compared with case, so an active download under another spelling is not found.
    EXPECT_FALSE(
        DownloadControls::controlItem({queued}, QStringLiteral("Frame-Cut"), std::nullopt, existing));
}

TEST(DownloadControlModel, PillsClicksAndTheCompletionCheck) {
    StateHarness harness;
    DownloadControlModel model;
    model.setServices(harness.state->downloads(), harness.state.get());
    model.setIdleTitle(QStringLiteral("دریافت"));
    model.setIdleIcon(QStringLiteral("arrow.down.circle.fill"));
    // The preview map takes the place of a real download; the harness has none, so each phase
    // below comes from this map or from the installed flag.
    model.setPreview({{QStringLiteral("state"), QStringLiteral("downloading")},
                      {QStringLiteral("receivedBytes"), 10},
                      {QStringLiteral("totalBytes"), 100},
                      {QStringLiteral("progress"), 0.1}});
    // Called by hand, as no QML engine creates the model here.
    model.componentComplete();
    EXPECT_EQ(model.phase(), QStringLiteral("downloading"));
    EXPECT_FALSE(model.hasPill());
    EXPECT_FALSE(model.showCheck()); // the first phase is only noted
    EXPECT_EQ(model.accessibilityLabel(), QStringLiteral("در حال دانلود، برای لغو کلیک کنید"));

    // From a ring phase to completed: the check mark for 1.2 s, then the open pill.
    model.setPreview({{QStringLiteral("state"), QStringLiteral("completed")}});
    EXPECT_TRUE(model.showCheck());
    // The pill waits until the check mark has gone, so the two do not show together.
    EXPECT_FALSE(model.hasPill());
    EXPECT_EQ(model.fillTone(), QStringLiteral("success"));
    // The limit of 3000 ms leaves room beyond the 1.2 s on a slow machine.
    ASSERT_TRUE(waitUntil([&] { return !model.showCheck(); }, 3000));
    EXPECT_EQ(model.pillTitle(), QStringLiteral("باز کردن"));

    // A failure shakes once; a failure that needs sign-in offers it.
    QSignalSpy shakes(&model, &DownloadControlModel::failedNow);
    model.setPreview(
        {{QStringLiteral("state"), QStringLiteral("failed")}, {QStringLiteral("needsLogin"), true}});
    EXPECT_EQ(shakes.count(), 1);
    EXPECT_EQ(model.pillTitle(), QStringLiteral("ورود و ادامه"));
    EXPECT_EQ(model.pillIcon(), QStringLiteral("person.crop.circle"));
    // The phase was failed already, so nothing shakes again: the signal follows the move into
    // failure, not each update. Only the pill's words change, as sign-in is no longer needed.
    model.setPreview({{QStringLiteral("state"), QStringLiteral("failed")}});
    EXPECT_EQ(shakes.count(), 1);
    EXPECT_EQ(model.pillTitle(), QStringLiteral("تلاش دوباره"));

    // Idle: a click asks the page to start.
    QSignalSpy starts(&model, &DownloadControlModel::startRequested);
    // An empty map describes no item, which leaves the control idle.
    model.setPreview({});
    EXPECT_EQ(model.phase(), QStringLiteral("idle"));
    EXPECT_EQ(model.pillTitle(), QStringLiteral("دریافت"));
    model.tap();
    EXPECT_EQ(starts.count(), 1);
    // With no item to show, the flag alone turns idle into installed.
    model.setInstalledCurrent(true);
    EXPECT_EQ(model.phase(), QStringLiteral("installed"));
    EXPECT_EQ(model.pillTitle(), QStringLiteral("نصب‌شده"));
}

TEST(DownloadControlModel, AnActiveDownloadIsNeverCancelledByAClick) {
    StateHarness harness;
    const SoftwareItem software{.id = 7,
                                .postType = QStringLiteral("apps"),
                                .title = QStringLiteral("FrameCut"),
                                .slug = QStringLiteral("frame-cut"),
                                .version = QStringLiteral("10.6")};
    harness.state->downloads()->setMaxConcurrentDownloads(0); // stays queued
    harness.state->downloads()->startDirect(software, QUrl(QStringLiteral("http://127.0.0.1:9/file.dmg")),
                                            11);
    DownloadControlModel model;
    model.setServices(harness.state->downloads(), harness.state.get());
    model.setSlug(QStringLiteral("frame-cut"));
    model.setVersion(QStringLiteral("10.6"));
    model.componentComplete();
    ASSERT_EQ(model.phase(), QStringLiteral("queued"));
    // The click only leaves a request in the app state; the download is touched once the person
    // confirms, so it must still be queued below.
    model.tap();
    ASSERT_TRUE(harness.state->cancelConfirmation().has_value());
    // Once confirmed, the item would stay in the list as cancelled.
    EXPECT_FALSE(harness.state->cancelConfirmation()->removeAfter);
    EXPECT_TRUE(harness.state->downloads()->tasks().first().state.isQueued());
    // A queued item can be cancelled but not paused from the control, as it has no transfer
    // running.
    EXPECT_TRUE(model.canCancel());
    EXPECT_FALSE(model.canPause());
}

// A control follows its own app's download: changes of other apps' items, and changes that leave
// what it shows as it was, do not reach its view.
TEST(DownloadControlModel, TellsItsViewOnlyWhatMovedForItsOwnApp) {
    StateHarness harness;
    DownloadService &downloads = *harness.state->downloads();
    downloads.setMaxConcurrentDownloads(0); // what is added stays queued
    const auto software = [](const QString &slug) {
        SoftwareItem s;
        s.slug = slug;
        s.title = slug;
        s.version = QStringLiteral("1.0");
        return s;
    };
    downloads.startDirect(software(QStringLiteral("frame-cut")),
                          QUrl(QStringLiteral("http://127.0.0.1:9/a.dmg")), 1);
    DownloadControlModel model;
    model.setServices(&downloads, harness.state.get());
    model.setSlug(QStringLiteral("frame-cut"));
    model.setVersion(QStringLiteral("1.0"));
    model.componentComplete();
    ASSERT_EQ(model.phase(), QStringLiteral("queued"));
    // Attached only now, so the changes made while the model was set up are not counted.
    QSignalSpy changes(&model, &DownloadControlModel::changed);

    downloads.startDirect(software(QStringLiteral("other")), QUrl(QStringLiteral("http://127.0.0.1:9/b.dmg")),
                          1);
    // The front item has to be the other app's, the one just added. Were it the model's own, its
    // phase would leave queued and the count below would not be zero.
    downloads.cancel(downloads.tasks().front().id);
    EXPECT_EQ(changes.count(), 0);

    downloads.pauseAll(); // its own item: queued to paused
    EXPECT_EQ(model.phase(), QStringLiteral("paused"));
    // One move of the phase is told once, however many items the service holds.
    EXPECT_EQ(changes.count(), 1);
}
