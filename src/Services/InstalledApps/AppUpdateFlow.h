#pragma once

// The client's own update: the check of the update feed and the download, placement,
// signature check, installation and relaunch of a newer release. Attached to AppState
// with AppState::setApplicationUpdateFlow(), which owns the published fields.
//
// Safety: a release file is fetched only over https (plain http only from a loopback
// host), and it is used only when its Ed25519 signature from the feed verifies against the
// client's public key: a disk image is then installed, any other file shown in the file
// manager (never opened). A file whose signature does not verify is deleted and never
// shown. A disk image that is not installed for another reason is shown in the file manager.
//
// The transfer ends on its own when no byte came for idleTimeoutMs, or when, from the answer's
// head on, a window of rateWindowMs brought less than minimumBytesPerSecond on average (a server
// that trickles a byte now and then would otherwise hold the sheet as long as it likes, and a
// mandatory release's sheet cannot be closed): the download failed. It is abandoned when the
// sheet closes while it runs, when the app-wide state goes and when the application quits; its
// temporary file never outlives it. A process killed meanwhile leaves the file behind: the next
// start sweeps it (sweepStaleTransfers).

#include "Models/Common.h"
#include "Networking/Endpoints/SoftwareAPI.h"
#include "Services/AppState.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class Workspace;

class AppUpdateFlow final : public QObject, public ApplicationUpdateFlow {
    Q_OBJECT
public:
    explicit AppUpdateFlow(APIClientProtocol &client, QObject *parent = nullptr);
    ~AppUpdateFlow() override;

    QCoro::Task<void> checkForApplicationUpdate(AppState &state, bool showNoUpdateMessage) override;
    QCoro::Task<void> downloadApplicationUpdate(AppState &state) override;

    // The running version ("0" when the application has none) and build (absent when
    // missing or blank).
    static QString currentAppVersion();
    static std::optional<QString> currentAppBuild();

    // Moves a finished download into the Downloads folder as "Reveziz-<version>.<ext>", the
    // version reduced to its digits and dots ("update" when it has none; a time-stamped name
    // when that is taken); returns the new path or, on failure,
    // an empty text with `error` set. Never overwrites.
    static QString moveApplicationUpdate(const QString &from, const QUrl &sourceURL, const QString &version,
                                         QString *error);
    // Whether the release file may be fetched from this address.
    static bool isAcceptableDownloadURL(const QUrl &url);

    // The most characters of release notes kept for the update sheet, whatever their source.
    inline static constexpr qsizetype releaseNotesMaxLength = 64 * 1024;
    // How long the transfer may go without a byte (its head included), as for the download
    // manager's files.
    inline static constexpr int defaultIdleTimeoutMs = 90000;
    // The least rate the transfer may keep over a window, from its head on: 1 KiB/s over 60 s.
    inline static constexpr qint64 defaultMinimumBytesPerSecond = 1024;
    inline static constexpr int defaultRateWindowMs = 60000;
    // The status text of the transfer phase, the one phase the sheet may be closed in.
    static QString downloadingStatusText();

    // Removes from `folder` the transfers' temporary files that no transfer holds any more, left
    // by a process that ended mid-transfer. Every transfer holds a lock on its file for as long
    // as it runs, which a sweep of any process respects (another instance of the application, run
    // with its own settings, may be fetching a release into the same folder); only the user's own
    // plain files named as a transfer names them are looked at, never through a link. Runs when
    // the flow is made (on the system's temporary folder) and when its folder is set.
    static void sweepStaleTransfers(const QString &folder);

    // Seams.
    void setWorkspace(Workspace *workspace) { m_workspace = workspace; }
    // The bundle the installation replaces (default: the ".app" folder around the
    // executable, else the executable itself).
    void setRunningBundle(const QUrl &bundle) { m_runningBundle = bundle; }
    void setRelaunchDelayMs(int ms) { m_relaunchDelayMs = ms; }
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    void setMinimumRate(qint64 bytesPerSecond, int windowMs) {
        m_minimumBytesPerSecond = bytesPerSecond;
        m_rateWindowMs = windowMs;
    }
    // Where the transfer's temporary file is made (default: the system's temporary folder); the
    // stale files there are swept beside the main thread.
    void setTemporaryFolder(const QString &folder);

private:
    QCoro::Task<ApplicationInfo> enrichWithReleaseNotes(ApplicationInfo info);
    QCoro::Task<void> installDiskImage(QPointer<AppState> state, QString placed);
    void failInstallation(AppState &state, const QString &placed, const QString &description);
    QUrl runningBundle() const;
    // Stops the transfer under way, if any: at once (the flow ends before this returns), or on
    // the next turn of the event loop.
    void abandonTransfer(bool now);

    SoftwareAPI m_api;
    QNetworkAccessManager m_network;
    Workspace *m_workspace = nullptr;
    QUrl m_runningBundle;
    int m_relaunchDelayMs = 600;
    int m_idleTimeoutMs = defaultIdleTimeoutMs;
    qint64 m_minimumBytesPerSecond = defaultMinimumBytesPerSecond;
    int m_rateWindowMs = defaultRateWindowMs;
    QString m_temporaryFolder;
    // The transfer under way, and whether it was abandoned.
    QPointer<QNetworkReply> m_transfer;
    bool m_abandoned = false;
};
