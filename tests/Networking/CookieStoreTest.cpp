#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

QNetworkCookie cookie(const QByteArray &name, const QByteArray &value, const QString &domain,
                      std::optional<QDateTime> expires = std::nullopt) {
    QNetworkCookie c(name, value);
    c.setDomain(domain);
    c.setPath(QStringLiteral("/"));
    if (expires)
        c.setExpirationDate(*expires);
    return c;
}

class CookieStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SecretStore::setShared(secrets);
        CookieStore::resetShared();
    }
    void TearDown() override { CookieStore::resetShared(); }

    // A new process: the store is created again from the persisted copy.
    CookieStore &restart() {
        CookieStore::resetShared();
        return CookieStore::shared();
    }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    const QUrl site{QStringLiteral("http://127.0.0.1:8080/")};
};

} // namespace

TEST_F(CookieStoreTest, FirstLaunchRestoresNothing) {
    EXPECT_TRUE(CookieStore::shared().allCookies().isEmpty());
    EXPECT_FALSE(CookieStore::shared().xsrfToken().has_value());
    EXPECT_FALSE(CookieStore::shared().hasSession());
}

TEST_F(CookieStoreTest, StoredCookiesSurviveARestartInTheSecretStoreOnly) {
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(3);
    CookieStore::shared().store(
        {cookie("reveziz_session", "abc", QString()), cookie("XSRF-TOKEN", "tok", QString(), later)}, site);
    EXPECT_TRUE(secrets->contains(CookieStore::persistedKey));
    EXPECT_FALSE(UserDefaults::standard().contains(CookieStore::persistedKey));

    CookieStore &store = restart();
    const QList<QNetworkCookie> restored = store.allCookies();
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[0].name(), QByteArray("reveziz_session"));
    EXPECT_TRUE(restored[0].isSessionCookie());
    EXPECT_EQ(restored[0].domain(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(restored[1].expirationDate().toSecsSinceEpoch(), later.toSecsSinceEpoch());
    EXPECT_EQ(store.cookies(site).size(), 2);
    EXPECT_TRUE(store.hasSession());
}

TEST_F(CookieStoreTest, UnreadablePersistedCopiesRestoreWhatTheyCan) {
    secrets->write(CookieStore::persistedKey, "not json at all");
    EXPECT_TRUE(restart().allCookies().isEmpty());
    EXPECT_EQ(secrets->value(CookieStore::persistedKey), QByteArray("not json at all"));

    secrets->write(CookieStore::persistedKey, R"({"Name":"a","Value":"b","Domain":"x.ir","Path":"/"})");
    EXPECT_TRUE(restart().allCookies().isEmpty());

    secrets->write(CookieStore::persistedKey,
                   R"([{"Value":"b","Domain":"x.ir","Path":"/"}, 5,
                       {"Name":"kept","Value":"v","Domain":"x.ir","Path":"/"},
                       {"Name":"bad-date","Value":"v","Domain":"x.ir","Path":"/","Expires":"yesterday"}])");
    const QList<QNetworkCookie> restored = restart().allCookies();
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0].name(), QByteArray("kept"));
}

TEST_F(CookieStoreTest, AntiForgeryTokenIsTheFirstOneDecoded) {
    CookieStore &store = CookieStore::shared();
    store.store({cookie("XSRF-TOKEN", "eyJpdiI6%3D%3D", QStringLiteral("a.example"))},
                QUrl(QStringLiteral("http://a.example/")));
    store.store({cookie("XSRF-TOKEN", "second", QStringLiteral("b.example"))},
                QUrl(QStringLiteral("http://b.example/")));
    EXPECT_EQ(store.xsrfToken(), QStringLiteral("eyJpdiI6=="));

    store.clear();
    store.store({cookie("XSRF-TOKEN", "bad%zzescape", QString())}, site);
    EXPECT_EQ(store.xsrfToken(), QStringLiteral("bad%zzescape"));
    store.clear();
    store.store({cookie("xsrf-token", "lower", QString())}, site);
    EXPECT_FALSE(store.xsrfToken().has_value());
}

TEST_F(CookieStoreTest, SessionCookieIsFoundByCaseSensitiveName) {
    CookieStore &store = CookieStore::shared();
    store.store({cookie("MY_SESSION", "x", QString())}, site);
    EXPECT_FALSE(store.hasSession());
    store.store({cookie("laravel_session_id", "y", QString())}, site);
    ASSERT_TRUE(store.sessionCookie().has_value());
    EXPECT_EQ(store.sessionCookie()->value(), QByteArray("y"));
}

