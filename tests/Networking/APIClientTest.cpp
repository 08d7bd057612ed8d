/*
 * Runs the shared APIClient against a scripted local service and checks both ends of the exchange:
 * the request as the service recorded it, and the value or APIError that the caller gets. A case
 * first scripts an answer for a method and path, then runs the call through runTask, or through
 * failure where an error is expected, and then reads the recorded requests. Order matters, because
 * the client and the cookie store outlive a single call: cookies from one answer go out with the
 * next request. For the same reason, cases that change one of the client's waits restore the usual
 * value.
 */
#include "Networking/APIClient.h"
#include "Networking/APIConfig.h"
#include "Networking/AuthTokenStore.h"
#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrlQuery>

#include <functional>

#include <gtest/gtest.h>

#include "ClientTestSupport.h"

using namespace clienttest;

TEST_F(ClientTest, SendsExactlyTheClientHeadersWithoutCredentials) {
    svc.script(QStringLiteral("GET /software/featured"), Answer::withStatus(200, R"({"ok":true})"));
    APIRequest request;
    request.path = QStringLiteral("software/featured");
    request.query.insert(QStringLiteral("type"), std::nullopt);
    runTask(APIClient::shared().sendVoid(request));

    const QList<RecordedRequest> seen =
        svc.requests(QStringLiteral("GET"), QStringLiteral("/software/featured"));
    // Asserted, not just expected, because the next line takes the first element.
    ASSERT_EQ(seen.size(), 1);
    const RecordedRequest &r = seen[0];
    EXPECT_EQ(r.query, QString()); // every value absent: no query part
    EXPECT_EQ(r.header(QStringLiteral("Accept")), QStringLiteral("application/json"));
    EXPECT_EQ(r.header(QStringLiteral("User-Agent")), APIConfig::userAgent());
    EXPECT_EQ(r.header(QStringLiteral("X-Client-App")), QStringLiteral("reveziz-macos"));
    EXPECT_EQ(r.header(QStringLiteral("X-Client-Platform")), QStringLiteral("macos"));
    EXPECT_EQ(r.header(QStringLiteral("X-Client-Version")), APIConfig::clientVersion());
    EXPECT_EQ(r.header(QStringLiteral("X-Source")), QStringLiteral("reveziz-app"));
    EXPECT_EQ(r.header(QStringLiteral("Referer")), svc.baseUrlString());
    EXPECT_EQ(r.header(QStringLiteral("X-Requested-With")), QStringLiteral("XMLHttpRequest"));
    // Counts are checked here instead of values: without a token, cookies or a body these headers
    // must be missing altogether, not sent empty.
    EXPECT_EQ(r.headerCount(QStringLiteral("Authorization")), 0);
    EXPECT_EQ(r.headerCount(QStringLiteral("X-XSRF-TOKEN")), 0);
    EXPECT_EQ(r.headerCount(QStringLiteral("Cookie")), 0);
    EXPECT_EQ(r.headerCount(QStringLiteral("Content-Type")), 0);
}

TEST_F(ClientTest, SendsTokenAntiForgeryHeaderAndOneCookieHeader) {
    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("tok-123")));
    // The first answer sets both cookies and the second request has to bring them back, so the two
    // calls cannot change places.
    Answer first = Answer::withStatus(200, "{}");
    first.headers = {{QStringLiteral("Set-Cookie"), QStringLiteral("XSRF-TOKEN=abc%3D%3D; Path=/")},
                     {QStringLiteral("Set-Cookie"), QStringLiteral("reveziz_session=s1; Path=/; HttpOnly")}};
    svc.script(QStringLiteral("GET /first"), first);
    svc.script(QStringLiteral("GET /second"), Answer::withStatus(200, "{}"));
    runTask(APIClient::shared().sendVoid(get(QStringLiteral("first"))));
    runTask(APIClient::shared().sendVoid(get(QStringLiteral("second"))));

    // If no request was recorded, value(0) gives a default record, and the checks below fail
    // instead of reading past the end of the list.
    const RecordedRequest r = svc.requests(QStringLiteral("GET"), QStringLiteral("/second")).value(0);
    EXPECT_EQ(r.header(QStringLiteral("Authorization")), QStringLiteral("Bearer tok-123"));
    // The header carries the percent-decoded value of the cookie, abc%3D%3D becoming abc==, while
    // the Cookie header keeps the encoded form. Both cookies share a single header, joined by a
    // semicolon and a space.
    EXPECT_EQ(r.header(QStringLiteral("X-XSRF-TOKEN")), QStringLiteral("abc=="));
    EXPECT_EQ(r.headerCount(QStringLiteral("Cookie")), 1);
    // The cookie goes back exactly as it was set (the service's log shows header values decoded).
    const QNetworkRequest built = APIClient::shared().buildURLRequest(get(QStringLiteral("x")));
    EXPECT_EQ(built.rawHeader("Cookie"), QByteArray("XSRF-TOKEN=abc%3D%3D; reveziz_session=s1"));
    EXPECT_TRUE(CookieStore::shared().hasSession());
}

