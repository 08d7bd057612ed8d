/*
 * Decides which controls a download row offers by mapping the item's state, with its retry, login
 * and file flags, to a primary, a hover and a menu list. The lists hold plain records whose action
 * string is handed back to the page, which performs it; nothing here changes a download.
 * toVariant() then turns the records into maps for QML, with a spoken name where a subject is
 * given.
 */
#include "Views/Downloads/DownloadRowActions.h"

#include "Utilities/PersianFormatter.h"
#include "Views/Downloads/DownloadRowStatus.h"

#include <QFileInfo>

namespace {

using Control = DownloadRowControl;
using Type = DownloadRowControl::Type;

Control pill(const QString &title, const QString &style, const QString &action) {
    return Control{Type::Pill, title, QString(), style, action};
}

Control icon(const QString &symbol, const QString &label, const QString &action) {
    // The label goes into the title field, ahead of the symbol, because tooltip and spoken name
    // are both taken from the title.
    return Control{Type::Icon, label, symbol, QString(), action};
}

Control item(const QString &title, const QString &action) {
    return Control{Type::MenuItem, title, QString(), QString(), action};
}

Control divider() {
    return Control{Type::Divider, QString(), QString(), QString(), QString()};
}

} // namespace

QVariantMap DownloadRowControl::toVariant() const {
    // Indexed by the enum's integer value, so the names must stay in the order of
    // DownloadRowControl::Type: CancelRing is 2 and gives "ring". A new type needs its name at the
    // same place.
    static const char *types[] = {"pill", "icon", "ring", "item", "divider"};
    return {{QStringLiteral("type"), QString::fromLatin1(types[int(type)])},
            {QStringLiteral("title"), title},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("style"), style},
            {QStringLiteral("action"), action}};
}

QVariantList DownloadRowActions::toVariant(const QList<DownloadRowControl> &controls) {
    QVariantList out;
    for (const Control &c : controls)
        out.append(c.toVariant());
    return out;
}

QVariantList DownloadRowActions::toVariant(const QList<DownloadRowControl> &controls,
                                           const QString &subject) {
    QVariantList out;
    for (const Control &c : controls) {
        QVariantMap control = c.toVariant();
        control.insert(QStringLiteral("spoken"), spokenName(c, subject));
        out.append(control);
    }
    return out;
}

// A blank subject gives the title alone, so that no separator is left hanging at the end.
QString DownloadRowActions::spokenName(const DownloadRowControl &control, const QString &subject) {
    const QString title = control.title.trimmed();
    if (subject.trimmed().isEmpty())
        return title;
    return title + PersianFormatter::listSeparator() + subject.trimmed();
}

DownloadRowActions DownloadRowActions::of(const DownloadItem &i) {
    // The file system is asked only when the item has a partial path at all. The answer is a
    // snapshot: a file that goes later does not change a list already made.
    const bool partial = i.partialURL && QFileInfo::exists(i.partialURL->toLocalFile());
    return of(i, partial);
}

