/*
 * Turns the published list of updates into a desktop notification and carries out the user's
 * response to it. Construction asks for permission and subscribes to the list; each list is then
 * handled on a later turn of the event loop, compared with the stored ids already announced, and
 * posted if it holds something new. Every post uses the same request identifier, so one icon file
 * at a time is tracked in m_iconPath and deleted when the notification is replaced, withdrawn or
 * closed. A response starts the downloads, opens the installed section or does nothing.
 */
#include "Services/InstalledApps/UpdateNotificationService.h"

#include "Platform/Desktop/Notifier.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/AppDelegate.h"
#include "Services/AppState.h"
#include "Services/InstalledApps/InstalledAppsService.h"
#include "Utilities/PersianFormatter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QUuid>

#include <unistd.h>

namespace {

constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The folder, made when missing; empty when it is not the user's own folder that only the user may
// enter (made so if the user owns it).
QString ownFolder(const QString &path) {
    if (path.isEmpty() || !QDir().mkpath(path))
        return {};
    // isDir() and ownerId() follow a symbolic link to its target, so a link has to be refused
    // separately.
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir() || info.ownerId() != ::getuid())
        return {};
    // permissions() reports the current user's rights as User bits beside the Owner bits, so the
    // User bits are masked out before comparing. A folder with mode 0700 passes as it is; one with
    // 0755 still has group and other bits and is narrowed to 0700.
    if ((info.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser)) != ownerOnly &&
        !QFile::setPermissions(path, ownerOnly))
        return {};
    return path;
}

} // namespace

UpdateNotificationService::UpdateNotificationService(InstalledAppsService *installed, AppState *appState,
                                                     AppDelegate *appDelegate, Notifier *notifier,
                                                     QObject *parent)
    : QObject(parent)
    , m_installed(installed)
    , m_appState(appState)
    , m_appDelegate(appDelegate)
    , m_notifier(notifier ? notifier : &Notifier::shared()) {
    // Loaded before observeUpdates, so updates announced in an earlier run are not announced
    // again.
    m_notifiedIds = InstalledAppsService::storedIdSet(UserDefaults::standard(), notifiedIdsKey);
    // Every response to one of the application's notifications comes here.
    connect(m_notifier, &Notifier::actionInvoked, this, &UpdateNotificationService::onActionInvoked);
    // Closed on the desktop (dismissed, expired): its icon is no longer shown.
    connect(m_notifier, &Notifier::closed, this, [this](const QString &identifier) {
        if (identifier == QLatin1String(requestIdentifier))
            dropIcon();
    });
    // Icons a process that ended before it could remove them left behind.
    if (const QString folder = iconsFolder(); !folder.isEmpty()) {
        const QStringList left =
            QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files | QDir::Hidden);
        for (const QString &name : left)
            QFile::remove(folder + QLatin1Char('/') + name);
    }
    // The category comes first because each request refers to it by identifier. The authorization
    // task is not awaited: it runs on by itself and sets m_authorized when the answer arrives.
    registerCategories();
    requestAuthorization();
    observeUpdates();
}

UpdateNotificationService::~UpdateNotificationService() {
    dropIcon();
}

void UpdateNotificationService::registerCategories() {
    m_notifier->registerCategory(
        QString::fromLatin1(categoryIdentifier),
        {NotificationAction{QString::fromLatin1(updateAllAction),
                            QStringLiteral("به‌روزرسانی همه")},
         NotificationAction{QString::fromLatin1(laterAction), QStringLiteral("بعداً")}});
}

QCoro::Task<void> UpdateNotificationService::requestAuthorization() {
    // Both this object and the notifier may be destroyed while the user is deciding, so both are
    // held weakly.
    QPointer<UpdateNotificationService> self(this);
    QPointer<Notifier> notifier = m_notifier;
    if (!notifier)
        co_return;
    auto request = notifier->requestAuthorization();
    const bool granted = co_await request;
    if (!self)
        co_return;
    // Stored before the signal, so a slot that reacts to it already finds the new state.
    m_authorized = granted;
    emit authorizationResolved(granted);
}

