// Where the keyboard's focus goes when what it was on goes: back from a detail page, to the control
// that opened it with the page scrolled as it was (by Alt+Left and by the mouse's back button);
// after signing in from the search overlay, to where it was before the search; after a control
// that went with its action (a list cleared, a placeholder's retry), to the nearest one that stays.
// And a finished download row's controls, shown while the row has the focus, come in one order by
// Tab and by Backtab.

#include "DrivenApp.h"
#include "FinishedDownloads.h"

#include <QJsonObject>

namespace {

QString nameOf(QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')'
                : QStringLiteral("none");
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

class FocusReturnWithHistory : public FocusReturn {
protected:
    void SetUp() override {
        storeFinishedDownloads(3, testHome() + QStringLiteral("/Downloads"));
        DrivenApp::SetUp();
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
    QQuickItem *row = nullptr;
    for (int i = 0; i < 300 && !row; ++i) {
        key(Qt::Key_Tab);
        if (focused() && focused()->objectName() == QLatin1String("chartRow") &&
            scrollOf("discoverScroller") > 400)
            row = focused();
    }
    ASSERT_NE(row, nullptr) << "Tab never reached a chart row below the fold";
    const qreal scrolled = scrollOf("discoverScroller");
    key(Qt::Key_Return);
    ASSERT_TRUE(layerCame(0));
    ASSERT_TRUE(backTo(0));
    EXPECT_TRUE(focusComesBackTo(row));
    EXPECT_EQ(scrollOf("discoverScroller"), scrolled);

    // A collection from the store front, then an item from its fourth row.
    QQuickItem *card = nullptr;
    for (int i = 0; i < 300 && !card; ++i) {
        key(Qt::Key_Tab);
        if (focused() && focused()->objectName() == QLatin1String("collectionCard"))
            card = focused();
    }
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
// on «تلاش مجدد» brings the page, the placeholder goes, and the focus is on the page's control.
TEST_F(FocusReturnWithServiceDown, TheRetryThatBringsThePageLeavesTheFocusOnIt) {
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
        return focusInside(page) && focused() != page && focused()->activeFocusOnTab() &&
               focused()->isVisible();
    })) << "focus on "
        << nameOf(focused()).toStdString();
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
