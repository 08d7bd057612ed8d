// The main window's rules: the toast's life, opening search on request, the breadcrumb, the
// window's size and the one quiet update check.

#include "Views/MainWindowController.h"
#include "AppStateHarness.h"
#include "ComponentScene.h"
#include "TestSupport.h"
#include "Views/UpdateSheetModel.h"

#include <QSignalSpy>

namespace {

// Delayed tasks in the order they were scheduled; a test runs them when it means time passed.
struct ManualClock {
    // One scheduled task with the delay asked for. The delay is recorded and never waited for, so
    // a test checks it as a plain number and no real time passes.
    struct Pending {
        int ms;
        std::function<void()> task;
    };
    QList<Pending> pending;
    // The function returned holds this clock's address, so the clock must stay where it is and
    // outlive the controller that was given it.
    MainWindowController::Scheduler scheduler() {
        return [this](int ms, std::function<void()> task) { pending.append({ms, std::move(task)}); };
    }
    // Runs the task scheduled longest ago, whatever its delay. It leaves the list before it runs,
    // so a task that schedules another one finds the list already without itself. The list must
    // not be empty: takeFirst has no answer for that.
    void runFirst() { pending.takeFirst().task(); }
};

// The order of the members matters: the state belongs to the harness, and the controller is built
// from both the state and the clock. Members are destroyed in reverse, so the controller goes
// first, while what it refers to is still there.
struct Window : ::testing::Test {
    StateHarness harness;
    AppState &state = *harness.state;
    ManualClock clock;
    MainWindowController window{state, clock.scheduler()};
};

Notice message(const QString &text, Notice::Kind kind = Notice::Kind::success) {
    return Notice::message(text, kind);
}

} // namespace

TEST_F(Window, AMessageClearsItselfAfterFourSeconds) {
    state.setNotice(message(QStringLiteral("ذخیره شد")));
    EXPECT_TRUE(window.toastVisible());
    EXPECT_EQ(window.toastText(), QStringLiteral("ذخیره شد"));
    EXPECT_EQ(window.toastKind(), QStringLiteral("success"));
    EXPECT_EQ(window.toastIcon(), QStringLiteral("checkmark.circle.fill"));
    EXPECT_TRUE(window.toastActionTitle().isEmpty());
    ASSERT_EQ(clock.pending.size(), 1);
    EXPECT_EQ(clock.pending.first().ms, 4000);
    // Running the task stands for the four seconds passing. It clears the notice in the state, and
    // the toast goes with it.
    clock.runFirst();
    EXPECT_FALSE(state.notice().has_value());
    EXPECT_FALSE(window.toastVisible());
}

// Two different notices schedule two tasks, and neither cancels the other. A task therefore has to
// find its own notice still standing before it clears anything; otherwise A's task would cut B's
// time short.
TEST_F(Window, ANewerNoticeKeepsItsOwnTime) {
    state.setNotice(message(QStringLiteral("A")));
    state.setNotice(message(QStringLiteral("B")));
    ASSERT_EQ(clock.pending.size(), 2);
    clock.runFirst(); // A's time is up: B is another notice and stays
    ASSERT_TRUE(state.notice().has_value());
    EXPECT_EQ(state.notice()->text, QStringLiteral("B"));
    clock.runFirst();
    EXPECT_FALSE(state.notice().has_value());
}

TEST_F(Window, TheSameNoticeAgainOrWithAnotherKindStartsNoTimer) {
    state.setNotice(message(QStringLiteral("A"), Notice::Kind::warning));
    state.setNotice(message(QStringLiteral("A"), Notice::Kind::warning));
    // The spy starts after both warning posts, so it would count nothing but the change of kind.
    // That change must reach the colour and the icon without counting as a new toast.
    QSignalSpy identity(&window, &MainWindowController::toastIdentityChanged);
    state.setNotice(message(QStringLiteral("A"), Notice::Kind::danger));
    EXPECT_EQ(clock.pending.size(), 1);
    EXPECT_EQ(identity.count(), 0);
    EXPECT_EQ(window.toastKind(), QStringLiteral("danger"));
    EXPECT_EQ(window.toastIcon(), QStringLiteral("xmark.octagon.fill"));
    // The one task was scheduled while the notice was a warning and still clears it as danger, so
    // the kind has no part in deciding whether the notice is the same one.
    clock.runFirst(); // four seconds after the first post
    EXPECT_FALSE(state.notice().has_value());
}

