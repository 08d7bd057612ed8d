/*
 * Turns a software record into the texts, cells and request data of its detail page, and key
 * presses into screenshot selections. No function keeps state between calls. The optional parts of
 * a record are tested before use, so a sparse record gives shorter results. In the viewer, a key
 * goes through viewerKey first, and its result then goes with the current index and the total into
 * selectionAfter.
 */
#include "Views/Apps/Detail/AppDetailRules.h"

#include "Utilities/PersianFormatter.h"

#include <QTextBoundaryFinder>

namespace AppDetailRules {

ContentType contentType(const SoftwareDetail &detail) {
    return contentTypeFromRawValue(detail.postType.value_or(QStringLiteral("apps")))
        .value_or(ContentType::apps);
}

ContentType categoryListKind(ContentType type) {
    return type == ContentType::games ? ContentType::games : ContentType::apps;
}

QString heroSubtitle(const SoftwareDetail &detail) {
    QStringList parts;
    if (detail.category && !detail.category->name.isEmpty())
        parts.append(detail.category->name);
    // Only the first creator counts: when its title is empty, later creators are not tried.
    if (!detail.creators.isEmpty() && !detail.creators.first().title.isEmpty())
        parts.append(detail.creators.first().title);
    if (detail.version && !detail.version->version.isEmpty())
        parts.append(versionLine(detail.version->version));
    if (detail.version && detail.version->isLatest.value_or(false))
        parts.append(QStringLiteral("جدید‌ترین"));
    // Joining after the tests puts separators only between parts that exist; with no parts the
    // result is empty.
    return parts.join(PersianFormatter::listSeparator());
}

RestingLabel restingLabel(const std::optional<InstalledStatus> &status) {
    if (!status)
        return {QStringLiteral("دریافت"), QStringLiteral("arrow.down.circle.fill"), false};
    if (status->kind == InstalledStatus::Kind::needsUpdate)
        return {QStringLiteral("به‌روزرسانی"), QStringLiteral("arrow.up.circle.fill"), false};
    // Any status kind other than needsUpdate ends here as installed.
    return {QStringLiteral("نصب‌شده"), QStringLiteral("checkmark.circle.fill"), true};
}

SoftwareItem requestItem(const SoftwareDetail &detail) {
    SoftwareItem item;
    item.id = detail.id;
    item.postType = detail.postType;
    item.title = detail.title;
    item.slug = detail.slug;
    if (detail.version)
        item.version = detail.version->version;
    item.logo = detail.logo;
    item.category = detail.category;
    item.content = detail.content;
    return item;
}

// Goes with requestItem: a record without a version gives no id here, and an item whose version is
// left unset there.
std::optional<qint64> requestVersionId(const SoftwareDetail &detail) {
    if (!detail.version)
        return std::nullopt;
    return detail.version->id;
}

QList<MetaCell> metaCells(const SoftwareDetail &detail) {
    QList<MetaCell> cells;
    if (detail.version) {
        const std::optional<QString> size = detail.version->displayFileSize();
        if (size && !size->isEmpty())
            cells.append(
                {QStringLiteral("حجم"), PersianFormatter::serviceSize(*size), MetaCell::Action::none});
    }
    if (detail.category)
        cells.append(
            {QStringLiteral("دسته‌بندی"), detail.category->name, MetaCell::Action::category});
    // The test is on the slug, not on the title as in heroSubtitle, so a creator with a title but
    // no slug shows in the subtitle and gets no cell here.
    if (!detail.creators.isEmpty() && !detail.creators.first().slug.isEmpty())
        cells.append({QStringLiteral("سازنده"), detail.creators.first().title, MetaCell::Action::creator});
    // The version is tested a second time so that the date cell comes last, after category and
    // creator.
    if (detail.version) {
        const QString date = PersianFormatter::numericJalali(detail.version->createdAt);
        if (!date.isEmpty())
            cells.append({QStringLiteral("به‌روزرسانی"), date, MetaCell::Action::none});
    }
    return cells;
}

NavPath relatedPath(const SoftwareDetail::RelatedItem &item) {
    // Unlike contentType, an unknown post type does not fall back to apps; the type stays unset.
    std::optional<ContentType> type;
    if (item.postType)
        type = contentTypeFromRawValue(*item.postType);
    return NavPath(item.slug, NavPath::NavKind::software, type, item.title);
}

QString versionLine(const QString &version) {
    return QStringLiteral("نسخه ") + PersianFormatter::toPersian(version);
}

QString versionFailureText(const QString &version) {
    return QStringLiteral("خطا در دریافت اطلاعات نسخه ") + version + u'.';
}

bool requirementNeedsToggle(const QString &requirement) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, requirement);
    int count = 0;
    // Each step passes one grapheme, so a letter with its combining marks counts once. Exactly 200
    // gives false, the 201st gives true and ends the scan, however long the text is.
    while (finder.toNextBoundary() != -1) {
        if (++count > 200)
            return true;
    }
    return false;
}

QString counterText(int index, int total) {
    // The index counts from 0 and the reader from 1: index 2 of 7 reads as 3 of 7.
    return PersianFormatter::toPersian(QString::number(index + 1)) + QStringLiteral(" از ") +
           PersianFormatter::toPersian(QString::number(total));
}

ViewerKey viewerKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Escape:
        return ViewerKey::close;
    // Qt reports the main key as Return and the keypad key as Enter, so both are listed.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Right:
        return ViewerKey::next;
    case Qt::Key_Left:
        return ViewerKey::previous;
    case Qt::Key_Home:
        return ViewerKey::first;
    case Qt::Key_End:
        return ViewerKey::last;
    default:
        return ViewerKey::passOn;
    }
}

std::optional<int> selectionAfter(ViewerKey key, int current, int total) {
    int target = current;
    switch (key) {
    case ViewerKey::next:
        target = current + 1;
        break;
    case ViewerKey::previous:
        target = current - 1;
        break;
    case ViewerKey::first:
        target = 0;
        break;
    case ViewerKey::last:
        target = total - 1;
        break;
    case ViewerKey::passOn:
    case ViewerKey::close:
        return std::nullopt;
    }
    // Moves stop at the ends without wrapping: with 7 images, next at index 6 gives 7 and so none.
    // With no images, first gives 0 and last gives -1, both refused. First at index 0 still
    // returns 0.
    if (target < 0 || target >= total)
        return std::nullopt;
    return target;
}

QStringList neighbours(int index, const QStringList &images) {
    QStringList out;
    // For three images, index 0 gives only image 1, and index 1 gives images 0 and 2.
    for (int candidate : {index - 1, index + 1})
        if (candidate >= 0 && candidate < images.size())
            out.append(images.at(candidate));
    return out;
}

} // namespace AppDetailRules
