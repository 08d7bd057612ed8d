// The tray panel's search over the available updates.

#include "Views/MenuBar/MenuBarPanel.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Checks the panel's update filter by comparing the names it returns, so the order of the list
// counts as well as its members. `update` uses one string as both id and name, and `names` reduces
// a result to those names. The three sample updates differ in which field can match, and Slack has
// no bundle identifier, so a missing one has to be coped with.
UpdateAvailable update(const QString &name, const QString &title, std::optional<QString> bundle) {
    UpdateAvailable u;
    u.local.id = name;
    u.local.name = name;
    u.local.bundleIdentifier = std::move(bundle);
    u.remote.title = title;
    u.remoteVersion = QStringLiteral("2.0");
    return u;
}

QStringList names(const QList<UpdateAvailable> &list) {
    QStringList out;
    for (const auto &u : list)
        out << u.local.name;
    return out;
}

} // namespace

TEST(MenuBarPanel, FilterByNameTitleOrBundle) {
    const QList<UpdateAvailable> updates{update("Firefox", "فایرفاکس", "org.mozilla.firefox"),
                                         update("Slack", "اسلک", std::nullopt),
                                         update("Code", "Visual Studio Code", "com.microsoft.VSCode")};
    EXPECT_EQ(names(MenuBarPanel::filter(updates, "")), (QStringList{"Firefox", "Slack", "Code"}));
    EXPECT_EQ(names(MenuBarPanel::filter(updates, "  \n")), (QStringList{"Firefox", "Slack", "Code"}));
    EXPECT_EQ(names(MenuBarPanel::filter(updates, " FIRE ")), QStringList{"Firefox"});
    EXPECT_EQ(names(MenuBarPanel::filter(updates, "اسلک")), QStringList{"Slack"});
    EXPECT_EQ(names(MenuBarPanel::filter(updates, "studio")), QStringList{"Code"});
    // Only the bundle identifier com.microsoft.VSCode holds this run of letters: the title has a
    // space between "Studio" and "Code". The match also has to ignore case.
    EXPECT_EQ(names(MenuBarPanel::filter(updates, "vscode")), QStringList{"Code"});
    EXPECT_EQ(names(MenuBarPanel::filter(updates, "microsoft")), QStringList{"Code"});
    EXPECT_TRUE(MenuBarPanel::filter(updates, "zzz").isEmpty());
    // No digit conversion: a Persian two does not find a Latin one.
    EXPECT_TRUE(MenuBarPanel::filter({update("App2", "x", std::nullopt)}, "۲").isEmpty());
}