// The notice stays in the state with no task pending, so no timer takes it away.
TEST_F(Window, ASignInNoticeShowsNoToastAndStays) {
    state.setNotice(Notice::loginRequired());
    EXPECT_FALSE(window.toastVisible());
    EXPECT_TRUE(clock.pending.isEmpty());
    EXPECT_TRUE(state.notice().has_value());
}

TEST_F(Window, TheDownloadToastLeadsToTheDownloads) {
    // Starting from an item's page gives the history something to lose: the action must empty the
    // stack as well as change the section, or the item's page would still lie over the downloads.
    state.navigateToSoftware(QStringLiteral("editor"));
    state.setNotice(Notice::downloadQueued(QStringLiteral("دانلود شروع شد."), Notice::Kind::success));
    EXPECT_EQ(window.toastActionTitle(), QStringLiteral("مشاهده"));
    window.toastAction();
    EXPECT_EQ(state.section(), Sidebar::downloads);
    EXPECT_TRUE(state.history().stack.isEmpty());
    EXPECT_FALSE(state.notice().has_value());
    // The two kinds whose icons the other toast tests leave out.
    EXPECT_EQ(MainWindowController::noticeIcon(Notice::Kind::info), QStringLiteral("info.circle.fill"));
    EXPECT_EQ(MainWindowController::noticeIcon(Notice::Kind::warning),
              QStringLiteral("exclamationmark.triangle.fill"));
}

// A reader is told each toast once as it comes, with its words: not the same notice posted again
// or with another kind while it stands, not a sign-in notice (no toast); the same words again once
// the toast went are a toast of their own. A toast whose news was told before in other words (a
// download's start) is shown and not told again.
TEST_F(Window, EachToastIsToldOnceWithItsWords) {
    QSignalSpy told(&window, &MainWindowController::toastTold);
    // Gives all the words told since the spy was made, not since the last call, so the second
    // expectation begins with the "A" already seen in the first.
    const auto heard = [&] {
        QStringList out;
        for (const QList<QVariant> &args : std::as_const(told))
            out.append(args.at(0).toString());
        return out;
    };
    state.setNotice(message(QStringLiteral("A"), Notice::Kind::warning));
    state.setNotice(message(QStringLiteral("A"), Notice::Kind::warning));
    state.setNotice(message(QStringLiteral("A"), Notice::Kind::danger));
    EXPECT_EQ(heard(), QStringList{QStringLiteral("A")});
    state.setNotice(Notice::downloadQueued(QStringLiteral("دانلود «Notes» شروع شد."), Notice::Kind::success));
    state.setNotice(Notice::loginRequired());
    // Clearing the notice ends the standing toast. The sign-in notice just before it adds nothing
    // to the list, and the "A" that follows is told although the same words were told earlier.
    state.setNotice(std::nullopt);
    state.setNotice(message(QStringLiteral("A"), Notice::Kind::warning));
    EXPECT_EQ(heard(), (QStringList{QStringLiteral("A"), QStringLiteral("دانلود «Notes» شروع شد."),
                                    QStringLiteral("A")}));
    Notice started = Notice::downloadQueued(QStringLiteral("دانلود «Maps» شروع شد."), Notice::Kind::success);
    // With this mark the toast appears with its text as usual, but the count of told toasts stays
    // at three.
    started.toldBefore = true;
    state.setNotice(started);
    EXPECT_TRUE(window.toastVisible());
    EXPECT_EQ(window.toastText(), started.text);
    EXPECT_EQ(told.size(), 3);
}

TEST_F(Window, ARequestToOpenSearchOpensItAndIsConsumed) {
    state.setRequestOpenSearch(true);
    EXPECT_TRUE(window.searchPresented());
    // The request is a flag in the state that the controller turns off again as it acts on it. The
    // second round shows that it is turned off even when search was already open, so no request is
    // left waiting.
    EXPECT_FALSE(state.requestOpenSearch());
    state.setRequestOpenSearch(true); // already open: stays open
    EXPECT_TRUE(window.searchPresented());
    EXPECT_FALSE(state.requestOpenSearch());
}

