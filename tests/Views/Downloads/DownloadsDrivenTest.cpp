// The downloads page as a user drives it: the real view and the cancel sheet in a window,
// offscreen, downloads from the stand-in service (one throttled, one failing), and mouse clicks
// and keys on the rows' controls while the transfers tick.

#include "DownloadsPageWindow.h"
#include "QuickItems.h"
#include "StandInService.h"
#include "StandInSignIn.h"
#include "Views/Downloads/DownloadsPage.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using Kind = DownloadState::Kind;

class DownloadsDriven : public ::testing::Test, public DownloadsPageWindow {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        open(svc, QStringLiteral("CancelDownloadSheet {}"));
    }

    void TearDown() override {
        close();
        deletePostponed();
    }

    QUuid start(const QString &slug) { return DownloadsPageWindow::start(svc, slug); }

    Kind kind(const QUuid &id) { return downloads().item(id)->state.kind(); }

    QQuickItem *shown(const QString &name) { return findShown(window->contentItem(), name); }

    QQuickItem *row(const QUuid &id) { return shown("downloadRow_" + id.toString(QUuid::WithoutBraces)); }

    QString status(const QUuid &id) {
        QQuickItem *label = findShown(row(id), QStringLiteral("rowStatus"));
        return label ? label->property("text").toString() : QStringLiteral("<no row>");
    }

    QStringList tabLabels() {
        QStringList out;
        for (const QVariant &tab : page->tabs())
            out << tab.toMap().value(QStringLiteral("label")).toString();
        return out;
    }

    QPoint centre(QQuickItem *item) {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }

    // The pointer over the row (some controls show only then), then the control's own item.
    QQuickItem *control(const QUuid &id, const QString &action) {
        QQuickItem *r = row(id);
        if (!r)
            return nullptr;
        QTest::mouseMove(window.get(), r->mapToScene(QPointF(r->width() / 2, r->height() / 2)).toPoint());
        // The controls the pointer brought laid out in their row.
        EXPECT_TRUE(nextFrame(window.get()));
        return findShown(row(id), "rowControl_" + action);
    }

    void click(QQuickItem *item) {
        ASSERT_TRUE(item);
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, centre(item));
        ASSERT_TRUE(nextFrame(window.get()));
    }

    StandInService svc;
};

} // namespace

