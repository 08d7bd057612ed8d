/*
 * Checks the parts a request is put together from: its defaults, the escaping of path segments,
 * the bytes of a multipart body, and the client texts and base address in APIConfig. Multipart
 * bodies are compared byte for byte, so field order, CRLF placement and the closing delimiter are
 * all fixed here. The base address is shared static state, so the order of calls in the last test
 * matters.
 */
#include "Networking/APIRequest.h"
#include "Networking/APIConfig.h"
#include "Networking/APIError.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "TestSupport.h"

// Only the path is set, so everything else read here is a default. Authentication has to be asked
// for, while both interceptors have to be switched off.
TEST(APIRequest, DefaultsAndMethodNames) {
    APIRequest request;
    request.path = QStringLiteral("software/featured");
    EXPECT_EQ(request.method, APIRequest::Method::Get);
    EXPECT_TRUE(request.query.isEmpty());
    EXPECT_FALSE(request.body.has_value());
    EXPECT_FALSE(request.requiresAuth);
    EXPECT_TRUE(request.allowAuthInterceptor);
    EXPECT_TRUE(request.allowToastInterceptor);
    EXPECT_FALSE(request.cancel.isCancelled());

    // methodFromName() returns an optional; this comparison holds only if it has a value and that
    // value is Delete.
    EXPECT_EQ(APIRequest::methodFromName(QStringLiteral("DELETE")), APIRequest::Method::Delete);
    EXPECT_EQ(APIRequest::methodName(APIRequest::Method::Put), QStringLiteral("PUT"));
    // Names match exactly: lower case is refused, not folded, and an unsupported method gives no
    // value.
    EXPECT_FALSE(APIRequest::methodFromName(QStringLiteral("get")).has_value());
    EXPECT_FALSE(APIRequest::methodFromName(QStringLiteral("PATCH")).has_value());
}

TEST(APIRequest, PathSegmentsAreEncodedWholeAndDotSegmentsRefused) {
    EXPECT_EQ(APIRequest::pathSegment(QStringLiteral("final-cut_pro.2")), QStringLiteral("final-cut_pro.2"));
    // The slash is escaped too, so a value can never split into two segments or start a query or
    // fragment.
    EXPECT_EQ(APIRequest::pathSegment(QStringLiteral("a/b?c#d")), QStringLiteral("a%2Fb%3Fc%23d"));
    // The percent sign itself becomes %25, so callers must pass raw text: a segment that is
    // already encoded would be encoded twice.
    EXPECT_EQ(APIRequest::pathSegment(QStringLiteral("%2e%2e")), QStringLiteral("%252e%252e"));
    EXPECT_EQ(APIRequest::pathSegment(QStringLiteral("فتوشاپ")),
              QStringLiteral("%D9%81%D8%AA%D9%88%D8%B4%D8%A7%D9%BE"));
    // URL resolution drops dot segments or steps up a level, so these values are refused with an
    // exception.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        try {
            APIRequest::pathSegment(bad);
            // Reached only when nothing was thrown; it records the failure and lets the loop go on
            // to the next value.
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const APIError &e) {
            EXPECT_EQ(e.kind(), APIError::Kind::InvalidURL);
        }
    }
}

TEST(MultipartData, EncodesFieldsInOrder) {
    MultipartData empty;
    // Without fields the body is just the closing delimiter.
    EXPECT_EQ(empty.encode(), "--" + empty.boundary().toUtf8() + "--\r\n");
    // 57 is the 21 characters of the fixed prefix plus the 36 of a UUID with its hyphens.
    EXPECT_EQ(empty.boundary().size(), 57);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral(
                "^----Reveziz-Boundary-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"))
            .match(empty.boundary())
            .hasMatch());
    EXPECT_NE(MultipartData().boundary(), MultipartData().boundary());

    // This field has a content type but no file name, and the expected body below has no
    // Content-Type line for it.
    MultipartData data({{QStringLiteral("kind"), std::nullopt, QStringLiteral("text/plain"), "x"}});
    data.append(QStringLiteral("name"), QStringLiteral("نام"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("avatar.png"));
    {
        // The inner scope closes the file, which flushes the bytes to disk before append() reads
        // them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PNG");
    }
    ASSERT_TRUE(data.append(QStringLiteral("file"), QUrl::fromLocalFile(path), QStringLiteral("image/png")));
    data.fields(); // keeps order
    MultipartData untyped({{QStringLiteral("blob"), QStringLiteral("b.bin"), std::nullopt, "B"}});

    const QByteArray b = data.boundary().toUtf8();
    EXPECT_EQ(data.encode(),
              "--" + b + "\r\nContent-Disposition: form-data; name=\"kind\"\r\n\r\nx\r\n" + "--" + b +
                  "\r\nContent-Disposition: form-data; name=\"name\"\r\n\r\n" +
                  QStringLiteral("نام").toUtf8() + "\r\n" + "--" + b +
                  "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"avatar.png\"\r\n"
                  "Content-Type: image/png\r\n\r\nPNG\r\n" +
                  "--" + b + "--\r\n");
    // A file part without a type falls back to application/octet-stream.
    EXPECT_TRUE(untyped.encode().contains(
        "filename=\"b.bin\"\r\nContent-Type: application/octet-stream\r\n\r\nB\r\n"));
}

// A failed append() returns false, fills the error text and leaves the field list untouched, so no
// half-built part can reach the body.
TEST(MultipartData, UnreadableFileAddsNothing) {
    MultipartData data;
    QString error;
    EXPECT_FALSE(data.append(QStringLiteral("file"),
                             QUrl::fromLocalFile(QStringLiteral("/nonexistent/x.png")),
                             QStringLiteral("image/png"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(data.fields().isEmpty());
}

TEST(APIConfig, VersionTextAndUserAgent) {
    // Each missing piece has its own default: version 1.0 and build 1.
    EXPECT_EQ(APIConfig::versionText(std::nullopt, std::nullopt), QStringLiteral("1.0 (1)"));
    EXPECT_EQ(APIConfig::versionText(QStringLiteral("2.4"), std::nullopt), QStringLiteral("2.4 (1)"));
    EXPECT_EQ(APIConfig::versionText(QStringLiteral("2.4"), QStringLiteral("77")),
              QStringLiteral("2.4 (77)"));
    EXPECT_EQ(APIConfig::userAgent(), QStringLiteral("Reveziz-Mac/") + APIConfig::clientVersion());
    EXPECT_EQ(APIConfig::clientName(), QStringLiteral("reveziz-macos"));
    EXPECT_EQ(APIConfig::clientPlatform(), QStringLiteral("macos"));
}

TEST(APIConfig, BaseURLComesFromTheEnvironmentWhenSet) {
    // Clears any address set earlier, because an explicit one takes precedence over the
    // environment.
    APIConfig::setBaseURL(QUrl());
    qputenv("REVEZIZ_API_BASE_URL", "http://127.0.0.1:9/api");
    EXPECT_EQ(APIConfig::baseURL(), QUrl(QStringLiteral("http://127.0.0.1:9/api")));
    EXPECT_EQ(APIConfig::webBaseURL(), APIConfig::baseURL());
    APIConfig::setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:10")));
    // The variable still names port 9 here, so port 10 proves that the explicit address wins.
    EXPECT_EQ(APIConfig::baseURL().port(), 10);
}
