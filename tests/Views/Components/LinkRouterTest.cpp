/*
 * Pins down where a link leads: a page inside the application, the system's browser or nowhere.
 * The first test feeds link texts to the pure mapping, which yields a slug and content type or
 * nothing. The second lets the router act on real navigation state and a workspace that records
 * what it is asked to open, so each link can be checked for its effect on both.
 */
#include "AppStateHarness.h"
#include "TestSupport.h"
#include "Utilities/RevezizLinkRouter.h"

using RevezizLinkRouter::Destination;

TEST(LinkRouter, ItemPagesOfTheWebsiteRouteInside) {
    struct Case {
        QString link;
        std::optional<Destination> expected;
    };
    // Host and section match in any letter case, but the slug keeps its own: "/Apps/FrameCut"
    // gives "FrameCut". Singular and longer section names map to the same type, and anything after
    // the slug is dropped, so "/application/x/more?q=1#top" gives just "x".
    const QList<Case> cases = {
        {"https://reveziz.ir/apps/frame-cut", Destination{"frame-cut", ContentType::apps}},
        {"https://reveziz.ir/games/sky-raiders/", Destination{"sky-raiders", ContentType::games}},
        {"https://www.reveziz.ir/Apps/FrameCut", Destination{"FrameCut", ContentType::apps}},
        {"http://REVEZIZ.IR/application/x/more?q=1#top", Destination{"x", ContentType::apps}},
        {"https://reveziz.ir/app/x", Destination{"x", ContentType::apps}},
        {"https://reveziz.ir/applications/x", Destination{"x", ContentType::apps}},
        {"https://reveziz.ir/game/x", Destination{"x", ContentType::games}},
        {"https://reveziz.ir/apps", std::nullopt},
        {"https://reveziz.ir/apps/", std::nullopt},
        {"https://reveziz.ir/", std::nullopt},
        {"https://reveziz.ir/articles/choosing", std::nullopt},
        {"https://example.com/apps/frame-cut", std::nullopt},
        {"reveziz.ir/apps/frame-cut", std::nullopt},
        {"not a url at all", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RevezizLinkRouter::destination(c.link), c.expected) << c.link.toStdString();
    EXPECT_FALSE(RevezizLinkRouter::destination(std::nullopt));
}

TEST(LinkRouter, OpensPagesAndOnlyWebLinksLeaveTheApplication) {
    StateHarness harness;
    // Going back from this page leaves an empty stack with one forward entry, so the checks below
    // can show that opening a link adds one page and clears the forward history.
    harness.state->push(NavPath(QStringLiteral("first")));
    harness.state->navigateBack();
    ASSERT_TRUE(harness.state->canNavigateForward());

    RevezizLinkRouter::open(QStringLiteral("https://reveziz.ir/games/sky-raiders/"), *harness.state,
                            &harness.workspace);
    ASSERT_EQ(harness.state->history().stack.size(), 1);
    const NavPath &pushed = harness.state->history().stack.last();
    EXPECT_EQ(pushed.slug, QStringLiteral("sky-raiders"));
    EXPECT_EQ(pushed.kind, NavPath::NavKind::software);
    EXPECT_EQ(pushed.contentType, ContentType::games);
    EXPECT_FALSE(pushed.title.has_value());
    EXPECT_FALSE(harness.state->canNavigateForward());
    EXPECT_TRUE(harness.workspace.opened.isEmpty());

    // None of these is a web address with a host, so none may reach the workspace.
    for (const QString &ignored :
         {QStringLiteral("file:///etc/passwd"), QStringLiteral("reveziz://apps/x"),
          QStringLiteral("reveziz.ir/apps/frame-cut"), QStringLiteral("javascript:alert(1)"),
          QStringLiteral("http:///nohost"), QStringLiteral("")})
        RevezizLinkRouter::open(ignored, *harness.state, &harness.workspace);
    RevezizLinkRouter::open(std::nullopt, *harness.state, &harness.workspace);
    EXPECT_TRUE(harness.workspace.opened.isEmpty());

    RevezizLinkRouter::open(QStringLiteral("https://reveziz.ir/articles/choosing"), *harness.state,
                            &harness.workspace);
    // The path looks like an item page, but the foreign host sends it outside.
    RevezizLinkRouter::open(QStringLiteral("HTTP://example.com/apps/x"), *harness.state, &harness.workspace);
    ASSERT_EQ(harness.workspace.opened.size(), 2);
    EXPECT_EQ(harness.workspace.opened[0], QUrl(QStringLiteral("https://reveziz.ir/articles/choosing")));
    // Still one page: neither the ignored links nor the outside ones touched the navigation.
    EXPECT_EQ(harness.state->history().stack.size(), 1);
}
