// The controls of one row of the downloads page, by state.

#include "Views/Downloads/DownloadRowActions.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using Actions = DownloadRowActions;
using State = DownloadState;

namespace {

// Pins down which controls a download row offers as its primary buttons, its secondary buttons and
// its menu, and in what order. An item is built in a given state and adjusted through its fields,
// then Actions::of() turns it and a flag for the partial file into three lists. These are reduced
// to action names or titles so that a whole list can be compared at once. Further tests check the
// web address of an item's page and the spoken names, which toVariant() makes from the controls
// and the item's title.
DownloadItem with(State state) {
    DownloadItem i;
    i.id = QUuid::createUuid();
    i.slug = QStringLiteral("a");
    i.state = std::move(state);
    return i;
}

// "action" names in order; a divider reads "-".
QStringList names(const QList<DownloadRowControl> &controls) {
    QStringList out;
    for (const auto &c : controls)
        out << (c.type == DownloadRowControl::Type::Divider ? QStringLiteral("-") : c.action);
    return out;
}

// Dividers are not skipped, so an index in this list is also the control's index in the original
// one.
QStringList titles(const QList<DownloadRowControl> &controls) {
    QStringList out;
    for (const auto &c : controls)
        out << c.title;
    return out;
}

// The middle of every menu in the table below. It ends with a divider, so what follows it, such as
// remove, stands as a group of its own.
const QStringList G{"openPage", "copyLink", "-"};

} // namespace

TEST(DownloadRowActions, ByState) {
    DownloadItem retrying = with(State::downloading());
    // Five seconds in the past: a retry time that has already gone by still gives the retry-now
    // button instead of pause.
    retrying.nextRetryAt = QDateTime::currentDateTimeUtc().addSecs(-5);
    DownloadItem login = with(State::failed("x"));
    // The item also has a partial file, and the table passes true for it, yet signing in comes
    // first: the button is resumeAfterLogin, not retryOrResume.
    login.needsLogin = true;
    login.partialURL = QUrl::fromLocalFile("/tmp/p");
    DownloadItem partial = with(State::failed("x"));
    partial.partialURL = QUrl::fromLocalFile("/tmp/p");
    // Shows up in the button's title as 42 percent, but only while the partial file exists.
    partial.progress = 0.42;
    DownloadItem present = with(State::completed());
    present.localURL = QUrl::fromLocalFile("/tmp/f.dmg");
    // Completed but with no local address: reveal disappears from the buttons and the quiet open
    // and reveal entries from the menu, while open and moveToTrash stay.
    DownloadItem noURL = with(State::completed());
    DownloadItem missing = with(State::completed());
    missing.localURL = QUrl::fromLocalFile("/tmp/f.dmg");
    // The address is still set, as in `present`, so this flag alone turns open into retry and
    // takes reveal and moveToTrash away.
    missing.fileMissing = true;

    const struct {
        const char *name;
        DownloadItem item;
        // Passed to Actions::of() separately from the item, so the same failed item can be tried
        // with its partial file and without it.
        bool partialExists;
        QStringList primary, secondary, menu;
    } cases[] = {
        {"queued",
         with(State::queued()),
         false,
         {"confirmCancel"},
         {},
         QStringList{"confirmCancel"} + G + QStringList{"confirmCancelRemove"}},
        {"downloading",
         with(State::downloading()),
         false,
         {"pause", "confirmCancel"},
         {},
         QStringList{"pause", "confirmCancel"} + G + QStringList{"confirmCancelRemove"}},
        {"retry pending",
         retrying,
         false,
         {"retryNow", "confirmCancel"},
         {},
         QStringList{"pause", "confirmCancel"} + G + QStringList{"confirmCancelRemove"}},
        {"paused",
         with(State::paused()),
         false,
         {"resume"},
         {"confirmCancel"},
         QStringList{"resume", "confirmCancel"} + G + QStringList{"confirmCancelRemove"}},
        {"failed needing sign-in", login, true, {"resumeAfterLogin"}, {"remove"}, G + QStringList{"remove"}},
        {"failed with a partial file",
         partial,
         true,
         {"retryOrResume"},
         {"remove"},
         G + QStringList{"remove"}},
        {"failed without one", partial, false, {"retryOrResume"}, {"remove"}, G + QStringList{"remove"}},
        {"completed",
         present,
         false,
         {"open"},
         {"reveal", "remove"},
         QStringList{"openQuiet", "revealQuiet", "-"} + G + QStringList{"remove", "moveToTrash"}},
        {"completed without a file URL",
         noURL,
         false,
         {"open"},
         {"remove"},
         G + QStringList{"remove", "moveToTrash"}},
        {"completed, file gone", missing, false, {"retry"}, {"remove"}, G + QStringList{"remove"}},
        {"canceled", with(State::canceled()), false, {"retry"}, {"remove"}, G + QStringList{"remove"}},
    };
    for (const auto &c : cases) {
        const Actions a = Actions::of(c.item, c.partialExists);
        // List equality covers order and length too, so an extra, absent or moved control fails
        // the case.
        EXPECT_EQ(names(a.primary), c.primary) << c.name;
        EXPECT_EQ(names(a.secondary), c.secondary) << c.name;
        EXPECT_EQ(names(a.menu), c.menu) << c.name;
    }

    // The file manager by what it is here, not by another system's name.
    EXPECT_EQ(titles(Actions::of(present, false).secondary)[0], QStringLiteral("نمایش در پوشه"));
    // Titles and styles are checked apart from the table, since one action can carry different
    // titles: retryOrResume offers to continue from 42 percent when the partial file exists and to
    // try again when it does not.
    EXPECT_EQ(titles(Actions::of(login, true).primary), QStringList{"ورود و ادامه"});
    EXPECT_EQ(Actions::of(login, true).primary[0].style, "accent");
    EXPECT_EQ(titles(Actions::of(partial, true).primary), QStringList{"ادامه از ۴۲٪"});
    EXPECT_EQ(Actions::of(partial, true).primary[0].style, "caution");
    // The progress is still 0.42 here; without the file there is nothing to continue from, so the
    // percent is dropped.
    EXPECT_EQ(titles(Actions::of(partial, false).primary), QStringList{"تلاش دوباره"});
    EXPECT_EQ(Actions::of(missing, false).primary[0].style, "ghost");
    EXPECT_EQ(titles(Actions::of(with(State::queued()), false).primary), QStringList{"لغو از صف"});
    EXPECT_EQ(titles(Actions::of(retrying, false).primary), (QStringList{"همین حالا", "لغو دانلود"}));
    // The hovered cancel icon has no ellipsis; its menu item has one.
    EXPECT_EQ(titles(Actions::of(with(State::paused()), false).secondary), QStringList{"لغو دانلود"});
    // Index 1 is confirmCancel: the menu of a paused item starts with resume, then confirmCancel.
    EXPECT_EQ(Actions::of(with(State::paused()), false).menu[1].title, "لغو دانلود…");
}

