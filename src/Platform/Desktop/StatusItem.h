#pragma once

// The application's tray presence: an icon in the desktop's status area, with a short title
// painted onto it as a badge, a tooltip, and a click that the owner answers. Beside it, the
// popup panel shown from the icon: a frameless Qt Quick window placed below the icon (or at
// the pointer when the desktop does not tell where the icon is).

#include "Platform/Desktop/DesktopPeers.h"

#include <QDBusConnection>
#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <optional>

class QAbstractNativeEventFilter;
class QQmlContext;
class QQmlEngine;
class QQuickWindow;
class QSystemTrayIcon;

class StatusItem : public QObject {
    Q_OBJECT
public:
    explicit StatusItem(QObject *parent = nullptr);
    ~StatusItem() override;

    // Shows the icon in the status area (when the desktop has one), once the tray's host on `bus`
    // has answered (DesktopPeers::askTrayHost): Qt's own questions to it block the main thread,
    // and a held host would stand the window still. A host held past `boundMs` (a panel still
    // starting) is asked again, each question waiting twice as long as the one before, up to
    // kLongestWaitMs, until it answers; at once when its name changes hands.
    void install(QDBusConnection bus = QDBusConnection::sessionBus(),
                 int boundMs = DesktopPeers::answerBoundMs);
    bool isInstalled() const { return m_installed; }
    // Whether the icon is made (the tray's host answered, or there is none to ask).
    bool hasIcon() const { return m_tray != nullptr; }
    // Whether the tray's host has answered this process (or there is none); until then Qt is
    // not asked about the status area at all.
    static bool trayHostAnswered();
    // The tray's host counts as not asked yet (a new session bus: a test's own).
    static void forgetTrayHost();
    // The longest a later question to a held host waits.
    static constexpr int kLongestWaitMs = 60000;

    // Text drawn as a badge onto the icon; empty: the symbol alone.
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &toolTip);
    // The icon as currently shown.
    QIcon icon() const { return m_icon; }
    // Where the desktop shows the icon; empty when it does not say.
    QRect geometry() const;

    // The application icon (its storefront glyph on the blue tile) at the given size, without badge.
    static QImage symbolImage(int size);
    // The symbol with the badge text painted over its lower corner.
    static QImage badgedImage(int size, const QString &badge);

signals:
    // The icon was clicked.
    void activated();
    void iconChanged();
    void toolTipChanged();
    // The icon was made: the tray's host answered (hasStatusArea may say so from now on).
    void iconMade();

private:
    void refreshIcon();
    // Asks the host; `wait`: how long this question may wait for its answer.
    void askTrayHost(int wait);
    void makeIcon();

    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QObject> m_hostWatch;
    bool m_installed = false;
    QDBusConnection m_bus{QString()};
    int m_boundMs = 0;
    // Counts the questions: an answer to one that a newer question took over from is dropped.
    quint64 m_question = 0;
    bool m_toldOfTheWait = false;
    QString m_title;
    QString m_toolTip;
    QIcon m_icon;
};

// The panel shown from the tray icon: a frameless, always-on-top Qt Quick window that closes
// when it loses focus. Its QML root is an Item (or a Window) made from `source` in `context`,
// the first time the panel is shown or its window is asked for (not while the application
// starts).
class StatusPopover : public QObject {
    Q_OBJECT
public:
    StatusPopover(QQmlEngine &engine, QQmlContext *context, const QUrl &source, QSize size,
                  QObject *parent = nullptr);
    ~StatusPopover() override;

    // Shown, or about to be.
    bool isShown() const;
    // Places the panel below `anchor` (or at `fallback` when the anchor is empty), inside the
    // screen's available area, and gives it the keyboard. Opened again right after it was closed,
    // it shows once the window manager has let go of the hidden window (at most a second later).
    void show(const QRect &anchor, const QPoint &fallback);
    void close();
    // The panel's window, made at the first call; null when its QML could not be made.
    QQuickWindow *window();
    // The window's title: its name to a screen reader.
    void setTitle(const QString &title);

    // Where a panel of `size` goes for an icon at `anchor` on a screen whose free area is
    // `available`: centred below the icon, above it when there is no room below.
    static QPoint placement(const QRect &anchor, const QPoint &fallback, QSize size, const QRect &available);

private:
    struct Showing {
        QRect anchor;
        QPoint fallback;
    };

    class FocusWatch;

    void build();
    void present(const Showing &showing);
    // The focus went into the panel in this showing and left it again (X11).
    void focusLeft();
    // Whether the hidden window is still held by the window manager (X11 only).
    bool stillHeld();
    void stopWaiting();

    QPointer<QQmlEngine> m_engine;
    QPointer<QQmlContext> m_context;
    bool m_inContext = false; // made in `m_context`, not in the engine's root context
    QUrl m_source;
    bool m_built = false;
    QPointer<QQuickWindow> m_window;
    QSize m_size;
    QString m_title;
    bool m_mapped = false;            // shown at least once
    bool m_focusedSinceShown = false; // active at some time since last shown
    std::optional<Showing> m_waiting; // a show waiting for the window manager to let go
    std::unique_ptr<QAbstractNativeEventFilter> m_withdrawal;
    std::unique_ptr<FocusWatch> m_focusWatch; // X11: the server's focus events of the window
    QTimer m_waitLimit;
};
