#pragma once

// The rules of the main window's frame: when the search overlay shows, which notice is on
// screen as a toast and when it clears itself, the toolbar's breadcrumb, the window's size on
// its screen, and the one quiet update check after the window is first shown. The window's
// QML binds to one instance; tests drive it with a scheduler they run by hand.

#include "Services/AppState.h"
#include "Views/DetailLayerModel.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QQuickWindow;

class MainWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        bool searchPresented READ searchPresented WRITE setSearchPresented NOTIFY searchPresentedChanged)
    // The toast on screen: a message or a queued download; a sign-in notice shows none.
    Q_PROPERTY(bool toastVisible READ toastVisible NOTIFY toastChanged)
    Q_PROPERTY(QString toastText READ toastText NOTIFY toastChanged)
    // "success", "warning", "danger" or "info".
    Q_PROPERTY(QString toastKind READ toastKind NOTIFY toastChanged)
    Q_PROPERTY(QString toastIcon READ toastIcon NOTIFY toastChanged)
    // "مشاهده" for a queued download, else empty (no button).
    Q_PROPERTY(QString toastActionTitle READ toastActionTitle NOTIFY toastChanged)
    // Changes only when the notice's identity does (not its kind): the toast's animation key.
    Q_PROPERTY(QString toastIdentity READ toastIdentity NOTIFY toastIdentityChanged)
    // [{text, clickable, bold}], right to left.
    Q_PROPERTY(QVariantList breadcrumbItems READ breadcrumbItems NOTIFY breadcrumbChanged)
    // One row per open detail page, oldest first.
    Q_PROPERTY(DetailLayerModel *layers READ layers CONSTANT)
    // The window has drawn its first frame (set by the window's content); what the first screen
    // can do without waits until then.
    Q_PROPERTY(
        bool firstFrameShown READ firstFrameShown WRITE setFirstFrameShown NOTIFY firstFrameShownChanged)

public:
    // Runs `task` on the main thread after `ms` milliseconds.
    using Scheduler = std::function<void(int ms, std::function<void()> task)>;

    static constexpr int noticeLifetimeMs = 4000;
    static constexpr int autoUpdateDelayMs = 600;
    static constexpr int minimumWidth = 1040;
    static constexpr int minimumHeight = 660;
    static constexpr int preferredWidth = 1400;
    static constexpr int preferredHeight = 788;

    struct BreadcrumbItem {
        QString text;
        bool clickable = false; // the section's title while pages are open: back to the root
        bool bold = false;      // the last item
        friend bool operator==(const BreadcrumbItem &, const BreadcrumbItem &) = default;
    };

    // Over the published app-wide state (ViewEnvironment).
    explicit MainWindowController(QObject *parent = nullptr);
    MainWindowController(AppState &state, Scheduler scheduler, QObject *parent = nullptr);

    // "msg-<text>", "dl-<message>", "login", or none.
    static std::optional<QString> noticeIdentity(const std::optional<Notice> &notice);
    // More than three items become the first, "…" and the last.
    static QList<BreadcrumbItem> collapseBreadcrumb(const QStringList &items);
    // The window's content size on a screen whose free area is `available` (empty: no
    // screen, then 1440 × 900 is assumed), leaving room for the window manager's `frame`
    // (title bar and borders) so that the whole window is on screen.
    static QSize targetContentSize(const QSize &available, const QMargins &frame = {});
    // The frame assumed while the window manager has not told it yet: a title bar.
    static QMargins assumedFrame();
    static QString noticeIcon(Notice::Kind kind);

    bool searchPresented() const { return m_searchPresented; }
    // The toolbar and Ctrl+K set it true; the overlay sets it false when it closes.
    void setSearchPresented(bool presented);

    bool toastVisible() const;
    QString toastText() const;
    QString toastKind() const;
    QString toastIcon() const;
    QString toastActionTitle() const;
    QString toastIdentity() const { return m_identity.value_or(QString()); }
    QVariantList breadcrumbItems() const;
    DetailLayerModel *layers() const { return m_layers; }
    bool firstFrameShown() const { return m_firstFrameShown; }
    void setFirstFrameShown(bool shown);

    // The download toast's "مشاهده": the downloads section, and the toast goes at once.
    Q_INVOKABLE void toastAction();
    // The breadcrumb's first item: back to the section's root, the forward list emptied too.
    Q_INVOKABLE void breadcrumbRootClicked();
    // The window came on screen: shape it, and 0.6 s later run the quiet update check once
    // per process.
    Q_INVOKABLE void windowShown(QQuickWindow *window);
    // Sizes and centres the window on its screen.
    static void shapeWindow(QQuickWindow *window);

signals:
    void searchPresentedChanged();
    void toastChanged();
    void toastIdentityChanged();
    // A toast came: its message, for a reader (a toast is not in the keyboard's way, and a reader
    // speaks no text that merely appears). Once for each toast shown: not for the same notice
    // posted again while it stands, nor for a sign-in notice, which shows none, nor for one whose
    // news was told already in other words (a download's start, told as it was asked for).
    void toastTold(const QString &text);
    void breadcrumbChanged();
    void firstFrameShownChanged();

private:
    void noticeChanged();
    void openSearchRequested();

    QPointer<AppState> m_state;
    DetailLayerModel *m_layers = nullptr;
    Scheduler m_schedule;
    bool m_searchPresented = false;
    bool m_firstFrameShown = false;
    std::optional<QString> m_identity;
};