TEST_F(DownloadsDriven, PauseResumeRetryTrashAndCancelFromThePage) {
    Answer slow;
    slow.options = {{"bytesPerSecond", 12000}};
    ASSERT_TRUE(svc.script("GET /files/slow/*", QList<Answer>{slow, slow}));
    ASSERT_TRUE(svc.script("GET /files/broken/*", Answer::withStatus(404)));
    ASSERT_TRUE(shown(QStringLiteral("downloadsEmptyState")));
    // The empty state stands in the middle of the page, not at its reading edge.
    {
        QQuickItem *title = shown(QStringLiteral("downloadsEmptyTitle"));
        ASSERT_TRUE(title);
        const double middle = title->mapToScene({title->width() / 2, 0}).x();
        EXPECT_NEAR(middle, window->width() / 2.0, 30);
    }

    const QUuid slowId = start(QStringLiteral("slow"));
    const QUuid brokenId = start(QStringLiteral("broken"));
    ASSERT_TRUE(waitUntil([&] { return kind(brokenId) == Kind::Failed; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return downloads().item(slowId)->receivedBytes > 0 && row(slowId); }, 10000));

    // Both rows show and the tabs count them (changes from elsewhere reach the page in the next
    // frame).
    const QStringList bothCounted{"همه ۲", "فعال ۱", "تکمیل‌شده", "ناموفق ۱"};
    EXPECT_TRUE(waitUntil([&] { return row(brokenId) && tabLabels() == bothCounted; }, 3000))
        << tabLabels().join(QStringLiteral(", ")).toStdString();
    EXPECT_FALSE(shown(QStringLiteral("downloadsEmptyState")));
    // The row's text follows the list at the display's pace, not at once.
    EXPECT_TRUE(waitUntil([&] { return status(slowId).contains(" از "); }, 3000))
        << status(slowId).toStdString();

    // Pause: pressed, held while progress ticks redraw the row, released. The button under the
    // pointer is the one pressed.
    QQuickItem *pause = control(slowId, QStringLiteral("pause"));
    ASSERT_TRUE(pause);
    const auto shownProgress = [&] {
        QQuickItem *r = row(slowId);
        return r ? r->property("ringProgress").toDouble() : -1.0;
    };
    const double shownBefore = shownProgress();
    QTest::mousePress(window.get(), Qt::LeftButton, Qt::NoModifier, centre(pause));
    ASSERT_TRUE(waitUntil([&] { return shownProgress() > shownBefore; }, 5000));
    ASSERT_TRUE(nextFrame(window.get()));
    QTest::mouseRelease(window.get(), Qt::LeftButton, Qt::NoModifier, centre(pause));
    ASSERT_TRUE(waitUntil([&] { return kind(slowId) == Kind::Paused; }, 3000));
    ASSERT_TRUE(waitUntil([&] { return status(slowId).startsWith("متوقف در "); }, 3000))
        << status(slowId).toStdString();

    click(control(slowId, QStringLiteral("resume")));
    EXPECT_EQ(kind(slowId), Kind::Downloading);

    // Retry the failed one: this time the file arrives, and its row turns into a finished one.
    click(control(brokenId, QStringLiteral("retryOrResume")));
    ASSERT_TRUE(waitUntil([&] { return kind(brokenId) == Kind::Completed; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return control(brokenId, QStringLiteral("open")) != nullptr; }, 3000));
    EXPECT_EQ(tabLabels(), (QStringList{"همه ۲", "فعال ۱", "تکمیل‌شده ۱", "ناموفق"}));

    // The Trash refuses the file: the row stays and a warning says so; then it takes it.
    const auto trashFromMenu = [&] {
        QQuickItem *r = row(brokenId);
        ASSERT_TRUE(r);
        QPointer<QObject> menu = r->findChild<QObject *>(QStringLiteral("rowMenu"));
        ASSERT_TRUE(menu);
        QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, centre(r));
        ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
        click(shown(QStringLiteral("rowMenu_moveToTrash")));
        ASSERT_TRUE(waitUntil([&] { return !menu || !menu->property("visible").toBool(); }));
    };
    objects->workspace.trashSucceeds = false;
    trashFromMenu();
    EXPECT_TRUE(downloads().item(brokenId));
    EXPECT_TRUE(row(brokenId));
    EXPECT_EQ(objects->state->notice(),
              Notice::message(QStringLiteral("انتقال فایل به سطل زباله ممکن نشد."), Notice::Kind::warning));
    objects->workspace.trashSucceeds = true;
    trashFromMenu();
    EXPECT_FALSE(downloads().item(brokenId));
    EXPECT_FALSE(row(brokenId));
    EXPECT_EQ(tabLabels(), (QStringList{"همه ۱", "فعال ۱", "تکمیل‌شده", "ناموفق"}));

    // The cancel ring asks first; Escape keeps the download going.
    click(control(slowId, QStringLiteral("confirmCancel")));
    ASSERT_TRUE(shown(QStringLiteral("keepDownloading")));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    ASSERT_TRUE(nextFrame(window.get()));
    EXPECT_FALSE(objects->state->cancelConfirmation().has_value());
    EXPECT_EQ(kind(slowId), Kind::Downloading);

    // Asked again and confirmed: the download stops and says so.
    click(control(slowId, QStringLiteral("confirmCancel")));
    click(shown(QStringLiteral("cancelDownload")));
    EXPECT_EQ(kind(slowId), Kind::Canceled);
    ASSERT_TRUE(waitUntil([&] { return status(slowId) == "لغو شد"; }, 3000)) << status(slowId).toStdString();
    // A canceled download counts under the failed tab.
    EXPECT_EQ(tabLabels(), (QStringList{"همه ۱", "فعال", "تکمیل‌شده", "ناموفق ۱"}));
    EXPECT_EQ(page->summary(), "دانلود فعالی ندارید");

    // The filter tabs narrow the page: nothing is active any more. (The tabs' buttons were made
    // anew for the new counts: they are pressed once laid out.)
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem *segment = shown(QStringLiteral("segment_active"));
            return segment && segment->width() > 0;
        },
        3000));
    click(shown(QStringLiteral("segment_active")));
    EXPECT_EQ(page->filter(), "active");
    EXPECT_FALSE(row(slowId));
    QQuickItem *empty = shown(QStringLiteral("downloadsEmptyTitle"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->property("text").toString(), "موردی در این بخش نیست");
}

// The download folder's chooser is titled in Persian.
TEST_F(DownloadsDriven, TheFolderChooserHasAPersianTitle) {
    QObject *chooser = window->findChild<QObject *>(QStringLiteral("folderDialog"));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->property("title").toString(), QStringLiteral("انتخاب پوشه\u200cی دانلود"));
}

