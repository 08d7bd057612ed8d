// Where the keyboard's focus goes when what it was on goes: back from a detail page, to the control
// that opened it with the page scrolled as it was (by Alt+Left and by the mouse's back button, also
// from a search hit, which opens over the page in front, and when the section shown is chosen
// again); after signing in from the search overlay, to where it was before the search; after a
// control that went with its action (a list cleared, a download row removed), to the nearest one
// that stays, or to the page's heading where none does (a placeholder that gave way to its page);
// after a sheet that opened before any page had the focus, to the page.
// And a finished download row's controls, shown while the row has the focus, come in one order by
// Tab and by Backtab.

#include "DrivenApp.h"
#include "FinishedDownloads.h"
#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Views/Downloads/DownloadsPage.h"

#include <QAccessible>
#include <QJsonObject>

namespace {

// A heading to a screen reader.
bool isHeading(QQuickItem *item) {
    QAccessibleInterface *node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return node && node->role() == QAccessible::Heading;
}

class FocusReturn : public DrivenApp {
protected:
    // The detail layer at `index` has faded in whole.
    bool layerCame(int index) {
        const QString name = QStringLiteral("layer%1").arg(index);
        return settleUntil([&] {
            QQuickItem *layer = item(name);
            return layer && layer->opacity() == 1;
        });
    }
    // Back with Alt+Left until `layers` detail pages are open.
    bool backTo(int layers) {
        key(Qt::Key_Left, Qt::AltModifier);
        return settleUntil([&] {
            return app->appState().history().stack.size() == layers &&
                   item(QStringLiteral("layer%1").arg(layers)) == nullptr;
        });
    }
    // The focus settles on `control` and stays there a frame later.
    ::testing::AssertionResult focusComesBackTo(QQuickItem *control) {
        if (!control)
            return ::testing::AssertionFailure() << "the control is gone";
        if (!settleUntil([&] { return focused() == control; }) || !nextFrame(window) || focused() != control)
            return ::testing::AssertionFailure() << "focus on " << nameOf(focused()).toStdString()
                                                 << ", not on " << nameOf(control).toStdString();
        return ::testing::AssertionSuccess();
    }
    qreal scrollOf(const char *name) {
        return item(QString::fromLatin1(name))->property("contentY").toReal();
    }
    // Tab on the store front until the focus is on a chart row far below its top; null when Tab
    // never reaches one.
    QQuickItem *chartRowBelowTheFold() {
        for (int i = 0; i < 300; ++i) {
            key(Qt::Key_Tab);
            if (focused() && focused()->objectName() == QLatin1String("chartRow") &&
                scrollOf("discoverScroller") > 400)
                return focused();
        }
        return nullptr;
    }
    // Tab on the store front until the focus is on a collection's card; null when it never is.
    QQuickItem *collectionCardByTab() {
        for (int i = 0; i < 300; ++i) {
            key(Qt::Key_Tab);
            if (focused() && focused()->objectName() == QLatin1String("collectionCard"))
                return focused();
        }
        return nullptr;
    }
    // Ctrl+K, a search, and Return on its first hit: true once the overlay has gone.
    bool openSearchHit() {
        key(Qt::Key_K, Qt::ControlModifier);
        if (!waitForItem("searchView"))
            return false;
        type(QStringLiteral("ویرایشگر"));
        if (!waitForItem("result_1"))
            return false;
        key(Qt::Key_Return);
        return settleUntil([&] { return item("searchView") == nullptr; });
    }
    // Tab until the focus is on the `count`-th distinct control whose name starts with `prefix`.
    QQuickItem *tabToNth(const QString &prefix, int count, int limit = 200) {
        QList<QQuickItem *> met;
        for (int i = 0; i < limit; ++i) {
            key(Qt::Key_Tab);
            QQuickItem *f = focused();
            if (f && f->objectName().startsWith(prefix) && !met.contains(f)) {
                met.append(f);
                if (met.size() == count)
                    return f;
            }
        }
        return nullptr;
    }
};

class FocusReturnWithServiceDown : public FocusReturn {
protected:
    bool serviceDownAtStart() const override { return true; }
};

class FocusReturnWithSilentService : public WithSilentService<FocusReturn> {};

class FocusReturnWithClientUpdate : public FocusReturn {
protected:
    bool offersClientUpdate() const override { return true; }
};

class FocusReturnWithHistory : public FocusReturn {
protected:
    void SetUp() override {
        storeFinishedDownloads(4, testHome() + QStringLiteral("/Downloads"));
        DrivenApp::SetUp();
    }
};

// One finished download, its row removed by the keyboard: by its «حذف از فهرست» (`true`) or by
// that entry of its menu.
class FocusReturnWithOneDownload : public FocusReturn, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        storeFinishedDownloads(1, testHome() + QStringLiteral("/Downloads"));
        DrivenApp::SetUp();
    }
};

