// The store front's part notices in the window: none is made while every part came; the
// catalogue's shows whole in the window at its first size, under the top banners, with no scroll;
// and the section that comes with the focus on the notice's retry gives it to the section's heading,
// where a Return meant for the retry opens nothing. What a listener hears of them: a store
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
// of the page's arrival just before it. The arrival is told once the banners come, once.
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

    // The banners come: the store front is told arrived, once: as the arrival, or by the focus that
    // comes to its heading from the notice's retry.
    const qsizetype inPart = reader.readNow().size();
    const FocusTold focusTold;
    const auto toldArrived = [&] {
        const QList<FocusTold::Told> &moves = focusTold.told();
        return reader.readNow().mid(inPart).count(QStringLiteral("ویترین")) +
               std::count_if(moves.cbegin(), moves.cend(), [](const FocusTold::Told &t) {
                   return t.role == QAccessible::Heading && t.name == QStringLiteral("ویترین");
               });
    };
    ASSERT_TRUE(svc.refuse(QString()));
    ASSERT_TRUE(settleUntil([&] { return item(QStringLiteral("topSlider")) && toldArrived() > 0; }))
        << reader.said();
    ASSERT_TRUE(settleUntil([&] { return !arrival->pending(); }));
    EXPECT_EQ(toldArrived(), 1) << reader.said() << " / " << focusTold.list();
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

TEST_F(StoreFrontWithoutItsCatalogue, ShowsTheNoticeInTheWindowAtItsFirstSize) {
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
}

namespace {

// A section of the store front refused from the start: its call, its notice's place, and the heading
// the focus goes to once it comes (the banners have none of their own: the page's title above them).
struct RefusedPart {
    const char *name;
    const char *path;
    const char *place;
    const char *heading;
};

void PrintTo(const RefusedPart &part, std::ostream *out) {
    *out << part.name;
}

class SectionComesUnderTheRetry : public DrivenApp, public ::testing::WithParamInterface<RefusedPart> {
protected:
    void scriptService() override {
        ASSERT_TRUE(svc.refuse(QStringLiteral("404"), 20, {}, QString::fromLatin1(GetParam().path)));
    }
    // The refused section's calls answered so far.
    qsizetype answered() const {
        const QList<RecordedRequest> calls =
            svc.requests(QStringLiteral("GET"), QString::fromLatin1(GetParam().path));
        return std::count_if(calls.cbegin(), calls.cend(),
                             [](const RecordedRequest &r) { return r.answerMs >= 0; });
    }
};

} // namespace

// The focus on the notice's retry. A Return whose retry is refused again, then at once another,
// whose answer brings the section: the focus goes to the section's heading, where a Return opens
// nothing, told once (a listener hears its words once, not again as the store front's arrival), and
// the failure of the first retry, still waiting to be told as the section comes, is never told.
TEST_P(SectionComesUnderTheRetry, TheFocusGoesToItsHeadingAndAnEarlierFailureIsNotTold) {
    const RefusedPart &part = GetParam();
    QAccessible::setActive(true);
    LateReader reader(window);
    const FocusTold focusTold;
    const QString noticeName = QStringLiteral("missingPart_") + QLatin1String(part.place);
    ASSERT_TRUE(waitForItem(noticeName));
    QQuickItem *notice = item(noticeName);
    QQuickItem *retry = itemIn(notice, QStringLiteral("errorRetry"));
    ASSERT_NE(retry, nullptr);
    for (int i = 0; i < 40 && focused() != retry; ++i)
        key(Qt::Key_Tab);
    ASSERT_EQ(focused(), retry) << "Tab never reached the retry";
    auto *telling = notice->findChild<PlaceholderTelling *>();
    auto *announcer = notice->findChild<Announcer *>();
    ASSERT_TRUE(telling && announcer);
    ASSERT_TRUE(settleUntil([&] { return !telling->settling() && !announcer->pending(); }));

    // What the notice tells once its section came.
    bool came = false;
    QStringList toldAfter;
    QObject context;
    QObject::connect(notice, &QQuickItem::visibleChanged, &context,
                     [&] { came = came || !notice->isVisible(); });
    QObject::connect(announcer, &Announcer::told, &context, [&](const QString &words) {
        if (came)
            toldAfter << words;
    });

    // The first retry, refused.
    const qsizetype metBefore = reader.readNow().size();
    const qsizetype before = answered();
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return answered() > before && !notice->property("loading").toBool(); }));
    // The second, held at the service; its answer goes as the first one's failure is said.
    ASSERT_TRUE(svc.refuse(QString()));
    ASSERT_TRUE(svc.script(QStringLiteral("GET ") + QLatin1String(part.path),
                           Answer::held(QStringLiteral("second"))));
    bool released = false;
    QObject::connect(announcer, &Announcer::said, &context, [&](const QString &words) {
        if (words.startsWith(PlaceholderTelling::failedAgainText()) && !released)
            released = svc.release(QStringLiteral("second"));
    });
    key(Qt::Key_Return);
    ASSERT_TRUE(settleUntil([&] { return came; }, loadedMachineMs)) << "the section did not come";
    if (!released)
        ASSERT_TRUE(svc.release(QStringLiteral("second")));

    // The heading: the focus on it, told once.
    const QString heading = QString::fromUtf8(part.heading);
    ASSERT_TRUE(settleUntil([&] {
        return focused() && KeyboardFocus::isHeading(focused()) &&
               focused()->property("text").toString() == heading;
    })) << "the focus is on "
        << nameOf(focused()).toStdString();
    QQuickItem *const headingItem = focused();
    auto *arrival = window->findChild<Announcer *>(QStringLiteral("pageArrivalAnnouncer"));
    ASSERT_NE(arrival, nullptr);
    ASSERT_TRUE(
        settleUntil([&] { return !arrival->pending() && !announcer->pending() && !telling->settling(); }));
    const auto toldHeading = std::count_if(focusTold.told().cbegin(), focusTold.told().cend(),
                                           [&](const FocusTold::Told &t) { return t.object == headingItem; });
    EXPECT_EQ(toldHeading, 1) << focusTold.list();
    EXPECT_EQ(reader.readNow().mid(metBefore).count(heading), 0) << "its words told again: " << reader.said();
    EXPECT_TRUE(toldAfter.isEmpty()) << "told after the section came: " << toldAfter.join(u'|').toStdString();

    // Return there opens nothing.
    key(Qt::Key_Return);
    ASSERT_TRUE(nextFrame(window, loadedMachineMs));
    EXPECT_TRUE(app->appState().history().stack.isEmpty()) << "a Return on the heading opened a page";
    EXPECT_EQ(focused(), headingItem);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, SectionComesUnderTheRetry,
    ::testing::Values(RefusedPart{"catalogue", "/discover", "catalogue", "انتخاب سردبیر"},
                      RefusedPart{"banners", "/slider", "banners", "ویترین"}),
    [](const ::testing::TestParamInfo<RefusedPart> &info) { return std::string(info.param.name); });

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
