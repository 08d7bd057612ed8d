// What the user reads when a file cannot be written: Persian, naming the folder.

#include "Platform/Storage/FileSync.h"
#include "Services/Downloads/DownloadFiles.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "TestSupport.h"

namespace {
const QString folder = QStringLiteral("/media/stick/Downloads/Applications");

// Latin letters outside the folder's name.
bool latinBesidesTheFolder(QString text) {
    text.remove(folder);
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    return text.contains(latin);
}
} // namespace

// Each usual cause of a failed write says what happened, where, in Persian.
TEST(DownloadMessages, EachWriteFailureSaysWhatHappenedAndWhere) {
    const struct {
        int code;
        QString says;
    } rows[] = {
        {ENOSPC, QStringLiteral("فضای دیسک پوشه‌ی «") + folder + QStringLiteral("» پر است.")},
        {EROFS, QStringLiteral("فقط‌خواندنی")},
        {EACCES, QStringLiteral("اجازه‌ی نوشتن")},
        {EPERM, QStringLiteral("اجازه‌ی نوشتن")},
        {ENOTCONN, QStringLiteral("دیگر در دسترس نیست")},
        {ENODEV, QStringLiteral("دیگر در دسترس نیست")},
        {EIO, QStringLiteral("خطا داد")},
        {EFBIG, QStringLiteral("بیش از حد بزرگ است")},
        {ENOENT, QStringLiteral("پیدا نشد")},
        {EEXIST, QStringLiteral("فایلی با همین نام")},
        {EDQUOT, QStringLiteral("سهمیه")},
        {ENAMETOOLONG, QStringLiteral("بیش از حد بلند است")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::strerror(row.code));
        const QString text = DownloadFiles::writeFailure(folder, row.code);
        EXPECT_TRUE(text.contains(row.says)) << qPrintable(text);
        EXPECT_TRUE(text.contains(QStringLiteral("«") + folder + QStringLiteral("»"))) << qPrintable(text);
        EXPECT_FALSE(latinBesidesTheFolder(text)) << qPrintable(text);
    }
    // Every value names the folder; the system's own text shows only after a Persian sentence.
    for (int code = 1; code < 134; ++code) {
        const QString text = DownloadFiles::writeFailure(folder, code);
        EXPECT_TRUE(text.contains(folder)) << code;
        if (latinBesidesTheFolder(text))
            EXPECT_TRUE(text.contains(QStringLiteral("ممکن نشد (خطای سیستم: "))) << qPrintable(text);
    }
}

// A flush that fails names the folder of the file in Persian too.
TEST(DownloadMessages, AFailedFlushNamesTheFolder) {
    const QString gone = testHome() + QStringLiteral("/gone");
    QString error;
    EXPECT_FALSE(FileSync::system().syncData(gone + QStringLiteral("/file.partial"), &error));
    EXPECT_EQ(error,
              QStringLiteral("پوشه‌ی «") + gone +
                  QStringLiteral("» پیدا نشد؛ شاید پاک یا جابه‌جا شده است."));
    EXPECT_FALSE(FileSync::system().syncFolder(gone, &error));
    EXPECT_EQ(error,
              QStringLiteral("پوشه‌ی «") + gone +
                  QStringLiteral("» پیدا نشد؛ شاید پاک یا جابه‌جا شده است."));
}
