#pragma once

// A long download history: `count` finished downloads of the last days, one every ten minutes,
// stored as the download manager stores them, their files named in `folder`.

#include "Platform/Storage/UserDefaults.h"
#include "Services/Downloads/DownloadPersistence.h"

#include <QDateTime>
#include <QUuid>

inline void storeFinishedDownloads(int count, const QString &folder) {
    QList<DownloadItem> finished;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < count; ++i) {
        DownloadItem item;
        item.id = QUuid::createUuid();
        item.slug = QStringLiteral("done-%1").arg(i);
        item.title = QStringLiteral("Done %1").arg(i);
        item.version = QStringLiteral("1.%1").arg(i);
        item.state = DownloadState::completed();
        item.totalBytes = item.receivedBytes = 1000 + i;
        item.progress = 1;
        item.createdAt = now.addSecs(-600 * i - 60);
        item.finishedAt = now.addSecs(-600 * i);
        item.localURL = QUrl::fromLocalFile(folder + QStringLiteral("/done-%1.dmg").arg(i));
        finished.append(item);
    }
    UserDefaults::standard().setValue(QStringLiteral("reveziz.downloads.v2"),
                                      QString::fromUtf8(DownloadPersistence::encode(finished)));
}
