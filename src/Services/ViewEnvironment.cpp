/*
 * Holds one process-wide set of object pointers, which the QML singletons read through current().
 * publish() replaces the whole set, menuBar included, so publishMenuBar() has to come after it.
 */
#include "Services/ViewEnvironment.h"

#include "Networking/APIConfig.h"
#include "Utilities/AppIdentity.h"

#include <QCoreApplication>

namespace ViewEnvironment {
namespace {
Objects &published() {
    static Objects objects;
    return objects;
}
} // namespace

void publish(const Objects &objects) {
    published() = objects;
}

void publishMenuBar(MenuBarController *menuBar) {
    published().menuBar = menuBar;
}

void clear() {
    published() = Objects{};
}

const Objects &current() {
    return published();
}
} // namespace ViewEnvironment

AppInfo::AppInfo(QObject *parent)
    : QObject(parent) {}

QString AppInfo::name() {
    return AppIdentity::displayName();
}

QString AppInfo::version() {
    return AppIdentity::version();
}

QString AppInfo::aboutTagline() {
    return QStringLiteral("فروشگاه نرم‌افزار و بازی مک، به زبان فارسی");
}

QUrl AppInfo::websiteURL() {
    // Only the path, query and fragment are replaced; the scheme, host and port stay those of the
    // configured address.
    QUrl site = APIConfig::webBaseURL();
    site.setPath(QStringLiteral("/"));
    site.setQuery(QString());
    site.setFragment(QString());
    return site;
}
