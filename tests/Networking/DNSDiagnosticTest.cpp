/*
 * Checks the DNS diagnosis, which asks a table of DNS-over-HTTPS resolvers for the API host and
 * reports an IPv4 address or a Persian error text for each. The fixture tests supply their own
 * providers, whose URLs lead to a local scripted service or a closed local port, so no real
 * resolver is asked. The provider table and the timeout are static state that outlasts a test,
 * which is why TearDown sets both again.
 */
#include "Networking/DNSDiagnostic.h"
#include "Networking/APIConfig.h"

#include <gtest/gtest.h>

#include "StandInService.h"
#include "TestSupport.h"

namespace {

class DNSDiagnosticTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(svc.start());
        // The base URL supplies the host name to look up; the queries themselves reach the service
        // through the provider URLs.
        APIConfig::setBaseURL(QUrl(QStringLiteral("https://api.reveziz.ir")));
    }
    void TearDown() override {
        DNSDiagnostic::setProviders({});
        DNSDiagnostic::setQueryTimeoutMs(DNSDiagnostic::queryTimeoutMs);
    }

    // The {host} mark is left in the URL for the code under test to fill in. For the path /alias,
    // the service then sees /alias with name set to the target host and type=A.
    DNSDiagnostic::Provider provider(const QString &name, const QString &path) {
        return {name, svc.baseUrlString() + path + QStringLiteral("?name={host}&type=A")};
    }

    StandInService svc;
};

Answer json(const QByteArray &body, int delayMs = 0) {
    Answer a = Answer::withStatus(200, body);
    a.delayMs = delayMs;
    return a;
}

} // namespace

TEST(DNSDiagnosticAddress, IPv4Test) {
    // Empty parts do not count, so "1..2.3.4." still has four numbers, and leading zeros are
    // allowed.
    for (const char *good :
         {"1.2.3.4", "0.0.0.0", "255.255.255.255", "010.001.000.009", "1..2.3.4.", ".1.2.3.4"})
        EXPECT_TRUE(DNSDiagnostic::isIPv4(QString::fromLatin1(good))) << good;
    // A sign or a trailing space is refused even where the number itself would be in range, and
    // 256 is refused as one above the highest value of a part.
    for (const char *bad :
         {"256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1.2.3.-4", "1.2.3.4 ", "", "::1", "1.2.3.+4"})
        EXPECT_FALSE(DNSDiagnostic::isIPv4(QString::fromLatin1(bad))) << bad;
}

TEST(DNSDiagnosticAddress, BuiltInTableAndTarget) {
    const QList<DNSDiagnostic::Provider> list = DNSDiagnostic::providers();
    ASSERT_EQ(list.size(), 6);
    EXPECT_EQ(list[0].name, QStringLiteral("سیستم (DNS پیش‌فرض)"));
    EXPECT_TRUE(list[1].url.contains(QStringLiteral("/resolve?name={host}&type=A")));
    for (const DNSDiagnostic::Provider &p : list)
        EXPECT_TRUE(p.url.startsWith(QStringLiteral("https://"))) << p.url.toStdString();
    EXPECT_FALSE(DNSDiagnostic::targetHostname().isEmpty());
}