// While the pointer rests on the list, a download that ends leaves every row where it was (its
// own row shows it ended), so a click aimed at its stop ring cannot land on another section's
// "remove all"; once the pointer leaves, the finished download moves to its section.
TEST_F(DownloadsDriven, ARowUnderThePointerStaysPutWhenADownloadEnds) {
    // Held for longer than a loaded machine takes to look.
    page->setHoldLimitMs(600000);
    ASSERT_TRUE(svc.script("GET /files/broken/*", Answer::withStatus(404)));
    Answer pausing;
    pausing.stallAfterBytes = 100000;
    pausing.stallMs = 3000;
    ASSERT_TRUE(svc.script("GET /files/ending/*", pausing));
    const QUuid brokenId = start(QStringLiteral("broken"));
    ASSERT_TRUE(waitUntil([&] { return kind(brokenId) == Kind::Failed; }, 10000));
    const QUuid endingId = start(QStringLiteral("ending"));
    // The pointer over its row while it downloads: the stop ring shows (looked for at the event
    // loop's pace, not a frame's, so that a slow machine does not miss the download's stall),
    // then stands laid out.
    QQuickItem *ring = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            QQuickItem *r = kind(endingId) == Kind::Downloading ? row(endingId) : nullptr;
            if (!r)
                return false;
            QTest::mouseMove(window.get(), centre(r));
            ring = findShown(r, QStringLiteral("rowControl_confirmCancel"));
            return ring != nullptr;
        },
        10000));
    ASSERT_TRUE(nextFrame(window.get()));
    ASSERT_EQ(ring, findShown(row(endingId), QStringLiteral("rowControl_confirmCancel")));
    QQuickItem *clearAll = shown(QStringLiteral("sectionAction_attention"));
    ASSERT_TRUE(clearAll);
    const QPoint aim = centre(ring);
    const QPointF rowAt = row(endingId)->mapToScene(QPointF(0, 0));
    const QPointF clearAllAt = clearAll->mapToScene(QPointF(0, 0));
    QTest::mouseMove(window.get(), aim);

    // The download ends while the pointer hovers there (the hand never quite still): its row
    // says so, and nothing moves.
    int jiggle = 0;
    const auto aiming = [&] { QTest::mouseMove(window.get(), aim + QPoint(++jiggle % 2, 0)); };
    ASSERT_TRUE(waitUntil(
        [&] {
            aiming();
            return kind(endingId) == Kind::Completed;
        },
        10000));
    ASSERT_TRUE(waitUntil(
        [&] {
            aiming();
            return findShown(row(endingId), QStringLiteral("rowControl_open")) != nullptr;
        },
        3000));
    EXPECT_EQ(row(endingId)->mapToScene(QPointF(0, 0)), rowAt);
    ASSERT_TRUE(shown(QStringLiteral("sectionAction_attention")));
    EXPECT_EQ(shown(QStringLiteral("sectionAction_attention"))->mapToScene(QPointF(0, 0)), clearAllAt);
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, aim);
    ASSERT_TRUE(nextFrame(window.get())); // the click has been handled
    EXPECT_TRUE(downloads().item(brokenId)) << "the failed download was removed";

    // The pointer leaves the list: the finished download goes to today's history.
    QTest::mouseMove(window.get(), QPoint(window->width() / 2, window->height() - 5));
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("downloadSection_active")); }, 3000));
    ASSERT_TRUE(nextFrame(window.get())); // the list laid out anew
    ASSERT_TRUE(row(endingId));
    EXPECT_NE(row(endingId)->mapToScene(QPointF(0, 0)), rowAt);
}