void UpdateNotificationService::observeUpdates() {
    if (!m_installed)
        return;
    // Every list, the current one included, is handled on a later turn of the event loop,
    // as it was when published.
    const QList<UpdateAvailable> current = m_installed->updates();
    // The list is captured by value, so the handler sees it as it was at this moment. With `this`
    // as the context, the queued call is dropped if the object is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, current] { handleUpdatesChanged(current); }, Qt::QueuedConnection);
    connect(m_installed, &InstalledAppsService::updatesChanged, this, [this] {
        if (!m_installed)
            return;
        const QList<UpdateAvailable> list = m_installed->updates();
        QMetaObject::invokeMethod(
            this, [this, list] { handleUpdatesChanged(list); }, Qt::QueuedConnection);
    });
}

// The signal follows every list, including those for which nothing was posted.
void UpdateNotificationService::handleUpdatesChanged(const QList<UpdateAvailable> &updates) {
    announce(updates);
    emit updatesHandled();
}

// Posts only when the list holds an id not announced before. Without permission it returns before
// recording anything, so those updates still count as new when a later list arrives.
void UpdateNotificationService::announce(const QList<UpdateAvailable> &updates) {
    if (!m_authorized || !m_notifier)
        return;
    QList<UpdateAvailable> fresh;
    for (const UpdateAvailable &update : updates) {
        if (!m_notifiedIds.contains(update.id()))
            fresh.append(update);
    }
    if (fresh.isEmpty()) {
        // An empty list withdraws the notification and its icon. A list that holds only known
        // updates leaves the notification on the desktop as it is.
        if (updates.isEmpty()) {
            m_notifier->remove(QString::fromLatin1(requestIdentifier));
            dropIcon();
        }
        return;
    }
    postNotification(fresh);

    // Ids no longer listed are forgotten. With A and B announced and B and C listed, C is posted
    // and B and C are stored; if A is offered again, it is announced again. This pruning happens
    // only when something new was posted.
    QSet<QString> listed;
    for (const UpdateAvailable &update : updates)
        listed.insert(update.id());
    QSet<QString> ids = m_notifiedIds;
    for (const UpdateAvailable &update : fresh)
        ids.insert(update.id());
    m_notifiedIds = ids.intersect(listed);
    UserDefaults::standard().setStringList(QString::fromLatin1(notifiedIdsKey),
                                           QStringList(m_notifiedIds.begin(), m_notifiedIds.end()));
}

// One update is described by name and version, several by a count and at most three names. The
// caller in announce never passes an empty list.
NotificationRequest UpdateNotificationService::notificationFor(const QList<UpdateAvailable> &newUpdates) {
    NotificationRequest request;
    request.identifier = QString::fromLatin1(requestIdentifier);
    request.categoryIdentifier = QString::fromLatin1(categoryIdentifier);
    request.eventKind = QStringLiteral("x-reveziz.updates");
    request.playSound = true;
    const qsizetype n = newUpdates.size();
    if (n == 1) {
        const UpdateAvailable &update = newUpdates.first();
        request.title = QStringLiteral("✨ به‌روزرسانی جدید");
        // The desktop has no subtitle: the application's name leads the body.
        request.body = update.local.name + QLatin1Char('\n') + QStringLiteral("نسخه ") +
                       PersianFormatter::toPersian(update.remoteVersion) +
                       QStringLiteral(" آماده‌ی نصب است.");
        return request;
    }
    QStringList names;
    for (qsizetype i = 0; i < std::min<qsizetype>(n, 3); ++i)
        names << newUpdates[i].local.name;
    const QString joined = names.join(QStringLiteral("، "));
    request.title = QStringLiteral("✨ ") + PersianFormatter::toPersian(QString::number(n)) +
                    QStringLiteral(" به‌روزرسانی جدید");
    // With five updates the body names the first three and adds 5 - 3 = 2 others; with three or
    // fewer all are named and no remainder is mentioned.
    if (n <= 3)
        request.body = joined + QStringLiteral(" آماده‌ی به‌روزرسانی هستند.");
    else
        request.body =
            joined + QStringLiteral(" و ") + PersianFormatter::toPersian(QString::number(n - 3)) +
            QStringLiteral(" برنامه‌ی دیگر آماده‌ی به‌روزرسانی هستند.");
    return request;
}

