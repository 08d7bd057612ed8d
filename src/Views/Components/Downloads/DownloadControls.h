#pragma once

// What a download control draws for one catalogue version or for several downloads at once,
// and the Persian display strings of one download. Pure functions of their inputs.

#include "Services/Downloads/DownloadItem.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

struct DownloadControlPhase {
    enum class Kind { downloading, paused, idle, installed, queued, connecting, failed, completed };

    Kind kind = Kind::idle;
    // Fraction 0...1; meaningful for downloading and paused only.
    double progress = 0;

    static DownloadControlPhase of(Kind kind, double progress = 0) { return {kind, progress}; }

    // From the item a control shows (none: nothing downloaded) and whether this version is the
    // installed current one.
    static DownloadControlPhase resolve(const std::optional<DownloadItem> &item, bool installedCurrent);
    // Several downloads summarised: the received bytes over the total bytes of those with both
    // counts known; connecting when there is none.
    static DownloadControlPhase aggregate(const QList<DownloadItem> &items);

    bool showsRing() const;
    // "downloading", "paused", "idle", ...: the views' name of the kind.
    QString name() const;
    static std::optional<Kind> kindFromName(const QString &name);

    friend bool operator==(const DownloadControlPhase &a, const DownloadControlPhase &b) {
        if (a.kind != b.kind)
            return false;
        if (a.kind == Kind::downloading || a.kind == Kind::paused)
            return a.progress == b.progress;
        return true;
    }
};

struct DownloadStats {
    QString percent;              // "۴۳٪"
    QString size;                 // "۱۲٫۵ از ۱۰۰ مگابایت"
    std::optional<QString> speed; // "۲٫۵ مگابایت/ث"
    std::optional<QString> eta;   // "۵ دقیقه و ۱۲ ثانیه"

    explicit DownloadStats(const DownloadItem &item);
    // {percent, size, speed, eta} with "" for the absent ones.
    QVariantMap toVariant() const;
};

namespace DownloadControls {
using FileTest = std::function<bool(const QUrl &)>;
// A local file exists at the URL's path.
bool fileExists(const QUrl &url);
// The item a control for one version shows: the newest queued, downloading or paused item of
// the slug (and version, an item without a version matching any), else the newest failed item
// or completed item whose file is there; none otherwise.
std::optional<DownloadItem> controlItem(const QList<DownloadItem> &tasks, const QString &slug,
                                        const std::optional<QString> &version,
                                        const FileTest &exists = fileExists);
} // namespace DownloadControls
