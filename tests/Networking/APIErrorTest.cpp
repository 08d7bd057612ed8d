#include "Networking/APIError.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(APIError, DescriptionsUseTheServerMessageOrTheFixedText) {
    struct Case {
        APIError error;
        QString description;
    };
    const Case cases[] = {
        {APIError::forbidden(std::nullopt),
         QStringLiteral("دسترسی به این بخش امکان‌پذیر نیست.")},
        {APIError::forbidden(QStringLiteral("بسته شد")), QStringLiteral("بسته شد")},
        {APIError::forbidden(QString()), QString()},
        {APIError::validation({{"mobile", {"نادرست"}}}, std::nullopt),
         QStringLiteral("اطلاعات وارد شده معتبر نیست.")},
        {APIError::validation({}, QString()), QString()},
        {APIError::server(500, std::nullopt), QStringLiteral("خطای سرور. لطفاً بعداً تلاش کنید.")},
        {APIError::server(404, QStringLiteral("یافت نشد")), QStringLiteral("یافت نشد")},
        {APIError::rateLimited(30, std::nullopt),
         QStringLiteral("تعداد درخواست‌ها زیاد است. (تا 30 ثانیه)")},
        {APIError::rateLimited(std::nullopt, std::nullopt),
         QStringLiteral("تعداد درخواست‌ها زیاد است.")},
        {APIError::rateLimited(-5, QString()), QStringLiteral(" (تا -5 ثانیه)")},
        {APIError::decoding(QStringLiteral("x")), QStringLiteral("پاسخ سرور قابل پردازش نبود.")},
        {APIError::unknown(QStringLiteral("پاسخ نامعتبر")), QStringLiteral("پاسخ نامعتبر")},
        {APIError::invalidURL(), QStringLiteral("آدرس نامعتبر است.")},
        {APIError::unauthenticated(), QStringLiteral("برای ادامه باید وارد حساب کاربری شوید.")},
        {APIError::sessionExpired(), QStringLiteral("نشست شما منقضی شده است. لطفاً دوباره وارد شوید.")},
        {APIError::cancelled(), QStringLiteral("درخواست لغو شد.")},
        {APIError::transport(QNetworkReply::HostNotFoundError, QStringLiteral("Host not found")),
         QStringLiteral("ارتباط با سرور ممکن نشد: Host not found")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        EXPECT_EQ(c.error.id(), c.description);
        EXPECT_STREQ(c.error.what(), c.description.toUtf8().constData());
    }
}

TEST(APIError, OnlyCancellationsCountAsCancelled) {
    EXPECT_TRUE(APIError::cancelled().isCancelled());
    const APIError cancelledTransfer =
        APIError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("x"));
    EXPECT_TRUE(cancelledTransfer.isCancelled());
    EXPECT_TRUE(cancelledTransfer.errorDescription().startsWith(QStringLiteral("ارتباط با سرور ممکن نشد: ")));

    EXPECT_FALSE(APIError::transport(QNetworkReply::TimeoutError, QStringLiteral("x")).isCancelled());
    EXPECT_FALSE(APIError::unknown(QStringLiteral("درخواست لغو شد.")).isCancelled());
    EXPECT_FALSE(APIError::sessionExpired().isCancelled());
    EXPECT_FALSE(APIError::server(499, std::nullopt).isCancelled());
}
