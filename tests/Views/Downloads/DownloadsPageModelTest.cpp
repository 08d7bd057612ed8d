// The downloads page's model: visible rows, sections per filter, counts, day titles and the
// header's summary line.

#include "Views/Downloads/DownloadsPageModel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using Model = DownloadsPageModel;
using Filter = DownloadsPageModel::Filter;
using Kind = DownloadsPageModel::Kind;
using State = DownloadState;

namespace {

// The clock and time zone are handed to the model as arguments, so the tests fix both here and
// every expected day, age and title stays the same whatever the machine's date or zone. Items are
// built relative to kNow by item(), put in a list newest first as the manager would, and the
// results are compared by id.
const QTimeZone kTehran("Asia/Tehran");
// Noon of 21 Azar 1405 in Tehran.
const QDateTime kNow(QDate(2026, 12, 12), QTime(12, 0), kTehran);

// Builds a list entry whose end lies endedSecondsAgo before kNow. The id is new on each call, so
// two items with the same slug and version share a folding key yet can still be told apart in the
// expected rows.
DownloadItem item(const QString &slug, State state, std::optional<QString> version = QStringLiteral("1.0"),
                  qint64 endedSecondsAgo = 60) {
    DownloadItem i;
    i.id = QUuid::createUuid();
    i.slug = slug;
    i.title = slug;
    i.version = std::move(version);
    i.state = std::move(state);
    // Creation is put ten seconds before the end: an item that ended 86400 seconds ago was created
    // 86410 seconds ago. A test on the one-day limit therefore also shows which of the two times
    // is being measured.
    i.createdAt = kNow.addSecs(-endedSecondsAgo - 10);
    // Only completed and canceled items get an end time here. For a failed, queued, paused or
    // running item endedSecondsAgo moves nothing but createdAt.
    if (i.state.isCompleted() || i.state.isCanceled())
        i.finishedAt = kNow.addSecs(-endedSecondsAgo);
    return i;
}

// Reduces sections to their ids in order, so one comparison checks which sections exist, their
// order and that there are no extra ones.
QStringList ids(const QList<Model::Section> &sections) {
    QStringList out;
    for (const auto &s : sections)
        out << s.id;
    return out;
}

// Keeps the row order, since the tests check the order as well as the choice of rows.
QList<QUuid> rowIds(const QList<Model::Row> &rows) {
    QList<QUuid> out;
    for (const auto &r : rows)
        out << r.id();
    return out;
}

} // namespace

// Checks the raw value both ways, so a filter turned into text comes back as the same filter. The
// lookup is exact: "All" with a capital and the empty string give no filter instead of falling
// back to one.
TEST(DownloadsPageModel, FilterRawValuesAndTitles) {
    const struct {
        Filter filter;
        const char *raw;
        const char *title;
    } cases[] = {{Filter::All, "all", "همه"},
                 {Filter::Active, "active", "فعال"},
                 {Filter::Completed, "completed", "تکمیل‌شده"},
                 {Filter::Failed, "failed", "ناموفق"}};
    for (const auto &c : cases) {
        EXPECT_EQ(Model::rawValue(c.filter), QString::fromUtf8(c.raw));
        EXPECT_EQ(Model::title(c.filter), QString::fromUtf8(c.title));
        EXPECT_EQ(Model::filterFromRawValue(QString::fromUtf8(c.raw)), c.filter);
    }
    EXPECT_FALSE(Model::filterFromRawValue("All"));
    EXPECT_FALSE(Model::filterFromRawValue(""));
}

