/*
 * Drives the catalogue, content and notification endpoint groups against a scripted service and
 * checks both directions: the path, query, headers and body sent, and the record or error
 * returned. A test first scripts its answers on svc, then makes its calls through runTask, or
 * through failure where an APIError is expected, and often reads svc.requests() for what went out.
 * Where a route is given a list of answers, successive calls take them in order, so the calls must
 * keep the order of that list. The auth observer and the saved token are set on shared state, not
 * on the endpoint object.
 */
#include "Networking/Endpoints/SoftwareAPI.h"
#include "Networking/Endpoints/ContentAPI.h"
#include "Networking/Endpoints/NotificationsAPI.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "ClientTestSupport.h"

using namespace clienttest;

namespace {
// Holds data but no meta, so the list calls must accept a page without paging details.
const QByteArray emptyPage = R"({"data":[]})";
}

TEST_F(ClientTest, CatalogueRequestsAskForTheirPathsAndQueries) {
    // The wildcard answers every GET. Twelve copies leave room beyond the eight calls made below.
    svc.script(QStringLiteral("GET *"), QList<Answer>(12, Answer::withStatus(200, emptyPage)));
    SoftwareAPI api;
    runTask(api.search(QStringLiteral("فتوشاپ"), std::nullopt, 1));
    // With a content type given, search adds type=games after the page; the call above passes
    // nullopt and sends no type at all.
    runTask(api.search(QStringLiteral("chess"), ContentType::games, 2));
    runTask(api.list(ContentType::articles, 3));
    runTask(api.featured(1));
    runTask(api.categories(ContentType::apps));
    runTask(api.categoryItems(QStringLiteral("graphic-design"), 4));
    ContentAPI content;
    runTask(content.articles(1));
    runTask(content.news(2));

    QStringList seen;
    // The query is recorded percent-encoded, so it is decoded here to let the Persian keyword be
    // compared as plain text.
    for (const RecordedRequest &r : svc.requests())
        seen << r.path + QLatin1Char('?') + QUrl::fromPercentEncoding(r.query.toUtf8());
    // Comparing the whole list fixes the number and order of requests as well as the order of
    // query items. Articles have two routes: list(ContentType::articles) asks /software/articles,
    // while ContentAPI asks /content/articles.
    EXPECT_EQ(seen, (QStringList{"/search?keyword=فتوشاپ&page=1", "/search?keyword=chess&page=2&type=games",
                                 "/software/articles?page=3", "/software/featured?page=1",
                                 "/categories?type=apps", "/categories/graphic-design?page=4",
                                 "/content/articles?page=1", "/content/news?page=2"}));
}