class FocusReturnWithSlowItem : public FocusReturn {
protected:
    void scriptService() override {
        ASSERT_TRUE(svc.script("GET /software/lumina-photo", Answer::held("item")));
    }
};

} // namespace

// The store front Tabbed down to a chart row far below its top, Return on it, then Alt+Left: the
// store front comes back as it was scrolled, with the focus on that row. One layer deeper the
// same: a collection's fourth row opens an item, Back gives the focus to that row, and Back again
// to the store front's collection card where the collection was opened.
TEST_F(FocusReturn, BackGivesTheFocusToTheRowThatOpenedThePageWithTheScrollAsItWas) {
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *row = chartRowBelowTheFold();
    ASSERT_NE(row, nullptr) << "Tab never reached a chart row below the fold";
    const qreal scrolled = scrollOf("discoverScroller");
    key(Qt::Key_Return);
    ASSERT_TRUE(layerCame(0));
    ASSERT_TRUE(backTo(0));
    EXPECT_TRUE(focusComesBackTo(row));
    EXPECT_EQ(scrollOf("discoverScroller"), scrolled);

    // A collection from the store front, then an item from its fourth row.
    QQuickItem *card = collectionCardByTab();
    ASSERT_NE(card, nullptr) << "Tab never reached a collection";
    const qreal atCard = scrollOf("discoverScroller");
    key(Qt::Key_Return);
    ASSERT_TRUE(layerCame(0));
    ASSERT_TRUE(waitForItem("collectionCard"));
    QQuickItem *fourth = tabToNth(QStringLiteral("catalogueRow_"), 4);
    ASSERT_NE(fourth, nullptr) << "Tab never reached the collection's fourth row";
    key(Qt::Key_Return);
    ASSERT_TRUE(layerCame(1));
    ASSERT_TRUE(backTo(1));
    EXPECT_TRUE(focusComesBackTo(fourth));
    ASSERT_TRUE(backTo(0));
    EXPECT_TRUE(focusComesBackTo(card));
    EXPECT_EQ(scrollOf("discoverScroller"), atCard);
}

// The apps section's list with its item beside it: the creator's link in the item's facts, opened
// by Return, and Back: the focus is on the link again.
TEST_F(FocusReturn, BackFromTheCreatorGivesTheFocusToItsLinkInTheSplitView) {
    key(Qt::Key_2, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("appDetailView"));
    auto *page = item("appDetailView")->property("page").value<QObject *>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !page->property("metaCells").toList().isEmpty(); }));
    const QVariantList cells = page->property("metaCells").toList();
    int creator = -1;
    for (int i = 0; i < cells.size(); ++i)
        if (cells.at(i).toMap().value(QStringLiteral("action")).toString() == QLatin1String("creator"))
            creator = i;
    ASSERT_GE(creator, 0) << "the item names no creator";
    QQuickItem *link = tabTo(QStringLiteral("metaCell_%1").arg(creator), 120);
    ASSERT_NE(link, nullptr) << "Tab never reached the creator's link";
    key(Qt::Key_Return);
    ASSERT_TRUE(waitForItem("creatorTitle"));
    ASSERT_TRUE(layerCame(0));
    ASSERT_TRUE(backTo(0));
    EXPECT_TRUE(focusComesBackTo(link));
}