// Slug and version together form the key. Going from newest to oldest, a completed, canceled or
// queued item hides older failed or canceled ones of its key, while a failed item only gathers
// older failures. Completed and live items are not hidden by a newer item of the same key.
TEST(DownloadsPageModel, VisibleRowsFoldHideAndAge) {
    // Each case: the manager's list (newest first) and the ids expected, with their attempts.
    struct Case {
        const char *name;
        QList<DownloadItem> tasks;
        QList<int> visible; // indexes into tasks
        // Attempts count only the failures folded into a row: three failures give 3, but a
        // completed item above two hidden failures still gives 1.
        QList<int> attempts;
    };
    const auto f = [](const char *slug = "a") { return item(slug, State::failed("خطا")); };
    const auto d = [](const char *slug = "a") { return item(slug, State::completed()); };
    const auto c = [](const char *slug = "a", qint64 ago = 60) {
        return item(slug, State::canceled(), QStringLiteral("1.0"), ago);
    };
    // Without an end time the age is taken from createdAt, here 86401 seconds ago, one second past
    // the limit, so the row goes.
    DownloadItem canceledNoEnd = c();
    canceledNoEnd.finishedAt.reset();
    canceledNoEnd.createdAt = kNow.addSecs(-86401);
    // The age is compared in milliseconds. Cut to whole seconds, 86400.5 would become 86400, which
    // is exactly one day and still shows.
    DownloadItem canceledHalfOver = c();
    canceledHalfOver.finishedAt = kNow.addMSecs(-86400500);

    const std::vector<Case> cases = {
        {"three failed fold into one row showing the newest", {f(), f(), f()}, {0}, {3}},
        {"completed newer than failed hides them", {d(), f(), f()}, {0}, {1}},
        {"failed newer than completed both show", {f(), d()}, {0, 1}, {1, 1}},
        {"two completed both show", {d(), d()}, {0, 1}, {1, 1}},
        {"canceled exactly one day ago shows", {c("a", 86400)}, {0}, {1}},
        {"canceled a moment over a day is gone", {c("a", 86401)}, {}, {}},
        {"canceled half a second over a day is gone", {canceledHalfOver}, {}, {}},
        {"canceled without an end time ages from creation", {canceledNoEnd}, {}, {}},
        {"two canceled within the day: the newer", {c(), c()}, {0}, {1}},
        {"canceled older than queued is hidden", {item("a", State::queued()), c()}, {0}, {1}},
        {"failed does not claim: older canceled shows", {f(), c()}, {0, 1}, {1, 1}},
        {"canceled newer than failed hides them", {c(), f(), f()}, {0}, {1}},
        {"other slugs and versions are apart",
         {f("a"), f("b"), item("a", State::failed("x"), QStringLiteral("2.0"))},
         {0, 1, 2},
         {1, 1, 1}},
        {"absent and empty version are one key",
         {item("a", State::failed("x"), std::nullopt), item("a", State::failed("x"), QString())},
         {0},
         {2}},
        {"two live items of one key both show",
         {item("a", State::downloading()), item("a", State::paused())},
         {0, 1},
         {1, 1}},
        {"empty list", {}, {}, {}},
    };
    for (const Case &k : cases) {
        const auto rows = Model::visibleRows(k.tasks, kNow);
        // The expected ids are looked up from the indexes, so a folded row must carry the id of
        // its newest item and not just any item with the same key.
        QList<QUuid> expected;
        for (int i : k.visible)
            expected << k.tasks[i].id;
        EXPECT_EQ(rowIds(rows), expected) << k.name;
        QList<int> attempts;
        for (const auto &r : rows)
            attempts << r.attempts;
        EXPECT_EQ(attempts, k.attempts) << k.name;
    }
}

