#pragma once

// Desktop notifications. The real notifier speaks the freedesktop Notifications service over
// D-Bus: categories name a set of actions (buttons), a notification is addressed by our own
// identifier so that a later one with the same identifier replaces it on screen (replaces_id),
// and the buttons pressed come back as actionInvoked(). Failures (no service, refused) are
// silent: notifications are best effort.

#include <QCoro/QCoroTask>

#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct NotificationAction {
    QString identifier; // reported by actionInvoked()
    QString title;      // the button's text
    friend bool operator==(const NotificationAction &, const NotificationAction &) = default;
};

struct NotificationRequest {
    // Ours: a second request with the same identifier replaces the first on screen.
    QString identifier;
    QString title;
    QString body;
    // A category registered with registerCategory(); its actions become the buttons.
    QString categoryIdentifier;
    // The kind of event, for the desktop ("transfer.complete", ...); may be empty.
    QString eventKind;
    bool playSound = true;
    // An image file shown with the notification (the application's icon); may be empty.
    QString iconPath;
    friend bool operator==(const NotificationRequest &, const NotificationRequest &) = default;
};

class Notifier : public QObject {
    Q_OBJECT
public:
    // The action reported when the notification itself was clicked.
    static inline const QString defaultActionIdentifier = QStringLiteral("default");

    using QObject::QObject;
    ~Notifier() override = default;

    virtual void registerCategory(const QString &identifier, const QList<NotificationAction> &actions) = 0;
    // True when the notification service answers (the desktop asks no permission).
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Shows the notification at once; errors are ignored.
    virtual void post(const NotificationRequest &request) = 0;
    // Withdraws a shown notification.
    virtual void remove(const QString &identifier) = 0;
    // Calls `then` once every notification posted so far has reached the notification service,
    // or after `boundMs` when the service has not answered by then; never once `context` is
    // gone. A process about to end waits for this: a notification still on its way would end
    // with it. At once when nothing is on its way.
    virtual void whenDelivered(QObject *context, std::function<void()> then, int boundMs);

    // The notifier in use: the desktop's unless replaced.
    static Notifier &shared();
    // Replaces the notifier in use (tests install a RecordingNotifier); nullptr restores the
    // desktop's.
    static void setShared(std::shared_ptr<Notifier> notifier);

signals:
    // A button of the notification `identifier` was pressed (or the notification clicked:
    // defaultActionIdentifier).
    void actionInvoked(const QString &identifier, const QString &actionIdentifier);
    // The notification was closed (expired, dismissed or withdrawn).
    void closed(const QString &identifier);
};

// org.freedesktop.Notifications on the session bus.
class DBusNotifier final : public Notifier {
    Q_OBJECT
public:
    // On the session bus, or on the given connection.
    explicit DBusNotifier(QObject *parent = nullptr);
    explicit DBusNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    void registerCategory(const QString &identifier, const QList<NotificationAction> &actions) override;
    QCoro::Task<bool> requestAuthorization() override;
    void post(const NotificationRequest &request) override;
    void remove(const QString &identifier) override;
    void whenDelivered(QObject *context, std::function<void()> then, int boundMs) override;

    // Whether the server has answered the notification of that identifier with its id and not
    // closed it since: a next post then replaces it.
    bool isShown(const QString &identifier) const { return m_serverIds.contains(identifier); }

signals:
    // The service has answered every notification posted so far.
    void delivered(QPrivateSignal);

private slots:
    void onActionInvoked(uint id, const QString &actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    QString identifierFor(uint id) const;

    QDBusConnection m_bus;
    QHash<QString, QList<NotificationAction>> m_categories;
    // Our identifier -> the server's id of its notification on screen.
    QHash<QString, uint> m_serverIds;
    // Notifications posted that the service has not answered yet.
    int m_unanswered = 0;
    bool m_connected = false;
};

// Keeps what it is asked to do, for tests; emits the signals on request.
class RecordingNotifier final : public Notifier {
    Q_OBJECT
public:
    using Notifier::Notifier;

    void registerCategory(const QString &identifier, const QList<NotificationAction> &actions) override {
        categories.insert(identifier, actions);
    }
    QCoro::Task<bool> requestAuthorization() override {
        ++authorizationRequests;
        co_return authorized;
    }
    void post(const NotificationRequest &request) override { posted.append(request); }
    void remove(const QString &identifier) override { removed.append(identifier); }

    // Pretends the user pressed a button.
    void invoke(const QString &identifier, const QString &action) { emit actionInvoked(identifier, action); }
    // Pretends the desktop closed the notification.
    void close(const QString &identifier) { emit closed(identifier); }

    QHash<QString, QList<NotificationAction>> categories;
    QList<NotificationRequest> posted;
    QStringList removed;
    int authorizationRequests = 0;
    bool authorized = true;
};
