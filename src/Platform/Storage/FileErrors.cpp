/*
 * Turns an errno value and a path into a Persian sentence that can be shown to the user as it
 * stands. describe() holds the general table of causes, while the other two functions put what
 * could not be made in front, settle the name-taken case themselves and pass the parent folder to
 * describe() for the rest. The code comes in as an argument, so nothing here depends on errno
 * still being intact.
 */
#include "Platform/Storage/FileErrors.h"

#include <QDir>

#include <cerrno>
#include <cstring>

namespace FileErrors {

QString describe(int code, const QString &folder) {
    // Every branch below builds its sentence around this fragment, so it has to read well both at
    // the start and in the middle of one.
    const QString where =
        QStringLiteral("پوشه‌ی «") + QDir::toNativeSeparators(folder) + QStringLiteral("»");
    switch (code) {
    case ENOSPC:
        return QStringLiteral("فضای دیسک ") + where + QStringLiteral(" پر است.");
    case EDQUOT:
        return QStringLiteral("سهمیه‌ی فضای شما روی دیسک ") + where +
               QStringLiteral(" پر شده است.");
    case EROFS:
        return where +
               QStringLiteral(
                   " روی دیسکی فقط‌خواندنی است و چیزی در آن نوشته "
                   "نمی‌شود.");
    case EACCES:
    case EPERM:
        return QStringLiteral("اجازه‌ی نوشتن در ") + where + QStringLiteral(" را ندارید.");
    case ENOTCONN:
    case ENODEV:
    case ENXIO:
    case ESTALE:
    case ENOMEDIUM:
    case ESHUTDOWN:
        return QStringLiteral("دیسک ") + where +
               QStringLiteral(" دیگر در دسترس نیست؛ شاید جدا شده یا اتصالش قطع شده است.");
    case EIO:
        return QStringLiteral("دیسک ") + where +
               QStringLiteral(" در خواندن یا نوشتن خطا داد؛ شاید جدا شده یا آسیب دیده است.");
    case EFBIG:
        return QStringLiteral("این فایل برای دیسک ") + where +
               QStringLiteral(" بیش از حد بزرگ است (بعضی دیسک‌ها فایل بزرگ‌تر از "
                              "۴ "
                              "گیگابایت "
                              "نمی‌پذیرند).");
    case ENOENT:
    case ENOTDIR:
        return where +
               QStringLiteral(" پیدا نشد؛ شاید پاک یا جابه‌جا شده است.");
    // The clash is told as lying inside `folder`, so callers must pass the folder that holds the
    // entry, not the entry itself.
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("فایلی با همین نام در ") + where + QStringLiteral(" هست.");
    case EISDIR:
        return QStringLiteral("پوشه‌ای هم‌نام فایل در ") + where +
               QStringLiteral(" جای آن را گرفته است.");
    case ENAMETOOLONG:
        return QStringLiteral("نام فایل برای ") + where + QStringLiteral(" بیش از حد بلند است.");
    case ETIMEDOUT:
        return QStringLiteral("دیسک ") + where + QStringLiteral(" در زمان مقرر پاسخ نداد.");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("فایل در ") + where + QStringLiteral(" در حال استفاده است.");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("تعداد فایل‌های باز بیش از حد است؛ کار در ") +
               where + QStringLiteral(" انجام نشد.");
    case ENOMEM:
        return QStringLiteral("حافظه‌ی کافی برای کار در ") + where +
               QStringLiteral(" نبود.");
    default:
        // strerror() answers in the locale's encoding, hence fromLocal8Bit().
        return QStringLiteral("کار با فایل در ") + where + QStringLiteral(" ممکن نشد (خطای سیستم: ") +
               QString::fromLocal8Bit(std::strerror(code)) + QStringLiteral(").");
    }
}

QString folderNotMade(int code, const QString &folder) {
    const QString made = QStringLiteral("پوشه‌ی «") + QDir::toNativeSeparators(folder) +
                         QStringLiteral("» ساخته نشد؛ ");
    // Must come before describe(), which would tell ENOTDIR as the parent not being found.
    if (code == ENOTDIR || code == EEXIST)
        return made + QStringLiteral("فایلی با همین نام جای آن را گرفته است.");
    // Resolved as text only, since the folder may not exist: "/a/b" gives "/a/b/.." and then "/a".
    QString parent = QDir::cleanPath(folder + QStringLiteral("/.."));
    return made + describe(code, parent);
}

QString linkNotMade(int code, const QString &link) {
    const QString made =
        QStringLiteral("پیوند «") + QDir::toNativeSeparators(link) + QStringLiteral("» ساخته نشد؛ ");
    // Unlike in folderNotMade(), ENOTDIR goes on to describe(): for a link it means that something
    // above it is not a folder.
    if (code == EEXIST)
        return made + QStringLiteral("فایلی با همین نام جای آن را گرفته است.");
    return made + describe(code, QDir::cleanPath(link + QStringLiteral("/..")));
}

} // namespace FileErrors
