#pragma once

// Installs the client from a downloaded disk image and restarts it. The disk-image tool,
// the extended-attribute tool, the shell and the open tool run as child processes
// through ProcessRunner (tests map them to stand-in scripts).
//
// The running copy is never left missing: it is moved aside to a hidden backup beside
// it, the new copy is moved in, and the backup goes to the Trash only after that
// succeeded; when moving the new copy in fails, the backup is put back.

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>
#include <optional>

namespace AppUpdateInstaller {

// The installation's errors, each with its Persian description.
class Failure : public std::exception {
public:
    enum class Kind {
        mountFailed,
        destinationNotWritable,
        copyFailed,
        swapFailed,
        noAppInImage,
        listingFailed
    };

    static Failure mountFailed(const QString &message) { return Failure(Kind::mountFailed, message); }
    static Failure destinationNotWritable(const QUrl &app) {
        return Failure(Kind::destinationNotWritable, {}, app);
    }
    static Failure copyFailed(const QString &message) { return Failure(Kind::copyFailed, message); }
    static Failure swapFailed(const QString &message) { return Failure(Kind::swapFailed, message); }
    static Failure noAppInImage() { return Failure(Kind::noAppInImage, {}); }
    // The mounted image could not be listed (the file system's own description).
    static Failure listingFailed(const QString &message) { return Failure(Kind::listingFailed, message); }

    Kind kind() const { return m_kind; }
    QString payload() const { return m_payload; }
    QUrl url() const { return m_url; }
    QString errorDescription() const;
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Failure(Kind kind, QString payload, QUrl url = {});
    Kind m_kind;
    QString m_payload;
    QUrl m_url;
    QByteArray m_what;
};

// Standard paths of the tools (ProcessRunner maps them in tests).
inline constexpr const char *diskImageTool = "/usr/bin/hdiutil";
inline constexpr const char *attributeTool = "/usr/bin/xattr";
inline constexpr const char *shellTool = "/bin/sh";
inline constexpr const char *openTool = "/usr/bin/open";

// The script the shell runs to wait for this process to end and start the new copy.
QString relaunchScript();

// Replaces the application at `replacing` with the one found in the disk image and
// returns `replacing`. Throws Failure.
QCoro::Task<QUrl> install(QUrl dmg, QUrl replacing);

// Starts the relaunch shell, then ends this process: terminateForReal on the next turn
// of the event loop and exit(0) after 4 s as a backstop. Returns at once.
void relaunch(const QUrl &app);

// Seams: the bundle identifier of the running client (preferred in an image with several
// applications), whether the current user may write a folder, and how the process ends.
void setRunningBundleIdentifier(std::optional<QString> identifier);
void setWritableCheck(std::function<bool(const QString &folder)> check);
void setTerminateHandlers(std::function<void()> terminateForReal, std::function<void()> exitNow);

} // namespace AppUpdateInstaller