// By the pointer: a collection's row clicked (a row that takes no focus from a click), then the
// mouse's back button over the item page: the collection is back as it was scrolled, and the focus
// is on the row that was clicked, so that the next Tab goes on from there.
TEST_F(FocusReturn, TheMouseBackButtonGivesTheFocusToTheRowThatWasClicked) {
    app->appState().navigateToCollection(QStringLiteral("work-from-home"));
    ASSERT_TRUE(layerCame(0));
    ASSERT_TRUE(waitForItem("collectionCard"));
    QQuickItem *card = item("collectionCard");
    QQuickItem *scroller = nullptr;
    for (QQuickItem *p = card; p && !scroller; p = p->parentItem())
        if (p->inherits("QQuickFlickable"))
            scroller = p;
    ASSERT_NE(scroller, nullptr);
    QList<QQuickItem *> rows;
    std::function<void(QQuickItem *)> collect = [&](QQuickItem *at) {
        for (QQuickItem *child : at->childItems()) {
            if (child->objectName().startsWith(QLatin1String("catalogueRow_")))
                rows.append(child);
            else
                collect(child);
        }
    };
    collect(card);
    ASSERT_GE(rows.size(), 2);
    QQuickItem *clicked = rows.at(1);
    // A press on the row's title side, away from its download pill.
    clickAt(clicked, QPointF(clicked->width() * 0.7, 20));
    ASSERT_TRUE(layerCame(1));
    ASSERT_TRUE(clicked->objectName().endsWith(app->appState().history().stack.last().slug))
        << "opened " << app->appState().history().stack.last().slug.toStdString() << " by a click on "
        << clicked->objectName().toStdString();
    ASSERT_FALSE(focused() == clicked);
    const qreal scrolled = scroller->property("contentY").toReal();
    QQuickItem *content = item("sectionContent");
    clickAt(content, QPointF(content->width() / 2, content->height() / 2), Qt::BackButton);
    ASSERT_TRUE(settleUntil([&] { return app->appState().history().stack.size() == 1 && !item("layer1"); }));
    EXPECT_TRUE(focusComesBackTo(clicked));
    EXPECT_EQ(scroller->property("contentY").toReal(), scrolled);
}

// Signed out, a search hit's "دریافت" by Ctrl+Return asks for the sign-in; once signed in, the
// focus is where it was before Ctrl+K, as it is when the download needs no sign-in.
TEST_F(FocusReturn, SigningInFromTheSearchOverlayGivesTheFocusBackWhereTheSearchStarted) {
    Answer slow;
    slow.options = QJsonObject{{"bytesPerSecond", 20000}};
    ASSERT_TRUE(svc.script("GET /files/*", slow));
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *before = tabTo(QStringLiteral("chartRow"), 300);
    ASSERT_NE(before, nullptr);
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("searchView"));
    type(QStringLiteral("ویرایشگر"));
    ASSERT_TRUE(waitForItem("result_1"));
    key(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("mobileStep"));
    ASSERT_TRUE(settleUntil([&] { return item("mobileField") && focusInside(item("mobileField")); }));
    type(QStringLiteral("09120000000"));
    key(Qt::Key_Return);
    ASSERT_TRUE(
        settleUntil([&] { return item("entry") && item("entry")->hasActiveFocus(); }, loadedMachineMs));
    type(QStringLiteral("12345"));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("loginView") == nullptr && item("searchView") == nullptr; }));
    EXPECT_TRUE(app->appState().auth()->isAuthenticated());
    EXPECT_TRUE(focusComesBackTo(before));
}

