#pragma once

// The controls a row of the downloads page offers for its item: the primary control (a pill, an
// icon button, or a pause icon or "now" pill followed by the cancel ring), the buttons shown
// while the pointer is over the row, and the context menu. Each control names the action the
// page performs for it.

#include "Services/Downloads/DownloadItem.h"

#include <QList>
#include <QString>
#include <QVariantList>

struct DownloadRowControl {
    enum class Type { Pill, Icon, CancelRing, MenuItem, Divider };
    Type type = Type::MenuItem;
    QString title;  // pill text, icon tooltip and label, menu text
    QString symbol; // icon buttons: the symbol name
    QString style;  // pills: "accent", "neutral", "caution" or "ghost"
    QString action; // what the page does, see DownloadsPage::perform

    bool operator==(const DownloadRowControl &) const = default;
    QVariantMap toVariant() const;
};

struct DownloadRowActions {
    QList<DownloadRowControl> primary;
    QList<DownloadRowControl> secondary;
    QList<DownloadRowControl> menu;

    // `partialExists`: a file is at the item's partial path.
    static DownloadRowActions of(const DownloadItem &item, bool partialExists);
    // Asks the file system whether the item's partial file is there.
    static DownloadRowActions of(const DownloadItem &item);

    // The item's page on the website: <base>games/<slug> for games, else <base>applications/<slug>.
    static QString pageLink(const QString &websiteBase, const QString &slug,
                            const std::optional<QString> &postType);

    static QVariantList toVariant(const QList<DownloadRowControl> &controls);
    // The same, each control's "spoken" name saying the download it acts on (`spokenName`).
    static QVariantList toVariant(const QList<DownloadRowControl> &controls, const QString &subject);
    // What a reader hears for a row's control: its title, then the item's ("لغو دانلود، TaskFlow"),
    // so that the same control of two rows does not sound the same.
    static QString spokenName(const DownloadRowControl &control, const QString &subject);
};
