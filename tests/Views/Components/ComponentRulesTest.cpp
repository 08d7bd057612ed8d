#include "AppStateHarness.h"
#include "StandInService.h"
#include "TestSupport.h"
#include "Utilities/PersianFormatter.h"
#include "Views/Components/Connection/ConnectionViews.h"
#include "Views/Components/Controls/ComponentSupport.h"
#include "Views/Components/Text/HTMLText.h"
#include "Views/Components/Text/TextFieldRules.h"

#include <QElapsedTimer>
#include <QKeySequence>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

TEST(TextField, FieldAndOwnerStayInStepWithoutEchoes) {
    QString last;
    // Typing writes the owner once; the echo that follows leaves the field alone.
    EXPECT_TRUE(TextFieldRules::fieldEdited(QStringLiteral("a"), QString(), &last));
    EXPECT_EQ(last, QStringLiteral("a"));
    EXPECT_FALSE(TextFieldRules::ownerChanged(QStringLiteral("a"), QStringLiteral("a"), true, &last));
    EXPECT_FALSE(TextFieldRules::fieldEdited(QStringLiteral("a"), QStringLiteral("a"), &last));
    // While typing, the owner's stale echo of what the field emitted leaves the field alone...
    EXPECT_FALSE(TextFieldRules::ownerChanged(QStringLiteral("ab"), QStringLiteral("a"), true, &last));
    // ...but a value the owner set (a clear button) replaces what is being typed.
    EXPECT_TRUE(TextFieldRules::ownerChanged(QStringLiteral("ab"), QString(), true, &last));
    EXPECT_EQ(last, QString());
    // Not editing: the owner wins.
    last = QStringLiteral("x");
    EXPECT_TRUE(TextFieldRules::ownerChanged(QStringLiteral("y"), QStringLiteral("x"), false, &last));
}

TEST(TextField, HeightAndLinePlacement) {
    EXPECT_EQ(TextFieldRules::intrinsicHeight(21.3, 0), 22);
    EXPECT_EQ(TextFieldRules::intrinsicHeight(21.3, 2), 26);
    EXPECT_EQ(TextFieldRules::centeredTop(0, 30, 21.3, 1), 5);
    EXPECT_EQ(TextFieldRules::centeredTop(0, 30, 21.3, 0), 4);
    EXPECT_EQ(TextFieldRules::centeredTop(0, 30, 21.3, 1, false), 3);

    TextFieldRules::FocusLatch latch;
    EXPECT_FALSE(latch.update(true, false)); // not in a window yet: asks later
    EXPECT_TRUE(latch.update(true, true));
    EXPECT_FALSE(latch.update(true, true)); // once
    EXPECT_FALSE(latch.update(false, true));
    EXPECT_TRUE(latch.update(true, true)); // off and on again asks again
}

TEST(HTMLText, OneFontAndColourRightToLeftAndNothingFetched) {
    const QString html =
        QStringLiteral("<h1>Title</h1><p style=\"text-align:left\"><b>bold</b> <i>it</i> <a "
                       "href=\"https://reveziz.ir/apps/x\" "
                       "style=\"color:red\">link</a></p><img "
                       "src=\"https://example.com/x.png\"><img src=\"file:///etc/passwd\">"
                       "<link rel=\"stylesheet\" type=\"text/css\" href=\"file:///tmp/x.css\">");
    auto document = HTMLConversion::convert(html, 14, QColor(0x11, 0x22, 0x33));
    EXPECT_TRUE(document->toPlainText().contains(QStringLiteral("bold")));
    EXPECT_FALSE(document->toHtml().contains(QStringLiteral("passwd")));
    bool sawLink = false;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().layoutDirection(), Qt::RightToLeft);
        EXPECT_TRUE(block.blockFormat().alignment() & Qt::AlignRight);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            EXPECT_FALSE(format.isImageFormat());
            EXPECT_EQ(format.foreground().color(), QColor(0x11, 0x22, 0x33));
            EXPECT_EQ(format.font().pixelSize(), 14);
            EXPECT_EQ(format.font().weight(), QFont::Normal);
            if (format.isAnchor()) {
                sawLink = true;
                EXPECT_EQ(format.anchorHref(), QStringLiteral("https://reveziz.ir/apps/x"));
            }
        }
    }
    EXPECT_TRUE(sawLink);
    // The style sheet was asked for while reading the snippet, and refused.
    EXPECT_GE(document->refused, 1);
}