TEST_F(ClientTest, QueryValuesAndPathSegmentsSurviveTheTrip) {
    svc.script(QStringLiteral("GET /search*"), Answer::withStatus(200, "{}"));
    APIRequest request = get(QStringLiteral("search/") + APIRequest::pathSegment(QStringLiteral("a/b c")));
    // The keyword is made of characters that mean something in a query: & and = separate pairs, %
    // starts an escape and + is often read as a space. The Persian letters have to survive as
    // UTF-8.
    const QString keyword = QStringLiteral("c++ & go=fast فتوشاپ%");
    request.query.insert(QStringLiteral("keyword"), keyword);
    request.query.insert(QStringLiteral("page"), QStringLiteral("2"));
    request.query.insert(QStringLiteral("type"), std::nullopt);
    runTask(APIClient::shared().sendVoid(request));

    const QList<RecordedRequest> seen = svc.requests();
    ASSERT_FALSE(seen.isEmpty());
    const RecordedRequest &r = seen.last();
    EXPECT_EQ(r.path, QStringLiteral("/search/a/b c")); // the service decodes the path for routing
    // Many servers read a bare plus in a query as a space, which would turn "c++" into "c" and two
    // blanks, so it has to travel as %2B.
    EXPECT_TRUE(r.query.contains(QStringLiteral("%2B%2B"))) << r.query.toStdString();
    QMap<QString, QString> values;
    // The query is split before it is decoded. Decoding first would turn the escaped & and = of
    // the keyword back into separators and tear its pair apart; the size check shows that no raw =
    // was left inside a value.
    for (const QString &pair : r.query.split(QLatin1Char('&'))) {
        const QStringList kv = pair.split(QLatin1Char('='));
        ASSERT_EQ(kv.size(), 2) << pair.toStdString();
        values.insert(QUrl::fromPercentEncoding(kv[0].toUtf8()), QUrl::fromPercentEncoding(kv[1].toUtf8()));
    }
    EXPECT_EQ(values.value(QStringLiteral("keyword")), keyword);
    EXPECT_EQ(values.value(QStringLiteral("page")), QStringLiteral("2"));
    EXPECT_FALSE(values.contains(QStringLiteral("type")));

    // The built URL keeps the slash inside the segment encoded.
    const QNetworkRequest built = APIClient::shared().buildURLRequest(
        get(QStringLiteral("software/") + APIRequest::pathSegment(QStringLiteral("a/b"))));
    // Checked on the encoded form, where a%2Fb is still one segment. Decoded, it could not be told
    // from the two segments a and b.
    EXPECT_TRUE(built.url().toEncoded().endsWith("/software/a%2Fb")) << built.url().toEncoded().toStdString();
}

