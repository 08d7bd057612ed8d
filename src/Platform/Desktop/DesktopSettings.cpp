/*
 * Keeps two look preferences in step with the desktop portal. The constructor subscribes to
 * changes and then sends three asynchronous reads; both the replies and the later signals are
 * unwrapped and end in one function that maps a key to a setter. The setters emit only on a real
 * change. A signal is applied only if its sender owns the portal's name, which is remembered from
 * the replies and asked again when an unfamiliar sender appears.
 */
#include "Platform/Desktop/DesktopSettings.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");

// The portal wraps the value in one variant, older portals in two.
QVariant unwrap(QVariant value) {
    // Each round removes one layer, and the bound stops endless nesting. A uint 1 wrapped twice
    // takes two rounds to reach, and the third finds a plain value and stops.
    for (int i = 0; i < 4; ++i) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = qvariant_cast<QDBusVariant>(value).variant();
        else if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const QDBusArgument arg = qvariant_cast<QDBusArgument>(value);
            // Only a variant may be extracted here; any other D-Bus structure is returned as it
            // is.
            if (arg.currentType() != QDBusArgument::VariantType)
                break;
            QDBusVariant inner;
            arg >> inner;
            value = inner.variant();
        } else
            break;
    }
    return value;
}
} // namespace

DesktopSettings::DesktopSettings(QObject *parent)
    : QObject(parent) {}

DesktopSettings::~DesktopSettings() = default;

void DesktopSettings::setColorScheme(ColorScheme scheme) {
    // Writing the current value again is silent, so a first read that confirms the default emits
    // nothing.
    if (m_scheme == scheme)
        return;
    m_scheme = scheme;
    emit colorSchemeChanged();
}

void DesktopSettings::setReduceMotion(bool reduce) {
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit reduceMotionChanged();
}

DesktopSettings &DesktopSettings::system() {
    // Created on the first call and owned by the application object, so the reference is good only
    // while that object lives.
    static DesktopSettings *instance = new PortalDesktopSettings(QDBusConnection::sessionBus(), qApp);
    return *instance;
}

PortalDesktopSettings::PortalDesktopSettings(QDBusConnection bus, QObject *parent)
    : DesktopSettings(parent)
    , m_bus(std::move(bus)) {
    // Without a bus nothing is read: the defaults stay, isReady() is true from the start and
    // ready() is not emitted.
    if (!m_bus.isConnected())
        return;
    // Matched by path and interface only: QtDBus's own match on the portal's well-known name
    // dropped every change on some buses. The sender is checked against the name's owner below.
    m_bus.connect(QString(), path, interface, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QDBusMessage)));
    // Sent after the subscription, so a change made while the reads are under way is still heard.
    read(appearanceNamespace, QStringLiteral("color-scheme"));
    read(appearanceNamespace, QStringLiteral("reduced-motion"));
    read(gnomeInterfaceNamespace, QStringLiteral("enable-animations"));
}

void PortalDesktopSettings::read(const QString &nameSpace, const QString &key) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Read"));
    call << nameSpace << key;
    // Counted when sent. Replies are handled from the event loop, so the count reaches three
    // before the first one lowers it, and ready() is emitted once.
    ++m_pendingReads;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            // The reply carries the unique name of the portal's connection, which later signals
            // are compared with.
            if (!reply.service().isEmpty())
                m_owner = reply.service();
            take(nameSpace, key, unwrap(reply.arguments().constFirst()));
        }
        // Failed and timed-out reads count down too, so a missing portal delays ready() by the 5 s
        // limit at most. The value is taken first, so listeners to ready() see it.
        if (--m_pendingReads == 0)
            emit ready();
    });
}

void PortalDesktopSettings::settingChanged(const QDBusMessage &message) {
    const QList<QVariant> arguments = message.arguments();
    const QString sender = message.service();
    // SettingChanged carries namespace, key and value; anything of another shape, or without a
    // sender to check, is dropped.
    if (arguments.size() != 3 || sender.isEmpty())
        return;
    const QString nameSpace = arguments.at(0).toString();
    const QString key = arguments.at(1).toString();
    const QVariant value = unwrap(arguments.at(2));
    if (sender == m_owner) {
        take(nameSpace, key, value);
        return;
    }
    // A portal started (or restarted) after the first reads: ask who owns the name now, without
    // waiting on the bus, and take the change only when its sender is that owner. Answers come
    // back in the order of the questions, so changes keep their order.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    call << service;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, sender, nameSpace, key, value] {
                watcher->deleteLater();
                const QDBusMessage reply = watcher->reply();
                // An error means that nobody owns the name or the bus did not reply within 2 s;
                // the change is then dropped and the known owner kept.
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
                    return;
                // Stored before the comparison, so the next change from this portal is taken
                // directly, without another question.
                m_owner = reply.arguments().constFirst().toString();
                if (sender == m_owner)
                    take(nameSpace, key, value);
            });
}

void PortalDesktopSettings::take(const QString &nameSpace, const QString &key, const QVariant &value) {
    bool ok = false;
    if (nameSpace == appearanceNamespace && key == QStringLiteral("color-scheme")) {
        const uint scheme = value.toUInt(&ok);
        if (!ok)
            return;
        // Values other than 1 and 2 mean no preference, so 0 and 3 give the same result. A value
        // that is no number returned above and left the scheme alone.
        setColorScheme(scheme == 1   ? ColorScheme::preferDark
                       : scheme == 2 ? ColorScheme::preferLight
                                     : ColorScheme::noPreference);
    } else if (nameSpace == appearanceNamespace && key == QStringLiteral("reduced-motion")) {
        const uint reduced = value.toUInt(&ok);
        if (!ok)
            return;
        // Set even when the value is 0: the key's presence is what silences the GNOME one from
        // here on, whichever reply came first.
        m_haveReducedMotionKey = true;
        setReduceMotion(reduced == 1);
    } else if (nameSpace == gnomeInterfaceNamespace && key == QStringLiteral("enable-animations")) {
        if (m_haveReducedMotionKey || value.userType() != QMetaType::Bool)
            return;
        // The sense is inverted: enable-animations false means reduce motion.
        setReduceMotion(!value.toBool());
    }
}