TEST(HTMLText, CacheKeepsEightyAndTrimsToSixty) {
    HTMLAttributedCache &cache = HTMLAttributedCache::shared();
    cache.clear();
    cache.document(QStringLiteral("<p>a</p>"), 13, Qt::black);
    cache.document(QStringLiteral("<p>a</p>"), 14, Qt::black);
    cache.document(QStringLiteral("<p>a</p>"), 14, Qt::red);
    cache.document(QStringLiteral("<p>a</p>"), 14, Qt::red);
    EXPECT_EQ(cache.count(), 3);
    for (int i = 3; i < 80; ++i)
        cache.document(QStringLiteral("<p>%1</p>").arg(i), 14, Qt::black);
    EXPECT_EQ(cache.count(), 80);
    auto last = cache.document(QStringLiteral("<p>last</p>"), 14, Qt::black);
    EXPECT_EQ(cache.count(), 60);
    EXPECT_EQ(last->toPlainText(), QStringLiteral("last")); // the caller still gets its result
    cache.clear();
}

TEST(ConnectionViews, TextsByState) {
    EXPECT_EQ(
        ConnectionTexts::placeholder(QStringLiteral("offline")).value(QStringLiteral("title")).toString(),
        QStringLiteral("فعلاً آفلاینیم"));
    EXPECT_EQ(ConnectionTexts::placeholder(QStringLiteral("apiUnreachable"))
                  .value(QStringLiteral("symbol"))
                  .toString(),
              QStringLiteral("arrow.triangle.2.circlepath"));
    EXPECT_EQ(
        ConnectionTexts::placeholder(QStringLiteral("checking")).value(QStringLiteral("title")).toString(),
        QStringLiteral("یک لحظه…"));
    EXPECT_FALSE(ConnectionTexts::banner(QStringLiteral("online")).value(QStringLiteral("visible")).toBool());
    EXPECT_FALSE(
        ConnectionTexts::banner(QStringLiteral("checking")).value(QStringLiteral("visible")).toBool());
    const QVariantMap offline = ConnectionTexts::banner(QStringLiteral("offline"));
    EXPECT_TRUE(offline.value(QStringLiteral("visible")).toBool());
    EXPECT_FALSE(offline.value(QStringLiteral("showsHelp")).toBool());
    EXPECT_TRUE(ConnectionTexts::banner(QStringLiteral("apiUnreachable"))
                    .value(QStringLiteral("showsHelp"))
                    .toBool());
}

