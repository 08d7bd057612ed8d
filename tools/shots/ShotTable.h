#pragma once

// The table of what reveziz-shots can render: one row per page or component.
//
// To add a screen, add a row to ShotTable.cpp: a name (the PNG files are <name>-light.png and
// <name>-dark.png), the QML file under src/Views, the window size the screen is drawn at, and,
// when the screen needs it, the initial properties of the page and a setup step that prepares the
// app-wide state (select a section, open a page, fill the download list ...). Mark the main
// screens `main`: `./run` without a display renders those.
//
// The runner waits until the page is ready before it saves the picture: every Image has
// finished loading, no item in the scene has a `busy` property that is true, and, when the
// page's root item has a `ready` property, it is true (a page backed by a screen model sets
// `readonly property bool ready: !model.isLoading`).

#include "Services/AppState.h"
#include "Services/DataStore.h"

#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <vector>

class QQmlEngine;

struct ShotContext {
    AppState &appState;
    DataStore &dataStore;
    // The stand-in service, "http://127.0.0.1:<port>".
    QUrl base;
};

struct Shot {
    QString name;
    // Relative to src/Views ("Components/Gallery.qml").
    QString qml;
    QSize size;
    bool main = false;
    // The QML's root is a window of its own (the main window): shown as it is, not in a frame.
    bool window = false;
    // Initial properties of the page; "{base}" in a text becomes the stand-in service's address.
    QVariantMap properties;
    std::function<void(ShotContext &)> setup;
    // Extra time after the page is ready, for animations that settle, milliseconds.
    int settleMs = 300;
    // Taken this long after the page is shown, ready or not (a page that still waits), ms; 0: once
    // ready and settled.
    int atMs = 0;
    // Run once on the page's root item when it is first ready (open a modal, select a
    // screenshot ...); the runner then waits for the page to be ready again.
    std::function<void(QObject *page)> action;
    // Run after the picture: undoes what `setup` left beyond the window (a sign-in, a scripted
    // outage, a download), so that the rows after it start as they would alone.
    std::function<void(ShotContext &)> cleanup;
};

const std::vector<Shot> &shotTable();
// The catalogue screens' rows (CatalogueShots.cpp), listed after the table's.
std::vector<Shot> catalogueShots();