TEST(Breadcrumb, CollapsesLongTrailsAndMarksRootAndLast) {
    using Item = MainWindowController::BreadcrumbItem;
    // The second value of an item is set for the root when something follows it, and the third for
    // the last item. A root standing alone is the last item, so it has the third value and not the
    // second.
    const QString root = QStringLiteral("ویترین");
    EXPECT_EQ(MainWindowController::collapseBreadcrumb({root}), (QList<Item>{{root, false, true}}));
    EXPECT_EQ(MainWindowController::collapseBreadcrumb({root, "A"}),
              (QList<Item>{{root, true, false}, {"A", false, true}}));
    EXPECT_EQ(MainWindowController::collapseBreadcrumb({root, "A", "B"}),
              (QList<Item>{{root, true, false}, {"A", false, false}, {"B", false, true}}));
    // Three items are shown whole; from four on, what lies between the root and the last gives way
    // to one ellipsis. Here A and B both go, leaving three items.
    EXPECT_EQ(
        MainWindowController::collapseBreadcrumb({root, "A", "B", "C"}),
        (QList<Item>{{root, true, false}, {QStringLiteral("\u2026"), false, false}, {"C", false, true}}));
}

TEST_F(Window, BreadcrumbFollowsTheHistoryAndTheRootClearsIt) {
    state.select(Sidebar::apps);
    state.navigateToSoftware(QStringLiteral("editor"));
    state.navigateToCreator(QStringLiteral("maker"));
    // Going back from the creator leaves one page in the trail and one ahead of it, so the root
    // click below has both directions to clear.
    state.navigateBack();
    QVariantList items = window.breadcrumbItems();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap()[QStringLiteral("text")].toString(), QStringLiteral("برنامه‌ها"));
    // No title has been set for the item, so the trail shows the general word for details and not
    // the slug.
    EXPECT_EQ(items[1].toMap()[QStringLiteral("text")].toString(), QStringLiteral("جزئیات"));
    EXPECT_TRUE(state.canNavigateForward());
    // The root click is more than a step back: it also drops the creator's page from the way
    // forward.
    window.breadcrumbRootClicked();
    EXPECT_FALSE(state.canNavigateBack());
    EXPECT_FALSE(state.canNavigateForward());
    EXPECT_EQ(window.breadcrumbItems().size(), 1);
}

TEST(WindowSize, CappedToTheScreenAndThePreferredSize) {
    // Width and height are capped against 1400 × 788. A free area of 1280 × 720 is smaller both
    // ways and is used whole; a larger one gives the preferred size, and so does an invalid QSize,
    // where the screen is not known.
    EXPECT_EQ(MainWindowController::targetContentSize(QSize(1280, 720)), QSize(1280, 720));
    EXPECT_EQ(MainWindowController::targetContentSize(QSize(2560, 1400)), QSize(1400, 788));
    EXPECT_EQ(MainWindowController::targetContentSize(QSize()), QSize(1400, 788));
    // Doubled scale on 2560 × 1440 with a panel: the window's frame is left room, so the whole
    // window, title bar included, fits the free area.
    const QMargins titleBar(0, 37, 0, 0);
    // The frame is taken from the free area before the cap: 702 − 37 = 665. On the larger screen
    // 1400 − 37 = 1363 is still above 788, so the title bar changes nothing there.
    EXPECT_EQ(MainWindowController::targetContentSize(QSize(1280, 702), titleBar), QSize(1280, 665));
    EXPECT_EQ(MainWindowController::targetContentSize(QSize(2560, 1400), titleBar), QSize(1400, 788));
    // The assumed frame takes 40 from the height (702 − 662) and nothing from the width.
    EXPECT_EQ(MainWindowController::targetContentSize(QSize(1280, 702), MainWindowController::assumedFrame()),
              QSize(1280, 662));
}

namespace {
// Stands in for the real update flow: a check raises the count and finishes at once, without
// waiting on anything, so the count can be read straight after the scheduled task has run.
struct CountingFlow : ApplicationUpdateFlow {
    int checks = 0;
    QCoro::Task<void> checkForApplicationUpdate(AppState &, bool) override {
        ++checks;
        co_return;
    }
    QCoro::Task<void> downloadApplicationUpdate(AppState &) override { co_return; }
};
} // namespace