// «پاک کردن فهرست» pressed by the keyboard clears the history, and the heading that held it goes
// with its rows: the focus goes on to the nearest control of the page that stays.
TEST_F(FocusReturnWithHistory, ClearingTheListLeavesTheFocusOnTheNearestControlThatStays) {
    key(Qt::Key_5, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("downloadsList"));
    QQuickItem *clear = tabTo(QStringLiteral("sectionAction_"), 40);
    ASSERT_NE(clear, nullptr) << "Tab never reached the history's action";
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return app->appState().downloads()->tasks().isEmpty(); }));
    QQuickItem *view = item("downloadsView");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settleUntil([&] {
        return focusInside(view) && focused() != view && focused()->activeFocusOnTab() &&
               focused()->isVisible();
    })) << "focus on "
        << nameOf(focused()).toStdString();
}

// The categories page's placeholder while the service is down; once the service is back, Return
// on «تلاش مجدد» brings the page, the placeholder goes, and the focus is on the page's heading,
// where a second Return does nothing.
TEST_F(FocusReturnWithServiceDown, TheRetryThatBringsThePageLeavesTheFocusOnItsHeading) {
    key(Qt::Key_4, Qt::ControlModifier);
    ASSERT_TRUE(settleUntil([&] { return item("categoriesPlaceholder") != nullptr; }));
    QQuickItem *retry = tabTo(QStringLiteral("errorRetry"), 60);
    ASSERT_NE(retry, nullptr) << "Tab never reached the retry";
    ASSERT_TRUE(svc.start(QStringLiteral("127.0.0.1"), port));
    ASSERT_TRUE(svc.script("GET /appcast.xml", Answer::withStatus(404, "")));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return item("categoriesPlaceholder") == nullptr; }));
    QQuickItem *page = item("sectionRoot");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] {
        return focusInside(page) && isHeading(focused()) && focused()->isVisible();
    })) << "focus on "
        << nameOf(focused()).toStdString();
    key(Qt::Key_Return);
    EXPECT_EQ(app->appState().section(), Sidebar::categories);
    EXPECT_TRUE(isHeading(focused())) << "focus on " << nameOf(focused()).toStdString();
}

// A finished row's "نمایش در پوشه" and "حذف از فهرست", shown while the row has the focus, are
// reached by Tab as by Backtab, in one order.
TEST_F(FocusReturnWithHistory, TabAndBacktabWalkAFinishedRowsControlsInOneOrder) {
    key(Qt::Key_5, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("downloadsList"));
    QQuickItem *header = item("downloadsMoreMenu");
    ASSERT_NE(header, nullptr);
    const auto rowOf = [](QQuickItem *control) -> QQuickItem * {
        for (QQuickItem *p = control; p; p = p->parentItem())
            if (p->objectName().startsWith(QLatin1String("downloadRow_")))
                return p;
        return nullptr;
    };
    // Forward from the header: the controls of the first row, in order, up to the next row.
    header->forceActiveFocus(Qt::TabFocusReason);
    QQuickItem *first = nullptr;
    QStringList forward;
    for (int i = 0; i < 20; ++i) {
        key(Qt::Key_Tab);
        QQuickItem *row = rowOf(focused());
        if (!row)
            continue;
        if (!first)
            first = row;
        if (row != first)
            break;
        forward << focused()->objectName();
    }
    ASSERT_NE(first, nullptr) << "Tab never reached a row";
    // Back from the second row's controls: the first row's, in the other direction.
    QStringList backward;
    for (int i = 0; i < 20; ++i) {
        key(Qt::Key_Backtab);
        QQuickItem *row = rowOf(focused());
        if (row == first)
            backward.prepend(focused()->objectName());
        else if (!backward.isEmpty())
            break;
    }
    EXPECT_TRUE(forward.contains(QStringLiteral("rowControl_remove"))) << forward.join(u' ').toStdString();
    EXPECT_EQ(forward, backward) << "Tab: " << forward.join(u' ').toStdString()
                                 << "; Backtab: " << backward.join(u' ').toStdString();
}

