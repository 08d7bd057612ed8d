/*
 * Pins the text an APIError shows for each way of building it, and which errors count as a
 * cancellation. The tables pair an error with its exact Persian sentence, so a change of wording
 * in the class has to be repeated here. The sentence shown and the transport's own text are
 * separate: errorDescription() gives the first and detail() keeps the second. Cancellation follows
 * from how the error was built, never from its wording.
 */
#include "Networking/APIError.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

// An absent message selects the fixed text, while a present one is used as it stands, even when
// empty: forbidden(QString()) describes itself as an empty string. The class therefore has to ask
// whether the optional holds a value, not whether the text is empty.
TEST(APIError, DescriptionsUseTheServerMessageOrTheFixedText) {
    struct Case {
        APIError error;
        QString description;
    };
    // The wait is appended to whichever message was chosen: 30 adds a suffix, no number adds none,
    // and -5 with an empty message leaves the suffix alone, leading space included. Field errors
    // given to validation() and the text given to decoding() stay out of the description.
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
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.error.errorDescription(), c.description);
        // The id is the description itself, so two errors with the same text share an id.
        EXPECT_EQ(c.error.id(), c.description);
        // what() holds the same text as UTF-8 bytes; EXPECT_STREQ compares the characters, not the
        // pointers.
        EXPECT_STREQ(c.error.what(), c.description.toUtf8().constData());
    }
}

// A transport failure says in Persian what went wrong on the way to the service; the
// transport's own English text is kept for the record only, and shown for an error nobody named.
TEST(APIError, TransportFailuresAreToldInPersian) {
    const struct {
        QNetworkReply::NetworkError code;
        const char *english;
        // Only the part after the common prefix, which the loop puts in front.
        QString said;
    } rows[] = {
        {QNetworkReply::TimeoutError, "Operation timed out", QStringLiteral("سرور در زمان مقرر پاسخ نداد.")},
        {QNetworkReply::HostNotFoundError, "Host not found",
         QStringLiteral("نشانی سرور پیدا نشد؛ اتصال اینترنت را بررسی کنید.")},
        {QNetworkReply::ConnectionRefusedError, "Connection refused",
         QStringLiteral("سرور اتصال را نپذیرفت.")},
        {QNetworkReply::RemoteHostClosedError, "Connection closed",
         QStringLiteral("سرور اتصال را پیش از پاسخ بست.")},
        {QNetworkReply::SslHandshakeFailedError, "SSL handshake failed",
         QStringLiteral("برقراری اتصال امن با سرور ممکن نشد.")},
        {QNetworkReply::UnknownNetworkError, "Network unreachable",
         QStringLiteral("شبکه در دسترس نیست؛ اتصال اینترنت را بررسی کنید.")},
        {QNetworkReply::InsecureRedirectError, "Insecure redirect",
         QStringLiteral("سرور درخواست را به نشانی دیگری فرستاد؛ برای امنیت دنبال نشد.")},
        {QNetworkReply::ProxyTimeoutError, "Proxy timed out",
         QStringLiteral("اتصال از راه پراکسی ممکن نشد.")},
        {QNetworkReply::ProtocolFailure, "Premature end", QStringLiteral("پاسخ سرور ناقص رسید.")},
        {QNetworkReply::OperationCanceledError, "Operation canceled", QStringLiteral("درخواست لغو شد.")},
        {QNetworkReply::UnknownServerError, "",
         QStringLiteral("خطای ناشناخته‌ای در شبکه رخ داد.")},
        {QNetworkReply::UnknownServerError, "Something odd",
         QStringLiteral("خطای ناشناخته‌ای در شبکه رخ داد (Something odd).")},
    };
    for (const auto &row : rows) {
        // Names the failing row by its English text, since the rows share the same assertions.
        SCOPED_TRACE(row.english);
        const APIError e = APIError::transport(row.code, QString::fromLatin1(row.english));
        EXPECT_EQ(e.errorDescription(), QStringLiteral("ارتباط با سرور ممکن نشد: ") + row.said);
        // The English text is kept unchanged even where the Persian sentence leaves it out.
        EXPECT_EQ(e.detail(), QString::fromLatin1(row.english));
    }
}

TEST(APIError, OnlyCancellationsCountAsCancelled) {
    EXPECT_TRUE(APIError::cancelled().isCancelled());
    const APIError cancelledTransfer =
        APIError::transport(QNetworkReply::OperationCanceledError, QStringLiteral("x"));
    EXPECT_TRUE(cancelledTransfer.isCancelled());
    // A cancelled transfer keeps the transport prefix, so its text differs from that of
    // cancelled() although both count as cancellations.
    EXPECT_TRUE(cancelledTransfer.errorDescription().startsWith(QStringLiteral("ارتباط با سرور ممکن نشد: ")));

    EXPECT_FALSE(APIError::transport(QNetworkReply::TimeoutError, QStringLiteral("x")).isCancelled());
    // Carries the very words of cancelled(), which shows that the text is not what is compared.
    EXPECT_FALSE(APIError::unknown(QStringLiteral("درخواست لغو شد.")).isCancelled());
    EXPECT_FALSE(APIError::sessionExpired().isCancelled());
    EXPECT_FALSE(APIError::server(499, std::nullopt).isCancelled());
}
