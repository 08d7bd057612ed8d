// The downloads page in a window of its own, offscreen, over the application's objects wired to
// the stand-in service: the real view as a user sees it, and a way to start a download of one
// of the stand-in's files.
#pragma once

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "StandInService.h"
#include "Views/Downloads/DownloadsPage.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

struct DownloadsPageWindow {
    std::unique_ptr<ViewHarness> objects;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    DownloadsPage *page = nullptr;
    // How the download list's writes reach the disk, set before open(); none: the machine's.
    FileSync *settingsSync = nullptr;

    // `beside` is more QML placed in the window after the page (a sheet, say).
    void open(const StandInService &svc, const QString &beside = {}) {
        objects = std::make_unique<ViewHarness>(svc.baseUrl(), settingsSync);
        RevezizApp::configureApplication(*qGuiApp);
        engine = std::make_unique<QQmlEngine>();
        registerRevezizQmlModule(*engine);
        QQmlComponent component(engine.get());
        component.setData(
            QStringLiteral("import QtQuick\nimport Reveziz\n"
                           "Window {\n width: 1100; height: 720; visible: true\n"
                           " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n"
                           " DownloadsView { anchors.fill: parent }\n%1\n}")
                .arg(beside)
                .toUtf8(),
            QUrl(QStringLiteral("qrc:/downloadsPageWindow.qml")));
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        page = window->findChild<DownloadsPage *>(QStringLiteral("downloadsPage"));
        ASSERT_TRUE(page);
    }

    void close() {
        window.reset();
        engine.reset();
        objects.reset();
    }

    DownloadService &downloads() { return *objects->state->downloads(); }

    // Starts the download of the stand-in's file `slug` (version 1) and gives its id.
    QUuid start(const StandInService &svc, const QString &slug) {
        SoftwareItem item;
        item.slug = slug;
        item.title = slug.toUpper();
        item.version = QStringLiteral("1.0");
        const QUrl file(svc.baseUrlString() + QStringLiteral("/files/%1/1/%1.dmg").arg(slug));
        EXPECT_EQ(downloads().startDirect(item, file, 1), DownloadStartResult::started());
        return downloads().tasks().front().id;
    }
};
