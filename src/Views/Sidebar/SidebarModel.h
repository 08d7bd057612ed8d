#pragma once

// The sidebar's state over the app-wide state: the rows and their selection, the installed
// row's update badge or spinner, the downloads row's ring, count and unseen-completion dot
// (with a hop of the symbol on each newly completed download), and the account bar.

#include "Services/AppState.h"

#include <QObject>
#include <QPointer>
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
    QString downloadsCountText() const;
    bool ringVisible() const;
    bool ringIndeterminate() const;
    double ringProgress() const;
    bool dotVisible() const { return !ringVisible() && m_unseenCompletion; }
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
    void tasksChanged();
    void sectionChanged();
    QList<DownloadItem> activeItems() const;
    std::optional<User> user() const;

    QPointer<AppState> m_state;
    int m_completedCount = 0;
    bool m_unseenCompletion = false;
};
