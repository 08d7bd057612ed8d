// The portal's dialogs are chosen only where its theme is installed and the user chose none.

#include "Platform/Desktop/DesktopPortal.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(DesktopPortal, ChosenOnlyWhenInstalledAndNoThemeWasChosen) {
    // A null QByteArray means the variable was unset, while an empty one means it was set to
    // nothing. The restore at the end relies on that difference.
    const QByteArray before = qgetenv("QT_QPA_PLATFORMTHEME");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    QTemporaryDir without;
    EXPECT_FALSE(DesktopPortal::preferPortalDialogs(without.path()));
    EXPECT_TRUE(qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"));

    QTemporaryDir with;
    // The plugin file is created empty, so a true result here rests on its path under
    // platformthemes, not on a loadable library.
    ASSERT_TRUE(QDir(with.path()).mkpath(QStringLiteral("platformthemes")));
    QFile plugin(with.path() + QStringLiteral("/platformthemes/libqxdgdesktopportal.so"));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    EXPECT_TRUE(DesktopPortal::preferPortalDialogs(with.path()));
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORMTHEME"), QByteArray("xdgdesktopportal"));

    // The user's own choice stands.
    qputenv("QT_QPA_PLATFORMTHEME", "gtk3");
    // The plugin is still in this directory, so only the variable already being set can turn the
    // answer to false.
    EXPECT_FALSE(DesktopPortal::preferPortalDialogs(with.path()));
    EXPECT_EQ(qgetenv("QT_QPA_PLATFORMTHEME"), QByteArray("gtk3"));

    if (before.isNull())
        qunsetenv("QT_QPA_PLATFORMTHEME");
    else
        qputenv("QT_QPA_PLATFORMTHEME", before);
}
