#pragma once

// The desktop's actions recorded in place of being done: an address opened, a file shown in its
// folder, a file moved to the Trash. The Trash refuses every file while `trashSucceeds` is false;
// it takes the file away from its folder where `trashTakesFiles`, and leaves it there otherwise.

#include "Platform/Storage/Workspace.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QUrl>

class RecordingWorkspace final : public Workspace {
public:
    bool openUrl(const QUrl &url) override {
        opened.append(url);
        return true;
    }
    bool revealFile(const QString &path) override {
        revealed.append(path);
        return true;
    }
    bool moveToTrash(const QString &path) override {
        trashed.append(path);
        if (!trashSucceeds)
            return false;
        return !trashTakesFiles || QFile::remove(path);
    }

    QList<QUrl> opened;
    QStringList revealed;
    QStringList trashed;
    bool trashSucceeds = true;
    bool trashTakesFiles = false;
};
