#pragma once

// The live state of one item's detail page: the download gate with its hard-verdict question,
// the versions modal with its expanded rows, the expanded requirement boxes, the screenshot
// viewer with its key monitor, the page's navigation links, and what it tells the app-wide
// state when it comes on screen. The view draws what this object publishes and calls it for
// every action. Main thread only; nothing is persisted.

#include "Services/AppState.h"
#include "Utilities/CompatibilityChecker.h"
#include "ViewModels/AppDetailViewModel.h"
#include "ViewModels/RecordListModel.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppDetailPage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppDetailViewModel *viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    // 24 embedded, 32 as a page of its own.
    Q_PROPERTY(int horizontalInset READ horizontalInset NOTIFY embeddedChanged)
    // The window whose keys the screenshot viewer takes while it is open.
    Q_PROPERTY(QObject *keyWindow READ keyWindow WRITE setKeyWindow NOTIFY keyWindowChanged)
    // The page's view: the viewer passes every key on while something lies over it (a sheet, a
    // menu, the search overlay).
    Q_PROPERTY(QQuickItem *keyLayer READ keyLayer WRITE setKeyLayer NOTIFY keyLayerChanged)

    // {subtitle, restingTitle, restingIcon, installedCurrent, verdict, verdictStyle, showPill,
    //  hasOtherVersions, slug, version}; empty without a record.
    Q_PROPERTY(QVariantMap hero READ hero NOTIFY heroChanged)
    // [{title, value, action: "none" | "category" | "creator"}]
    Q_PROPERTY(QVariantList metaCells READ metaCells NOTIFY contentChanged)
    // {specs: {rows, banners} | undefined, requirement, changeLog, related}
    Q_PROPERTY(QVariantMap sections READ sections NOTIFY contentChanged)
    // The screenshot row's images. Told only when they change: the record coming again (from the
    // cache, then from the service) keeps the row's thumbnails, and the one with the focus.
    Q_PROPERTY(QStringList screenshots READ screenshots NOTIFY screenshotsChanged)
    Q_PROPERTY(QVariantList systemInfoCards READ systemInfoCards CONSTANT)

    // The hard verdict being asked about: {title, message, verdict}; empty while no question.
    Q_PROPERTY(QVariantMap hardWarning READ hardWarning NOTIFY hardWarningChanged)
    Q_PROPERTY(bool showVersionsModal READ showVersionsModal WRITE setShowVersionsModal NOTIFY
                   showVersionsModalChanged)
    // Whether the modal is drawn: requested, and the record has other versions.
    Q_PROPERTY(bool versionsModalVisible READ versionsModalVisible NOTIFY versionsModalVisibleChanged)
    // [{id, version, versionLine, slug, current, latest, expanded, loading, panel}]
    Q_PROPERTY(QVariantList versionRows READ versionRows NOTIFY versionRowsChanged)
    // The same rows kept by id for the modal's list: an expand, a collapse or a record that
    // arrives changes only its own row, so the list keeps its place and its rows.
    Q_PROPERTY(RecordListModel *versionList READ versionList CONSTANT)

    // -1 while the viewer is closed.
    Q_PROPERTY(int selectedScreenshotIndex READ selectedScreenshotIndex NOTIFY selectedScreenshotIndexChanged)
    Q_PROPERTY(QStringList screenshotsForViewer READ screenshotsForViewer NOTIFY screenshotsForViewerChanged)
    Q_PROPERTY(bool viewerOpen READ viewerOpen NOTIFY selectedScreenshotIndexChanged)
    Q_PROPERTY(QString viewerCounter READ viewerCounter NOTIFY selectedScreenshotIndexChanged)
    Q_PROPERTY(bool keyMonitorInstalled READ keyMonitorInstalled NOTIFY keyMonitorInstalledChanged)

