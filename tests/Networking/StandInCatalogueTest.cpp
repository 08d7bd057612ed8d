// The endpoint groups against the stand-in's own routes and fixture catalogue: every answer
// decodes with the records' reading rules, and the catalogue is consistent with itself.

#include "Networking/Endpoints/AuthAPI.h"
#include "Networking/Endpoints/ContentAPI.h"
#include "Networking/Endpoints/NotificationsAPI.h"
#include "Networking/Endpoints/SoftwareAPI.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <gtest/gtest.h>

#include "ClientTestSupport.h"

using namespace clienttest;

// Nothing is scripted here, so the answers come from the built-in routes. The exact counts and
// slugs below belong to the fixture catalogue and must change along with it.
TEST_F(ClientTest, CatalogueRoutesDecode) {
    SoftwareAPI api;
    const DiscoverResponse discover = runTask(api.discover());
    // These groups are optional, so they are asserted before being dereferenced below.
    ASSERT_TRUE(discover.applications && discover.games && discover.collections && discover.videos);
    ASSERT_TRUE(discover.applications->newItems.has_value());
    EXPECT_FALSE(discover.applications->newItems->isEmpty());
    // A missing list counts as an empty one here, so it fails the expectation instead of being
    // dereferenced.
    EXPECT_FALSE(discover.videos->newItems.value_or(QList<VideoItem>{}).isEmpty());

    const QList<SliderItem> slides = runTask(api.slider());
    ASSERT_EQ(slides.size(), 3);
    // Image addresses are absolute and point back at the running service, so pictures can be
    // loaded without another host.
    EXPECT_TRUE(
        slides[0].backgroundImage.startsWith(svc.baseUrlString() + QStringLiteral("/media/banners/")));

    const PaginatedCollection<SoftwareItem> apps = runTask(api.list(ContentType::apps, 1));
    // The first page holds six apps and the meta reports two pages, so the list does not fit on
    // one.
    ASSERT_EQ(apps.data.size(), 6);
    EXPECT_EQ(apps.meta->lastPage, 2);
    const PaginatedCollection<SoftwareItem> games = runTask(api.list(ContentType::games, 1));
    for (const SoftwareItem &item : games.data)
        EXPECT_EQ(item.contentType(), ContentType::games);

    const SoftwareDetail detail = runTask(api.detail(QStringLiteral("lumina-photo")));
    EXPECT_EQ(detail.title, QStringLiteral("Lumina Photo"));
    ASSERT_TRUE(detail.version && detail.otherVersions && detail.screenshots && detail.related);
    EXPECT_EQ(detail.otherVersions->size(), 3);
    EXPECT_EQ(detail.screenshots->size(), 3);
    EXPECT_EQ(detail.creators.size(), 1);
    ASSERT_TRUE(detail.version->compatibility.has_value());
    // The slug listed under the detail is used to open that version, and the ids must agree, which
    // ties the list to the version route.
    const SoftwareDetail::OtherVersion older = detail.otherVersions->last();
    const SoftwareVersion version = runTask(api.versionDetail(QStringLiteral("lumina-photo"), older.slug));
    EXPECT_EQ(version.id, older.id);
    EXPECT_EQ(version.version, QStringLiteral("3.1.4"));
    // An unknown slug comes back as an error that carries the HTTP status, not as an empty record.
    EXPECT_EQ(failure(api.detail(QStringLiteral("no-such-app"))).status(), 404);

    const PaginatedCollection<Category> categories = runTask(api.categories(ContentType::apps));
    ASSERT_FALSE(categories.data.isEmpty());
    EXPECT_TRUE(categories.data[0].subCategory.has_value());
    const PaginatedCollection<SoftwareItem> photo =
        runTask(api.categoryItems(QStringLiteral("photo-editing"), 1));
    // This category holds just the app opened above, so the category route and the detail route
    // must agree on its slug.
    ASSERT_EQ(photo.data.size(), 1);
    EXPECT_EQ(photo.data[0].slug, QStringLiteral("lumina-photo"));

    const PaginatedCollection<SearchResult> hits =
        runTask(api.search(QStringLiteral("فارسی"), std::nullopt, 1));
    // Searched across all types first, then limited to games, where every hit must carry that
    // type.
    EXPECT_GE(hits.data.size(), 2);
    const PaginatedCollection<SearchResult> gameHits =
        runTask(api.search(QStringLiteral("فارسی"), ContentType::games, 1));
    for (const SearchResult &hit : gameHits.data)
        EXPECT_EQ(hit.postType, QStringLiteral("games"));

    const PaginatedCollection<AppCollection> collections = runTask(api.collections());
    ASSERT_EQ(collections.data.size(), 5);
    const CollectionDetailResponse creative = runTask(api.collectionDetail(QStringLiteral("creative-tools")));
    EXPECT_EQ(creative.posts.size(), 4);
    // The stated count must match the number of posts actually delivered, four in both cases.
    EXPECT_EQ(creative.postsCount, 4);

    const CreatorListResponse creator = runTask(api.creator(QStringLiteral("pardis-games"), 1));
    ASSERT_TRUE(creator.creator.has_value());
    EXPECT_EQ(creator.creator->title, QStringLiteral("پردیس گیمز"));
    EXPECT_EQ(creator.items.size(), 6);

    ContentAPI content;
    EXPECT_EQ(runTask(content.articles(1)).data.size(), 3);
    EXPECT_EQ(runTask(content.news(1)).data.size(), 2);
    // Here newItems is a plain list, while in the discover groups it is optional.
    EXPECT_EQ(runTask(api.home()).games->newItems.size(), 6);
}