void UpdateNotificationService::postNotification(const QList<UpdateAvailable> &newUpdates) {
    NotificationRequest request = notificationFor(newUpdates);
    // Only a notification about a single application carries an icon; for several, the path stays
    // as the request had it.
    if (newUpdates.size() == 1) {
        if (auto icon = iconAttachment(newUpdates.first()))
            request.iconPath = *icon;
    }
    m_notifier->post(request);
    // The notification before, replaced by this one, no longer shows its icon.
    dropIcon();
    // Must follow dropIcon(), which deletes the file m_iconPath names; assigned earlier, the icon
    // just posted would be deleted.
    m_iconPath = request.iconPath;
}

// The runtime folder is preferred, and the cache folder serves when the first is missing or
// refused by ownFolder. An empty result means that notifications go out without an icon.
QString UpdateNotificationService::iconsFolder() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        if (const QString folder = ownFolder(runtime + QStringLiteral("/reveziz-notification-icons"));
            !folder.isEmpty())
            return folder;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {};
    return ownFolder(cache + QStringLiteral("/Reveziz/notification-icons"));
}

// Decodes the application's icon and writes it out again as a PNG. Each failure gives nothing, and
// the notification is then posted without a picture.
std::optional<QString> UpdateNotificationService::iconAttachment(const UpdateAvailable &update) {
    if (!update.local.iconPath)
        return std::nullopt;
    const QImage image(*update.local.iconPath);
    if (image.isNull())
        return std::nullopt;
    const QString folder = iconsFolder();
    if (folder.isEmpty())
        return std::nullopt;
    // A new name for each icon means the file of the notification still on the desktop is not
    // overwritten while the next one is prepared.
    const QString path = folder + QLatin1Char('/') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QStringLiteral(".png");
    // A new file, readable by the user alone.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner))
        return std::nullopt;
    // A failed save may leave a partial file, and nothing would track it, since m_iconPath is set
    // only after a successful post.
    if (!image.save(&file, "PNG")) {
        file.remove();
        return std::nullopt;
    }
    return path;
}

void UpdateNotificationService::dropIcon() {
    if (!m_iconPath.isEmpty())
        QFile::remove(m_iconPath);
    // Clearing the path makes a further call harmless, as when the notification closes and the
    // object is destroyed later.
    m_iconPath.clear();
}

// The identifier is not consulted; the action alone decides. Whatever is neither of the two
// buttons opens the installed section.
void UpdateNotificationService::onActionInvoked(const QString &identifier, const QString &action) {
    Q_UNUSED(identifier);
    if (action == QLatin1String(updateAllAction))
        updateAll();
    else if (action == QLatin1String(laterAction))
        return;
    else
        openUpdatesSection();
}

// Works on the updates listed at the moment of the response, which may differ from those the
// notification named. The window and the section are brought up first, so the user sees them
// before the requests begin.
QCoro::Task<void> UpdateNotificationService::updateAll() {
    if (m_appDelegate)
        m_appDelegate->restoreMainWindow();
    if (m_appState)
        m_appState->select(Sidebar::installed);
    if (!m_appState || !m_installed)
        co_return;
    // Every update listed now, one request after the other.
    QList<SoftwareItem> items;
    // The items are copied out before the wait and handed over whole, so a change to the list
    // meanwhile does not affect this run.
    for (const UpdateAvailable &update : m_installed->updates())
        items.append(update.remote);
    auto run = m_appState->requestDownloads(std::move(items));
    co_await run;
}

void UpdateNotificationService::openUpdatesSection() {
    if (m_appDelegate)
        m_appDelegate->restoreMainWindow();
    if (m_appState)
        m_appState->select(Sidebar::installed);
    // The desktop keeps no badge on the application's icon to clear.
}