TEST(DownloadRowActions, PageLink) {
    // The base ends with a slash and the expected links have a single one after the host, so a
    // base without it is not covered here.
    const QString base = QStringLiteral("https://example.test/");
    // Games have a path of their own; apps, an unknown type such as news and no type at all share
    // the applications path.
    EXPECT_EQ(Actions::pageLink(base, "tool", QStringLiteral("games")), "https://example.test/games/tool");
    for (const std::optional<QString> &type :
         {std::optional<QString>(QStringLiteral("apps")), std::optional<QString>(QStringLiteral("news")),
          std::optional<QString>()})
        EXPECT_EQ(Actions::pageLink(base, "tool", type), "https://example.test/applications/tool");
}

// A reader hears each control of a row with the download it acts on: the same control of two
// rows («لغو دانلود» of a paused and of a running download) does not sound the same.
TEST(DownloadRowActions, EachControlSaysTheDownloadItActsOn) {
    DownloadItem paused = with(State::paused());
    paused.title = QStringLiteral("TaskFlow");
    DownloadItem running = with(State::downloading());
    running.title = QStringLiteral("CodeSmith");
    const auto spoken = [](const DownloadItem &item) {
        const Actions a = Actions::of(item, true);
        QStringList out;
        // Covers the visible buttons only; the menu's controls are not part of this list.
        for (const QVariant &control : Actions::toVariant(a.primary + a.secondary, item.title))
            out << control.toMap().value(QStringLiteral("spoken")).toString();
        return out;
    };
    const QStringList pausedNames = spoken(paused);
    const QStringList runningNames = spoken(running);
    EXPECT_TRUE(pausedNames.contains(QStringLiteral("لغو دانلود، TaskFlow")))
        << pausedNames.join(u'|').toStdString();
    EXPECT_TRUE(runningNames.contains(QStringLiteral("لغو دانلود، CodeSmith")))
        << runningNames.join(u'|').toStdString();
    // Two checks for each name: it ends with its own download's title, and it does not occur in
    // the other row. Cancel is in both rows with the same title, so only the added download title
    // keeps the two apart.
    for (const QString &name : pausedNames) {
        EXPECT_TRUE(name.endsWith(QStringLiteral("، TaskFlow"))) << name.toStdString();
        EXPECT_FALSE(runningNames.contains(name)) << name.toStdString();
    }
    // Without a title, the control's own.
    EXPECT_EQ(Actions::spokenName(Actions::of(paused, true).primary.first(), QString()),
              Actions::of(paused, true).primary.first().title);
}