// A placeholder shown while the connection is away reloads its page once it returns; one shown
// while the monitor says online (the page failed on the service's own answer) checks the
// connection again, but that check finding the service is no return: the page loads again only
// once its wait is over.
TEST(ConnectionViews, PlaceholderReloadsWhenTheConnectionReturnsOrAfterItsWait) {
    StandInService service;
    ASSERT_TRUE(service.start());
    NetworkMonitor::Options options;
    auto ownPath = std::make_unique<ManualPathMonitor>();
    ManualPathMonitor *path = ownPath.get();
    options.pathMonitor = std::move(ownPath);
    options.baseURL = service.baseUrl();
    int waitMs = 600000;
    options.reloadDelayMs = [&](int) { return waitMs; };
    NetworkMonitor network(std::move(options));
    path->report(true); // the path there at the start: every later report is a change
    // The first check ends before the path goes: its answer cannot land after the loss.
    ASSERT_TRUE(waitUntil([&] { return network.stateName() == QStringLiteral("online"); }, serviceAnswerMs));
    path->report(false);
    ASSERT_EQ(network.stateName(), QStringLiteral("offline"));
    ConnectionWatch watch;
    QSignalSpy reloads(&watch, &ConnectionWatch::reloadDue);
    watch.setNetwork(&network);
    watch.componentComplete();
    EXPECT_EQ(reloads.count(), 0); // the state at the start is no change

    path->report(true);
    ASSERT_TRUE(waitUntil([&] { return network.stateName() == QStringLiteral("online"); }, serviceAnswerMs));
    EXPECT_EQ(reloads.count(), 1);
    // A repeated online without another state in between starts nothing.
    emit network.stateChanged();
    EXPECT_EQ(reloads.count(), 1);

    // A placeholder that appears while online checks again (the state goes through checking), and
    // the service answering that check does not reload the page: its wait does.
    QStringList states;
    QObject::connect(&network, &NetworkMonitor::stateChanged, &watch, [&] { states << network.stateName(); });
    ConnectionWatch late;
    QSignalSpy lateReloads(&late, &ConnectionWatch::reloadDue);
    late.setNetwork(&network);
    late.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return states.size() >= 2 && late.waitLeftMs() >= 0; }, serviceAnswerMs));
    EXPECT_EQ(states, (QStringList{QStringLiteral("checking"), QStringLiteral("online")}));
    EXPECT_EQ(lateReloads.count(), 0);
    EXPECT_GT(late.waitLeftMs(), 500000);

    waitMs = 300;
    QElapsedTimer shown;
    shown.start();
    ConnectionWatch soon;
    QSignalSpy soonReloads(&soon, &ConnectionWatch::reloadDue);
    soon.setNetwork(&network);
    soon.componentComplete();
    ASSERT_TRUE(waitUntil([&] { return soonReloads.count() == 1; }, serviceAnswerMs));
    EXPECT_GE(shown.elapsed(), waitMs);
    // The check it asked for as it appeared may still wait for its answer (the wait does not wait
    // for it): its "online" would land among the states the next step records.
    ASSERT_TRUE(waitUntil([&] { return network.checksRunning() == 0; }, serviceAnswerMs));

    // A hidden placeholder neither tests the connection nor reloads: pages keep theirs hidden
    // while their content shows, and a reload from there would throw the content away.
    waitMs = 600000;
    ConnectionWatch hidden;
    QSignalSpy hiddenReloads(&hidden, &ConnectionWatch::reloadDue);
    hidden.setActive(false);
    hidden.setNetwork(&network);
    hidden.componentComplete();
    states.clear();
    path->report(false);
    const qsizetype shownBefore = reloads.count();
    path->report(true);
    // The shown one hears the return on the same signal the hidden one would have heard.
    ASSERT_TRUE(waitUntil([&] { return reloads.count() == shownBefore + 1; }, serviceAnswerMs));
    EXPECT_EQ(hiddenReloads.count(), 0);
    // Shown, it behaves as one that has just appeared: it checks again, then waits.
    states.clear();
    hidden.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return states.size() >= 2 && hidden.waitLeftMs() >= 0; }, serviceAnswerMs));
    EXPECT_EQ(states, (QStringList{QStringLiteral("checking"), QStringLiteral("online")}));
    EXPECT_EQ(hiddenReloads.count(), 0);
}

// The banner is told as it comes, once for each state it shows, and as it goes once the service
// answers again; a check in between ("checking") tells nothing.
TEST(ConnectionViews, TheBannerIsToldAsItComesAndAsItGoes) {
    const auto bannerText = [](const char *state) {
        return ConnectionTexts::banner(QString::fromLatin1(state)).value(QStringLiteral("text")).toString();
    };
    struct Row {
        const char *told;
        const char *state;
        QString text;
        const char *toldAfter;
    };
    const QString serviceBack = QStringLiteral("سرور ریوزیز دوباره پاسخ می‌دهد.");
    for (const Row &row : {Row{"", "apiUnreachable", bannerText("apiUnreachable"), "apiUnreachable"},
                           Row{"apiUnreachable", "checking", QString(), "apiUnreachable"},
                           Row{"apiUnreachable", "apiUnreachable", QString(), "apiUnreachable"},
                           Row{"apiUnreachable", "offline", bannerText("offline"), "offline"},
                           Row{"apiUnreachable", "online", serviceBack, ""},
                           Row{"offline", "online", QStringLiteral("اینترنت دوباره وصل است."), ""},
                           Row{"", "checking", QString(), ""}, Row{"", "online", QString(), ""}}) {
        const QVariantMap telling =
            ConnectionTexts::bannerTelling(QString::fromLatin1(row.told), QString::fromLatin1(row.state));
        EXPECT_EQ(telling.value(QStringLiteral("text")).toString(), row.text) << row.told << " " << row.state;
        EXPECT_EQ(telling.value(QStringLiteral("told")).toString(), QLatin1String(row.toldAfter))
            << row.told << " " << row.state;
    }
}