// The page's menus as a user meets them: the concurrency limit already chosen stays ticked when
// chosen again, and a row's menu draws its dividers between the groups.
TEST_F(DownloadsDriven, TheMenusKeepTheChosenLimitAndDrawTheirDividers) {
    QObject *more = window->findChild<QObject *>(QStringLiteral("downloadsMoreMenuPopup"));
    ASSERT_TRUE(more);
    const auto choose = [&](const QString &entry) {
        click(shown(QStringLiteral("downloadsMoreMenu")));
        ASSERT_TRUE(waitUntil([&] { return more->property("opened").toBool(); }));
        click(shown(entry));
        ASSERT_TRUE(waitUntil([&] { return !more->property("visible").toBool(); }));
    };
    const int limit = DownloadsPage::concurrencyChoices()[1].toMap().value(QStringLiteral("value")).toInt();
    choose(QStringLiteral("concurrency_1"));
    EXPECT_EQ(downloads().maxConcurrentDownloads(), limit);
    for (int again = 0; again < 2; ++again) {
        choose(QStringLiteral("concurrency_1"));
        EXPECT_EQ(downloads().maxConcurrentDownloads(), limit);
        QQuickItem *entry = window->findChild<QQuickItem *>(QStringLiteral("concurrency_1"));
        ASSERT_TRUE(entry);
        EXPECT_TRUE(entry->property("checked").toBool()) << "chosen again, " << again;
        EXPECT_FALSE(
            window->findChild<QQuickItem *>(QStringLiteral("concurrency_0"))->property("checked").toBool());
    }

    ASSERT_TRUE(svc.script("GET /files/broken/*", Answer::withStatus(404)));
    const QUuid brokenId = start(QStringLiteral("broken"));
    ASSERT_TRUE(waitUntil([&] { return kind(brokenId) == Kind::Failed && row(brokenId); }, 10000));
    QQuickItem *r = row(brokenId);
    QObject *menu = r->findChild<QObject *>(QStringLiteral("rowMenu"));
    ASSERT_TRUE(menu);
    QTest::mouseClick(window.get(), Qt::RightButton, Qt::NoModifier, centre(r));
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    ASSERT_TRUE(nextFrame(window.get()));
    // The menu's entries as shown, in the popups' layer of the window.
    QList<QQuickItem *> entries;
    const std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
        if (!at->isVisible())
            return;
        if (at->objectName() == QStringLiteral("rowMenuDivider"))
            entries.append(at);
        for (QQuickItem *child : at->childItems())
            collect(child);
    };
    collect(window->contentItem());
    int dividers = 0;
    for (QQuickItem *entry : entries) {
        ++dividers;
        EXPECT_GT(entry->height(), 0);
        QQuickItem *line = findShown(entry, QStringLiteral("rowMenuDividerLine"));
        ASSERT_TRUE(line);
        EXPECT_GT(line->width(), entry->width() / 2);
        EXPECT_FALSE(entry->isEnabled()) << "a divider cannot be chosen";
    }
    EXPECT_GE(dividers, 1);
    QTest::keyClick(window.get(), Qt::Key_Escape);
}

// A pointer that rests on a finished row's "باز کردن" keeps that row under it while another
// download ends (within the hold's limit, here longer than the case): the click opens the file it
// was aimed at. The click lets the layout go, and the download that ended moves to its section.
TEST_F(DownloadsDriven, ARestingPointerKeepsItsRowUntilItClicks) {
    page->setHoldLimitMs(600000);
    const QUuid doneId = start(QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return kind(doneId) == Kind::Completed; }, 10000));
    Answer pausing;
    pausing.stallAfterBytes = 100000;
    pausing.stallMs = 5000;
    ASSERT_TRUE(svc.script("GET /files/ending/*", pausing));
    const QUuid endingId = start(QStringLiteral("ending"));
    ASSERT_TRUE(waitUntil(
        [&] {
            return kind(endingId) == Kind::Downloading && downloads().item(endingId)->receivedBytes > 0 &&
                   row(endingId) && row(doneId);
        },
        10000));
    QQuickItem *open = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (open = control(doneId, QStringLiteral("open"))) != nullptr; }, 3000));
    ASSERT_TRUE(nextFrame(window.get()));
    open = findShown(row(doneId), QStringLiteral("rowControl_open"));
    ASSERT_TRUE(open);
    const QPoint aim = centre(open);
    const QPointF rowAt = row(doneId)->mapToScene(QPointF(0, 0));
    QTest::mouseMove(window.get(), aim);

    // The pointer stays where it is, not moving at all, until the other download has ended and
    // its row says so.
    ASSERT_TRUE(waitUntil([&] { return kind(endingId) == Kind::Completed; }, 15000));
    ASSERT_TRUE(waitUntil(
        [&] {
            return findShown(row(endingId), QStringLiteral("rowStatus")) &&
                   !status(endingId).contains(" از ");
        },
        3000));
    ASSERT_TRUE(nextFrame(window.get()));
    EXPECT_EQ(row(doneId)->mapToScene(QPointF(0, 0)), rowAt);
    EXPECT_TRUE(shown(QStringLiteral("downloadSection_active")));

    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, aim);
    ASSERT_TRUE(nextFrame(window.get()));
    ASSERT_EQ(objects->workspace.opened.size(), 1);
    EXPECT_EQ(objects->workspace.opened.first(), *downloads().item(doneId)->localURL);
    // The click let the layout go, the pointer still over the list.
    ASSERT_TRUE(waitUntil([&] { return !shown(QStringLiteral("downloadSection_active")); }, 3000));
    EXPECT_FALSE(page->holdLayout());
}

