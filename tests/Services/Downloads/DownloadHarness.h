#pragma once

// A download manager wired to the stand-in service, with its folders in a temporary directory
// and its delays shrunk to milliseconds.

#include "Models/Software.h"
#include "Platform/Storage/FileSync.h"
#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadService.h"

#include "RecordingWorkspace.h"
#include "StandInService.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// GET <base>/download/<slug>/<versionId> on the stand-in and the "link" of its answer. A status
// other than 200 throws LinkLookupFailed with it.
struct LinkLookupFailed : std::exception {
    int status = 0;
    const char *what() const noexcept override { return "link lookup failed"; }
};
QCoro::Task<QString> standInLink(QUrl base, QString slug, qint64 versionId);

// A link provider's answer: the text as given, after waiting delayMs.
QCoro::Task<QString> cannedLink(QString text, int delayMs);

// The SHA-256 of a file's bytes, or of bytes.
QByteArray sha256OfFile(const QString &path);
QByteArray sha256(const QByteArray &bytes);

// Collects, while it lives, the messages Qt logs (on any thread) that contain a text; every
// message still reaches the handler installed before it. Watches may nest (the inner one goes
// first).
class QtMessageWatch {
public:
    explicit QtMessageWatch(QString text);
    ~QtMessageWatch();
    QtMessageWatch(const QtMessageWatch &) = delete;
    QtMessageWatch &operator=(const QtMessageWatch &) = delete;
    QStringList seen() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
    QString m_text;
    QStringList m_seen;
    QtMessageHandler m_previous = nullptr; // of the outermost watch
    QtMessageWatch *m_outer = nullptr;     // the watch this one was made inside of
};

// The machine's disk, with one folder watched: the writes into files under it can be held at a
// byte count, or the folder's file system can fill up (a write cut short, then ENOSPC). With
// `otherFileSystem` no rename moves a file into the folder from outside it, as if it were on
// another file system.
class WatchedFolderDisk : public SystemFileSync {
public:
    WatchedFolderDisk(QString folder, bool otherFileSystem);
    qint64 writeBehindStep() const override { return 16 * 1024; }
    int rename(const QString &from, const QString &to) override;
    qint64 write(int fd, const char *data, qint64 size) override;

    // Once this many bytes went into the folder, the next write waits for `release` (once).
    std::atomic<qint64> holdAt{-1};
    std::atomic<bool> held{false};
    QSemaphore release;
    // The bytes the folder's file system takes, counted with `written`; -1: no end.
    std::atomic<qint64> room{-1};
    std::atomic<qint64> written{0};
    std::atomic<bool> wroteOnTheMainThread{false};
    // Runs on the renaming thread right after a file took its name in the folder; set before the
    // service is made.
    std::function<void()> afterRename;

private:
    const QString m_folder;
    const bool m_otherFileSystem;
};

// Qt's complaint about a reply told of a second error: one that had failed was aborted as well.
inline constexpr char kReplyFailedTwice[] = "this method must only be called once";

class DownloadHarness {
public:
    DownloadHarness();
    ~DownloadHarness();

    // A stored list of these records, as a previous run would have left it.
    void storeRecords(const QList<QJsonObject> &records);
    // A paused record of slug/1 whose partial file holds the given bytes.
    QJsonObject pausedRecord(const QString &slug, const QByteArray &partialBytes, const QString &etag = {});
    QString partialPathOf(const QUuid &id) const;

    // Starts the stand-in; false when it cannot.
    bool start();

    // Dependencies with the folders of this harness, fast retries and the stand-in's links. No
    // silence ends a transfer unless a case sets a time-out: a loaded machine is silent for seconds.
    DownloadService::Dependencies deps() const;
    // Makes (or remakes) the service; a previous one is destroyed first.
    DownloadService &make(DownloadService::Dependencies deps);
    DownloadService &make() { return make(deps()); }
    DownloadService &service() { return *m_service; }
    void destroyService() { m_service.reset(); }
    // What a killed process leaves behind: the settings file and the item's partial file exactly
    // as they are on the disk now. Whatever the service would still write on its way out is
    // undone. A new service can then be made over them.
    void kill(const QUuid &id) { dieWith(remainsOf(id)); }
    // The same in two steps: what is on the disk at one moment (read on any thread), and the
    // service's end with those files put back as they were then.
    struct Remains {
        QUuid id;
        std::optional<QByteArray> settings;
        std::optional<QByteArray> partial;
    };
    Remains remainsOf(const QUuid &id) const;
    void dieWith(const Remains &remains);

    // Describes a file of the stand-in (POST /__control/files).
    bool describeFile(const QString &slug, int versionId, const QJsonObject &fields);
    // Stops the stand-in's bodies of a file at their next chunk, until the file is released.
    bool holdFile(const QString &slug, int versionId);
    // Lets the stand-in's held answers and bodies of a file go on (a hold above, or an answer's
    // holdAnswer or holdAfterBytes).
    bool releaseFile(const QString &slug, int versionId);
    // The answers and bodies of a file that came to a hold so far.
    qint64 holdsReached(const QString &slug, int versionId) const;
    // The bytes the stand-in serves for a file right now (empty when they could not be had).
    QByteArray fetchFile(const QString &slug, int versionId);
    // The file URL the link route gives (the signature does not matter to the file route).
    QUrl fileUrl(const QString &slug, int versionId) const;

    static SoftwareItem software(const QString &slug, const QString &version,
                                 const QString &postType = "apps");

    // How long a case waits for what it expects before it calls it missing: a download that goes
    // through cuts and retries takes a minute beside a load of 100, and a write of the list waits
    // for the disk.
    static constexpr int kPatienceMs = 60000;

    // Waits until the item is in a state for which pred holds; false on time-out.
    bool waitFor(const QUuid &id, const std::function<bool(const DownloadItem &)> &pred,
                 int timeoutMs = kPatienceMs);
    bool waitForState(const QUuid &id, DownloadState::Kind kind, int timeoutMs = kPatienceMs);
    DownloadItem itemAt(const QUuid &id) const;
    // The requests the download manager made for slug/versionId.
    QList<RecordedRequest> fileRequests(const QString &slug, int versionId) const;

    StandInService svc;
    QTemporaryDir dir;
    QString partials;
    QString downloads;
    std::unique_ptr<UserDefaults> defaults;
    // Its Trash takes the files from their folder.
    RecordingWorkspace workspace;

private:
    QString m_settingsFile;
    std::unique_ptr<DownloadService> m_service;
};