TEST_F(Window, TheQuietUpdateCheckRunsOncePerProcess) {
    // The test keeps its own share of the flow, so it can read the count after handing the flow to
    // the state.
    auto flow = std::make_shared<CountingFlow>();
    state.setApplicationUpdateFlow(flow);
    window.windowShown(nullptr);
    ASSERT_EQ(clock.pending.size(), 1);
    EXPECT_EQ(clock.pending.first().ms, 600);
    // Showing the window schedules the check and does not make it; it comes when the 600 ms task
    // runs.
    EXPECT_EQ(flow->checks, 0);
    clock.runFirst();
    window.windowShown(nullptr); // shown again, e.g. a new main window
    // Taking a task here needs one to be pending, so showing the window again does schedule a
    // second one. That task runs and makes no check, which keeps the count at one.
    clock.runFirst();
    EXPECT_EQ(flow->checks, 1);
}

// --- The update sheet ----------------------------------------------------------------------

TEST_F(Window, UpdateSheetShowsTheReleaseInPersianDigits) {
    // The model is made before there is a release and reads the state afresh, so the same sheet
    // follows the later setAppUpdate calls.
    UpdateSheetModel sheet(state);
    EXPECT_FALSE(sheet.hasRelease());
    ApplicationInfo info;
    info.latestVersion = QStringLiteral("2.1.0");
    info.build = QStringLiteral("210");
    info.fileSize = QStringLiteral("48.2 MB");
    info.minimumSystemVersion = QStringLiteral("12.0");
    info.releaseNotes = QStringLiteral("<h3>New 2</h3><ul><li>Fix 1</li></ul>");
    state.setAppUpdate(info);
    EXPECT_EQ(sheet.versionText(), QStringLiteral("نسخه ۲.۱.۰"));
    EXPECT_EQ(sheet.buildText(), QStringLiteral("(۲۱۰)"));
    // A size gets the Persian decimal sign and a translated unit, 48.2 MB becoming ۴۸٫۲ مگابایت,
    // while a version keeps its dots: 2.1.0 becomes ۲.۱.۰.
    EXPECT_EQ(sheet.sizeText(), QStringLiteral("۴۸٫۲ مگابایت"));
    EXPECT_EQ(sheet.minimumSystemText(), QStringLiteral("حداقل macOS مورد نیاز: ۱۲.۰"));
    // A screen reader hears the release after the sheet's title.
    EXPECT_EQ(sheet.message(),
              QStringLiteral("نسخه ۲.۱.۰ (۲۱۰)، ۴۸٫۲ مگابایت. ") + sheet.currentVersionText());
    // The heading and the list item give a row each and the list around them gives none, hence two
    // rows. Digits inside the text are changed too.
    const QVariantList notes = sheet.notes();
    ASSERT_EQ(notes.size(), 2);
    EXPECT_EQ(notes[0].toMap()[QStringLiteral("kind")].toString(), QStringLiteral("heading"));
    EXPECT_EQ(notes[0].toMap()[QStringLiteral("text")].toString(), QStringLiteral("New ۲"));
    EXPECT_EQ(notes[1].toMap()[QStringLiteral("kind")].toString(), QStringLiteral("bullet"));

    // An empty build must give empty text, not a pair of empty brackets. The size and the notes
    // are optional values, and taking them away empties their texts as well.
    info.build = QString();
    info.fileSize.reset();
    info.releaseNotes.reset();
    state.setAppUpdate(info);
    EXPECT_TRUE(sheet.buildText().isEmpty());
    EXPECT_TRUE(sheet.sizeText().isEmpty());
    EXPECT_TRUE(sheet.notes().isEmpty());
    // With build and size gone, the message joins what is left: the version, then the words for a
    // mandatory update, with no stray comma or gap.
    info.mandatory = true;
    state.setAppUpdate(info);
    EXPECT_EQ(sheet.message(), QStringLiteral("نسخه ۲.۱.۰، به‌روزرسانی ضروری. ") +
                                   sheet.currentVersionText());
}

