// The downloads page while the download list cannot be saved: a row whose bytes wait for it says
// so, and goes on once the list is saved.

#include "DownloadsPageWindow.h"
#include "FailingSettingsDisk.h"
#include "QuickItems.h"
#include "StandInService.h"
#include "Views/Downloads/DownloadRowStatus.h"

#include <gtest/gtest.h>

TEST(DownloadsListWait, TheRowSaysItsDownloadWaitsForTheListToBeSaved) {
    StandInService svc;
    ASSERT_TRUE(svc.start());
    FailingSettingsDisk settings;
    settings.failing = true;
    DownloadsPageWindow w;
    w.settingsSync = &settings;
    w.open(svc);
    const QUuid id = w.start(svc, QStringLiteral("waiting"));
    const auto status = [&] {
        QQuickItem *row =
            findShown(w.window->contentItem(), "downloadRow_" + id.toString(QUuid::WithoutBraces));
        QQuickItem *label = row ? findShown(row, QStringLiteral("rowStatus")) : nullptr;
        return label ? label->property("text").toString() : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return status() == DownloadRowStatus::waitingForListText(); }, 30000))
        << status().toStdString();
    EXPECT_EQ(w.downloads().item(id)->receivedBytes, 0);

    settings.failing = false;
    ASSERT_TRUE(waitUntil([&] { return w.downloads().item(id)->state.isCompleted(); }, 30000));
    EXPECT_TRUE(waitUntil([&] { return status() != DownloadRowStatus::waitingForListText(); }, 5000));
    w.close();
}
