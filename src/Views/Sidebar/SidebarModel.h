#pragma once

// The sidebar's state over the app-wide state: the rows and their selection, the installed
// row's update badge or spinner, the downloads row's ring, count and unseen-completion dot
// (with a hop of the symbol on each newly completed download), and the account bar.
// The downloads row is worked out in one pass over the list: at once when the list changes (an
// item added or removed), and once a frame for changes of items (progress ticks arrive for every
// running download many times a second), so the cost of a tick does not grow with the list.

#include "Services/AppState.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class SidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{id ("store"/"library"), title, sections: [{name, title, icon}]}]
    Q_PROPERTY(QVariantList groups READ groups CONSTANT)
    Q_PROPERTY(QString activeSection READ activeSection NOTIFY activeSectionChanged)
    // The installed row's accessory: "badge", "spinner" or "none", and the badge's text.
    Q_PROPERTY(QString installedAccessory READ installedAccessory NOTIFY installedChanged)
    Q_PROPERTY(QString updateBadgeText READ updateBadgeText NOTIFY installedChanged)
    Q_PROPERTY(QString updateBadgeLabel READ updateBadgeLabel NOTIFY installedChanged)
    // Running downloads in Persian digits, or empty (no label).
    Q_PROPERTY(QString downloadsCountText READ downloadsCountText NOTIFY downloadsChanged)
    // The ring over queued and downloading items: shown, indeterminate, and its progress.
    Q_PROPERTY(bool ringVisible READ ringVisible NOTIFY downloadsChanged)
    Q_PROPERTY(bool ringIndeterminate READ ringIndeterminate NOTIFY downloadsChanged)
    Q_PROPERTY(double ringProgress READ ringProgress NOTIFY downloadsChanged)
    Q_PROPERTY(bool dotVisible READ dotVisible NOTIFY downloadsChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY userChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY userChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY userChanged)
    Q_PROPERTY(QString mobileText READ mobileText NOTIFY userChanged)
    Q_PROPERTY(QString emailText READ emailText NOTIFY userChanged)

public:
    explicit SidebarModel(QObject *parent = nullptr);
    explicit SidebarModel(AppState &state, QObject *parent = nullptr);

    // Download progress over the active items: bytes received ÷ total over the items whose
    // counts are both known; none (indeterminate) when no item has them.
    static std::optional<double> aggregateProgress(const QList<DownloadItem> &active);

    QVariantList groups() const;
    QString activeSection() const;
    QString installedAccessory() const;
    QString updateBadgeText() const;
    QString updateBadgeLabel() const;
    QString downloadsCountText() const { return m_downloads.countText; }
    bool ringVisible() const { return m_downloads.ringVisible; }
    bool ringIndeterminate() const { return m_downloads.ringIndeterminate; }
    double ringProgress() const { return m_downloads.ringProgress; }
    bool dotVisible() const { return !ringVisible() && m_unseenCompletion; }
    // The gap between two looks at the list while its items change: one frame.
    static constexpr int itemIntervalMs = 16;
    bool signedIn() const;
    QString displayName() const;
    QString avatarLetter() const;
    QString mobileText() const;
    QString emailText() const;

    Q_INVOKABLE void select(const QString &section);
    // Up (-1) or Down (+1) on a row: the neighbouring section in the sidebar's order (settings
    // last) is selected and its row asked to take the focus; nothing happens at either end.
    Q_INVOKABLE void step(const QString &from, int offset);
    // "ورود به حساب": the sign-in card opens.
    Q_INVOKABLE void signIn();
    Q_INVOKABLE void signOut();

signals:
    void activeSectionChanged();
    void installedChanged();
    void downloadsChanged();
    void userChanged();
    // A download completed since the last look: the symbol hops once.
    void hop();
    // The keyboard moved the selection to this section's row.
    void focusRequested(const QString &section);

private:
    // What the downloads row shows.
    struct DownloadsRow {
        QString countText;
        bool ringVisible = false;
        bool ringIndeterminate = false;
        double ringProgress = 0;
        bool operator==(const DownloadsRow &) const = default;
    };

    void itemChanged();
    void tasksChanged();
    // One pass over the list: the row, and a hop for each newly completed download.
    void refreshDownloads();
    void sectionChanged();
    std::optional<User> user() const;

    QPointer<AppState> m_state;
    int m_completedCount = 0;
    bool m_unseenCompletion = false;
    DownloadsRow m_downloads;
    // An item's change is followed at once by the list's change signal: that one waits for the
    // next frame.
    bool m_itemReported = false;
    QTimer m_itemTimer;
};
