// The status line, dimming and progress bar of one row of the downloads page.

#include "Views/Downloads/DownloadRowStatus.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using Status = DownloadRowStatus;
using State = DownloadState;

namespace {

// Pins down what a download row says and draws: its status text, tone, dimming, bar, and the name
// a screen reader speaks. Items are built from a state and byte counts, then adjusted field by
// field to set conditions against each other, such as a lost network against a scheduled retry.
// Status::of() turns an item, its queue position and a time zone into one status, while sizes,
// attempts, countdown and spoken name are checked through their own functions. The zone is fixed
// so that a finishing time reads the same on any machine.
const QTimeZone kTehran("Asia/Tehran");

DownloadItem with(State state, qint64 received = 0, qint64 total = 0, double speed = 0) {
    DownloadItem i;
    i.id = QUuid::createUuid();
    i.slug = QStringLiteral("a");
    i.state = std::move(state);
    i.receivedBytes = received;
    i.totalBytes = total;
    i.bytesPerSecond = speed;
    // A total of zero means no known size, so progress stays 0 and nothing is divided by zero. For
    // 42,000,000 of 100,000,000 bytes it is 0.42, which the paused row shows as 42 percent.
    i.progress = total > 0 ? double(received) / double(total) : 0;
    return i;
}

} // namespace