TEST_F(CookieStoreTest, ClearRemovesEveryDomainAndThePersistedCopy) {
    CookieStore &store = CookieStore::shared();
    store.store({cookie("a", "1", QString())}, site);
    store.store({cookie("b", "2", QStringLiteral("other.example"))},
                QUrl(QStringLiteral("http://other.example/")));
    ASSERT_EQ(store.allCookies().size(), 2);
    store.clear();
    EXPECT_TRUE(store.allCookies().isEmpty());
    EXPECT_FALSE(secrets->contains(CookieStore::persistedKey));
    EXPECT_TRUE(restart().allCookies().isEmpty());
}

namespace {

// A secret store whose non-blocking writes finish only when the test says so.
class DeferredSecretStore final : public SecretStore {
public:
    ReadResult read(const QString &key) override {
        ++readsAsked;
        return memory.read(key);
    }
    bool write(const QString &key, const QByteArray &data) override { return memory.write(key, data); }
    bool remove(const QString &key) override { return memory.remove(key); }
    void writeAsync(const QString &key, const QByteArray &data, Done done) override {
        pending.append([this, key, data, done] {
            memory.write(key, data);
            done(true);
        });
    }
    void removeAsync(const QString &key, Done done) override {
        pending.append([this, key, done] {
            memory.remove(key);
            done(true);
        });
    }
    // A reading answers with what the store held when it was asked.
    void readAsync(const QString &key, ReadDone done) override {
        ++readsAsked;
        pending.append([result = memory.read(key), done] { done(result); });
    }
    void finishOne() { pending.takeFirst()(); }

    int readsAsked = 0;

    MemorySecretStore memory;
    QList<std::function<void()>> pending;
};

} // namespace

TEST(CookieStorePersistence, WritesGoOneAtATimeAndEndWithTheLatestCookies) {
    auto deferred = std::make_shared<DeferredSecretStore>();
    SecretStore::setShared(deferred);
    CookieStore::resetShared();
    CookieStore &store = CookieStore::shared();
    const QUrl site(QStringLiteral("http://127.0.0.1/"));

    store.store({QNetworkCookie("a", "1")}, site);
    store.store({QNetworkCookie("b", "2")}, site);
    store.store({QNetworkCookie("a", "3")}, site);
    ASSERT_EQ(deferred->pending.size(), 1); // one write in flight, the rest waits
    deferred->finishOne();
    ASSERT_EQ(deferred->pending.size(), 1); // one more write with everything since
    deferred->finishOne();
    EXPECT_TRUE(deferred->pending.isEmpty());
    const QList<QNetworkCookie> saved =
        CookieStore::deserialise(deferred->memory.value(CookieStore::persistedKey));
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].name() + saved[0].value() + saved[1].name() + saved[1].value(), QByteArray("b2a3"));

    // Signing out while a write is in flight leaves no copy behind.
    store.store({QNetworkCookie("c", "4")}, site);
    store.clear();
    while (!deferred->pending.isEmpty())
        deferred->finishOne();
    EXPECT_FALSE(deferred->memory.contains(CookieStore::persistedKey));
    CookieStore::resetShared();
}

TEST_F(CookieStoreTest, ACopyThatCouldNotBeReadAtStartIsReadBeforeItIsEverRewritten) {
    CookieStore::shared().store({cookie("reveziz_session", "signed-in", QString())}, site);
    const QByteArray signedIn = secrets->value(CookieStore::persistedKey);

    // The secret store is locked at start: nothing is restored, and while it stays locked the
    // next answer's cookies are kept in memory only, never over the unread copy.
    secrets->failReads = true;
    CookieStore &store = restart();
    EXPECT_FALSE(store.hasSession());
    const int writes = secrets->writeCount;
    store.store({cookie("XSRF-TOKEN", "first", QString())}, site);
    EXPECT_EQ(secrets->writeCount, writes);
    EXPECT_EQ(secrets->value(CookieStore::persistedKey), signedIn);

    // Unlocked: the next change reads the copy first, keeps its session under the newer
    // cookies, and only then writes.
    secrets->failReads = false;
    store.store({cookie("XSRF-TOKEN", "second", QString())}, site);
    EXPECT_TRUE(store.hasSession());
    EXPECT_EQ(store.xsrfToken(), QStringLiteral("second"));
    const QList<QNetworkCookie> kept = CookieStore::deserialise(secrets->value(CookieStore::persistedKey));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_EQ(restart().sessionCookie()->value(), QByteArray("signed-in"));
}