// All eight slugs differ, so nothing folds and each item gives one row. With kNow at noon, the
// ends fall at 11:00 and 10:00 today and at noon yesterday; the canceled item is two hours old and
// so still visible.
TEST(DownloadsPageModel, SectionsAndCountsPerFilter) {
    DownloadItem downloading = item("d", State::downloading());
    DownloadItem queuedNew = item("q2", State::queued());
    DownloadItem paused = item("p", State::paused());
    DownloadItem queuedOld = item("q1", State::queued());
    DownloadItem failed = item("f", State::failed("خطا"));
    DownloadItem doneToday = item("t", State::completed(), QStringLiteral("1"), 3600);
    DownloadItem canceledToday = item("c", State::canceled(), QStringLiteral("1"), 7200);
    DownloadItem doneYesterday = item("y", State::completed(), QStringLiteral("1"), 86400);
    const QList<DownloadItem> tasks{downloading, queuedNew, paused,        queuedOld,
                                    failed,      doneToday, canceledToday, doneYesterday};

    const Model all(tasks, Filter::All, kNow, kTehran);
    // A day section's id holds the epoch second at which that day starts in the given zone. For 12
    // December in Tehran that is 20:30 UTC on the 11th, so a UTC midnight would give another id.
    const QDateTime todayStart = QDate(2026, 12, 12).startOfDay(kTehran);
    const QDateTime yesterdayStart = QDate(2026, 12, 11).startOfDay(kTehran);
    const QString today = "day-" + QString::number(todayStart.toSecsSinceEpoch());
    const QString yesterday = "day-" + QString::number(yesterdayStart.toSecsSinceEpoch());
    EXPECT_EQ(ids(all.sections()), (QStringList{"active", "queued", "attention", today, yesterday}));
    EXPECT_EQ(all.sections()[0].title, "در حال دانلود");
    EXPECT_EQ(all.sections()[0].kind, Kind::Active);
    // A paused download stays in the active section beside the running one, in list order; only
    // queued items are split off.
    EXPECT_EQ(rowIds(all.sections()[0].rows), (QList<QUuid>{downloading.id, paused.id}));
    EXPECT_EQ(all.sections()[1].title, "در صف");
    EXPECT_EQ(all.sections()[1].kind, Kind::Queued);
    // The manager lists newest first; the queue reads oldest first.
    EXPECT_EQ(rowIds(all.sections()[1].rows), (QList<QUuid>{queuedOld.id, queuedNew.id}));
    EXPECT_EQ(all.sections()[2].title, "نیاز به توجه");
    EXPECT_EQ(all.sections()[2].kind, Kind::Attention);
    EXPECT_EQ(all.sections()[3].title, "امروز");
    // Under the All filter a canceled item sits in its day together with the completed ones. It
    // gets a section of its own only under Failed.
    EXPECT_EQ(rowIds(all.sections()[3].rows), (QList<QUuid>{doneToday.id, canceledToday.id}));
    EXPECT_EQ(all.sections()[4].title, "دیروز");
    // The attention section comes earlier but is not history, so the first id returned is that of
    // the first day.
    EXPECT_EQ(all.firstHistoryID(), today);

    // Counts cover the whole list whichever filter is chosen, so the tabs keep their numbers when
    // one is picked. The rows shown must add up to the chosen filter's count: for Failed, one
    // under attention and one canceled make 2.
    for (Filter filter : Model::allFilters) {
        const Model m(tasks, filter, kNow, kTehran);
        EXPECT_EQ(m.count(Filter::All), 8);
        EXPECT_EQ(m.count(Filter::Active), 4);
        EXPECT_EQ(m.count(Filter::Completed), 2);
        EXPECT_EQ(m.count(Filter::Failed), 2);
        int rows = 0;
        for (const auto &s : m.sections())
            rows += int(s.rows.size());
        EXPECT_EQ(rows, m.count(filter)) << Model::rawValue(filter).toStdString();
    }
    EXPECT_EQ(all.count(Filter::All),
              all.count(Filter::Active) + all.count(Filter::Completed) + all.count(Filter::Failed));

    // The active and queued sections are not history, so there is no first history id at all,
    // rather than an empty one.
    const Model active(tasks, Filter::Active, kNow, kTehran);
    EXPECT_EQ(ids(active.sections()), (QStringList{"active", "queued"}));
    EXPECT_FALSE(active.firstHistoryID());

    const Model completed(tasks, Filter::Completed, kNow, kTehran);
    EXPECT_EQ(ids(completed.sections()), (QStringList{today, yesterday}));
    // Today's section keeps its id under this filter but loses the canceled item, leaving one row.
    EXPECT_EQ(rowIds(completed.sections()[0].rows), (QList<QUuid>{doneToday.id}));

    const Model failedOnly(tasks, Filter::Failed, kNow, kTehran);
    EXPECT_EQ(ids(failedOnly.sections()), (QStringList{"attention", "canceled"}));
    EXPECT_EQ(failedOnly.sections()[1].title, "لغوشده");
    EXPECT_EQ(failedOnly.sections()[1].kind, Kind::History);
    EXPECT_EQ(failedOnly.firstHistoryID(), "canceled");
}

// Sections without rows are left out, so an empty list or a filter that matches nothing gives no
// sections, while the counts still describe the full list.
TEST(DownloadsPageModel, EmptyAndOneSidedLists) {
    const Model empty({}, Filter::All, kNow, kTehran);
    EXPECT_TRUE(empty.sections().isEmpty());
    for (Filter filter : Model::allFilters)
        EXPECT_EQ(empty.count(filter), 0);
    EXPECT_FALSE(empty.firstHistoryID());

    const QList<DownloadItem> history{item("a", State::completed()), item("b", State::canceled())};
    const Model nothingActive(history, Filter::Active, kNow, kTehran);
    EXPECT_TRUE(nothingActive.sections().isEmpty());
    EXPECT_EQ(nothingActive.count(Filter::All), 2);
    EXPECT_EQ(nothingActive.count(Filter::Completed), 1);
    EXPECT_EQ(nothingActive.count(Filter::Failed), 1);

    // With no failed item the attention section is missing and the canceled one comes first.
    const Model canceledOnly({item("b", State::canceled())}, Filter::Failed, kNow, kTehran);
    ASSERT_EQ(ids(canceledOnly.sections()), QStringList{"canceled"});
    EXPECT_EQ(canceledOnly.firstHistoryID(), "canceled");
}

TEST(DownloadsPageModel, DaysFollowFirstMeetingNotDateOrder) {
    // Today, then an earlier day, then yesterday: the list's order decides.
    const QList<DownloadItem> tasks{item("a", State::completed(), QStringLiteral("1"), 60),
                                    item("b", State::completed(), QStringLiteral("1"), 11 * 86400),
                                    item("c", State::completed(), QStringLiteral("1"), 86400),
                                    item("d", State::completed(), QStringLiteral("1"), 120)};
    // The fourth item ended two minutes ago and joins the section opened by the first, so four
    // rows give three days. The second ended eleven days before 21 Azar, hence 10 Azar, and stays
    // ahead of yesterday because it was met first.
    const auto days = Model::byDay(Model::visibleRows(tasks, kNow), kNow, kTehran);
    ASSERT_EQ(days.size(), 3);
    EXPECT_EQ(days[0].title, "امروز");
    EXPECT_EQ(days[0].rows.size(), 2);
    EXPECT_EQ(days[1].title, "۱۰ آذر");
    EXPECT_EQ(days[2].title, "دیروز");
    for (const auto &d : days)
        EXPECT_EQ(d.kind, Kind::History);
}