public:
    explicit AppDetailPage(QObject *parent = nullptr);
    ~AppDetailPage() override;

    AppDetailViewModel *viewModel() const { return m_vm; }
    void setViewModel(AppDetailViewModel *vm);
    AppState *appState() const { return m_appState; }
    void setAppState(AppState *state);
    bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    int horizontalInset() const { return m_embedded ? 24 : 32; }
    QObject *keyWindow() const { return m_keyWindow; }
    void setKeyWindow(QObject *window);
    QQuickItem *keyLayer() const { return m_keyLayer; }
    void setKeyLayer(QQuickItem *layer);

    QVariantMap hero() const;
    // The item's title and subtitle, as a reader is told them when its page opens.
    Q_INVOKABLE QString arrivalText() const;
    QVariantList metaCells() const;
    QVariantMap sections() const;
    QVariantList systemInfoCards() const;
    QVariantMap hardWarning() const;
    std::optional<CompatibilityVerdict> hardWarningVerdict() const { return m_hardWarning; }
    bool showVersionsModal() const { return m_showVersionsModal; }
    void setShowVersionsModal(bool show);
    bool versionsModalVisible() const;
    QVariantList versionRows() const;
    RecordListModel *versionList() const { return m_versionList; }
    int selectedScreenshotIndex() const { return m_selectedScreenshot.value_or(-1); }
    QStringList screenshotsForViewer() const { return m_screenshotsForViewer; }
    QStringList screenshots() const { return m_screenshots; }
    bool viewerOpen() const;
    QString viewerCounter() const;
    bool keyMonitorInstalled() const { return m_monitorInstalled; }
    QSet<qint64> expandedVersions() const { return m_expandedVersions; }
    QSet<qint64> expandedRequirements() const { return m_expandedRequirements; }

    // The headline verdict of the current version on this machine.
    CompatibilityVerdict headlineVerdict() const;
    // The system the verdicts are judged against (this machine unless a test sets one).
    void setSystemProfile(const SystemProfile &profile);

    // Each time the page comes on screen: tells the pet, names the navigation entry, loads.
    Q_INVOKABLE void appeared();
    // The hero's download button in its idle phase: asks first when the verdict is hard.
    Q_INVOKABLE void startDownload();
    // The answers to the question: download the version held at the press, or nothing.
    Q_INVOKABLE void confirmHardWarning();
    Q_INVOKABLE void cancelHardWarning();
    // Expands or collapses a version row and asks for that version's record.
    Q_INVOKABLE void toggleVersion(qint64 versionId);
    // Requests another version, without the hard-verdict question.
    Q_INVOKABLE void downloadVersion(qint64 versionId);
    // The more/less button of a version's requirement box.
    Q_INVOKABLE void toggleRequirement(qint64 versionId);
    // A meta strip cell with an action (category or creator).
    Q_INVOKABLE void openMetaCell(int index);
    // A related tile.
    Q_INVOKABLE void openRelated(int index);
    // The screenshot viewer: open at a thumbnail, step, close, and its keys.
    Q_INVOKABLE void openScreenshot(int index);
    Q_INVOKABLE void goToScreenshot(int offset);
    Q_INVOKABLE void goToScreenshotAt(int index);
    Q_INVOKABLE void dismissScreenshotViewer();
    // True when the key was the viewer's (consumed), false when it goes on to the page.
    Q_INVOKABLE bool handleViewerKey(int qtKey);

signals:
    void viewModelChanged();
    void appStateChanged();
    void embeddedChanged();
    void keyWindowChanged();
    void keyLayerChanged();
    void heroChanged();
    void contentChanged();
    void hardWarningChanged();
    void showVersionsModalChanged();
    void versionsModalVisibleChanged();
    void versionRowsChanged();
    void selectedScreenshotIndexChanged();
    void screenshotsForViewerChanged();
    void screenshotsChanged();
    void keyMonitorInstalledChanged();
    // The images to fetch ahead into the image cache (the neighbours of the one on show).
    void prefetchRequested(const QStringList &urls);
    // The page opened (not the apps list's own detail) and its record came: what a screen reader
    // is told of it, its title and its subtitle (`arrivalText`). Once per page.
    void arrived(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    const SystemProfile &system() const;
    void detailChanged();
    // Tells `arrived` once the page has appeared with its record.
    void tellArrival();
    void setSelectedScreenshot(std::optional<int> index);
    void updateKeyMonitor();
    void request(const SoftwareItem &item, std::optional<qint64> versionId);
    QVariantMap versionPanel(const SoftwareVersion &version) const;

    QPointer<AppDetailViewModel> m_vm;
    RecordListModel *m_versionList;
    QPointer<AppState> m_appState;
    QPointer<QObject> m_keyWindow;
    QPointer<QQuickItem> m_keyLayer;
    QPointer<QObject> m_monitoredWindow;
    bool m_embedded = false;
    std::optional<SystemProfile> m_system;

    // The download held back until the question is answered, fixed at the press.
    struct HeldDownload {
        SoftwareItem item;
        std::optional<qint64> versionId;
    };
    std::optional<CompatibilityVerdict> m_hardWarning;
    std::optional<HeldDownload> m_pendingDownload;
    bool m_showVersionsModal = false;
    bool m_modalVisible = false;
    QSet<qint64> m_expandedVersions;
    QSet<qint64> m_expandedRequirements;
    std::optional<int> m_selectedScreenshot;
    QStringList m_screenshotsForViewer;
    QStringList m_screenshots;
    bool m_monitorInstalled = false;

    // What the change actions compare with once the page has appeared.
    bool m_appeared = false;
    bool m_arrivalTold = false;
    std::optional<QString> m_lastTitle;
    std::optional<ContentType> m_lastType;
};