// 20,000 bullets would build a row each: the sheet lists the first ones and says there is more.
TEST_F(Window, UpdateSheetListsABoundedNumberOfNotes) {
    UpdateSheetModel sheet(state);
    QString notes = QStringLiteral("<ul>");
    for (int i = 0; i < 20000; ++i)
        notes += QStringLiteral("<li>Fix %1</li>").arg(i);
    ApplicationInfo info;
    info.latestVersion = QStringLiteral("2.1.0");
    info.releaseNotes = notes + QStringLiteral("</ul>");
    state.setAppUpdate(info);
    const QVariantList items = sheet.notes();
    // The extra row is the closing ellipsis, so 20,000 bullets give maximumNotes rows and one
    // more. The notes kept are those from the start, the first being number 0.
    ASSERT_EQ(items.size(), UpdateSheetModel::maximumNotes + 1);
    EXPECT_EQ(items[0].toMap()[QStringLiteral("text")].toString(), QStringLiteral("Fix ۰"));
    EXPECT_EQ(items.last().toMap()[QStringLiteral("text")].toString(), QStringLiteral("…"));
}

TEST_F(Window, AMandatoryUpdateSheetCannotBeDismissed) {
    UpdateSheetModel sheet(state);
    ApplicationInfo info;
    info.latestVersion = QStringLiteral("3.0");
    info.mandatory = true;
    state.setAppUpdate(info);
    state.setShowAppUpdateSheet(true);
    // On a mandatory release dismissing is silently ignored. Once the same release is optional,
    // the same call closes the sheet but keeps the release in the state.
    sheet.dismiss();
    EXPECT_TRUE(state.showAppUpdateSheet());
    info.mandatory = false;
    state.setAppUpdate(info);
    sheet.dismiss();
    EXPECT_FALSE(state.showAppUpdateSheet());
    EXPECT_TRUE(state.appUpdate().has_value());
}

TEST_F(Window, UpdateSheetButtonShowsTheStatusWhileItRuns) {
    UpdateSheetModel sheet(state);
    EXPECT_EQ(sheet.installTitle(), QStringLiteral("دانلود و نصب"));
    state.setDownloadingAppUpdate(true);
    state.setAppUpdateStatus(QStringLiteral("در حال دانلود..."));
    EXPECT_EQ(sheet.installTitle(), QStringLiteral("در حال دانلود..."));
    // While the file comes, "later" closes the sheet (which stops the download); while it is
    // installed, it does nothing.
    state.setShowAppUpdateSheet(true);
    EXPECT_TRUE(sheet.canClose());
    sheet.later();
    EXPECT_FALSE(state.showAppUpdateSheet());
    state.setShowAppUpdateSheet(true);
    // The status text alone changes between the two canClose checks; the downloading flag stays
    // on. The words of the status are thus what tells installing from downloading, and changing
    // them affects whether the sheet can close.
    state.setAppUpdateStatus(QStringLiteral("در حال نصب..."));
    EXPECT_FALSE(sheet.canClose());
    sheet.later();
    // Dismissing is refused during the installation as well, although no mandatory release is set
    // here.
    sheet.dismiss();
    EXPECT_TRUE(state.showAppUpdateSheet());
}

// --- Detail layers -------------------------------------------------------------------------

