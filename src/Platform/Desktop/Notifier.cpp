/*
 * Sends notifications to the desktop's server and maps between the caller's identifiers and the
 * numeric ids the server hands out. A post goes out asynchronously and its reply records the id;
 * that id lets a later post replace the notification, lets it be withdrawn, and lets incoming
 * signals be traced back to an identifier. A count of unanswered posts tells when all have been
 * delivered, which a process about to end can wait for with a time limit. Categories have to be
 * registered before a post that uses them, since the buttons are looked up at that moment.
 */
#include "Platform/Desktop/Notifier.h"

#include "Utilities/AppIdentity.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <QCoro/QCoroDBusPendingCall>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

// Notification servers may read the body as markup; what we send is plain text (names of
// applications and files among it), so the three characters markup gives meaning to are
// written as references.
QString markupEscaped(const QString &text) {
    // One pass over the input, so the ampersand that begins a written reference is not itself
    // escaped again.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

std::shared_ptr<Notifier> &sharedSlot() {
    static std::shared_ptr<Notifier> slot;
    return slot;
}

} // namespace

Notifier &Notifier::shared() {
    std::shared_ptr<Notifier> &slot = sharedSlot();
    // Made on first use, and again after setShared(nullptr) has emptied the slot.
    if (!slot)
        slot = std::make_shared<DBusNotifier>();
    return *slot;
}

void Notifier::setShared(std::shared_ptr<Notifier> notifier) {
    // The slot may hold the last reference to the previous notifier, so references obtained
    // earlier from shared() must not be kept across this call.
    sharedSlot() = std::move(notifier);
}

void Notifier::whenDelivered(QObject *, std::function<void()> then, int) {
    // A notifier without deliveries to track has nothing to wait for, so context and bound go
    // unused.
    then();
}

DBusNotifier::DBusNotifier(QObject *parent)
    : DBusNotifier(QDBusConnection::sessionBus(), parent) {}

DBusNotifier::DBusNotifier(const QDBusConnection &bus, QObject *parent)
    : Notifier(parent)
    , m_bus(bus) {
    // With no bus the flag stays false: post() and remove() do nothing, and whenDelivered() calls
    // back at once because the count stays at zero.
    if (!m_bus.isConnected())
        return;
    m_connected = true;
    m_bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void DBusNotifier::registerCategory(const QString &identifier, const QList<NotificationAction> &actions) {
    m_categories.insert(identifier, actions);
}

QCoro::Task<bool> DBusNotifier::requestAuthorization() {
    if (!m_connected)
        co_return false;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetServerInformation"));
    // The notifier may be destroyed while the coroutine is suspended; the guarded pointer is then
    // null and the result is false.
    QPointer<DBusNotifier> self(this);
    const QDBusMessage reply = co_await m_bus.asyncCall(call);
    co_return self &&reply.type() == QDBusMessage::ReplyMessage;
}

void DBusNotifier::post(const NotificationRequest &request) {
    if (!m_connected)
        return;
    QStringList actions;
    // An unknown or empty category gives an empty list, and the notification then carries no
    // actions at all, not even the default one.
    const QList<NotificationAction> buttons = m_categories.value(request.categoryIdentifier);
    if (!buttons.isEmpty()) {
        // Clicking the notification itself counts as its default action.
        actions << defaultActionIdentifier << QString();
        // The list alternates keys and labels: one button with identifier open and title Open
        // gives default, an empty label, open, Open.
        for (const NotificationAction &action : buttons)
            actions << action.identifier << action.title;
    }
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), AppIdentity::id());
    if (!request.eventKind.isEmpty())
        hints.insert(QStringLiteral("category"), request.eventKind);
    if (!request.iconPath.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(request.iconPath).toString());
    if (request.playSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // An id of 0 asks for a new notification, a known id replaces that one. The 0u and qint32 keep
    // the argument types that Notify expects, and -1 leaves the display time to the server.
    call << QCoreApplication::applicationName() << m_serverIds.value(request.identifier, 0u) << QString()
         << request.title << markupEscaped(request.body) << actions << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    ++m_unanswered;
    const QString identifier = request.identifier;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, identifier](QDBusPendingCallWatcher *w) {
                const QDBusPendingReply<uint> reply = *w;
                // On an error no id is recorded, but the post still counts as answered below, so a
                // failing service does not hold up whenDelivered().
                if (!reply.isError())
                    m_serverIds.insert(identifier, reply.value());
                w->deleteLater();
                if (--m_unanswered == 0)
                    emit delivered(QPrivateSignal());
            });
}

void DBusNotifier::whenDelivered(QObject *context, std::function<void()> then, int boundMs) {
    // Posts made during the wait extend it, since delivered() is emitted only when the count is
    // back at zero; the bound still applies.
    if (m_unanswered == 0) {
        then();
        return;
    }
    // The call is sent by the bus's own thread: until the service answers, it may not even have
    // left the process. Whichever comes first, the last answer or the bound, calls `then`.
    auto *wait = new QTimer(this);
    wait->setSingleShot(true);
    // Tied to the timer itself and not to the context, so the timer is cleaned up even if the
    // context is gone by then.
    connect(wait, &QTimer::timeout, wait, &QObject::deleteLater);
    // Shared because each connection below holds its own copy of the lambda; emptying the function
    // through one copy is seen by the other.
    auto pending = std::make_shared<std::function<void()>>(std::move(then));
    auto answered = std::make_shared<QMetaObject::Connection>();
    const auto done = [wait, pending, answered] {
        if (!*pending)
            return;
        QObject::disconnect(*answered);
        wait->stop();
        wait->deleteLater();
        // The function is moved out before it is called, so it runs once even if it leads back
        // here.
        std::exchange(*pending, {})();
    };
    connect(wait, &QTimer::timeout, context, done);
    *answered = connect(this, &DBusNotifier::delivered, context, done);
    wait->start(boundMs);
}

void DBusNotifier::remove(const QString &identifier) {
    // The entry is left in place: the server's NotificationClosed signal removes it and leads to
    // closed(), for withdrawn notifications as for expired ones.
    const auto it = m_serverIds.constFind(identifier);
    if (!m_connected || it == m_serverIds.constEnd())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call << it.value();
    m_bus.asyncCall(call);
}

QString DBusNotifier::identifierFor(uint id) const {
    // A linear search is enough for the few notifications on screen; an empty string means the id
    // is not ours.
    for (auto it = m_serverIds.constBegin(); it != m_serverIds.constEnd(); ++it)
        if (it.value() == id)
            return it.key();
    return {};
}

void DBusNotifier::onActionInvoked(uint id, const QString &actionKey) {
    // Only notifications this process posted; others' ids are unknown here.
    const QString identifier = identifierFor(id);
    if (!identifier.isEmpty())
        emit actionInvoked(identifier, actionKey);
}

void DBusNotifier::onNotificationClosed(uint id, uint) {
    const QString identifier = identifierFor(id);
    if (identifier.isEmpty())
        return;
    // Removed before the signal, so a slot that posts the same identifier again gets a new
    // notification and isShown() is already false.
    m_serverIds.remove(identifier);
    emit closed(identifier);
}