TEST_F(ClientTest, BodiesCarryTheirContentType) {
    svc.script(QStringLiteral("POST /json"), Answer::withStatus(200, "{}"));
    svc.script(QStringLiteral("POST /form"), Answer::withStatus(200, "{}"));
    svc.script(QStringLiteral("POST /multi"), Answer::withStatus(200, "{}"));

    APIRequest json = post(QStringLiteral("json"));
    json.body = APIRequest::JsonBody{QJsonObject{{QStringLiteral("mobile"), QStringLiteral("09120000000")}}};
    runTask(APIClient::shared().sendVoid(json));
    APIRequest form = post(QStringLiteral("form"));
    // Keys and values are both escaped, and a space becomes %20, not a plus: the pair goes out as
    // a%20b=1%2B1%3D2%26. The = between key and value is the only one left bare.
    form.body = APIRequest::FormBody{{QStringLiteral("a b"), QStringLiteral("1+1=2&")}};
    runTask(APIClient::shared().sendVoid(form));
    // This object is kept for the checks below, because the boundary named in the header must be
    // the one written between the parts, or the receiver cannot split the body.
    MultipartData parts;
    parts.append(QStringLiteral("name"), QStringLiteral("x"));
    APIRequest multi = post(QStringLiteral("multi"));
    multi.body = parts;
    runTask(APIClient::shared().sendVoid(multi));

    const RecordedRequest j = svc.requests(QStringLiteral("POST"), QStringLiteral("/json")).value(0);
    EXPECT_EQ(j.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    EXPECT_EQ(j.body, QByteArray(R"({"mobile":"09120000000"})"));
    const RecordedRequest f = svc.requests(QStringLiteral("POST"), QStringLiteral("/form")).value(0);
    EXPECT_EQ(f.header(QStringLiteral("Content-Type")), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(f.body, QByteArray("a%20b=1%2B1%3D2%26"));
    const RecordedRequest m = svc.requests(QStringLiteral("POST"), QStringLiteral("/multi")).value(0);
    EXPECT_EQ(m.header(QStringLiteral("Content-Type")),
              QStringLiteral("multipart/form-data; boundary=") + parts.boundary());
    // The service parses multipart bodies into parts; compare the bytes as built.
    QByteArray built;
    // Given a second argument, buildURLRequest also hands out the body bytes. They can be compared
    // with encode() only because the boundary stays the same for one set of parts.
    APIClient::shared().buildURLRequest(multi, &built);
    EXPECT_EQ(built, parts.encode());
}

TEST_F(ClientTest, StatusesBecomeErrors) {
    // Every row is compared on message, seconds and fields too, so a row that leaves them at their
    // defaults claims that the error carries none.
    struct Case {
        int status;
        QByteArray body;
        APIError::Kind kind;
        std::optional<QString> message;
        std::optional<qint64> seconds = std::nullopt;
        APIError::FieldErrors fields = {};
    };
    // The status alone picks the kind, and the body only adds detail: 422 with "not json" is still
    // Validation, just without a message. A remaining_time counts only as a number, so "30" as
    // text leaves the seconds empty while the message beside it is kept. Statuses without a kind
    // of their own, here 402, 404 and 500, become Server.
    const QList<Case> cases = {
        {403, R"({"message":"حساب مسدود است"})", APIError::Kind::Forbidden, QStringLiteral("حساب مسدود است")},
        {403, "", APIError::Kind::Forbidden, std::nullopt},
        {422,
         R"({"message":"خطا","errors":{"mobile":["شماره نادرست","کوتاه"]}})",
         APIError::Kind::Validation,
         QStringLiteral("خطا"),
         std::nullopt,
         {{QStringLiteral("mobile"), {QStringLiteral("شماره نادرست"), QStringLiteral("کوتاه")}}}},
        {422, "not json", APIError::Kind::Validation, std::nullopt},
        {422, "", APIError::Kind::Validation, std::nullopt},
        {429, R"({"remaining_time":30,"message":"صبر کنید"})", APIError::Kind::RateLimited,
         QStringLiteral("صبر کنید"), 30},
        {429, R"({"remaining_time":"30","message":"صبر کنید"})", APIError::Kind::RateLimited,
         QStringLiteral("صبر کنید")},
        {429, R"({"remaining_time":12})", APIError::Kind::RateLimited, std::nullopt, 12},
        {429, "<html>busy</html>", APIError::Kind::RateLimited, std::nullopt},
        {402, R"({"message":"اشتراک لازم است"})", APIError::Kind::Server, QStringLiteral("اشتراک لازم است")},
        {404, "", APIError::Kind::Server, std::nullopt},
        {500, R"({"message":"Server Error"})", APIError::Kind::Server, QStringLiteral("Server Error")},
        {401, "", APIError::Kind::Unauthenticated, std::nullopt},
        {419, "", APIError::Kind::SessionExpired, std::nullopt},
    };
    for (const Case &c : cases) {
        svc.script(QStringLiteral("GET /status"), Answer::withStatus(c.status, c.body));
        const APIError e = failure(APIClient::shared().sendRaw(get(QStringLiteral("status"))));
        EXPECT_EQ(e.kind(), c.kind) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(e.message(), c.message) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(e.remainingSeconds(), c.seconds) << c.status << " " << c.body.toStdString();
        EXPECT_EQ(e.fieldErrors(), c.fields) << c.status;
        // Several statuses share the Server kind, so only there does the number have to be checked
        // as well.
        if (c.kind == APIError::Kind::Server) {
            EXPECT_EQ(e.status(), c.status);
        }
    }
}

TEST_F(ClientTest, AnswersDecodeOrFailAsDecoding) {
    // The five answers are used in order, one for each of the next five calls, so adding or moving
    // a call changes what the later ones receive.
    svc.script(QStringLiteral("GET /item"),
               {Answer::withStatus(200, R"({"message":"سلام"})"), Answer::withStatus(200, R"({"message":5})"),
                Answer::withStatus(200, R"({"mess)"), Answer::withStatus(204), Answer::withStatus(204)});
    const MessageResponse ok =
        runTask(APIClient::shared().send<MessageResponse>(get(QStringLiteral("item"))));
    EXPECT_EQ(ok.message, QStringLiteral("سلام"));
    {
        // The key and what was wrong, in the error's detail and in the log.
        static QStringList logged;
        // A message handler is a plain function pointer, so the lambda cannot capture a local list
        // and has to use a static one. It is cleared because a static keeps its content when the
        // case runs again in the same process.
        logged.clear();
        // Only the client's own category is collected; any other message in the list would break
        // the exact comparison below.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &message) {
                if (QByteArray(context.category) == "reveziz.api")
                    logged << message;
            });
        const APIError wrong =
            failure(APIClient::shared().send<MessageResponse>(get(QStringLiteral("item"))));
        // The earlier handler returns before the checks, so whatever they or later cases log goes
        // its usual way.
        qInstallMessageHandler(previous);
        EXPECT_EQ(wrong.kind(), APIError::Kind::Decoding); // wrongly typed
        const QString reason =
            R"(the answer does not have the expected shape: "message" holds a number (5) where text was expected)";
        EXPECT_EQ(wrong.detail(), reason);
        EXPECT_EQ(logged, QStringList{"answer to item refused: " + reason});
    }
    EXPECT_EQ(failure(APIClient::shared().send<MessageResponse>(get(QStringLiteral("item")))).kind(),
              APIError::Kind::Decoding); // truncated
    // An answer without a body satisfies EmptyResponse, and the next call shows that the same
    // status is a decoding failure for a type that needs a field.
    runTask(APIClient::shared().send<EmptyResponse>(get(QStringLiteral("item"))));
    EXPECT_EQ(failure(APIClient::shared().send<MessageResponse>(get(QStringLiteral("item")))).kind(),
              APIError::Kind::Decoding); // 204 where a record is expected

    // A web page sent with status 200 must not pass as success: the status check lets it through,
    // so it is the decoding that has to refuse it.
    Answer html = Answer::withStatus(200, "<!doctype html><title>maintenance</title>");
    html.contentType = QStringLiteral("text/html");
    svc.script(QStringLiteral("GET /item"), html);
    EXPECT_EQ(failure(APIClient::shared().send<MessageResponse>(get(QStringLiteral("item")))).kind(),
              APIError::Kind::Decoding);
}

TEST_F(ClientTest, CookiesOfEveryAnswerAreStoredBeforeTheStatusCheck) {
    Answer refused = Answer::withStatus(422, R"({"message":"x"})");
    refused.headers = {{QStringLiteral("Set-Cookie"), QStringLiteral("XSRF-TOKEN=new%2Btoken; Path=/")}};
    // The call fails with 422, yet its cookie has to be stored. Were it stored only on success,
    // the next request would still carry the old anti-forgery token. The store hands the token out
    // decoded, new%2Btoken as new+token.
    svc.script(QStringLiteral("POST /otp/verify"), refused);
    EXPECT_EQ(failure(APIClient::shared().sendRaw(post(QStringLiteral("otp/verify")))).kind(),
              APIError::Kind::Validation);
    EXPECT_EQ(CookieStore::shared().xsrfToken(), QStringLiteral("new+token"));
    ASSERT_TRUE(secrets->contains(CookieStore::persistedKey));

    // Undecodable success: still stored.
    Answer garbled = Answer::withStatus(200, "][");
    garbled.headers = {{QStringLiteral("Set-Cookie"), QStringLiteral("reveziz_session=abc; Path=/")}};
    svc.script(QStringLiteral("GET /x"), garbled);
    EXPECT_EQ(failure(APIClient::shared().send<MessageResponse>(get(QStringLiteral("x")))).kind(),
              APIError::Kind::Decoding);
    EXPECT_TRUE(CookieStore::shared().hasSession());

    // An answer that sets nothing leaves the persisted copy alone.
    const int writes = secrets->writeCount;
    const QByteArray persisted = secrets->value(CookieStore::persistedKey);
    svc.script(QStringLiteral("GET /plain"), Answer::withStatus(200, "{}"));
    runTask(APIClient::shared().sendVoid(get(QStringLiteral("plain"))));
    EXPECT_EQ(secrets->writeCount, writes);
    EXPECT_EQ(secrets->value(CookieStore::persistedKey), persisted);
}

TEST_F(ClientTest, UnauthorizedReachesTheObserverOnlyWhenAllowed) {
    TestObserver observer;
    APIClient::shared().setAuthObserver(&observer);
    // One 401 for each of the two calls below: the first has the interceptor switched off, the
    // second keeps the default.
    svc.script(QStringLiteral("GET /panel/profile"), {Answer::withStatus(401), Answer::withStatus(401)});

    APIRequest quiet = get(QStringLiteral("panel/profile"));
    quiet.allowAuthInterceptor = false;
    EXPECT_EQ(failure(APIClient::shared().sendRaw(quiet)).kind(), APIError::Kind::Unauthenticated);
    // Without delivering the posted events the count would be zero in any case, and the check
    // below would prove nothing.
    QCoreApplication::sendPostedEvents(); // a hook is queued when the call fails
    EXPECT_EQ(observer.unauthorized, 0);

    EXPECT_EQ(failure(APIClient::shared().sendRaw(get(QStringLiteral("panel/profile")))).kind(),
              APIError::Kind::Unauthenticated);
    // The call has already failed by now, but the observer hears of it through the event loop, so
    // the count is waited for and not read at once.
    ASSERT_TRUE(waitUntil([&] { return observer.unauthorized == 1; }));
    EXPECT_TRUE(observer.onMainThread);
    EXPECT_EQ(observer.expired, 0);
    // The observer lives on this function's stack while the client lives on, so it is detached
    // before it goes out of scope.
    APIClient::shared().setAuthObserver(nullptr);
}

// Switching the interceptor off silences a 401 but not a 419. The observer hears the latter
// through its own hook, so the count of unauthorized calls stays at zero.
TEST_F(ClientTest, SessionExpiredAlwaysReachesTheObserver) {
    TestObserver observer;
    APIClient::shared().setAuthObserver(&observer);
    svc.script(QStringLiteral("POST /logout"), Answer::withStatus(419));
    APIRequest request = post(QStringLiteral("logout"));
    request.allowAuthInterceptor = false;
    EXPECT_EQ(failure(APIClient::shared().sendRaw(request)).kind(), APIError::Kind::SessionExpired);
    ASSERT_TRUE(waitUntil([&] { return observer.expired == 1; }));
    EXPECT_EQ(observer.unauthorized, 0);
    APIClient::shared().setAuthObserver(nullptr);
}

TEST_F(ClientTest, ReleasedObserverIsNotCalled) {
    auto observer = std::make_unique<TestObserver>();
    APIClient::shared().setAuthObserver(observer.get());
    svc.script(QStringLiteral("GET /a"), Answer::withStatus(401));
    EXPECT_EQ(failure(APIClient::shared().sendRaw(get(QStringLiteral("a")))).kind(),
              APIError::Kind::Unauthenticated);
    // The hook for the 401 is already waiting in the event queue at this point, so its delivery
    // has to notice that the observer is gone. The client must also forget it by itself, as
    // nothing here calls setAuthObserver with null.
    observer.reset(); // gone before the hook runs
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(APIClient::shared().authObserver(), nullptr);
}

TEST_F(ClientTest, CancellingDuringTheTransferGivesCancelled) {
    Answer stall = Answer::withStatus(200, R"({"message":"late"})");
    // The body is held back for 3000 ms and the token is cancelled after 150 ms, so the cancel
    // arrives while the call is still waiting for its answer.
    stall.stallAfterBytes = 0;
    stall.stallMs = 3000;
    svc.script(QStringLiteral("GET /slow"), stall);
    APIRequest request = get(QStringLiteral("slow"));
    request.cancel = CancelToken::create();
    // The timer holds a copy of the token, and cancelling that copy ends the call, so copies of a
    // token share one state. The timer can fire only because failure keeps the event loop running
    // while it waits.
    QTimer::singleShot(150, [token = request.cancel] { token.cancel(); });
    const APIError e = failure(APIClient::shared().send<MessageResponse>(request));
    EXPECT_EQ(e.kind(), APIError::Kind::Cancelled);
    EXPECT_TRUE(e.isCancelled());

    // A token cancelled before the call sends nothing.
    const qsizetype before = svc.requests().size();
    // The request still holds the token cancelled above, and a token stays cancelled. The error
    // alone could also come from a call that was sent and then dropped, hence the comparison of
    // request counts.
    EXPECT_TRUE(failure(APIClient::shared().sendRaw(request)).isCancelled());
    EXPECT_EQ(svc.requests().size(), before);
}

TEST_F(ClientTest, StallAfterTheHeadersTimesOutAsTransport) {
    // The wait of 300 ms ends long before the stall of 3000 ms. The result has to differ from a
    // cancelled call, so that code which ignores cancellations still notices a timeout.
    APIClient::shared().setRequestTimeoutMs(300);
    Answer stall = Answer::withStatus(200, R"({"message":"late"})");
    stall.stallAfterBytes = 0;
    stall.stallMs = 3000;
    svc.script(QStringLiteral("GET /slow"), stall);
    const APIError e = failure(APIClient::shared().send<MessageResponse>(get(QStringLiteral("slow"))));
    EXPECT_EQ(e.kind(), APIError::Kind::Transport);
    EXPECT_EQ(e.transportCode(), QNetworkReply::TimeoutError);
    EXPECT_FALSE(e.isCancelled());
    // The client is shared by the whole process, so a wait of 300 ms left in place would apply to
    // later cases as well.
    APIClient::shared().setRequestTimeoutMs(APIConfig::requestTimeoutMs);
}

// A call that hears nothing for a few seconds says so once, with the time it was sent and how long
// it may wait, while it waits on; the head of an answer is hearing from the service, however long its body
// then takes.
TEST_F(ClientTest, ACallThatHearsNothingForAWhileSaysItIsOverdue) {
    APIClient &client = APIClient::shared();
    client.setOverdueMs(1000);
    // A guard is used because a failed ASSERT leaves the function early; a restoring line at the
    // end would then be skipped and the short wait would stay in the shared client.
    const auto restore = qScopeGuard([&] { client.setOverdueMs(APIClient::answerOverdueMs); });
    QSignalSpy overdue(&client, &APIClient::answerOverdue);

    Answer held = Answer::withStatus(200, R"({"message":"late"})");
    // The answer is withheld until it is released by this name, so the call is certainly still
    // waiting when the signal comes, however slow the machine is.
    held.hold = QStringLiteral("late");
    svc.script(QStringLiteral("GET /held"), held);
    // Read before the call is made, this is the lower bound for the sending time that the signal
    // reports.
    const qint64 before = APIClient::steadyNowNs();
    QCoro::Task<RawResponse> call = client.sendRaw(get(QStringLiteral("held")));
    ASSERT_TRUE(waitUntil([&] { return !overdue.isEmpty(); }));
    const qint64 sentAt = overdue.first().first().toLongLong();
    // The reported time has to be that of the sending, not of the signal. With a wait of 1000 ms
    // it must lie at least 900 ms in the past, which leaves room for an early timer.
    EXPECT_GE(sentAt, before);
    // A coarse timer may fire a few percent early.
    EXPECT_LE(sentAt, APIClient::steadyNowNs() - qint64(900) * 1000 * 1000);
    EXPECT_EQ(overdue.first().at(1).toInt(), client.requestTimeoutMs());
    ASSERT_TRUE(svc.release(QStringLiteral("late")));
    EXPECT_EQ(runTask(std::move(call)).status, 200);
    // The count is still one after the call has waited on and been answered, so the signal is not
    // repeated.
    EXPECT_EQ(overdue.size(), 1);

    // The head comes at once, the body after a pause longer than the wait.
    Answer stall = Answer::withStatus(200, R"({"message":"late"})");
    // The pause of 2500 ms is well over the overdue wait of 1000 ms, but it falls after the
    // headers. The count therefore has to stay at one, left over from the first call.
    stall.stallAfterBytes = 0;
    stall.stallMs = 2500;
    svc.script(QStringLiteral("GET /slow"), stall);
    EXPECT_EQ(runTask(client.sendRaw(get(QStringLiteral("slow")))).status, 200);
    EXPECT_EQ(overdue.size(), 1);
}

TEST_F(ClientTest, TransportFailures) {
    Answer cut = Answer::withStatus(200, R"({"message":"this body is cut short"})");
    // The connection closes after 5 bytes of the body. Although the status was 200, the broken
    // transfer is reported as Transport and not as an answer that could not be decoded.
    cut.closeAfterBytes = 5;
    svc.script(QStringLiteral("GET /cut"), cut);
    EXPECT_EQ(failure(APIClient::shared().sendRaw(get(QStringLiteral("cut")))).kind(),
              APIError::Kind::Transport);

    // Nothing is expected to listen on this port, so the connection itself fails and no status is
    // ever received.
    APIConfig::setBaseURL(QUrl(QStringLiteral("http://127.0.0.1:1")));
    const APIError refused = failure(APIClient::shared().sendRaw(get(QStringLiteral("x"))));
    EXPECT_EQ(refused.kind(), APIError::Kind::Transport);
    // Only the fixed opening is compared; the reason that follows the colon is left open.
    EXPECT_TRUE(refused.errorDescription().startsWith(QStringLiteral("ارتباط با سرور ممکن نشد: ")));
}

// Redirects are followed within the service's origin only: an answer that sends a call (or the
// sign-in's anti-forgery cookie request, which sets its headers itself) to another host, or to
// another port of this one, fails as a refused redirect, and the bearer token and cookies never
// reach the other side, which hears nothing at all.
TEST_F(ClientTest, RedirectsAreFollowedWithinTheOriginOnly) {
    // One of these services has another address and the other differs from the real one only by
    // port, so comparing host names alone would not be enough to pass.
    StandInService otherHost;
    ASSERT_TRUE(otherHost.start(QStringLiteral("127.0.0.2")));
    StandInService otherPort;
    ASSERT_TRUE(otherPort.start(QStringLiteral("127.0.0.1")));
    // A token and a session cookie are stored up front, so that there is something to carry along
    // when a redirect is followed.
    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("tok")));
    CookieStore::shared().store({QNetworkCookie("reveziz_session", "abc")}, svc.baseUrl());
    // The rows hold functions and not tasks, because each call is started anew for every one of
    // the three targets.
    const struct {
        const char *name;
        QString path;
        std::function<QCoro::Task<void>()> call;
    } calls[] = {
        {"a call", QStringLiteral("/old"),
         [] { return APIClient::shared().sendVoid(get(QStringLiteral("old"))); }},
        {"the anti-forgery cookie", QStringLiteral("/sanctum/csrf-cookie"),
         [] { return APIClient::shared().bootstrapCSRF(); }},
    };
    const struct {
        const char *name;
        StandInService *target;
    } targets[] = {
        {"to another host", &otherHost},
        {"to another port", &otherPort},
        {"within the origin", &svc},
    };
    // Two calls and three targets give the paths /moved-1 to /moved-6. With a path of its own, a
    // request found on the service belongs to the current round and not to an earlier one.
    int moves = 0;
    for (const auto &call : calls) {
        for (const auto &row : targets) {
            SCOPED_TRACE(std::string(call.name) + " " + row.name);
            const QString path = QStringLiteral("/moved-") + QString::number(++moves);
            // The target would answer with 200, so a failure further down comes from the refused
            // redirect and not from a missing page.
            ASSERT_TRUE(row.target->script(QStringLiteral("GET ") + path,
                                           Answer::withStatus(200, R"({"message":"there"})")));
            Answer moved = Answer::withStatus(302, "");
            moved.headers = {{QStringLiteral("Location"), row.target->baseUrlString() + path}};
            ASSERT_TRUE(svc.script(QStringLiteral("GET ") + call.path, moved));
            // The redirect within the origin is the counter-check: it has to be followed with the
            // cookie still attached, which shows that redirects are not simply refused altogether.
            if (row.target == &svc) {
                runTask(call.call());
                const RecordedRequest followed = svc.requests(QStringLiteral("GET"), path).value(0);
                EXPECT_EQ(followed.header(QStringLiteral("Cookie")), QStringLiteral("reveziz_session=abc"));
                // The anti-forgery request carries no bearer token in the first place, so the
                // token is looked for only after the plain call.
                if (call.path == QStringLiteral("/old"))
                    EXPECT_EQ(followed.header(QStringLiteral("Authorization")), QStringLiteral("Bearer tok"));
                continue;
            }
            const APIError refused = failure(call.call());
            // A refused redirect has no kind of its own; callers tell it from other transport
            // failures by the code InsecureRedirectError.
            EXPECT_EQ(refused.kind(), APIError::Kind::Transport);
            EXPECT_EQ(refused.transportCode(), QNetworkReply::InsecureRedirectError);
            EXPECT_TRUE(row.target->requests().isEmpty());
        }
    }
    EXPECT_TRUE(otherHost.requests().isEmpty());
    EXPECT_TRUE(otherPort.requests().isEmpty());
}