DownloadRowActions DownloadRowActions::of(const DownloadItem &i, bool partialExists) {
    DownloadRowActions a;
    const DownloadState &s = i.state;
    // The ring asks for confirmation through the same action as the cancel icons, and is offered
    // only next to a running download.
    const Control ring{Type::CancelRing, QStringLiteral("لغو دانلود"), QString(), QString(),
                       QStringLiteral("confirmCancel")};

    // Primary.
    switch (s.kind()) {
    case DownloadState::Kind::Queued:
        a.primary << icon(QStringLiteral("xmark"), QStringLiteral("لغو از صف"),
                          QStringLiteral("confirmCancel"));
        break;
    case DownloadState::Kind::Downloading:
        // A running download with a retry date is waiting between attempts, so there is nothing to
        // pause and the pill starts the next attempt instead. The ring follows in both cases.
        if (i.nextRetryAt)
            a.primary << pill(QStringLiteral("همین حالا"), QStringLiteral("neutral"),
                              QStringLiteral("retryNow"));
        else
            a.primary << icon(QStringLiteral("pause.fill"), QStringLiteral("مکث"), QStringLiteral("pause"));
        a.primary << ring;
        break;
    case DownloadState::Kind::Paused:
        a.primary << pill(QStringLiteral("ادامه"), QStringLiteral("neutral"), QStringLiteral("resume"));
        break;
    case DownloadState::Kind::Failed:
        // The order matters: a missing login comes first even when a partial file exists. Only
        // then does the partial file decide between continuing from the percent reached and a
        // plain retry; both of those use the same action.
        if (i.needsLogin)
            a.primary << pill(QStringLiteral("ورود و ادامه"), QStringLiteral("accent"),
                              QStringLiteral("resumeAfterLogin"));
        else if (i.partialURL && partialExists)
            a.primary << pill(QStringLiteral("ادامه از ") + DownloadRowStatus::percentText(i),
                              QStringLiteral("caution"), QStringLiteral("retryOrResume"));
        else
            a.primary << pill(QStringLiteral("تلاش دوباره"), QStringLiteral("caution"),
                              QStringLiteral("retryOrResume"));
        break;
    case DownloadState::Kind::Completed:
        if (i.fileMissing)
            a.primary << pill(QStringLiteral("دانلود دوباره"), QStringLiteral("ghost"),
                              QStringLiteral("retry"));
        else
            a.primary << pill(QStringLiteral("باز کردن"), QStringLiteral("neutral"), QStringLiteral("open"));
        break;
    case DownloadState::Kind::Canceled:
        a.primary << pill(QStringLiteral("دانلود دوباره"), QStringLiteral("ghost"), QStringLiteral("retry"));
        break;
    }

    // While hovered.
    const bool fileShown = s.isCompleted() && !i.fileMissing && i.localURL.has_value();
    // Showing the file needs a completed state, a file not marked missing and a known local URL;
    // the menu below uses the same condition for its file entries.
    if (fileShown)
        a.secondary << icon(QStringLiteral("magnifyingglass"), QStringLiteral("نمایش در پوشه"),
                            QStringLiteral("reveal"));
    // Finished items can be dropped from the list directly, while a paused one must be cancelled
    // with a confirmation. Queued and running rows get nothing here, as their primary controls
    // already cancel.
    if (s.isCompleted() || s.isFailed() || s.isCanceled())
        a.secondary << icon(QStringLiteral("xmark"), QStringLiteral("حذف از فهرست"),
                            QStringLiteral("remove"));
    else if (s.isPaused())
        a.secondary << icon(QStringLiteral("xmark"), QStringLiteral("لغو دانلود"),
                            QStringLiteral("confirmCancel"));

    // Context menu.
    const bool live = s.isQueued() || s.isDownloading() || s.isPaused();
    // The quiet actions differ from the pill's "open" and the icon's "reveal" in that the page
    // raises no notice when they fail.
    if (fileShown)
        a.menu << item(QStringLiteral("باز کردن"), QStringLiteral("openQuiet"))
               << item(QStringLiteral("نمایش در پوشه"), QStringLiteral("revealQuiet")) << divider();
    if (s.isDownloading())
        a.menu << item(QStringLiteral("مکث"), QStringLiteral("pause"));
    if (s.isPaused())
        a.menu << item(QStringLiteral("ادامه"), QStringLiteral("resume"));
    if (live)
        a.menu << item(QStringLiteral("لغو دانلود…"), QStringLiteral("confirmCancel"));
    // These two entries are there for every state, and so is a removing entry after them; the
    // divider therefore never ends the menu.
    a.menu << item(QStringLiteral("رفتن به صفحه‌ی برنامه"), QStringLiteral("openPage"))
           << item(QStringLiteral("کپی لینک صفحه"), QStringLiteral("copyLink")) << divider();
    // An unfinished download is cancelled as part of the removal, so that entry goes through the
    // confirmation; a finished one is removed at once.
    if (live)
        a.menu << item(QStringLiteral("لغو و حذف از فهرست…"), QStringLiteral("confirmCancelRemove"));
    else
        a.menu << item(QStringLiteral("حذف از فهرست"), QStringLiteral("remove"));
    if (s.isCompleted() && !i.fileMissing)
        a.menu << item(QStringLiteral("انتقال فایل به سطل زباله"), QStringLiteral("moveToTrash"));
    return a;
}

// Joins base, section and slug as they are, without escaping. A missing post type compares unequal
// to "games" and so lands under applications, like any other type.
QString DownloadRowActions::pageLink(const QString &websiteBase, const QString &slug,
                                     const std::optional<QString> &postType) {
    // Base addresses with and without a final slash give the same link: "base" and "base/" both
    // become "base/games/slug" for a game.
    QString base = websiteBase;
    if (!base.endsWith(u'/'))
        base += u'/';
    return base +
           (postType == QStringLiteral("games") ? QStringLiteral("games") : QStringLiteral("applications")) +
           u'/' + slug;
}