// A search hit opens over the page in front, in its section. From the store front Tabbed down to
// a chart row far below its top: Back shows the store front as it was scrolled, with the focus on
// that row. From a collection opened there: Back shows the same collection's page, not one made
// again, with the focus on the row it was on before Ctrl+K.
TEST_F(FocusReturn, BackFromASearchHitReturnsToThePageItOpenedOver) {
    AppState &state = app->appState();
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *row = chartRowBelowTheFold();
    ASSERT_NE(row, nullptr) << "Tab never reached a chart row below the fold";
    const qreal scrolled = scrollOf("discoverScroller");
    ASSERT_TRUE(openSearchHit());
    ASSERT_TRUE(layerCame(0));
    EXPECT_EQ(state.section(), Sidebar::discover);
    EXPECT_TRUE(settleUntil([&] {
        return item("crumb0") &&
               item("crumb0")->property("text") == SidebarSections::title(Sidebar::discover);
    }));
    ASSERT_TRUE(backTo(0));
    EXPECT_TRUE(focusComesBackTo(row));
    EXPECT_EQ(scrollOf("discoverScroller"), scrolled);

    state.navigateToCollection(QStringLiteral("work-from-home"));
    ASSERT_TRUE(layerCame(0));
    ASSERT_TRUE(waitForItem("collectionDetailView"));
    const QPointer<QQuickItem> collection = item("collectionDetailView");
    QQuickItem *second = tabToNth(QStringLiteral("catalogueRow_"), 2);
    ASSERT_NE(second, nullptr) << "Tab never reached the collection's second row";
    ASSERT_TRUE(openSearchHit());
    ASSERT_TRUE(layerCame(1));
    ASSERT_EQ(state.history().stack.size(), 2);
    EXPECT_EQ(state.history().stack.first().kind, NavPath::NavKind::collection);
    ASSERT_TRUE(backTo(1));
    ASSERT_TRUE(collection) << "the collection's page was made again";
    EXPECT_EQ(item("collectionDetailView"), collection.data());
    EXPECT_TRUE(focusComesBackTo(second));
}

// The section shown chosen again with pages open over it closes them and shows its page as it
// was, the focus on the control that opened the first page: by Ctrl+1 with an item opened from a
// chart row far down and a creator over it, and by a click on the marked sidebar row with a
// collection opened from its card.
TEST_F(FocusReturn, ChoosingTheShownSectionAgainGivesTheFocusToWhatOpenedItsFirstPage) {
    AppState &state = app->appState();
    const auto pagesGone = [&] {
        return settleUntil([&] { return state.history().stack.isEmpty() && item("layer0") == nullptr; });
    };
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *row = chartRowBelowTheFold();
    ASSERT_NE(row, nullptr) << "Tab never reached a chart row below the fold";
    const qreal scrolled = scrollOf("discoverScroller");
    key(Qt::Key_Return);
    ASSERT_TRUE(layerCame(0));
    state.navigateToCreator(QStringLiteral("noorplex"));
    ASSERT_TRUE(layerCame(1));
    key(Qt::Key_1, Qt::ControlModifier);
    ASSERT_TRUE(pagesGone());
    EXPECT_TRUE(focusComesBackTo(row));
    EXPECT_EQ(scrollOf("discoverScroller"), scrolled);

    QQuickItem *card = collectionCardByTab();
    ASSERT_NE(card, nullptr) << "Tab never reached a collection";
    const qreal atCard = scrollOf("discoverScroller");
    key(Qt::Key_Return);
    ASSERT_TRUE(layerCame(0));
    ASSERT_TRUE(item("row_discover")->property("selected").toBool());
    click("row_discover");
    ASSERT_TRUE(pagesGone());
    EXPECT_TRUE(focusComesBackTo(card));
    EXPECT_EQ(scrollOf("discoverScroller"), atCard);
}

