/*
 * Checks the question asked before a download is cancelled: its wording for each state, its two
 * answers, and how it closes by itself. The text test passes hand-built items to content(), while
 * the others use Queue, a real download service holding one queued item with a model bound to the
 * same app state. The free confirm() leaves a request in that state, the model turns active from
 * it, and the model's own confirm() or keepDownloading() ends it.
 */
#include "Views/Components/Downloads/CancelConfirmation.h"
#include "AppStateHarness.h"
#include "TestSupport.h"

namespace {
// Wraps the title in guillemets and the Unicode isolate pair, so a Latin title cannot reorder the
// Persian sentence around it. The marks are invisible, yet a comparison fails without them.
const QString isolated(const QString &title) {
    return QStringLiteral("«") + QChar(0x2068) + title + QChar(0x2069) + QStringLiteral("»");
}

// Each item gets a fresh random id, so no download service knows it.
DownloadItem sample(DownloadState state, qint64 received, qint64 total,
                    const QString &title = QStringLiteral("نقشه")) {
    DownloadItem i;
    i.id = QUuid::createUuid();
    i.title = title;
    i.state = state;
    i.receivedBytes = received;
    i.totalBytes = total;
    return i;
}

struct Queue {
    Queue() {
        // With no slot free the download stays queued, and nothing tries to reach its address.
        harness.state->downloads()->setMaxConcurrentDownloads(0);
        const SoftwareItem software{.id = 7,
                                    .postType = QStringLiteral("apps"),
                                    .title = QStringLiteral("FrameCut 10"),
                                    .slug = QStringLiteral("frame-cut"),
                                    .version = QStringLiteral("10.6")};
        harness.state->downloads()->startDirect(software, QUrl(QStringLiteral("http://127.0.0.1:9/f.dmg")),
                                                11);
        id = harness.state->downloads()->tasks().first().id;
        model.setAppState(harness.state.get());
    }
    // Declared before the model, so it is destroyed after it: the model was given a raw pointer to
    // this state.
    StateHarness harness;
    CancelConfirmationModel model;
    QUuid id;
};
} // namespace

TEST(CancelConfirmation, TextsFollowTheStateAtAsking) {
    using namespace DownloadCancelConfirmation;
    const Content queued = content(sample(DownloadState::queued(), 0, 0));
    EXPECT_EQ(queued.title, QStringLiteral("دانلود لغو شود؟"));
    EXPECT_EQ(queued.message,
              isolated(QStringLiteral("نقشه")) + QStringLiteral(" از صف دانلود حذف می\u200cشود."));
    EXPECT_FALSE(queued.offersPause);

    const Content starting = content(sample(DownloadState::downloading(), 0, 0));
    EXPECT_EQ(starting.message, QStringLiteral("دانلود ") + isolated(QStringLiteral("نقشه")) +
                                    QStringLiteral(" متوقف و از فهرست فعال حذف می\u200cشود."));
    EXPECT_TRUE(starting.offersPause);

    // A total of 0 means the size is unknown, so the message names only the received amount. An
    // item already paused is offered no pause.
    const Content pausedNoTotal = content(sample(DownloadState::paused(), 900'000, 0));
    EXPECT_TRUE(pausedNoTotal.message.startsWith(QStringLiteral("۹۰۰ کیلوبایت از «")));
    EXPECT_FALSE(pausedNoTotal.offersPause);

    // Both amounts fall in megabytes, so the unit is written once: 12,500,000 of 100,000,000 bytes
    // reads as 12.5 of 100.
    const Content both =
        content(sample(DownloadState::downloading(), 12'500'000, 100'000'000, QStringLiteral("App 2")));
    EXPECT_EQ(both.message, QStringLiteral("۱۲٫۵ از ۱۰۰ مگابایت از ") + isolated(QStringLiteral("App 2")) +
                                QStringLiteral(" دانلود شده و با لغو، پاک می\u200cشود."));
}

TEST(CancelConfirmation, ContinuingLeavesTheDownloadAndCancellingActs) {
    Queue q;
    EXPECT_FALSE(q.model.active());
    DownloadCancelConfirmation::confirm(*q.harness.state->downloads()->item(q.id), *q.harness.state, false);
    ASSERT_TRUE(q.model.active());
    EXPECT_FALSE(q.model.offersPause());
    q.model.keepDownloading();
    EXPECT_FALSE(q.model.active());
    EXPECT_TRUE(q.harness.state->downloads()->item(q.id)->state.isQueued());

    DownloadCancelConfirmation::confirm(*q.harness.state->downloads()->item(q.id), *q.harness.state, false);
    q.model.confirm();
    EXPECT_FALSE(q.model.active());
    // Asked with removeAfter false, so the row stays in the list as cancelled.
    ASSERT_TRUE(q.harness.state->downloads()->item(q.id));
    EXPECT_TRUE(q.harness.state->downloads()->item(q.id)->state.isCanceled());
}

TEST(CancelConfirmation, RemoveAfterTakesTheRowAway) {
    Queue q;
    DownloadCancelConfirmation::confirm(*q.harness.state->downloads()->item(q.id), *q.harness.state, true);
    EXPECT_TRUE(q.model.removeAfter());
    q.model.confirm();
    EXPECT_FALSE(q.harness.state->downloads()->item(q.id).has_value());
    EXPECT_FALSE(q.model.active());
}

// The sheet closes by itself once the item can no longer be cancelled, and a late answer does
// nothing to it.
TEST(CancelConfirmation, ClosesWhenTheItemLeavesTheCancellableStates) {
    Queue q;
    DownloadCancelConfirmation::confirm(*q.harness.state->downloads()->item(q.id), *q.harness.state, true);
    ASSERT_TRUE(q.model.active());
    q.harness.state->downloads()->cancel(q.id); // cancelled elsewhere (the downloads page)
    EXPECT_FALSE(q.model.active());
    EXPECT_FALSE(q.harness.state->cancelConfirmation().has_value());
    // The request carried removeAfter, so a click that still acted would take the row away;
    // finding the row shows that it did nothing.
    q.model.confirm(); // a late click
    EXPECT_TRUE(q.harness.state->downloads()->item(q.id).has_value());

    // A request for an item that is already gone is dropped at once.
    DownloadItem gone = sample(DownloadState::downloading(), 1, 2);
    DownloadCancelConfirmation::confirm(gone, *q.harness.state, false);
    EXPECT_FALSE(q.harness.state->cancelConfirmation().has_value());
}
