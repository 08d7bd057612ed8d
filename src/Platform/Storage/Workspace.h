#pragma once

// The desktop's file and URL actions: open a file or URL with its default application, show a
// file selected in the file manager, move a file to the Trash. Services take a Workspace so that
// tests can put a recording fake in place of the desktop.

#include <QString>
#include <QUrl>

class Workspace {
public:
    virtual ~Workspace() = default;

    // Hands a URL (a web address or a file) to the desktop. False when the desktop refused it.
    virtual bool openUrl(const QUrl &url) = 0;
    // Shows the file selected in the file manager, or at least its folder. False when neither
    // could be opened.
    virtual bool revealFile(const QString &path) = 0;
    // Moves the file or folder to the Trash. False when it could not be moved.
    virtual bool moveToTrash(const QString &path) = 0;

    // The desktop of this session: the one installed with setSystem() (the application installs
    // SystemWorkspace at start), else, in a process without one, a workspace that moves files to
    // the Trash but opens and shows nothing.
    static Workspace &system();
    // Installs the desktop of this session; it must outlive every use.
    static void setSystem(Workspace *workspace);

    // Moves a file or folder to this user's Trash (or its volume's), making the user's data
    // folder first: without it, Qt 6.4 reports success yet moves the item into "files/" of the
    // current folder. An item that still ends up outside a Trash is put back and the move is
    // refused. False with the reason in `error` when it could not be moved.
    static bool trashItem(const QString &path, QString *error = nullptr);
};

// The real desktop: QDesktopServices, the freedesktop file manager interface and trash (built
// with the application, not with the download manager's library).
class SystemWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl &url) override;
    bool revealFile(const QString &path) override;
    bool moveToTrash(const QString &path) override;
};