TEST_F(ClientTest, DetailCallsUnwrapTheirEnvelope) {
    // The id is the string "12" here and must still be read as the number 12; the version below
    // sends its id as a plain number.
    svc.script(
        QStringLiteral("GET /software/final-cut-pro"),
        Answer::withStatus(200, R"({"data":{"id":"12","title":"فاینال کات","slug":"final-cut-pro"}})"));
    svc.script(QStringLiteral("GET /software/final-cut-pro/10-6-5"),
               Answer::withStatus(200, R"({"data":{"id":57,"version":"10.6.5"}})"));
    svc.script(QStringLiteral("GET /collections/creative-tools"),
               Answer::withStatus(
                   200, R"({"data":{"id":2,"title":"ابزار‌های خلاقیت","posts":[]}})"));
    // This answer has no data envelope: link sits at the top level. The version id 57 is the last
    // path segment.
    svc.script(QStringLiteral("GET /download/final-cut-pro/57"),
               Answer::withStatus(200, R"({"link":"http://127.0.0.1/files/fcp.dmg"})"));
    SoftwareAPI api;
    EXPECT_EQ(runTask(api.detail(QStringLiteral("final-cut-pro"))).id, 12);
    EXPECT_EQ(runTask(api.versionDetail(QStringLiteral("final-cut-pro"), QStringLiteral("10-6-5"))).version,
              QStringLiteral("10.6.5"));
    EXPECT_EQ(runTask(api.collectionDetail(QStringLiteral("creative-tools"))).title,
              QStringLiteral("ابزار‌های خلاقیت"));
    EXPECT_EQ(runTask(api.downloadLink(QStringLiteral("final-cut-pro"), 57)).link,
              QStringLiteral("http://127.0.0.1/files/fcp.dmg"));
}

TEST_F(ClientTest, SlugsStayOneSegment) {
    svc.script(QStringLiteral("GET *"), Answer::withStatus(200, R"({"data":{}})"));
    SoftwareAPI api;
    // Left unencoded, this slug would climb out of its segment: /software/a/../b?x resolves to
    // /software/b with the query x.
    runTask(api.detail(QStringLiteral("a/../b?x")));
    EXPECT_EQ(svc.requests().value(0).path,
              QStringLiteral("/software/a/../b?x")); // decoded by the service, one segment on the wire
    // Counted after the one good request, so the comparison at the end shows that the bad slugs
    // failed before anything was sent.
    const qsizetype before = svc.requests().size();
    // Percent-encoding cannot protect dot segments, which URL resolution removes, and an empty
    // slug would leave no segment. All three must be refused, whether the slug comes first or
    // second in the path.
    for (const QString &slug : {QStringLiteral("."), QStringLiteral(".."), QString()}) {
        EXPECT_EQ(failure(api.detail(slug)).kind(), APIError::Kind::InvalidURL);
        EXPECT_EQ(failure(api.versionDetail(QStringLiteral("x"), slug)).kind(), APIError::Kind::InvalidURL);
        EXPECT_EQ(failure(api.downloadLink(slug, 1)).kind(), APIError::Kind::InvalidURL);
    }
    EXPECT_EQ(svc.requests().size(), before);
}

TEST_F(ClientTest, SliderNeedsItsDataKey) {
    // Four answers for the four slider calls below: one slide, an empty list, a body without data,
    // and data that is an object instead of a list.
    svc.script(
        QStringLiteral("GET /slider"),
        {Answer::withStatus(200, R"({"data":[{"title":"تخفیف","background_image":"b.png","overlay":1}]})"),
         Answer::withStatus(200, R"({"data":[]})"), Answer::withStatus(200, R"({"slides":[]})"),
         Answer::withStatus(200, R"({"data":{}})")});
    SoftwareAPI api;
    const QList<SliderItem> slides = runTask(api.slider());
    ASSERT_EQ(slides.size(), 1);
    // The service sent overlay as the number 1, which must read as true.
    EXPECT_TRUE(slides[0].overlay);
    EXPECT_TRUE(runTask(api.slider()).isEmpty());
    // A missing data key is a decoding error, not an empty slider; only an actual empty list, as
    // in the call before, means no slides.
    EXPECT_EQ(failure(api.slider()).kind(), APIError::Kind::Decoding);
    EXPECT_EQ(failure(api.slider()).kind(), APIError::Kind::Decoding);
}

TEST_F(ClientTest, OnlyCatalogueCallsReachTheUnauthorizedHook) {
    TestObserver observer;
    APIClient::shared().setAuthObserver(&observer);
    svc.script(QStringLiteral("GET /appcast.xml"), Answer::withStatus(401));
    svc.script(QStringLiteral("GET /download/x/1"), Answer::withStatus(401));
    SoftwareAPI api;
    // The caller sees Unauthenticated for both routes; the difference under test is whether the
    // observer hears of it too.
    EXPECT_EQ(failure(api.application()).kind(), APIError::Kind::Unauthenticated);
    // Without this flush a count of zero would prove nothing, since a queued hook might merely not
    // have run yet.
    QCoreApplication::sendPostedEvents(); // a hook is queued when the call fails
    EXPECT_EQ(observer.unauthorized, 0);
    EXPECT_EQ(failure(api.downloadLink(QStringLiteral("x"), 1)).kind(), APIError::Kind::Unauthenticated);
    EXPECT_TRUE(waitUntil([&] { return observer.unauthorized == 1; }));
}

TEST_F(ClientTest, UpdateFeedIsFetchedRawAndParsed) {
    // Taken in order: an error page, a feed with one item, and a feed with none. The sparkle
    // prefix is not declared in the feed, and parsing must cope with that.
    svc.script(
        QStringLiteral("GET /appcast.xml"),
        {Answer::withStatus(404, "<html>not found</html>"),
         Answer::withStatus(
             200,
             R"(<rss><channel><item><title>Reveziz 2.0.1</title><enclosure url="https://x/r.dmg" sparkle:version="201"/></item></channel></rss>)"),
         Answer::withStatus(200, "<rss><channel></channel></rss>")});
    SoftwareAPI api;
    const APIError missing = failure(api.application());
    EXPECT_EQ(missing.kind(), APIError::Kind::Server);
    EXPECT_EQ(missing.status(), 404);
    const ApplicationInfo info = runTask(api.application());
    // The version is taken out of the title "Reveziz 2.0.1", and the build comes from the
    // enclosure's sparkle:version attribute.
    EXPECT_EQ(info.latestVersion, QStringLiteral("2.0.1"));
    EXPECT_EQ(info.build, QStringLiteral("201"));
    // A well-formed feed without an item is an error, so no caller gets an ApplicationInfo with
    // nothing in it.
    EXPECT_EQ(failure(api.application()).kind(), APIError::Kind::Decoding);
}

TEST_F(ClientTest, ReleaseNotesComeFromTheirOwnPlainRequest) {
    // A token must be saved for the missing Authorization header below to mean anything.
    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("secret-token")));
    Answer page = Answer::withStatus(200, QStringLiteral("<h2>تازه‌ها</h2>").toUtf8());
    page.contentType = QStringLiteral("text/html; charset=utf-8");
    svc.script(QStringLiteral("GET /notes/2.0"), {page, Answer::withStatus(404, "gone")});
    SoftwareAPI api;
    const QUrl url(svc.baseUrlString() + QStringLiteral("/notes/2.0"));
    EXPECT_EQ(runTask(api.releaseNotesContent(url)), QStringLiteral("<h2>تازه‌ها</h2>"));
    const APIError gone = failure(api.releaseNotesContent(url));
    EXPECT_EQ(gone.kind(), APIError::Kind::Server);
    EXPECT_EQ(gone.status(), 404);
    // The body "gone" is not passed on as a message; only the status describes the failure.
    EXPECT_FALSE(gone.message().has_value());

    const RecordedRequest r = svc.requests(QStringLiteral("GET"), QStringLiteral("/notes/2.0")).value(0);
    EXPECT_EQ(r.header(QStringLiteral("Accept")), QStringLiteral("text/html, text/plain;q=0.9, */*;q=0.5"));
    EXPECT_EQ(r.header(QStringLiteral("User-Agent")), QStringLiteral("Reveziz-Mac/1.0"));
    // Notes may live on any host, so neither credentials, cookies nor client details may go with
    // the request.
    for (const char *absent :
         {"Authorization", "X-Client-App", "X-Client-Version", "Referer", "Cookie", "X-XSRF-TOKEN"})
        EXPECT_EQ(r.headerCount(QString::fromLatin1(absent)), 0) << absent;

    // Only web addresses are fetched: three other schemes and a relative address, which has no
    // scheme, are refused.
    for (const char *bad :
         {"file:///etc/passwd", "ftp://example.com/notes", "javascript:alert(1)", "notes.html"})
        EXPECT_EQ(failure(api.releaseNotesContent(QUrl(QString::fromLatin1(bad)))).kind(),
                  APIError::Kind::InvalidURL)
            << bad;
}

TEST_F(ClientTest, ReleaseNotesCancelAsCancelledTransport) {
    Answer stall = Answer::withStatus(200, "notes");
    // The answer is held for 2000 ms and the cancel comes after 100 ms, so it lands while the
    // request is still open.
    stall.delayMs = 2000;
    svc.script(QStringLiteral("GET /notes"), stall);
    CancelToken token = CancelToken::create();
    // The lambda holds a copy of the token, and cancelling the copy must cancel the call that was
    // given the original.
    QTimer::singleShot(100, [token] { token.cancel(); });
    SoftwareAPI api;
    const APIError e =
        failure(api.releaseNotesContent(QUrl(svc.baseUrlString() + QStringLiteral("/notes")), token));
    // A cancel shares the Transport kind with connection failures, so callers need isCancelled()
    // to tell them apart.
    EXPECT_EQ(e.kind(), APIError::Kind::Transport);
    EXPECT_TRUE(e.isCancelled());
}

TEST_F(ClientTest, NotificationCalls) {
    // The count is read strictly: the string "3" is a decoding error, unlike the string id that
    // detail() accepts.
    svc.script(QStringLiteral("GET /notifications/count"),
               {Answer::withStatus(200, R"({"count":3})"), Answer::withStatus(200, R"({"count":"3"})")});
    // The second answer is a 204 with no body, which markRead must take as success.
    svc.script(QStringLiteral("POST /notifications/read"),
               {Answer::withStatus(200, "{}"), Answer::withStatus(204)});
    svc.script(QStringLiteral("GET /notifications"),
               Answer::withStatus(200, R"({"data":[{"id":"n1","title":"نسخه جدید","read_at":null}]})"));
    NotificationsAPI api;
    EXPECT_EQ(runTask(api.unreadCount()), 3);
    EXPECT_EQ(failure(api.unreadCount()).kind(), APIError::Kind::Decoding);
    runTask(api.markRead(QStringLiteral("n1")));
    runTask(api.markRead(std::nullopt));
    const QList<RecordedRequest> reads =
        svc.requests(QStringLiteral("POST"), QStringLiteral("/notifications/read"));
    ASSERT_EQ(reads.size(), 2);
    EXPECT_EQ(reads[0].body, QByteArray(R"({"notification_id":"n1"})"));
    // With no id the key is left out altogether, not sent as null.
    EXPECT_EQ(reads[1].body, QByteArray("{}"));
    const PaginatedCollection<RemoteNotification> page = runTask(api.list(1));
    ASSERT_EQ(page.data.size(), 1);
    // A null read_at is what makes a notification unread.
    EXPECT_FALSE(page.data[0].isRead());
    EXPECT_EQ(svc.requests(QStringLiteral("GET"), QStringLiteral("/notifications")).value(0).query,
              QStringLiteral("page=1"));
}
