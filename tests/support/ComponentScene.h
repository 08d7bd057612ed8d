#pragma once

// One component (or a few) in a real right-to-left window, offscreen, over published app-wide
// objects: the fixture for driving a view's parts with real key and mouse events.

#include "App/RevezizApp.h"
#include "AppStateHarness.h"
#include "QuickItems.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

struct ComponentScene {
    // `body` is QML inside an ApplicationWindow of the given size (Reveziz and the controls
    // imported).
    explicit ComponentScene(const QByteArray &body, int width = 600, int height = 400) {
        RevezizApp::configureApplication(*qGuiApp);
        registerRevezizQmlModule(engine);
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Reveziz\nApplicationWindow {"
                          " width: " +
                              QByteArray::number(width) + "; height: " + QByteArray::number(height) +
                              "; visible: true;"
                              " LayoutMirroring.enabled: true; LayoutMirroring.childrenInherit: true\n" +
                              body + "\n}",
                          QUrl(QStringLiteral("qrc:/scene.qml")));
        root.reset(component.create());
        EXPECT_NE(root, nullptr) << component.errorString().toStdString();
        window = qobject_cast<QQuickWindow *>(root.get());
        if (window)
            EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    QQuickItem *item(const char *name) const {
        return window->findChild<QQuickItem *>(QString::fromLatin1(name));
    }
    void clickAt(QQuickItem *target, QPointF local) const {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, target->mapToScene(local).toPoint());
        EXPECT_TRUE(nextFrame(window));
    }
    void click(QQuickItem *target) const {
        clickAt(target, QPointF(target->width() / 2, target->height() / 2));
    }

    ViewHarness objects;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QQuickWindow *window = nullptr;
};
