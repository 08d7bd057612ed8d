#pragma once

// Links of the service's website inside the application: a link to an item page of the
// website ("/apps/<slug>", "/games/<slug>/") opens that item as a detail page pushed onto the
// app-wide navigation; any other absolute http or https link with a host opens in the browser.
// Everything else (file: links, other schemes, text without a scheme or host) is ignored.

#include "Models/Common.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class Workspace;

namespace RevezizLinkRouter {

struct Destination {
    QString slug;
    ContentType type = ContentType::apps;
    friend bool operator==(const Destination &, const Destination &) = default;
};

// The website's host and its www form, lower case.
QStringList knownHosts();
// The in-app page of a link, if it names one.
std::optional<Destination> destination(const std::optional<QString> &link);
// Routes the link: an item page is pushed onto the navigation, an absolute http(s) link with a
// host goes to the browser, anything else does nothing. `workspace` none: the desktop's.
void open(const std::optional<QString> &link, AppState &appState, Workspace *workspace = nullptr);

} // namespace RevezizLinkRouter

// The router for the views: `LinkRouter.open(link)`.
class LinkRouter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void open(const QString &link);
};