// A finished row's «حذف از فهرست» pressed by the keyboard, on the row or in the row's menu
// opened by Shift+F10: the row goes and the focus is on the same control of the row now in its
// place; on the last row, on that of the row before it.
TEST_F(FocusReturnWithHistory, RemovingARowGivesTheFocusToTheSameControlOfTheNextRow) {
    key(Qt::Key_5, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("downloadsList"));
    auto *page = window->findChild<DownloadsPage *>(QStringLiteral("downloadsPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] { return page->rows()->count() == 4; }));
    QStringList rows;
    for (int i = 0; i < 4; ++i)
        rows << QStringLiteral("downloadRow_") + page->rows()->get(i).value(QStringLiteral("id")).toString();
    const auto rowOf = [](QQuickItem *control) -> QString {
        for (QQuickItem *p = control; p; p = p->parentItem())
            if (p->objectName().startsWith(QLatin1String("downloadRow_")))
                return p->objectName();
        return {};
    };
    // The removal control of `row` holds the focus, and still does a frame later.
    const auto onRemovalOf = [&](const QString &row) {
        const auto there = [&] {
            return focused() && focused()->objectName() == QLatin1String("rowControl_remove") &&
                   rowOf(focused()) == row;
        };
        return settleUntil(there) && nextFrame(window) && there();
    };
    ASSERT_NE(tabTo(QStringLiteral("rowControl_remove"), 40), nullptr);
    ASSERT_EQ(rowOf(focused()), rows.at(0));
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return page->rows()->count() == 3; }));
    ASSERT_TRUE(onRemovalOf(rows.at(1)))
        << "focus on " << nameOf(focused()).toStdString() << " of " << rowOf(focused()).toStdString();

    // The same entry of the row's menu.
    key(Qt::Key_F10, Qt::ShiftModifier);
    const auto onEntry = [&] {
        return focused() && focused()->objectName() == QLatin1String("rowMenu_remove");
    };
    for (int i = 0; i < 12 && !onEntry(); ++i)
        key(Qt::Key_Down);
    ASSERT_TRUE(onEntry()) << "the row's menu has no «حذف از فهرست» reached by Down";
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return page->rows()->count() == 2; }));
    EXPECT_TRUE(onRemovalOf(rows.at(2)))
        << "focus on " << nameOf(focused()).toStdString() << " of " << rowOf(focused()).toStdString();

    for (int i = 0; i < 20 && !(focused() && focused()->objectName() == QLatin1String("rowControl_remove") &&
                                rowOf(focused()) == rows.at(3));
         ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(rowOf(focused()), rows.at(3)) << "Tab never reached the last row's removal";
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return page->rows()->count() == 1; }));
    EXPECT_TRUE(onRemovalOf(rows.at(2)))
        << "focus on " << nameOf(focused()).toStdString() << " of " << rowOf(focused()).toStdString();
}

// The only row removed with the focus on its control: the focus goes to the empty page's title,
// ringed and read as a heading, and the next Tab goes on within the page, not to the sidebar.
TEST_P(FocusReturnWithOneDownload, RemovingTheOnlyRowGivesTheFocusToTheEmptyPagesTitle) {
    key(Qt::Key_5, Qt::ControlModifier);
    ASSERT_TRUE(waitForItem("downloadsList"));
    auto *page = window->findChild<DownloadsPage *>(QStringLiteral("downloadsPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] { return page->rows()->count() == 1; }));
    ASSERT_NE(tabTo(QStringLiteral("rowControl_remove"), 40), nullptr);
    if (!GetParam()) {
        key(Qt::Key_F10, Qt::ShiftModifier);
        const auto onEntry = [&] {
            return focused() && focused()->objectName() == QLatin1String("rowMenu_remove");
        };
        for (int i = 0; i < 12 && !onEntry(); ++i)
            key(Qt::Key_Down);
        ASSERT_TRUE(onEntry()) << "the row's menu has no «حذف از فهرست» reached by Down";
    }
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return page->rows()->count() == 0; }));
    QQuickItem *view = item("downloadsView");
    ASSERT_NE(view, nullptr);
    const auto onTitle = [&] {
        QQuickItem *title = item("downloadsEmptyTitle");
        return title && focused() == title && isHeading(title);
    };
    ASSERT_TRUE(settleUntil(onTitle) && nextFrame(window) && onTitle())
        << "focus on " << nameOf(focused()).toStdString();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(focused())->text(QAccessible::Name), page->emptyTitle());
    EXPECT_NE(item("focusRing"), nullptr);
    key(Qt::Key_Tab);
    EXPECT_TRUE(focusInside(view) && focused()->activeFocusOnTab())
        << "Tab went to " << nameOf(focused()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, FocusReturnWithOneDownload, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "ByItsButton" : "ByItsMenu");
                         });