TEST_F(ClientTest, BootstrapFetchesTheAntiForgeryCookieWithFewerHeaders) {
    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("tok")));
    // The old value shows two things: the request takes stored cookies along, and the answer's
    // value replaces the one in the store.
    CookieStore::shared().store({QNetworkCookie("XSRF-TOKEN", "old")}, svc.baseUrl());
    Answer answer = Answer::withStatus(500, "oops"); // the status is not examined
    answer.headers = {{QStringLiteral("Set-Cookie"), QStringLiteral("XSRF-TOKEN=fresh; Path=/")}};
    svc.script(QStringLiteral("GET /sanctum/csrf-cookie"), answer);
    // The task ends normally despite the 500, where sendRaw would fail with a Server error. What
    // counts is the cookie in the answer.
    runTask(APIClient::shared().bootstrapCSRF());

    const RecordedRequest r =
        svc.requests(QStringLiteral("GET"), QStringLiteral("/sanctum/csrf-cookie")).value(0);
    EXPECT_EQ(r.header(QStringLiteral("X-Client-App")), QStringLiteral("reveziz-macos"));
    EXPECT_EQ(r.header(QStringLiteral("X-Source")), QStringLiteral("reveziz-app"));
    EXPECT_EQ(r.header(QStringLiteral("Cookie")), QStringLiteral("XSRF-TOKEN=old"));
    // Each of these could have been sent: a token is saved and an anti-forgery cookie is in the
    // store. Their absence therefore shows that this request sets its own headers and does not use
    // those of ordinary calls.
    for (const char *absent : {"Authorization", "X-XSRF-TOKEN", "Referer", "X-Requested-With"})
        EXPECT_EQ(r.headerCount(QString::fromLatin1(absent)), 0) << absent;
    EXPECT_EQ(CookieStore::shared().xsrfToken(), QStringLiteral("fresh"));
}
