// The store front's part notices in the window: none is made while every part came; the
// catalogue's shows whole in the window at its first size, under the top banners, with no scroll;
// and the section that comes with the focus on the notice's retry takes the focus on its first item,
// in view, rather than the page's heading at its top. What a listener hears of them: a store
// front that comes back in part is told by its section's notice alone, and a notice whose retry the
// focus lands on at start says its message once, with the retry.

#include "DrivenApp.h"
#include "FocusTold.h"
#include "LateReader.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Components/Connection/ConnectionViews.h"
#include "Views/Keyboard/KeyboardFocus.h"
#include "Views/Keyboard/ScreenReader.h"

#include <QAccessible>

#include <algorithm>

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

// Every call refused until the test lets them answer; the page asked again by itself soon.
class StoreFrontRefused : public DrivenApp {
protected:
    void scriptService() override { ASSERT_TRUE(svc.refuse(QStringLiteral("404"))); }
    std::function<int(int)> reloadDelayMs() const override {
        return [](int) { return 1000; };
    }
};

// The banners' call refused from the start: their notice is the page's first control.
class StoreFrontWithoutItsBanners : public DrivenApp {
protected:
    void scriptService() override {
        ASSERT_TRUE(svc.refuse(QStringLiteral("404"), 20, {}, QStringLiteral("/slider")));
    }
};

// The system says there is no network path from the start, though the service answers (a network
// whose routes reach it with no default route).
class StoreFrontWithoutAPath : public DrivenApp {
protected:
    std::optional<bool> pathAtStart() const override { return false; }
};

const QString partTitle = QStringLiteral("بخشی از ویترین هنوز نرسیده است");

QString partWords(const char *names) {
    return partTitle + PersianFormatter::listSeparator() + QString::fromUtf8(names) +
           QStringLiteral(" هنوز نرسیده است. دوباره امتحان کنید.");
}

} // namespace

// The whole page's placeholder gives way to a store front whose banners are still missing: the
// listener hears the banners' notice, whose title names the store front, once, and no «ویترین»
// of the page's arrival just before it. The arrival is told once the banners come.
TEST_F(StoreFrontRefused, ComingBackInPartIsToldByThePartsNoticeAlone) {
    QAccessible::setActive(true);
    LateReader reader(window);
    ASSERT_TRUE(waitForItem(QStringLiteral("connectionPlaceholder")));
    auto *arrival = window->findChild<Announcer *>(QStringLiteral("pageArrivalAnnouncer"));
    ASSERT_NE(arrival, nullptr);
    QStringList arrivals;
    QObject::connect(arrival, &Announcer::said, window, [&](const QString &text) { arrivals << text; });
    // The placeholder told (what the window tells as it opens with it told before).
    const QString waiting = ConnectionTexts::placeholder(QStringLiteral("online")).value("title").toString();
    ASSERT_TRUE(settleUntil([&] { return reader.heard(waiting); })) << reader.said();
    const qsizetype before = reader.readNow().size();
    ASSERT_TRUE(svc.refuse(QStringLiteral("404"), 20, {}, QStringLiteral("/slider")));
    ASSERT_TRUE(settleUntil([&] {
        return !item(QStringLiteral("connectionPlaceholder")) &&
               item(QStringLiteral("missingPart_banners")) && reader.heard(partTitle) && !arrival->pending();
    })) << reader.said();
    QStringList read = reader.readNow().mid(before);
    EXPECT_FALSE(read.contains(QStringLiteral("ویترین"))) << reader.said();
    EXPECT_TRUE(arrivals.isEmpty()) << arrivals.join(u'|').toStdString();
    EXPECT_EQ(
        std::count_if(read.cbegin(), read.cend(), [](const QString &w) { return w.startsWith(partTitle); }),
        1)
        << reader.said();

    // The banners come: the store front is told arrived, once.
    const qsizetype inPart = reader.readNow().size();
    ASSERT_TRUE(svc.refuse(QString()));
    ASSERT_TRUE(settleUntil([&] {
        return item(QStringLiteral("topSlider")) &&
               reader.readNow().mid(inPart).contains(QStringLiteral("ویترین"));
    })) << reader.said();
    ASSERT_TRUE(settleUntil([&] { return !arrival->pending(); }));
    read = reader.readNow().mid(inPart);
    EXPECT_EQ(read.count(QStringLiteral("ویترین")), 1) << reader.said();
}

// At start the focus lands on the banners' notice's retry, which a reader reads with the message
// as its description: the notice tells its title alone, and the message is not told again.
TEST_F(StoreFrontWithoutItsBanners, TheFirstFocusOnTheNoticesRetrySaysItsWordsOnce) {
    QAccessible::setActive(true);
    LateReader reader(window);
    QQuickItem *retry = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        QQuickItem *notice = item(QStringLiteral("missingPart_banners"));
        retry = notice ? itemIn(notice, QStringLiteral("errorRetry")) : nullptr;
        return retry && focused() == retry;
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    auto *telling = item(QStringLiteral("missingPart_banners"))->findChild<PlaceholderTelling *>();
    ASSERT_NE(telling, nullptr);
    ASSERT_TRUE(settleUntil([&] { return reader.heard(partTitle) && !telling->settling(); }))
        << reader.said();
    auto *announcer = item(QStringLiteral("missingPart_banners"))->findChild<Announcer *>();
    ASSERT_NE(announcer, nullptr);
    ASSERT_TRUE(settleUntil([&] { return !announcer->pending(); }));
    const QString message =
        partWords("بنرها").mid(partTitle.size() + PersianFormatter::listSeparator().size());
    QAccessibleInterface *node = QAccessible::queryAccessibleInterface(retry);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(QAccessible::Description), message);
    const QStringList read = reader.readNow();
    EXPECT_EQ(read.count(partTitle), 1) << reader.said();
    for (const QString &words : read)
        EXPECT_FALSE(words.contains(message)) << "told again: " << reader.said();
}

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

// The path said down at the start while the service answers: the store front's calls go out once.
// The answers bring the application online; the load under way, answered by the service that came
// back, is not started over.
TEST_F(StoreFrontWithoutAPath, AsksForItsPartsOnce) {
    ASSERT_TRUE(waitForItem(QStringLiteral("picksSection")));
    auto *page = window->findChild<QQuickItem *>(QStringLiteral("discoverPage"));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(settleUntil([&] { return page->property("complete").toBool(); }));
    EXPECT_EQ(app->appState().network()->state(), NetworkMonitor::State::online);
    EXPECT_FALSE(app->appState().network()->hasInternet());
    for (const char *path : {"/discover", "/slider", "/collections"})
        EXPECT_EQ(svc.requests(QStringLiteral("GET"), QString::fromLatin1(path)).size(), 1) << path;
}
