#pragma once

// The state behind a download control of one catalogue version (the download button of an item
// page, the small ring of a list row): which download item it shows, the phase, the pill, the
// statistics, what a click and the context menu do, and the completion check mark. The view
// only draws what this says.

#include "Views/Components/Downloads/DownloadControls.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class AppState;
class DownloadService;

class DownloadControlModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(QString slug READ slug WRITE setSlug NOTIFY inputChanged)
    // A version text, or undefined / empty for every download of the slug.
    Q_PROPERTY(QVariant version READ version WRITE setVersion NOTIFY inputChanged)
    Q_PROPERTY(bool installedCurrent READ installedCurrent WRITE setInstalledCurrent NOTIFY inputChanged)
    Q_PROPERTY(QString idleTitle READ idleTitle WRITE setIdleTitle NOTIFY inputChanged)
    Q_PROPERTY(QString idleIcon READ idleIcon WRITE setIdleIcon NOTIFY inputChanged)
    // Only a queued, downloading or paused item of the slug, never installed (the small ring).
    Q_PROPERTY(bool activeOnly READ activeOnly WRITE setActiveOnly NOTIFY inputChanged)
    // An item given by hand instead of the download list (the component gallery): {state,
    // receivedBytes, totalBytes, progress, bytesPerSecond, needsLogin, waitingForNetwork, title}.
    Q_PROPERTY(QVariantMap preview READ preview WRITE setPreview NOTIFY inputChanged)

    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool showsRing READ showsRing NOTIFY changed)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
    Q_PROPERTY(QString itemId READ itemId NOTIFY changed)
    Q_PROPERTY(bool isPaused READ isPaused NOTIFY changed)
    Q_PROPERTY(bool waitingForNetwork READ waitingForNetwork NOTIFY changed)
    // {percent, size, speed, eta}; empty texts for what is unknown.
    Q_PROPERTY(QVariantMap stats READ stats NOTIFY changed)
    // The whole percent ("۴۳٪"); empty without an item.
    Q_PROPERTY(QString percent READ percent NOTIFY changed)
    Q_PROPERTY(bool hasPill READ hasPill NOTIFY changed)
    Q_PROPERTY(QString pillTitle READ pillTitle NOTIFY changed)
    Q_PROPERTY(QString pillIcon READ pillIcon NOTIFY changed)
    // The pill's colour: "white", "muted", "warning" or "foreground".
    Q_PROPERTY(QString pillTone READ pillTone NOTIFY changed)
    // The capsule's fill: "success", "muted", "primary", "warning" or "primarySofter".
    Q_PROPERTY(QString fillTone READ fillTone NOTIFY changed)
    Q_PROPERTY(QString accessibilityLabel READ accessibilityLabel NOTIFY changed)
    // The statistics panel may show (downloading, paused or connecting with an item).
    Q_PROPERTY(bool offersFlyout READ offersFlyout NOTIFY changed)
    Q_PROPERTY(bool canPause READ canPause NOTIFY changed)
    Q_PROPERTY(bool canResume READ canResume NOTIFY changed)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY changed)
    Q_PROPERTY(bool canReveal READ canReveal NOTIFY changed)
    // The completion check mark is showing (1.2 s after a download in progress completed).
    Q_PROPERTY(bool showCheck READ showCheck NOTIFY changed)

public:
    explicit DownloadControlModel(QObject *parent = nullptr);
    ~DownloadControlModel() override;

    // The download manager and app-wide state used; none: the published ones.
    void setServices(DownloadService *downloads, AppState *appState);

    QString slug() const { return m_slug; }
    void setSlug(const QString &slug);
    QVariant version() const { return m_version; }
    void setVersion(const QVariant &version);
    bool installedCurrent() const { return m_installedCurrent; }
    void setInstalledCurrent(bool installed);
    QString idleTitle() const { return m_idleTitle; }
    void setIdleTitle(const QString &title);
    QString idleIcon() const { return m_idleIcon; }
    void setIdleIcon(const QString &icon);
    bool activeOnly() const { return m_activeOnly; }
    void setActiveOnly(bool activeOnly);
    QVariantMap preview() const { return m_preview; }
    void setPreview(const QVariantMap &preview);

    DownloadControlPhase currentPhase() const { return m_phase; }
    std::optional<DownloadItem> item() const { return m_item; }
    QString phase() const { return m_phase.name(); }
    double progress() const { return m_phase.progress; }
    bool showsRing() const { return m_phase.showsRing(); }
    bool hasItem() const { return m_item.has_value(); }
    QString itemId() const;
    bool isPaused() const { return m_item && m_item->state.isPaused(); }
    bool waitingForNetwork() const { return m_item && m_item->waitingForNetwork; }
    QVariantMap stats() const;
    QString percent() const { return m_item ? DownloadStats(*m_item).percent : QString(); }
    bool hasPill() const;
    QString pillTitle() const;
    QString pillIcon() const;
    QString pillTone() const;
    QString fillTone() const;
    QString accessibilityLabel() const;
    bool offersFlyout() const;
    bool canPause() const { return m_item && m_item->state.isDownloading(); }
    bool canResume() const { return m_item && m_item->state.isPaused(); }
    bool canCancel() const { return m_item && m_item->canCancel(); }
    bool canReveal() const { return m_item && m_item->state.isCompleted() && m_item->localURL.has_value(); }
    bool showCheck() const { return m_showCheck; }

    // A click on the control.
    Q_INVOKABLE void tap();
    // The context menu's entries.
    Q_INVOKABLE void pause();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void requestCancel();
    Q_INVOKABLE void reveal();

    void classBegin() override {}
    void componentComplete() override;

    static constexpr int checkMarkMs = 1200;

signals:
    void inputChanged();
    void changed();
    // A click in the idle phase: the page starts the download.
    void startRequested();
    // The download failed just now (not already failed before): the control shakes.
    void failedNow();

private:
    void recompute();
    // After a change of the download list: the control is brought up to date, and tells only when
    // what it shows changed. A change of another app's item is passed over.
    void tasksChanged();
    void itemChanged(const QUuid &id);
    void update(bool tell);
    DownloadService *downloads() const;
    AppState *appState() const;
    static DownloadItem itemFromPreview(const QVariantMap &map);

    QPointer<DownloadService> m_downloads;
    QPointer<AppState> m_appState;
    QMetaObject::Connection m_tasksConnection;
    QMetaObject::Connection m_itemConnection;
    // The change being reported is one item's, and not this control's.
    bool m_otherItem = false;
    QString m_slug;
    QVariant m_version;
    bool m_installedCurrent = false;
    QString m_idleTitle;
    QString m_idleIcon;
    bool m_activeOnly = false;
    QVariantMap m_preview;

    bool m_complete = false;
    bool m_seenFirst = false;
    std::optional<DownloadItem> m_item;
    DownloadControlPhase m_phase;
    bool m_showCheck = false;
    QTimer m_checkTimer;
};