// «دریافت» while the service takes its time over the item's details: the download's row shows at
// once, saying what it waits for, in place of the empty page; cancelled from its row it goes,
// and the answer that comes later adds nothing. Asked again, the row gives way to the download
// the answer starts.
TEST_F(DownloadsDriven, ADownloadAskedForShowsItsRowAtOnceWhileTheServiceIsAsked) {
    AppState &state = *objects->state;
    signInAgainst(svc, *state.auth());
    ASSERT_TRUE(shown(QStringLiteral("downloadsEmptyState")));
    SoftwareItem item;
    item.slug = QStringLiteral("lumina-photo");
    item.title = QStringLiteral("Lumina Photo");
    item.postType = QStringLiteral("apps");

    ASSERT_TRUE(svc.script("GET /software/lumina-photo", Answer::held("details")));
    QCoro::Task<void> cancelled = state.requestDownload(item, std::nullopt);
    ASSERT_EQ(downloads().requests().size(), 1);
    const QUuid first = downloads().requests().front().item.id;
    EXPECT_TRUE(waitUntil([&] { return row(first) != nullptr; }, 3000))
        << "no row for the download asked for";
    EXPECT_EQ(status(first), QStringLiteral("در انتظار اطلاعات نسخه از سرور…"));
    EXPECT_FALSE(shown(QStringLiteral("downloadsEmptyState")));
    EXPECT_EQ(tabLabels().mid(0, 2), (QStringList{"همه ۱", "فعال ۱"}));

    click(control(first, QStringLiteral("cancelRequest")));
    EXPECT_TRUE(waitUntil([&] { return !row(first) && shown(QStringLiteral("downloadsEmptyState")); }, 3000));
    ASSERT_TRUE(svc.release(QStringLiteral("details")));
    runTask(std::move(cancelled));
    EXPECT_TRUE(downloads().tasks().isEmpty());
    EXPECT_TRUE(downloads().requests().isEmpty());
    EXPECT_EQ(svc.counter(QStringLiteral("download-link")), 0);

    Answer slowDetails = Answer::delayed(1500);
    ASSERT_TRUE(svc.script("GET /software/lumina-photo", slowDetails));
    QCoro::Task<void> asked = state.requestDownload(item, std::nullopt);
    ASSERT_EQ(downloads().requests().size(), 1);
    const QUuid second = downloads().requests().front().item.id;
    EXPECT_TRUE(waitUntil([&] { return row(second) != nullptr; }, 3000));
    runTask(std::move(asked));
    EXPECT_TRUE(downloads().requests().isEmpty());
    ASSERT_EQ(downloads().tasks().size(), 1);
    const QUuid started = downloads().tasks().front().id;
    EXPECT_TRUE(waitUntil([&] { return !row(second) && row(started); }, 3000));
}

// The pointer that stays over the list, moving or resting, holds the rows for a moment only: a
// download that ends while it is there goes to its section once the hold's limit has passed, the
// pointer still over the list, and the tab's count and the rows agree again.
TEST_F(DownloadsDriven, APointerThatStaysOverTheListHoldsItForAMomentOnly) {
    EXPECT_EQ(page->holdLimitMs(), DownloadsPage::defaultHoldLimitMs);
    page->setHoldLimitMs(1000);
    const QUuid doneId = start(QStringLiteral("done"));
    ASSERT_TRUE(waitUntil([&] { return kind(doneId) == Kind::Completed && row(doneId); }, 10000));
    Answer pausing;
    pausing.stallAfterBytes = 100000;
    pausing.stallMs = 2000;
    ASSERT_TRUE(svc.script("GET /files/ending/*", pausing));
    const QUuid endingId = start(QStringLiteral("ending"));
    ASSERT_TRUE(waitUntil([&] { return kind(endingId) == Kind::Downloading && row(endingId); }, 10000));
    ASSERT_TRUE(nextFrame(window.get()));
    const QPoint over = centre(row(doneId));
    int jiggle = 0;
    const auto moving = [&] { QTest::mouseMove(window.get(), over + QPoint(++jiggle % 2, 0)); };
    moving();
    ASSERT_TRUE(page->holdLayout());

    // It ends: held at first (its own row says it ended, in the section it was in), then filed.
    ASSERT_TRUE(waitUntil(
        [&] {
            moving();
            return kind(endingId) == Kind::Completed;
        },
        15000));
    ASSERT_TRUE(waitUntil(
        [&] {
            moving();
            return !shown(QStringLiteral("downloadSection_active"));
        },
        30000))
        << "the rows are held for as long as the pointer stays";
    EXPECT_TRUE(page->holdLayout()) << "the pointer left the list";
    ASSERT_TRUE(nextFrame(window.get()));
    EXPECT_TRUE(row(endingId));
    EXPECT_EQ(page->rows()->count(), 2);
}