TEST(DownloadRowStatus, StateTable) {
    const QDateTime retryAt = QDateTime::currentDateTimeUtc().addSecs(10);
    DownloadItem waiting = with(State::downloading(), 500, 1000);
    waiting.waitingForNetwork = true;
    waiting.nextRetryAt = retryAt; // waiting for the network wins over a scheduled retry
    DownloadItem retrying = with(State::downloading());
    retrying.nextRetryAt = QDateTime::currentDateTimeUtc().addSecs(-30); // past still counts
    // Set by hand, because with no bytes received the helper leaves progress at 0.
    retrying.progress = 0.3;
    // Bytes have arrived and a speed is known, but without a total no share can be shown, so the
    // row still reads as connecting and its bar is indeterminate.
    DownloadItem bytesNoTotal = with(State::downloading(), 5000, 0, 100);
    DownloadItem newWaitsForList = with(State::downloading());
    newWaitsForList.waitingForList = true;
    // Differs from the item above only in its bytes: 400 of 1000 give a filled bar, none give an
    // indeterminate one. Text and tone are the same for both.
    DownloadItem resumedWaitsForList = with(State::downloading(), 400, 1000);
    resumedWaitsForList.waitingForList = true;
    DownloadItem missing = with(State::completed(), 10, 10);
    missing.fileMissing = true;
    // Neither a size nor a finishing time is known, so the text is empty instead of showing a zero
    // size.
    DownloadItem doneBare = with(State::completed());
    DownloadItem doneFull = with(State::completed(), 2500000, 2500000);
    // Given in the same zone that is passed to Status::of(), so 9:05 comes back as 09:05. The size
    // before it counts in decimal units: 2,500,000 bytes are 2.5 megabytes.
    doneFull.finishedAt = QDateTime(QDate(2026, 12, 12), QTime(9, 5), kTehran);

    // The running case shows how the remaining time comes about: 100 less 12.5 megabytes leaves
    // 87.5, which at 1.25 megabytes a second takes 70 seconds, written as 1 minute and 10 seconds.
    const struct {
        const char *name;
        DownloadItem item;
        // Counts from 1 and appears only in the texts of the queued cases; the other cases pass 1
        // and do not show it.
        int position;
        const char *text;
        // The case with a countdown has an empty text: the status only flags it, and the wording
        // with the seconds comes from retryCountdownText().
        bool warning, countdown, dimmed;
        Status::Bar bar;
        // Also compared when there is no bar, where Primary is expected; a failed row therefore
        // has the warning tone but not the warning bar colour.
        Status::BarColor color;
    } cases[] = {
        {"queued", with(State::queued()), 1, "نوبت ۱", false, false, true, Status::Bar::None,
         Status::BarColor::Primary},
        {"queued third", with(State::queued()), 3, "نوبت ۳", false, false, true, Status::Bar::None,
         Status::BarColor::Primary},
        {"waiting for the network", waiting, 1, "منتظر اتصال به اینترنت…", true, false, false,
         Status::Bar::Fill, Status::BarColor::Warning},
        {"retry scheduled", retrying, 1, "", true, true, false, Status::Bar::Fill, Status::BarColor::Warning},
        {"new, waiting for its list", newWaitsForList, 1,
         "منتظر ذخیره‌ی فهرست دانلود‌ها…", true, false, false,
         Status::Bar::Indeterminate, Status::BarColor::Warning},
        {"resumed, waiting for its list", resumedWaitsForList, 1,
         "منتظر ذخیره‌ی فهرست دانلود‌ها…", true, false, false,
         Status::Bar::Fill, Status::BarColor::Warning},
        {"connecting", with(State::downloading()), 1, "در حال اتصال…", false, false, false,
         Status::Bar::Indeterminate, Status::BarColor::Primary},
        {"bytes without a total", bytesNoTotal, 1, "در حال اتصال…", false, false, false,
         Status::Bar::Indeterminate, Status::BarColor::Primary},
        {"running", with(State::downloading(), 12500000, 100000000, 1250000), 1,
         "۱۲٫۵ از ۱۰۰ مگابایت، ۱٫۲۵ مگابایت/ث، ۱ دقیقه و ۱۰ ثانیه", false, false, false, Status::Bar::Fill,
         Status::BarColor::Primary},
        {"paused", with(State::paused(), 42000000, 100000000), 1, "متوقف در ۴۲٪، ۴۲ از ۱۰۰ مگابایت", false,
         false, false, Status::Bar::Fill, Status::BarColor::Paused},
        {"file gone", missing, 1, "فایل دیگر روی دیسک نیست", false, false, true, Status::Bar::None,
         Status::BarColor::Primary},
        {"completed with nothing known", doneBare, 1, "", false, false, false, Status::Bar::None,
         Status::BarColor::Primary},
        {"completed", doneFull, 1, "۲٫۵ مگابایت، ۰۹:۰۵", false, false, false, Status::Bar::None,
         Status::BarColor::Primary},
        {"canceled", with(State::canceled()), 1, "لغو شد", false, false, true, Status::Bar::None,
         Status::BarColor::Primary},
        {"failed", with(State::failed("سرور پاسخ نداد.")), 1, "سرور پاسخ نداد.", true, false, false,
         Status::Bar::None, Status::BarColor::Primary},
    };
    for (const auto &c : cases) {
        const Status s = Status::of(c.item, c.position, kTehran);
        EXPECT_EQ(s.text, QString::fromUtf8(c.text)) << c.name;
        // Only tells the warning tone from any other one.
        EXPECT_EQ(s.tone == Status::Tone::Warning, c.warning) << c.name;
        EXPECT_EQ(s.countdown, c.countdown) << c.name;
        EXPECT_EQ(s.dimmed, c.dimmed) << c.name;
        EXPECT_EQ(s.bar, c.bar) << c.name;
        EXPECT_EQ(s.barColor, c.color) << c.name;
    }
}

TEST(DownloadRowStatus, FillIsClamped) {
    DownloadItem i = with(State::paused());
    // Out of range on purpose: -0.5 must give an empty bar and 1.7 a full one, and the percent
    // text must stop at 100 as well.
    i.progress = -0.5;
    EXPECT_EQ(Status::of(i, 1).fill, 0.0);
    i.progress = 1.7;
    EXPECT_EQ(Status::of(i, 1).fill, 1.0);
    EXPECT_EQ(Status::percentText(i), "۱۰۰٪");
}

