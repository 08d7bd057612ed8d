// The store front's part notices in the window: none is made while every part came; the
// catalogue's shows whole in the window at its first size, under the top banners, with no scroll;
// and the part that comes with the focus on the notice's retry takes the focus on its first item,
// in view, rather than the page's heading at its top.

#include "DrivenApp.h"

namespace {

QString nameOf(QQuickItem *item) {
    return item ? item->objectName() + u'(' + QString::fromLatin1(item->metaObject()->className()) + u')'
                : QStringLiteral("none");
}

class StoreFrontWhole : public DrivenApp {};

// The discover call refused until the test lets it answer.
class StoreFrontWithoutItsCatalogue : public DrivenApp {
protected:
    void scriptService() override {
        ASSERT_TRUE(svc.refuse(QStringLiteral("404"), 20, {}, QStringLiteral("/discover")));
    }
};

} // namespace

TEST_F(StoreFrontWhole, MakesNoPartNotice) {
    ASSERT_TRUE(waitForItem(QStringLiteral("picksSection")));
    ASSERT_TRUE(waitForItem(QStringLiteral("topSlider")));
    auto *page = window->findChild<QQuickItem *>(QStringLiteral("discoverPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] { return page->property("complete").toBool(); }));
    for (QQuickItem *made : window->contentItem()->findChildren<QQuickItem *>())
        EXPECT_FALSE(made->objectName().startsWith(QLatin1String("missingPart_")))
            << made->objectName().toStdString() << " made with nothing missing";
}

TEST_F(StoreFrontWithoutItsCatalogue, ShowsTheNoticeInTheWindowAndTheCatalogueTakesTheFocus) {
    // The window's first size (a small offscreen screen gives it its minimum).
    window->resize(1400, 788);
    ASSERT_TRUE(settleUntil([&] { return window->width() == 1400 && window->height() == 788; }));
    ASSERT_TRUE(waitForItem(QStringLiteral("missingPart_catalogue")));
    ASSERT_TRUE(waitForItem(QStringLiteral("topSlider")));
    QQuickItem *notice = item(QStringLiteral("missingPart_catalogue"));
    QQuickItem *scroller = item(QStringLiteral("discoverScroller"));
    ASSERT_TRUE(notice && scroller);
    ASSERT_TRUE(nextFrame(window, loadedMachineMs));
    EXPECT_NEAR(scroller->property("contentY").toReal() - scroller->property("originY").toReal(), 0, 0.5);
    const QRectF seen = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
    const QRectF drawn = notice->mapRectToScene(QRectF(0, 0, notice->width(), notice->height()));
    EXPECT_TRUE(seen.contains(drawn)) << "the notice stands at " << drawn.top() << "–" << drawn.bottom()
                                      << ", the page shows " << seen.top() << "–" << seen.bottom();

    // The focus on its retry; the catalogue comes: the first pick has the focus, no heading.
    QQuickItem *retry = nullptr;
    for (int i = 0; i < 40 && !retry; ++i) {
        key(Qt::Key_Tab);
        if (focused() && focused()->objectName() == QLatin1String("errorRetry") &&
            notice->isAncestorOf(focused()))
            retry = focused();
    }
    ASSERT_NE(retry, nullptr) << "Tab never reached the retry";
    ASSERT_TRUE(svc.refuse(QString()));
    key(Qt::Key_Return);
    QQuickItem *picks = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        picks = item(QStringLiteral("picksSection"));
        return picks && focusInside(picks);
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    // The page shows the pick that has the focus, not its top.
    const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
    const QRectF pick = focused()->mapRectToScene(QRectF(0, 0, focused()->width(), focused()->height()));
    EXPECT_TRUE(view.intersects(pick)) << "the focused pick is out of view";
}
