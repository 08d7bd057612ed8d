// The scan of installed applications: the walk of the application folders and the
// reading of each bundle's information file.

#include "Services/InstalledApps/InstalledAppsService.h"

#include "Platform/Storage/AppBundles.h"
#include "Platform/Storage/PropertyList.h"
#include "Utilities/FileNames.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

namespace {

// The given folders count as depth 1, so a bundle at folder/a/b/Foo.app is found, while the
// contents of folder/a/b/c are not listed.
constexpr int maxDepth = 3;

const QSet<QString> &extensionsNeverEntered() {
    static const QSet<QString> set{
        QStringLiteral("bundle"),     QStringLiteral("framework"), QStringLiteral("kext"),
        QStringLiteral("plugin"),     QStringLiteral("xpc"),       QStringLiteral("qlgenerator"),
        QStringLiteral("mdimporter"), QStringLiteral("appex"),     QStringLiteral("pkg"),
        QStringLiteral("dmg"),        QStringLiteral("component"), QStringLiteral("saver"),
        QStringLiteral("wdgt"),       QStringLiteral("service"),   QStringLiteral("prefpane"),
    };
    return set;
}

// Compared with the exact case of the folder name, unlike the extensions above, which are matched
// after lower-casing.
const QSet<QString> &foldersNeverEntered() {
    static const QSet<QString> set{
        QStringLiteral("Library"),  QStringLiteral("Frameworks"), QStringLiteral("PlugIns"),
        QStringLiteral("Plug-Ins"), QStringLiteral("Resources"),  QStringLiteral("Support Files"),
        QStringLiteral("Helpers"),
    };
    return set;
}

// The extra 1 is the dot: "Foo.app" has 7 characters, less 3 and 1 leaves "Foo".
QString withoutExtension(const QString &fileName) {
    const QString ext = pathExtension(fileName);
    return ext.isEmpty() ? fileName : fileName.left(fileName.size() - ext.size() - 1);
}

// Goes depth first and appends to the shared list. The set of ids also spans the calls, so of
// several bundles with one id the first one met is kept.
void walk(const QString &folder, int depth, QList<LocalApp> &found, QSet<QString> &taken) {
    if (depth > maxDepth)
        return;
    const QDir dir(folder);
    if (!dir.exists())
        return;
    // Hidden entries are left out; the order is by name so that repeated scans agree.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString ext = pathExtension(entry.fileName()).toLower();
        if (ext == u"app") {
            if (auto app = InstalledAppsService::readApp(entry.absoluteFilePath())) {
                if (!taken.contains(app->id)) {
                    taken.insert(app->id);
                    found.append(*app);
                }
            }
            // An application bundle is not entered, even when its information could not be read,
            // so applications nested inside it are not listed.
            continue;
        }
        if (extensionsNeverEntered().contains(ext))
            continue;
        // isDir also holds for a link to a folder; the depth limit is what ends a walk through
        // links that form a loop.
        if (!entry.isDir() || AppBundles::isPackage(entry.absoluteFilePath()))
            continue;
        if (foldersNeverEntered().contains(entry.fileName()))
            continue;
        walk(entry.absoluteFilePath(), depth + 1, found, taken);
    }
}

} // namespace

// One id set serves the whole list of folders, so a copy in an earlier folder hides one with the
// same id in a later folder. Works on its argument and local data alone, which lets scan run it on
// another thread.
QList<LocalApp> InstalledAppsService::discoverInstalled(const QStringList &folders) {
    QList<LocalApp> found;
    QSet<QString> taken;
    for (const QString &folder : folders)
        walk(folder, 1, found, taken);
    return found;
}

std::optional<LocalApp> InstalledAppsService::readApp(const QString &bundlePath) {
    const auto info = AppBundles::readInfo(bundlePath);
    if (!info)
        return std::nullopt;
    const QString fileName = QFileInfo(bundlePath).fileName();

    LocalApp app;
    // The display name wins over the bundle name; the file name without its extension is the last
    // resort, so a bundle lacking both still gets a name.
    if (auto display = PropertyList::text(*info, QStringLiteral("CFBundleDisplayName")))
        app.name = *display;
    else if (auto name = PropertyList::text(*info, QStringLiteral("CFBundleName")))
        app.name = *name;
    else
        app.name = withoutExtension(fileName);
    app.bundleIdentifier = PropertyList::text(*info, QStringLiteral("CFBundleIdentifier"));
    app.version = PropertyList::text(*info, QStringLiteral("CFBundleShortVersionString"));
    app.buildNumber = PropertyList::text(*info, QStringLiteral("CFBundleVersion"));
    if (auto icon = PropertyList::text(*info, QStringLiteral("CFBundleIconFile"))) {
        QString iconName = *icon;
        // The icon entry may omit its extension: "AppIcon" is looked up as "AppIcon.icns".
        if (pathExtension(iconName).isEmpty())
            iconName += QStringLiteral(".icns");
        const QString iconPath = bundlePath + QStringLiteral("/Contents/Resources/") + iconName;
        if (QFileInfo::exists(iconPath))
            app.iconPath = QFileInfo(iconPath).absoluteFilePath();
    }
    const QString fullPath = QFileInfo(bundlePath).absoluteFilePath();
    // This id drives the duplicate check in the walk and becomes part of an update's notice id.
    // Without a bundle identifier it follows the path, so moving the bundle changes it.
    app.id = app.bundleIdentifier ? *app.bundleIdentifier : fullPath;
    app.appURL = QUrl::fromLocalFile(fullPath);
    return app;
}

QCoro::Task<void> InstalledAppsService::scan() {
    // A call during a running scan finishes at once, so awaiting it does not mean that the running
    // scan has ended.
    if (m_isScanning)
        co_return;
    setScanning(true);
    // The service can be destroyed while the coroutine is suspended; after each wait this pointer
    // is checked before a member is touched.
    QPointer<InstalledAppsService> self(this);

    // The folder list is fetched before the work moves to the other thread, which receives a list
    // and no access to the service.
    const QStringList folders = m_folders();
    QFuture<QList<LocalApp>> walkFuture =
        QtConcurrent::run(&InstalledAppsService::discoverInstalled, folders);
    QList<LocalApp> apps = co_await walkFuture;
    if (!self)
        co_return;

    QCollator collator;
    // The collator orders names by locale rules instead of code points, and equal names keep the
    // order of the walk.
    std::stable_sort(apps.begin(), apps.end(), [&collator](const LocalApp &a, const LocalApp &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    setInstalled(std::move(apps));
    applyCachedUpdates();

    // The flag is set before the check is awaited, so a scan that finds it unset forces its check
    // and the following ones do not, even if that check is still unfinished.
    const bool force = !m_hasForcedCheckThisLaunch;
    m_hasForcedCheckThisLaunch = true;
    auto check = checkUpdates(force);
    co_await check;
    if (!self)
        co_return;
    // The scanning state covers the update check as well, so new scans are turned away until both
    // are done.
    setScanning(false);
}