// Escape on the client-update sheet that opened at launch, before any page had the focus: the
// focus goes to the page, not to nothing.
TEST_F(FocusReturnWithClientUpdate, EscapeOnTheUpdateSheetAtLaunchGivesTheFocusToThePage) {
    QQuickItem *overlay = window->contentItem();
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") != nullptr; }));
    QQuickItem *sheet = itemIn(overlay, "applicationUpdateView")->parentItem();
    ASSERT_TRUE(settleUntil([&] { return focusInside(sheet); }));
    key(Qt::Key_Escape);
    ASSERT_TRUE(settleUntil([&] { return itemIn(overlay, "applicationUpdateView") == nullptr; }));
    QQuickItem *page = item("sectionRoot");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(settleUntil([&] {
        return focusInside(page) && focused() != page && focused()->activeFocusOnTab() &&
               focused()->isVisible();
    })) << "focus on "
        << nameOf(focused()).toStdString();
}

// Each page that shows the connection placeholder over its load, with the focus on its
// «تلاش مجدد»: once the service answers again the page replaces the placeholder by itself, and
// the focus goes to its heading, where a Return meant for the retry opens nothing.
struct PlaceholderPage {
    const char *name;
    const char *view;
    const char *placeholder;
    std::function<void(AppState &)> open;
};

class PlaceholderGivesWay : public FocusReturnWithSilentService,
                            public ::testing::WithParamInterface<PlaceholderPage> {};