// The store held, as a locked one whose unlock prompt is open: a copy written meanwhile outlives
// its wait, and the sign-out's removal fails at once. Once the store answers, the copy it writes
// late is removed after it: the ended session's cookies are not left.
TEST_F(CookieStoreTest, ACopyTheStoreWritesLateAfterASignOutIsRemoved) {
    SecretStore::setAnswerTimeoutMs(300);
    CookieStore &store = CookieStore::shared(); // its copy read (none) before the store holds
    secrets->hold();
    store.store({cookie("reveziz_session", "ended", QString())}, site);
    // A call waited for: by its end, the copy's write has outlived its wait too.
    EXPECT_EQ(secrets->read(QStringLiteral("other")).status, SecretStore::ReadStatus::Failed);
    store.clear();
    EXPECT_FALSE(secrets->contains(CookieStore::persistedKey));
    secrets->answer();
    EXPECT_EQ(secrets->writeCount, 1); // the copy, written late
    EXPECT_TRUE(waitUntil([&] { return !secrets->contains(CookieStore::persistedKey); }));
    EXPECT_FALSE(restart().hasSession());
}

TEST(CookieStorePersistence, TheCopyIsReadInTheBackgroundAndOnlyIntoTheStoreItWasReadFor) {
    auto deferred = std::make_shared<DeferredSecretStore>();
    SecretStore::setShared(deferred);
    const auto persist = [&](const QByteArray &value) {
        QNetworkCookie session("reveziz_session", value);
        session.setDomain(QStringLiteral("127.0.0.1"));
        session.setPath(QStringLiteral("/"));
        deferred->memory.write(CookieStore::persistedKey, CookieStore::serialise({session}));
    };
    const auto sessionValue = [&] { return CookieStore::shared().sessionCookie()->value(); };

    // Read without waiting: nothing is made until the store answers.
    persist("first");
    CookieStore::resetShared();
    int done = 0;
    CookieStore::restoreSharedInBackground([&] { ++done; });
    EXPECT_EQ(done, 0);
    ASSERT_EQ(deferred->pending.size(), 1);
    deferred->finishOne();
    EXPECT_EQ(done, 1);
    const int reads = deferred->readsAsked;
    EXPECT_EQ(sessionValue(), QByteArray("first"));
    EXPECT_EQ(deferred->readsAsked, reads);

    // An answer for a store that was dropped meanwhile is not applied to the next one.
    CookieStore::resetShared();
    CookieStore::restoreSharedInBackground([&] { ++done; });
    CookieStore::resetShared();
    persist("second");
    deferred->finishOne();
    EXPECT_EQ(done, 2);
    EXPECT_EQ(sessionValue(), QByteArray("second"));

    // With the store made already, nothing is read and the caller is told on the event loop.
    CookieStore::restoreSharedInBackground([&] { ++done; });
    EXPECT_TRUE(deferred->pending.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return done == 3; }));
    CookieStore::resetShared();
}

// The same late copy, with the process gone before the store answered: a sign-out while the store
// holds, then the next start, its store answering before or after that start reads the copy, and
// reading it at once or in the background. The ended session is restored by no start, and once
// the store has answered, nothing of it is left there.
TEST_F(CookieStoreTest, ACopyASignOutCouldNotRemoveIsNeverRestoredAtTheNextStart) {
    SecretStore::setAnswerTimeoutMs(300);
    for (const bool answeredBeforeTheStart : {false, true}) {
        for (const bool inTheBackground : {false, true}) {
            SCOPED_TRACE(std::string(answeredBeforeTheStart ? "answered before" : "answered after") +
                         " the next start; read " + (inTheBackground ? "in the background" : "at once"));
            secrets = std::make_shared<MemorySecretStore>();
            SecretStore::setShared(secrets);
            CookieStore &store = restart();
            secrets->hold();
            store.store({cookie("reveziz_session", "ended", QString())}, site);
            EXPECT_EQ(secrets->read(QStringLiteral("other")).status, SecretStore::ReadStatus::Failed);
            store.clear();

            // The process ends with the store still holding the copy's write.
            CookieStore::resetShared();
            if (answeredBeforeTheStart) {
                secrets->answer();
                ASSERT_TRUE(secrets->contains(CookieStore::persistedKey)); // written late
            }
            if (inTheBackground) {
                bool made = false;
                CookieStore::restoreSharedInBackground([&] { made = true; });
                ASSERT_TRUE(waitUntil([&] { return made; }));
            }
            CookieStore &next = CookieStore::shared();
            EXPECT_FALSE(next.hasSession());
            if (!answeredBeforeTheStart)
                secrets->answer();
            EXPECT_TRUE(waitUntil([&] { return !secrets->contains(CookieStore::persistedKey); }));
            EXPECT_FALSE(next.hasSession());
            EXPECT_FALSE(restart().hasSession());

            // A session signed in after that is kept again.
            CookieStore::shared().store({cookie("reveziz_session", "next", QString())}, site);
            ASSERT_TRUE(waitUntil([&] { return secrets->contains(CookieStore::persistedKey); }));
            EXPECT_EQ(restart().sessionCookie()->value(), QByteArray("next"));
        }
    }
}