TEST_F(ClientTest, CatalogueImagesAreServed) {
    SoftwareAPI api;
    const SoftwareDetail detail = runTask(api.detail(QStringLiteral("sky-raiders")));
    QNetworkAccessManager network;
    // One logo and one screenshot are tried. An absent logo turns into an empty address, which
    // cannot give the 200 expected below.
    for (const QString &address : {detail.logo.value_or(QString()), detail.screenshots->first().image}) {
        // A plain network manager fetches the images, since they are addresses taken from records
        // and not API calls.
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(address)));
        // get() returns at once, so status and body are read only after the reply has finished.
        ASSERT_TRUE(waitUntil([reply] { return reply->isFinished(); }));
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200)
            << address.toStdString();
        // The first four bytes of the PNG signature show that a real image came back, not an error
        // page served with a 200.
        EXPECT_TRUE(reply->readAll().startsWith("\x89PNG")) << address.toStdString();
        reply->deleteLater();
    }
}

TEST_F(ClientTest, UpdateFeedAndReleaseNotesRoutes) {
    SoftwareAPI api;
    const ApplicationInfo latest = runTask(api.application());
    EXPECT_EQ(latest.latestVersion, QStringLiteral("1.4.0"));
    EXPECT_EQ(latest.build, QStringLiteral("140"));
    EXPECT_TRUE(latest.hasDownloadURL());
    EXPECT_TRUE(latest.edSignature.has_value());
    ASSERT_TRUE(latest.releaseNotesLink.has_value());
    // Follows the link found in the feed, so the feed and the notes route are checked as a pair.
    EXPECT_TRUE(
        runTask(api.releaseNotesContent(QUrl(*latest.releaseNotesLink))).contains(QStringLiteral("ریوزیز")));
    // This page gives an empty string, not an error, so callers must be ready for notes without
    // text.
    EXPECT_EQ(runTask(api.releaseNotesContent(
                  QUrl(svc.baseUrlString() + QStringLiteral("/release-notes/latin1.html")))),
              QString());
}

TEST_F(ClientTest, SignInFlowAgainstTheStandIn) {
    AuthAPI auth;
    // A malformed mobile number is refused with a validation error before the real sign-in begins.
    EXPECT_EQ(failure(auth.sendOTP(QStringLiteral("12345"))).kind(), APIError::Kind::Validation);
    const OtpSendResponse sent = runTask(auth.sendOTP(QStringLiteral("09351112233")));
    EXPECT_TRUE(sent.isNewUser);
    // Once the code has been sent, the shared cookie store must hold an XSRF token.
    EXPECT_TRUE(CookieStore::shared().xsrfToken().has_value());

    // A wrong code is reported under the field name "code", and does not end the attempt: the
    // right code is accepted next for the same number.
    const APIError wrong = failure(auth.verifyOTP(QStringLiteral("09351112233"), QStringLiteral("00000")));
    EXPECT_EQ(wrong.kind(), APIError::Kind::Validation);
    EXPECT_TRUE(wrong.fieldErrors().contains(QStringLiteral("code")));

    const OtpVerifyResponse verified =
        runTask(auth.verifyOTP(QStringLiteral("09351112233"), QStringLiteral("12345")));
    EXPECT_TRUE(verified.needsProfileCompletion);
    // The test saves the token itself, because the profile and notification calls below are made
    // as the signed-in user.
    ASSERT_TRUE(AuthTokenStore::save(verified.token));
    ProfileCompletionRequest profile;
    profile.firstName = QStringLiteral("مریم");
    profile.lastName = QStringLiteral("کریمی");
    // The display name is the first and last name joined by a space.
    EXPECT_EQ(runTask(auth.completeProfile(profile)).user.displayName(), QStringLiteral("مریم کریمی"));
    EXPECT_EQ(runTask(auth.currentUser()).mobile, QStringLiteral("09351112233"));

    NotificationsAPI notifications;
    const qint64 unread = runTask(notifications.unreadCount());
    // Two of the three notifications listed below are unread, so marking n-1 must bring the count
    // down to one.
    EXPECT_EQ(unread, 2);
    EXPECT_EQ(runTask(notifications.list(1)).data.size(), 3);
    runTask(notifications.markRead(QStringLiteral("n-1")));
    EXPECT_EQ(runTask(notifications.unreadCount()), 1);

    // Logout runs while the token is still saved; clearing it first would send the request without
    // a signed-in user.
    runTask(auth.logout());
    AuthTokenStore::clear();
    // With the token cleared, the same call that succeeded above must now fail as unauthenticated.
    EXPECT_EQ(failure(auth.currentUser()).kind(), APIError::Kind::Unauthenticated);
}