// Today and yesterday are calendar days, not spans of 24 hours: 23:59 today lies after kNow and is
// still today, and 00:00 yesterday is 36 hours back and still yesterday. Older dates get the
// Persian day and month without a year, even when they fall in the previous Persian year.
TEST(DownloadsPageModel, DayTitlesInTheCalendarsZone) {
    const struct {
        QDateTime date;
        const char *title;
    } cases[] = {
        {QDateTime(QDate(2026, 12, 12), QTime(0, 0), kTehran), "امروز"},
        {QDateTime(QDate(2026, 12, 12), QTime(23, 59), kTehran), "امروز"},
        {QDateTime(QDate(2026, 12, 11), QTime(23, 59), kTehran), "دیروز"},
        {QDateTime(QDate(2026, 12, 11), QTime(0, 0), kTehran), "دیروز"},
        {QDateTime(QDate(2026, 12, 10), QTime(23, 59), kTehran), "۱۹ آذر"},
        {QDateTime(QDate(2026, 3, 21), QTime(12, 0), kTehran), "۱ فروردین"},
        {QDateTime(QDate(2025, 12, 22), QTime(12, 0), kTehran), "۱ دی"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Model::dayTitle(c.date, kNow, kTehran), QString::fromUtf8(c.title))
            << c.date.toString(Qt::ISODate).toStdString();

    // 21:00 UTC on the 11th is already the 12th in Tehran.
    const QDateTime lateUtc(QDate(2026, 12, 11), QTime(21, 0), QTimeZone::utc());
    // The same instant changes title with the zone: 21:00 UTC is 00:30 on the 12th in Tehran,
    // while in UTC it is still the 11th and kNow is 08:30 on the 12th.
    EXPECT_EQ(Model::dayTitle(lateUtc, kNow, kTehran), "امروز");
    EXPECT_EQ(Model::dayTitle(lateUtc, kNow, QTimeZone::utc()), "دیروز");
}

// While something downloads, the line gives the number running, then the summed speed if above
// zero, then the time left if a total is known; queued items are not mentioned. Remaining times
// are worked out per download and the longest is shown: 30000 bytes at 1000 a second take 30
// seconds, 90000 take 90, so the line says 1 minute 30. Speeds are added before cutting: 0.6 and
// 0.6 make 1.2, shown as 1 byte, where cutting each first would give 0.
TEST(DownloadsPageModel, SummaryLine) {
    const auto running = [](double speed, qint64 total, qint64 received) {
        DownloadItem i = item("r", State::downloading());
        i.bytesPerSecond = speed;
        i.totalBytes = total;
        i.receivedBytes = received;
        return i;
    };
    const struct {
        const char *name;
        QList<DownloadItem> tasks;
        const char *line;
    } cases[] = {
        {"nothing", {}, "دانلود فعالی ندارید"},
        {"history only",
         {item("a", State::completed()), item("b", State::canceled())},
         "دانلود فعالی ندارید"},
        // Active, though nothing downloads: what waits is said.
        {"paused and queued",
         {item("a", State::paused()), item("b", State::queued()), item("c", State::paused())},
         "۱ در صف، ۲ متوقف"},
        {"three queued",
         {item("a", State::queued()), item("b", State::queued()), item("c", State::queued())},
         "۳ در صف"},
        {"two at speed 0",
         {running(0, 100, 10), running(0, 0, 0), item("q", State::queued())},
         "۲ در حال دانلود"},
        {"speed without a total", {running(1500, 0, 100)}, "۱ در حال دانلود، ۱٫۵ کیلوبایت/ث"},
        {"longest remaining time wins",
         {running(1000, 40000, 10000), running(1000, 100000, 10000)},
         "۲ در حال دانلود، ۲ کیلوبایت/ث، حدود ۱ دقیقه و ۳۰ ثانیه تا پایان"},
        {"speed sum is cut to whole bytes",
         {running(0.6, 0, 0), running(0.6, 0, 0)},
         "۲ در حال دانلود، ۱ بایت/ث"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Model::summary(c.tasks), QString::fromUtf8(c.line)) << c.name;
    // Downloads asked for and still looked up are not in the list: the page counts them.
    EXPECT_EQ(Model::summary({}, {0, 2, 0}), "۲ در انتظار سرور");
}