TEST_F(Window, LayersFollowTheHistoryAndPagesBelowKeepTheirRows) {
    DetailLayerModel &layers = *window.layers();
    EXPECT_EQ(layers.count(), 0);
    // The model has to report rows coming and going, never a reset: a view rebuilds its delegates
    // on a reset, and the pages below would lose what they hold.
    QSignalSpy resets(&layers, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&layers, &QAbstractItemModel::rowsRemoved);
    state.navigateToSoftware("editor");
    state.navigateToCreator("maker");
    state.navigateToCollection("best");
    ASSERT_EQ(layers.count(), 3);
    EXPECT_EQ(layers.data(layers.index(2), DetailLayerModel::KindRole).toString(), "collection");
    // Depth counts from one, so row 2 has depth 3.
    EXPECT_EQ(layers.data(layers.index(2), DetailLayerModel::DepthRole).toInt(), 3);
    const QString item = layers.data(layers.index(0), DetailLayerModel::IdRole).toString();

    state.navigateBack();
    state.navigateBack();
    EXPECT_EQ(layers.count(), 1);
    // Two steps back take away one row each, and the item's row below keeps its id.
    EXPECT_EQ(removed.count(), 2);
    EXPECT_EQ(layers.data(layers.index(0), DetailLayerModel::IdRole).toString(), item);
    state.navigateForward(); // the creator comes back as a new row with its old id
    EXPECT_EQ(layers.count(), 2);
    EXPECT_EQ(layers.data(layers.index(1), DetailLayerModel::SlugRole).toString(), "maker");

    // A title that arrives later changes the row in place.
    QSignalSpy changed(&layers, &QAbstractItemModel::dataChanged);
    // The title finds its row by the slug: the creator's page is on top, yet the row changed is
    // the item's below it, with one signal and the same id.
    state.setNavigationTitle(QStringLiteral("ویرایشگر"), "editor");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(layers.data(layers.index(0), DetailLayerModel::TitleRole).toString(),
              QStringLiteral("ویرایشگر"));
    EXPECT_EQ(layers.data(layers.index(0), DetailLayerModel::IdRole).toString(), item);

    // Choosing a section empties the layers by removing rows, so even here no reset is counted.
    state.select(Sidebar::games);
    EXPECT_EQ(layers.count(), 0);
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(Window, TheSameItemTwiceGivesTwoLayers) {
    state.navigateToSoftware("editor");
    state.navigateToSoftware("editor");
    DetailLayerModel &layers = *window.layers();
    ASSERT_EQ(layers.count(), 2);
    // The id belongs to the visit and not to the slug; with equal ids the two pages could not be
    // told apart.
    EXPECT_NE(layers.data(layers.index(0), DetailLayerModel::IdRole),
              layers.data(layers.index(1), DetailLayerModel::IdRole));
    state.navigateBack();
    EXPECT_EQ(layers.count(), 1);
}

// Long release notes at the largest font size: the notes scroll inside their box and both
// buttons stay on the 520 × 420 sheet.
TEST(UpdateSheetView, LongNotesScrollInsideAndTheButtonsStayOnTheSheet) {
    ComponentScene scene("Item { objectName: \"sheet\"; width: 520; height: 420; clip: true\n"
                         " ApplicationUpdateView { anchors.fill: parent } }",
                         700, 600);
    ASSERT_TRUE(scene.window);
    scene.objects.appearance.setFontSizeOffset(3);
    QString notes = QStringLiteral("<h3>تازه‌ها</h3><ul>");
    for (int i = 0; i < 40; ++i)
        notes += QStringLiteral(
                     "<li>بهبود شماره‌ی %1 در سرعت و پایداری برنامه، با "
                     "توضیحی "
                     "بلند</li>")
                     .arg(i);
    ApplicationInfo info;
    info.latestVersion = QStringLiteral("2.1.0");
    info.build = QStringLiteral("210");
    info.fileSize = QStringLiteral("48.2 MB");
    info.minimumSystemVersion = QStringLiteral("12.0");
    info.releaseNotes = notes + QStringLiteral("</ul>");
    scene.objects.state->setAppUpdate(info);
    QQuickItem *sheet = scene.item("sheet");
    // The release has just been set, so a frame must pass before positions and heights are
    // measured; until then they may be those of the empty sheet.
    ASSERT_TRUE(nextFrame(scene.window));
    for (const char *name : {"installButton", "laterButton"}) {
        QQuickItem *button = findShown(sheet, QString::fromLatin1(name));
        ASSERT_TRUE(button) << name;
        // A button's own position is relative to its parent, so its rectangle is mapped into the
        // sheet before it is compared with the sheet's edges.
        const QRectF onSheet = button->mapRectToItem(sheet, QRectF(0, 0, button->width(), button->height()));
        EXPECT_LE(onSheet.bottom(), sheet->height()) << name;
        EXPECT_GE(onSheet.top(), 0) << name;
    }
    QQuickItem *list = findShown(sheet, QStringLiteral("releaseNotes"));
    ASSERT_TRUE(list);
    // This also shows that the notes really are too long for the box; with short notes the button
    // checks above would prove little.
    EXPECT_GT(list->property("contentHeight").toDouble(), list->height()) << "the notes scroll inside";
    QQuickItem *box = findShown(sheet, QStringLiteral("releaseNotesBox"));
    ASSERT_TRUE(box);
    // At most 180 of the sheet's 420 go to the notes, which leaves at least 240 for the rest,
    // buttons included.
    EXPECT_LE(box->height(), 180);
}