// A placeholder tells its title and message once they have settled, not again for the same words
// while its page has not come back, and the page's arrival once it has.
TEST(ConnectionViews, APlaceholderTellsItsWordsAndItsPagesArrivalOnce) {
    PlaceholderTelling telling;
    QStringList told;
    QStringList arrived;
    QObject::connect(&telling, &PlaceholderTelling::tell, &telling, [&](const QString &t) { told << t; });
    QObject::connect(&telling, &PlaceholderTelling::arrived, &telling,
                     [&](const QString &t) { arrived << t; });
    telling.setArrivalText(QStringLiteral("FrameCut"));
    telling.setPageShown(true);
    EXPECT_TRUE(arrived.isEmpty()); // never replaced by its placeholder

    telling.setPageShown(false);
    telling.setProperty("title", QStringLiteral("یک لحظه…"));
    telling.setProperty("message", QStringLiteral("m1"));
    telling.setShown(true);
    // The check changes the texts at once: only the settled ones are told.
    telling.setProperty("title", QStringLiteral("ریوزیز کمی دور از دسترس است"));
    telling.setProperty("message", QStringLiteral("m2"));
    ASSERT_TRUE(waitUntil([&] { return !told.isEmpty(); }));
    EXPECT_EQ(told, QStringList{QStringLiteral("ریوزیز کمی دور از دسترس است") +
                                PersianFormatter::listSeparator() + QStringLiteral("m2")});
    // A reload that fails as well shows it again: nothing new to tell.
    telling.setShown(false);
    telling.setShown(true);
    ASSERT_TRUE(waitUntil([&] { return !telling.settling(); }));
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(arrived.isEmpty());
    // The page comes back: its arrival, once.
    telling.setShown(false);
    telling.setPageShown(true);
    EXPECT_EQ(arrived, QStringList{QStringLiteral("FrameCut")});
    telling.setPageShown(false);
    telling.setPageShown(true);
    EXPECT_EQ(arrived.size(), 1);
}

// A reload the person asked for (by the retry) that fails is told, whether the placeholder
// gave way to the page's loading and came back, or stayed over the load; a placeholder shown again
// with no reload asked for says nothing new.
TEST(ConnectionViews, AFailedReloadIsTold) {
    PlaceholderTelling telling;
    QStringList told;
    QObject::connect(&telling, &PlaceholderTelling::tell, &telling, [&](const QString &t) { told << t; });
    telling.setProperty("title", QStringLiteral("یک لحظه…"));
    telling.setProperty("message", QStringLiteral("m"));
    telling.setShown(true);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 1; }));
    const QString words = told.first();
    const QString again = PlaceholderTelling::failedAgainText() + PersianFormatter::listSeparator() + words;

    telling.retried();
    telling.setShown(false);
    telling.setShown(true);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 2; }));
    EXPECT_EQ(told.last(), again);

    // Kept over its load: told as the load ends, once.
    telling.retried();
    telling.setLoading(true);
    telling.setLoading(false);
    ASSERT_TRUE(waitUntil([&] { return told.size() == 3; }));
    EXPECT_EQ(told.last(), again);
    telling.setLoading(true);
    telling.setLoading(false);
    telling.setShown(false);
    telling.setShown(true);
    ASSERT_TRUE(waitUntil([&] { return !telling.settling(); }));
    EXPECT_EQ(told.size(), 3);
}

// A reload the placeholder asked for holds it from the ask (the page may hear of its load first)
// until that load ends; a load it did not ask for, one that never started, or the placeholder
// leaving the screen, holds nothing.
TEST(ConnectionViews, APlaceholderIsHeldOverTheLoadItAskedFor) {
    ConnectionWatch watch;
    watch.componentComplete();
    watch.setLoading(true); // not asked for
    EXPECT_FALSE(watch.holding());
    watch.setLoading(false);
    watch.asked();
    EXPECT_TRUE(watch.holding());
    watch.setLoading(true);
    EXPECT_TRUE(watch.holding());
    watch.setLoading(false);
    EXPECT_FALSE(watch.holding());
    watch.setLoading(true);
    EXPECT_FALSE(watch.holding()); // the next load was not asked for
    watch.asked();                 // asked while a load runs: that load holds it
    EXPECT_TRUE(watch.holding());
    watch.setActive(false);
    ASSERT_TRUE(waitUntil([&] { return !watch.holding(); }));
    watch.setActive(true);
    watch.setLoading(false);

    // Asked, and no load started: released once the event loop turns.
    watch.asked();
    EXPECT_TRUE(watch.holding());
    ASSERT_TRUE(waitUntil([&] { return !watch.holding(); }));
}

