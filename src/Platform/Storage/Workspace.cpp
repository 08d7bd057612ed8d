#include "Platform/Storage/Workspace.h"
#include "Platform/Storage/FileErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace {

// The workspace of a process that has no desktop: it trashes files itself, but has nothing to
// open a URL or show a file with.
class HeadlessWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl &) override { return false; }
    bool revealFile(const QString &) override { return false; }
    bool moveToTrash(const QString &path) override { return trashItem(path); }
};

Workspace *s_system = nullptr;

} // namespace

Workspace &Workspace::system() {
    if (s_system)
        return *s_system;
    static HeadlessWorkspace headless;
    return headless;
}

void Workspace::setSystem(Workspace *workspace) {
    s_system = workspace;
}

bool Workspace::trashItem(const QString &path, QString *error) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (!data.isEmpty())
        QDir().mkpath(data);
    QFile item(path);
    errno = 0;
    if (!item.moveToTrash()) {
        const int code = errno;
        if (error)
            *error = FileErrors::describe(code ? code : EIO, QFileInfo(path).absolutePath());
        return false;
    }
    // A trash keeps its items in "files" beside "info": ~/.local/share/Trash, or a volume's
    // ".Trash-<uid>" or ".Trash/<uid>".
    const QFileInfo landed(item.fileName());
    const QDir files = landed.absoluteDir();
    QDir trash = files;
    const bool inTrash = files.dirName() == QLatin1String("files") && trash.cdUp() &&
                         (QFileInfo(trash.absolutePath()) == QFileInfo(data + QStringLiteral("/Trash")) ||
                          trash.dirName().startsWith(QLatin1String(".Trash")) ||
                          QFileInfo(trash.absolutePath()).dir().dirName() == QLatin1String(".Trash")) &&
                         QFileInfo::exists(trash.absoluteFilePath(QStringLiteral("info")));
    if (!inTrash) {
        QDir().rename(landed.absoluteFilePath(), path);
        if (error)
            *error =
                QStringLiteral("«") + QFileInfo(path).fileName() + QStringLiteral("» به سطل زباله نرسید.");
        return false;
    }
    return true;
}
