#include "Utilities/PersianFormatter.h"

#include <QTextLayout>

#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

TEST(PersianFormatter, ConvertsOnlyAsciiAndPersianDigits) {
    EXPECT_EQ(PersianFormatter::toPersian("1.2.10"), QStringLiteral("۱.۲.۱۰"));
    EXPECT_EQ(PersianFormatter::toPersian(""), QString());
    EXPECT_EQ(PersianFormatter::toPersian("v0123456789 MB"), QStringLiteral("v۰۱۲۳۴۵۶۷۸۹ MB"));
    EXPECT_EQ(PersianFormatter::toEnglish(QStringLiteral("۰۹۱۲")), "0912");
    // Arabic-Indic digits pass through both ways unchanged.
    EXPECT_EQ(PersianFormatter::toEnglish(QStringLiteral("٠١٢")), QStringLiteral("٠١٢"));
    EXPECT_EQ(PersianFormatter::toPersian(QStringLiteral("٠١٢")), QStringLiteral("٠١٢"));
    // A digit that is part of a larger character (keycap) is not a digit character.
    EXPECT_EQ(PersianFormatter::toPersian(QStringLiteral("1\uFE0F\u20E3 2")),
              QStringLiteral("1\uFE0F\u20E3 ۲"));
    EXPECT_EQ(PersianFormatter::toEnglish(PersianFormatter::toPersian("0912 345")), "0912 345");
}

TEST(PersianFormatter, BytesUseDecimalStepsAndPersianUnits) {
    const struct {
        qint64 bytes;
        const char *text;
    } cases[] = {
        {0, "۰ بایت"},
        {-5, "۰ بایت"},
        {999, "۹۹۹ بایت"},
        {1000, "۱ کیلوبایت"},
        {1500, "۱٫۵ کیلوبایت"},
        {9999, "۱۰ کیلوبایت"},
        {10000, "۱۰ کیلوبایت"},
        {12345, "۱۲٫۳ کیلوبایت"},
        {999999, "۱۰۰۰ کیلوبایت"},
        {123456789, "۱۲۳ مگابایت"},
        {1234567890, "۱٫۲۳ گیگابایت"},
        {5000000000000000LL, "۵۰۰۰ ترابایت"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PersianFormatter::bytes(c.bytes), QString::fromUtf8(c.text)) << c.bytes;
}

TEST(PersianFormatter, FileSizeShowsADashForNothing) {
    EXPECT_EQ(PersianFormatter::fileSize(std::nullopt), QStringLiteral("—"));
    EXPECT_EQ(PersianFormatter::fileSize(QString()), QStringLiteral("—"));
    EXPECT_EQ(PersianFormatter::fileSize(QStringLiteral("12 MB")), QStringLiteral("۱۲ مگابایت"));
}

// The test runner sets TZ=Asia/Tehran.
// A service's size reads as every other size does: Persian digits, the Persian decimal
// separator and the Persian unit word. A text of another shape keeps its own order inside a
// right-to-left line: what holds Latin letters is isolated left to right.
TEST(PersianFormatter, ServiceSizesReadInTheOnePersianForm) {
    const struct {
        const char *service;
        const char *shown;
    } cases[] = {
        {"245.3 MB", "۲۴۵٫۳ مگابایت"},
        {"2.89 GB", "۲٫۸۹ گیگابایت"},
        {"156MB", "۱۵۶ مگابایت"},
        {" 12 kb ", "۱۲ کیلوبایت"},
        {"1 TB", "۱ ترابایت"},
        {"900 bytes", "۹۰۰ بایت"},
        {"1 byte", "۱ بایت"},
        {"۴۱٫۲ مگابایت", "۴۱٫۲ مگابایت"},
        {"12", "۱۲"},
        {"about 3 GB", "\u2066about ۳ GB\u2069"},
        {"1,5 MB", "\u2066۱,۵ MB\u2069"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PersianFormatter::serviceSize(QString::fromUtf8(c.service)), QString::fromUtf8(c.shown))
            << c.service;
    // The separator between facts is no dot that reads as a Persian zero.
    EXPECT_FALSE(PersianFormatter::listSeparator().contains(QChar(0x00B7)));
    EXPECT_FALSE(PersianFormatter::listSeparator().contains(u'.'));
}

TEST(PersianFormatter, DatesInThePersianCalendar) {
    EXPECT_EQ(PersianFormatter::numericJalali(QStringLiteral("2024-03-20 10:00:00")),
              QStringLiteral("۱۴۰۳-۰۱-۰۱"));
    EXPECT_EQ(PersianFormatter::relativeJalali(QStringLiteral("2024-03-20 10:00:00")),
              QStringLiteral("۱ فروردین ۱۴۰۳"));
    EXPECT_EQ(PersianFormatter::numericJalali(QStringLiteral("2024-03-20T10:00:00.000000Z")),
              QStringLiteral("۱۴۰۳-۰۱-۰۱"));
    // 20:00 UTC is already the next day in Tehran (+03:30).
    EXPECT_EQ(PersianFormatter::numericJalali(QStringLiteral("2024-03-20T20:45:00.5Z")),
              QStringLiteral("۱۴۰۳-۰۱-۰۲"));
    EXPECT_EQ(PersianFormatter::numericJalali(QStringLiteral("2024-03-19T23:00:00.000-02:00")),
              QStringLiteral("۱۴۰۳-۰۱-۰۱"));
    EXPECT_EQ(PersianFormatter::relativeJalali(QStringLiteral("2024-09-01 08:00:00")),
              QStringLiteral("۱۱ شهریور ۱۴۰۳"));

    for (const std::optional<QString> &text : std::initializer_list<std::optional<QString>>{
             std::nullopt, QString(), QStringLiteral("2024-03-20T10:00:00Z"), QStringLiteral("yesterday"),
             QStringLiteral("2024-02-30 10:00:00"), QStringLiteral("2024-03-20")}) {
        EXPECT_EQ(PersianFormatter::numericJalali(text), QString()) << text.value_or("<none>").toStdString();
        EXPECT_EQ(PersianFormatter::relativeJalali(text), QString()) << text.value_or("<none>").toStdString();
    }
}