TEST(DragScroll, FollowsThePointerWithinTheContent) {
    EXPECT_EQ(DragScrollLogic::rightEnd(1000, 400), 600);
    EXPECT_EQ(DragScrollLogic::rightEnd(300, 400), 0);
    DragScrollLogic drag;
    drag.press(500, 600);
    EXPECT_TRUE(std::isnan(drag.move(505, 1000, 400))); // exactly 5: no drag yet
    EXPECT_FALSE(drag.dragging());
    EXPECT_EQ(drag.move(505.5, 1000, 400), 594.5); // the full movement at once
    EXPECT_EQ(drag.move(600, 1000, 400), 500);
    EXPECT_EQ(drag.move(-200, 1000, 400), 600);
    EXPECT_EQ(drag.move(1200, 1000, 400), 0);
    EXPECT_TRUE(drag.release()); // the release that ends a drag is swallowed
    EXPECT_TRUE(std::isnan(drag.move(700, 1000, 400)));
    drag.press(10, 0);
    EXPECT_FALSE(drag.release()); // a click goes through
    drag.press(10, 0);
    EXPECT_EQ(drag.move(-100, 300, 400), 0); // narrower content never moves

    // Sideways wheel and touchpad turns, within the content.
    EXPECT_EQ(DragScrollLogic::wheel(600, 0, 120, 1000, 400), 540);    // a notch
    EXPECT_EQ(DragScrollLogic::wheel(540, -25, -120, 1000, 400), 565); // touchpad pixels first
    EXPECT_EQ(DragScrollLogic::wheel(590, 0, -240, 1000, 400), 600);
    EXPECT_TRUE(std::isnan(DragScrollLogic::wheel(600, 0, -120, 1000, 400))); // at the end
    EXPECT_TRUE(std::isnan(DragScrollLogic::wheel(0, 0, 120, 300, 400)));
    EXPECT_TRUE(std::isnan(DragScrollLogic::wheel(100, 0, 0, 1000, 400)));
}

TEST(Availability, UnevenCornersAreClamped) {
    const QPainterPath plain = Availability::unevenRoundedRect(QRectF(0, 0, 100, 40), 0, 0, 0, 0);
    EXPECT_EQ(plain.boundingRect(), QRectF(0, 0, 100, 40));
    EXPECT_EQ(plain.elementAt(0).x, 0);
    EXPECT_EQ(plain.elementAt(0).y, 0);
    // A radius above half the shorter side becomes that half; a negative one counts as 0.
    const QPainterPath big = Availability::unevenRoundedRect(QRectF(0, 0, 100, 40), 50, -3, 0, 0);
    EXPECT_EQ(big.elementAt(0).x, 20);
    EXPECT_FALSE(big.contains(QPointF(1, 1)));
    EXPECT_TRUE(big.contains(QPointF(1, 39)));
    const QPainterPath flat = Availability::unevenRoundedRect(QRectF(0, 0, 0, 40), 10, 10, 10, 10);
    EXPECT_EQ(flat.elementAt(0).x, 0);
    EXPECT_TRUE(Availability::namedColor(QStringLiteral("Brand")).isValid());
    EXPECT_FALSE(Availability::namedImage(QStringLiteral("Logo")).isNull());
    EXPECT_EQ(CardTexts::subtitle(QString(), QStringLiteral("۲ مگابایت")),
              QStringLiteral("بدون دسته، ۲ مگابایت"));
    EXPECT_EQ(CardTexts::subtitle(QStringLiteral("گرافیک"), QString()), QStringLiteral("گرافیک"));
}

TEST(ShortcutText, AsAMenuShowsIt) {
    const struct {
        QVariant shortcut;
        const char *shown;
    } cases[] = {
        {QStringLiteral("Ctrl+Q"), "Ctrl+Q"},
        {QStringLiteral("ctrl+shift+d"), "Ctrl+Shift+D"},
        {QStringLiteral("Ctrl+,"), "Ctrl+,"},
        {QVariant::fromValue(QKeySequence(Qt::CTRL | Qt::Key_1)), "Ctrl+1"},
        {QString(), ""},
        {QVariant(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShortcutText::of(c.shortcut), QString::fromUtf8(c.shown))
            << c.shortcut.toString().toStdString();
}

TEST(LocalFile, KeepsEveryCharacterOfThePath) {
    for (const QString &path :
         {QStringLiteral("/Applications/C# Tools.app/Contents/Resources/Logo.png"),
          QStringLiteral("/tmp/What?/100%/a b.png"), QStringLiteral("/tmp/ابزار/x.png")}) {
        const QUrl url = LocalFile::url(path);
        EXPECT_TRUE(url.isLocalFile()) << path.toStdString();
        EXPECT_EQ(url.toLocalFile(), path);
        EXPECT_TRUE(url.query().isEmpty() && url.fragment().isEmpty()) << path.toStdString();
    }
    EXPECT_TRUE(LocalFile::url(QString()).isEmpty());
}