TEST_P(PlaceholderGivesWay, TheFocusOnItsRetryGoesToThePagesHeading) {
    const PlaceholderPage &shown = GetParam();
    AppState &state = app->appState();
    // The monitor has found the service silent.
    ASSERT_TRUE(waitForItem("connectionPlaceholder"));
    shown.open(state);
    ASSERT_TRUE(waitForItem(QString::fromLatin1(shown.placeholder)));
    QQuickItem *placeholder = item(QString::fromLatin1(shown.placeholder));
    QQuickItem *retry = nullptr;
    for (int i = 0; i < 80 && !retry; ++i) {
        key(Qt::Key_Tab);
        if (focused() && focused()->objectName() == QLatin1String("errorRetry") &&
            placeholder->isAncestorOf(focused()))
            retry = focused();
    }
    ASSERT_NE(retry, nullptr) << "Tab never reached the placeholder's retry";
    const qsizetype pages = state.history().stack.size();
    const SidebarSection section = state.section();
    ASSERT_TRUE(svc.reset()); // answers again
    const auto onHeading = [&] {
        QQuickItem *view = item(QString::fromLatin1(shown.view));
        return view && !item(QString::fromLatin1(shown.placeholder)) && view->isAncestorOf(focused()) &&
               isHeading(focused()) && focused()->isVisible();
    };
    ASSERT_TRUE(settleUntil(onHeading)) << "focus on " << nameOf(focused()).toStdString();
    key(Qt::Key_Return);
    EXPECT_EQ(state.history().stack.size(), pages);
    EXPECT_EQ(state.section(), section);
    EXPECT_TRUE(onHeading()) << "focus on " << nameOf(focused()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PlaceholderGivesWay,
    ::testing::Values(
        PlaceholderPage{"StoreFront", "discoverView", "connectionPlaceholder", [](AppState &) {}},
        PlaceholderPage{"Categories", "categoriesView", "categoriesPlaceholder",
                        [](AppState &state) { state.select(QStringLiteral("categories")); }},
        PlaceholderPage{"AppsList", "appsListView", "listPlaceholder",
                        [](AppState &state) { state.select(QStringLiteral("apps")); }},
        PlaceholderPage{
            "Collection", "collectionDetailView", "collectionPlaceholder",
            [](AppState &state) { state.navigateToCollection(QStringLiteral("work-from-home")); }},
        PlaceholderPage{"Creator", "creatorDetailView", "creatorPlaceholder",
                        [](AppState &state) { state.navigateToCreator(QStringLiteral("noorplex")); }}),
    [](const ::testing::TestParamInfo<PlaceholderPage> &info) { return std::string(info.param.name); });

// The section shown chosen again with no page open closes nothing: the store front Tabbed down to
// a chart row far below its top stays scrolled as it was with the focus on that row, by Ctrl+1
// and by a click on its marked sidebar row.
TEST_F(FocusReturn, ChoosingTheShownSectionAgainWithNoPageOpenLeavesTheScrollAndTheFocus) {
    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *row = chartRowBelowTheFold();
    ASSERT_NE(row, nullptr) << "Tab never reached a chart row below the fold";
    const qreal scrolled = scrollOf("discoverScroller");
    key(Qt::Key_1, Qt::ControlModifier);
    // The choice is handled on the next turns of the event loop: a frame or two.
    ASSERT_TRUE(nextFrame(window) && nextFrame(window));
    EXPECT_TRUE(focusComesBackTo(row));
    EXPECT_EQ(scrollOf("discoverScroller"), scrolled);

    click("row_discover");
    ASSERT_TRUE(nextFrame(window) && nextFrame(window));
    EXPECT_TRUE(focused() == row || focused() == item("row_discover"))
        << "focus on " << nameOf(focused()).toStdString();
    EXPECT_EQ(scrollOf("discoverScroller"), scrolled);
}

// An item page whose answer takes longer than the 20 s the frame looks for its first control at
// short intervals: once it comes, its first control (or its heading) takes the focus, as a faster
// page's does, not the page itself.
TEST_F(FocusReturnWithSlowItem, AnItemPageSlowerThanTwentySecondsTakesTheFocusWhenItComes) {
    ASSERT_TRUE(waitForItem("newestSection"));
    QQuickItem *root = window->findChild<QQuickItem *>(QStringLiteral("sectionRoot"));
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < 20 && !focusInside(root); ++i)
        key(Qt::Key_Tab);
    ASSERT_TRUE(focusInside(root)) << "focus on " << nameOf(focused()).toStdString();
    app->appState().navigateToSoftware(QStringLiteral("lumina-photo"));
    ASSERT_TRUE(waitForItem("layer0"));
    // The frame's quick looks for the page's first control are over.
    QObject *wait = window->findChild<QObject *>(QStringLiteral("firstControlWait"));
    ASSERT_NE(wait, nullptr);
    ASSERT_TRUE(settleUntil(
        [&] { return !wait->property("running").toBool() && wait->property("tries").toInt() >= 200; },
        120000));
    ASSERT_TRUE(focusInside(item("layer0"))) << "focus on " << nameOf(focused()).toStdString();
    ASSERT_TRUE(svc.release(QStringLiteral("item")));
    ASSERT_TRUE(waitForItem("heroDownloadButton"));
    EXPECT_TRUE(settleUntil([&] {
        QQuickItem *f = focused();
        // On a control of the page, or on its heading, as a faster page has it.
        return f && focusInside(item("layer0")) && f->isVisible() && (f->activeFocusOnTab() || isHeading(f));
    })) << "focus on "
        << nameOf(focused()).toStdString();
}