TEST_F(DNSDiagnosticTest, AnswersAreReadAndListedInTableOrder) {
    // The first resolver answers last.
    svc.script(QStringLiteral("GET /slow"), json(R"({"Answer":[{"type":1,"data":"5.6.7.8"}]})", 400));
    // The alias entry comes first but holds a name, so the address has to come from the type 1
    // entry after it.
    svc.script(
        QStringLiteral("GET /alias"),
        json(R"({"Status":0,"Answer":[{"type":5,"data":"edge.cdn.example."},{"type":1,"data":"1.2.3.4"}]})"));
    svc.script(QStringLiteral("GET /v6"), json(R"({"Answer":[{"type":28,"data":"2001:db8::1"}]})"));
    Answer html = Answer::withStatus(502, "<html><body>Bad gateway</body></html>");
    html.contentType = QStringLiteral("text/html");
    svc.script(QStringLiteral("GET /html"), html);
    svc.script(QStringLiteral("GET /noanswer"), json(R"({"Status":2})"));
    // The first entry has a valid address but no type, and the second is not an object. Neither
    // counts, so the result is the same as for an answer without entries.
    svc.script(QStringLiteral("GET /notarray"), json(R"({"Answer":[{"data":"1.2.3.4"}, 7]})"));

    // The last provider has an unclosed bracket in its host, so its URL cannot be used; it must
    // still get its place in the results.
    DNSDiagnostic::setProviders({provider(QStringLiteral("slow"), QStringLiteral("/slow")),
                                 provider(QStringLiteral("alias"), QStringLiteral("/alias")),
                                 provider(QStringLiteral("v6"), QStringLiteral("/v6")),
                                 provider(QStringLiteral("html"), QStringLiteral("/html")),
                                 provider(QStringLiteral("noanswer"), QStringLiteral("/noanswer")),
                                 provider(QStringLiteral("notarray"), QStringLiteral("/notarray")),
                                 {QStringLiteral("broken"), QStringLiteral("https://[bad/{host}")}});

    const QList<DNSDiagnostic::ProviderResult> results = runTask(DNSDiagnostic::resolveAll());
    ASSERT_EQ(results.size(), 7);
    QStringList names;
    for (const auto &r : results)
        names << r.provider;
    EXPECT_EQ(names, (QStringList{"slow", "alias", "v6", "html", "noanswer", "notarray", "broken"}));

    EXPECT_EQ(results[0].resolvedIP, QStringLiteral("5.6.7.8"));
    EXPECT_TRUE(results[0].succeeded());
    // Somewhat below the scripted 400 ms, to leave room for timer tolerance.
    EXPECT_GE(results[0].durationMs, 350);
    EXPECT_EQ(results[1].resolvedIP, QStringLiteral("1.2.3.4"));
    EXPECT_FALSE(results[1].errorMessage.has_value());
    EXPECT_EQ(results[2].errorMessage, QStringLiteral("آی‌پی پیدا نشد"));
    EXPECT_EQ(results[3].errorMessage, QStringLiteral("پاسخ نامعتبر"));
    EXPECT_EQ(results[4].errorMessage, QStringLiteral("آی‌پی پیدا نشد"));
    EXPECT_EQ(results[5].errorMessage, QStringLiteral("آی‌پی پیدا نشد"));
    EXPECT_EQ(results[6].errorMessage, QStringLiteral("آدرس DNS نامعتبر"));
    EXPECT_EQ(results[6].durationMs, 0);
    EXPECT_NE(results[0].id, results[1].id);

    // The query names the API host and asks for JSON, with none of the API client's headers.
    const QList<RecordedRequest> seen = svc.requests(QStringLiteral("GET"), QStringLiteral("/alias"));
    ASSERT_EQ(seen.size(), 1);
    // (The host is worked out once per process, from the base URL of its first use.)
    EXPECT_EQ(seen[0].query, "name=" + DNSDiagnostic::targetHostname() + "&type=A");
    EXPECT_EQ(seen[0].header(QStringLiteral("Accept")), QStringLiteral("application/dns-json"));
    EXPECT_TRUE(seen[0].header(QStringLiteral("X-Client-App")).isNull());
    EXPECT_TRUE(seen[0].header(QStringLiteral("Cookie")).isNull());
}

TEST_F(DNSDiagnosticTest, SilentResolverTimesOut) {
    DNSDiagnostic::setQueryTimeoutMs(300);
    Answer stall = Answer::withStatus(200, R"({"Answer":[]})");
    // Ten times the timeout, so a duration under 2500 ms shows that the query was given up rather
    // than answered.
    stall.delayMs = 3000;
    svc.script(QStringLiteral("GET /silent"), stall);
    const DNSDiagnostic::ProviderResult r =
        runTask(DNSDiagnostic::resolve(provider(QStringLiteral("silent"), QStringLiteral("/silent"))));
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(r.errorMessage, QStringLiteral("پاسخی در زمان مقرر نرسید"));
    EXPECT_GE(r.durationMs, 280);
    EXPECT_LT(r.durationMs, 2500);
}

// Failures of the network are told in Persian, never in the network layer's English.
TEST_F(DNSDiagnosticTest, TransportFailuresAreToldInPersian) {
    // Nothing is expected to listen on port 1, so the connection is refused before any HTTP
    // exchange.
    const DNSDiagnostic::ProviderResult refused = runTask(DNSDiagnostic::resolve(
        {QStringLiteral("closed"), QStringLiteral("http://127.0.0.1:1/dns-query?name={host}&type=A")}));
    EXPECT_EQ(refused.errorMessage, QStringLiteral("سرور اتصال را نپذیرفت"));
    EXPECT_FALSE(refused.resolvedIP.has_value());
    // From here the mapping is called directly, without a network; an unknown error still gets a
    // general Persian text.
    EXPECT_EQ(DNSDiagnostic::transportErrorText(QNetworkReply::HostNotFoundError),
              QStringLiteral("نام سرور پیدا نشد"));
    EXPECT_EQ(DNSDiagnostic::transportErrorText(QNetworkReply::SslHandshakeFailedError),
              QStringLiteral("اتصال امن برقرار نشد"));
    EXPECT_EQ(DNSDiagnostic::transportErrorText(QNetworkReply::UnknownNetworkError),
              QStringLiteral("ارتباط برقرار نشد"));
}