TEST(DownloadRowStatus, SizesKeepOneUnitWhenBothShareIt) {
    // A total of 0 is unknown, so only the received size is given.
    EXPECT_EQ(Status::sizeText(with(State::paused(), 500, 0)), "۵۰۰ بایت");
    // Bytes and megabytes differ, so both units are written; in the next check both sizes are in
    // megabytes and the unit comes once, at the end.
    EXPECT_EQ(Status::sizeText(with(State::paused(), 500, 2000000)), "۵۰۰ بایت از ۲ مگابایت");
    EXPECT_EQ(Status::sizeText(with(State::paused(), 1500000, 2000000)), "۱٫۵ از ۲ مگابایت");
    // A negative count is shown as 0 bytes.
    EXPECT_EQ(Status::sizeText(with(State::paused(), -5, 2000)), "۰ بایت از ۲ کیلوبایت");
}

TEST(DownloadRowStatus, AttemptsText) {
    EXPECT_EQ(Status::attemptsText(0), "");
    // A single attempt is not worth a mention; the count appears from the second one on.
    EXPECT_EQ(Status::attemptsText(1), "");
    EXPECT_EQ(Status::attemptsText(2), "(۲ تلاش)");
    EXPECT_EQ(Status::attemptsText(3), "(۳ تلاش)");
}

TEST(DownloadRowStatus, RetryCountdownRoundsUp) {
    // Handed to the function as the current time, so the expected seconds do not depend on the
    // clock.
    const QDateTime now(QDate(2026, 12, 12), QTime(12, 0), QTimeZone::utc());
    const struct {
        // Any started second counts as a whole one: 12,300 ms give 13, an exact 12,000 give 12,
        // and 400 give 1, so a retry still ahead never shows 0 seconds. At 0 or below, the text
        // changes to retrying now and leaves the attempt out.
        qint64 msAhead;
        int attempt;
        const char *text;
    } cases[] = {
        {12300, 2, "قطع شد، تلاش دوباره در ۱۳ ثانیه (۲ از ۵)"},
        {12000, 2, "قطع شد، تلاش دوباره در ۱۲ ثانیه (۲ از ۵)"},
        {400, 1, "قطع شد، تلاش دوباره در ۱ ثانیه (۱ از ۵)"},
        {0, 1, "در حال تلاش دوباره…"},
        {-3500, 4, "در حال تلاش دوباره…"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Status::retryCountdownText(now.addMSecs(c.msAhead), c.attempt, now),
                  QString::fromUtf8(c.text))
            << c.msAhead;
}

// A screen reader hears one row as one item: name, version, state and, while it runs or waits
// paused, the percent.
TEST(DownloadRowStatus, SpokenNameSaysWhatTheRowIs) {
    DownloadItem running = with(State::downloading(), 39, 100);
    running.title = QStringLiteral("Lumina Photo");
    // The version's digits are spoken in Persian, while its dots stay as they are.
    running.version = QStringLiteral("3.2.1");
    EXPECT_EQ(Status::spokenName(running), QStringLiteral("Lumina Photo، نسخه‌ی ۳.۲.۱، در حال دانلود، ۳۹٪"));
    // No version is set here, so that part is left out together with its separator; the empty
    // version of the queued item below is treated the same way.
    DownloadItem paused = with(State::paused(), 50, 100);
    paused.title = QStringLiteral("کدنویس");
    EXPECT_EQ(Status::spokenName(paused), QStringLiteral("کدنویس، متوقف شده، ۵۰٪"));
    DownloadItem queued = with(State::queued());
    queued.title = QStringLiteral("A");
    queued.version = QStringLiteral("");
    EXPECT_EQ(Status::spokenName(queued), QStringLiteral("A، در صف"));
    // Progress is 1 here, but a finished download is spoken without a percent.
    DownloadItem done = with(State::completed(), 10, 10);
    done.title = QStringLiteral("A");
    EXPECT_EQ(Status::spokenName(done), QStringLiteral("A، دانلود شده"));
    // The state stays completed; the absent file is added after it, not put in its place.
    done.fileMissing = true;
    EXPECT_EQ(Status::spokenName(done), QStringLiteral("A، دانلود شده، فایل دیگر روی دیسک نیست"));
    DownloadItem canceled = with(State::canceled());
    canceled.title = QStringLiteral("A");
    EXPECT_EQ(Status::spokenName(canceled), QStringLiteral("A، لغو شده"));
}
