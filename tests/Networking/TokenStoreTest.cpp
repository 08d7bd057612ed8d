#include "Networking/AuthTokenStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Utilities/KeychainStore.h"

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

class TokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SecretStore::setShared(secrets);
        UserDefaults::standard().remove(QStringLiteral("auth_token"));
        AuthTokenStore::forgetSessionCopy();
    }
    void TearDown() override { AuthTokenStore::forgetSessionCopy(); }

    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    const QString account = QStringLiteral("reveziz.auth_token");
};

} // namespace

TEST_F(TokenStoreTest, KeychainStoreReadsWritesAndRemovesText) {
    EXPECT_FALSE(KeychainStore::get(account).has_value());
    EXPECT_TRUE(KeychainStore::set(QStringLiteral("first"), account));
    EXPECT_TRUE(KeychainStore::set(QStringLiteral("second"), account));
    EXPECT_EQ(KeychainStore::get(account), QStringLiteral("second"));
    EXPECT_TRUE(KeychainStore::set(QString(), account));
    EXPECT_EQ(KeychainStore::get(account), QString());
    EXPECT_TRUE(KeychainStore::remove(account));
    EXPECT_TRUE(KeychainStore::remove(account)); // a missing item counts as removed
    EXPECT_FALSE(KeychainStore::get(account).has_value());

    secrets->write(account, QByteArray("\xff\xfe", 2));
    EXPECT_FALSE(KeychainStore::get(account).has_value()); // not UTF-8

    secrets->failWrites = true;
    EXPECT_FALSE(KeychainStore::set(QStringLiteral("x"), account));
}

TEST_F(TokenStoreTest, NoTokenAnywhereReadsAsAbsent) {
    EXPECT_FALSE(AuthTokenStore::token().has_value());
}

TEST_F(TokenStoreTest, LegacyTokenMovesIntoTheSecretStore) {
    // A different token in the secret store loses to the legacy one.
    secrets->write(account, "older");
    UserDefaults::standard().setValue(QStringLiteral("auth_token"), QStringLiteral("legacy"));
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("legacy"));
    EXPECT_EQ(secrets->value(account), QByteArray("legacy"));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("auth_token")));

    AuthTokenStore::forgetSessionCopy();
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("legacy"));
}

TEST_F(TokenStoreTest, EmptyLegacyTokenIsMigratedToo) {
    UserDefaults::standard().setValue(QStringLiteral("auth_token"), QString());
    EXPECT_EQ(AuthTokenStore::token(), QString());
    EXPECT_TRUE(secrets->contains(account));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("auth_token")));
}

TEST_F(TokenStoreTest, LegacyTokenStaysWhenTheSecretStoreRefusesIt) {
    secrets->failWrites = true;
    UserDefaults::standard().setValue(QStringLiteral("auth_token"), QStringLiteral("legacy"));
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("legacy"));
    EXPECT_TRUE(UserDefaults::standard().contains(QStringLiteral("auth_token")));

    secrets->failWrites = false;
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("legacy"));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("auth_token")));
}

TEST_F(TokenStoreTest, SaveReportsWhetherTheTokenWasKept) {
    UserDefaults::standard().setValue(QStringLiteral("auth_token"), QStringLiteral("legacy"));
    secrets->failWrites = true;
    EXPECT_FALSE(AuthTokenStore::save(QStringLiteral("fresh")));
    // Kept in memory for this session; the legacy key is not dropped.
    EXPECT_TRUE(UserDefaults::standard().contains(QStringLiteral("auth_token")));
    UserDefaults::standard().remove(QStringLiteral("auth_token"));
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("fresh"));
    EXPECT_FALSE(secrets->contains(account));

    secrets->failWrites = false;
    UserDefaults::standard().setValue(QStringLiteral("auth_token"), QStringLiteral("legacy"));
    EXPECT_TRUE(AuthTokenStore::save(QStringLiteral("fresh")));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("auth_token")));
    AuthTokenStore::forgetSessionCopy();
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("fresh"));
}

TEST_F(TokenStoreTest, ClearForgetsTheTokenEverywhere) {
    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("t")));
    UserDefaults::standard().setValue(QStringLiteral("auth_token"), QStringLiteral("legacy"));
    EXPECT_TRUE(AuthTokenStore::clear());
    EXPECT_FALSE(AuthTokenStore::token().has_value());
    EXPECT_FALSE(secrets->contains(account));
    EXPECT_FALSE(UserDefaults::standard().contains(QStringLiteral("auth_token")));

    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("t")));
    secrets->failRemoves = true;
    EXPECT_FALSE(AuthTokenStore::clear());
}

TEST_F(TokenStoreTest, AFailedReadIsNotKeptForTheSession) {
    secrets->write(account, "tok");
    secrets->failReads = true; // locked or not up yet
    EXPECT_FALSE(AuthTokenStore::token().has_value());
    secrets->failReads = false;
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("tok"));

    // An answer is kept, an empty one included: no item means no token until one is saved.
    AuthTokenStore::forgetSessionCopy();
    secrets->remove(account);
    EXPECT_FALSE(AuthTokenStore::token().has_value());
    secrets->write(account, "elsewhere");
    EXPECT_FALSE(AuthTokenStore::token().has_value());
}

TEST_F(TokenStoreTest, PreloadReadsTheTokenWithoutWaitingAndYieldsToNewerChanges) {
    // The store holds the token; the preload fills the session copy, so the next read asks no more.
    secrets->write(account, "stored");
    bool done = false;
    AuthTokenStore::preload([&] { done = true; });
    EXPECT_FALSE(done); // told on the event loop, never within the call
    ASSERT_TRUE(waitUntil([&] { return done; }));
    secrets->failReads = true;
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("stored"));

    // A token saved while the reading was under way wins over what the reading found.
    AuthTokenStore::forgetSessionCopy();
    secrets->failReads = false;
    done = false;
    AuthTokenStore::preload([&] { done = true; });
    ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("newer")));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("newer"));

    // A store that does not answer leaves nothing behind: the next read asks it again.
    AuthTokenStore::forgetSessionCopy();
    secrets->failReads = true;
    done = false;
    AuthTokenStore::preload([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    secrets->failReads = false;
    EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("newer"));
}

// A sign-out whose removal the secret store did not take, the process ended before the store
// answered: the next start uses no token the store holds, by either read, and removes it; a token
// saved after that is used again.
TEST_F(TokenStoreTest, ATokenASignOutCouldNotRemoveIsRemovedAtTheNextStart) {
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "preload" : "read");
        ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("ended")));
        secrets->failRemoves = true;
        EXPECT_FALSE(AuthTokenStore::clear());
        EXPECT_TRUE(secrets->contains(account));

        // The next start, the store taking removals again.
        AuthTokenStore::forgetSessionCopy();
        secrets->failRemoves = false;
        if (preloaded) {
            bool done = false;
            AuthTokenStore::preload([&] { done = true; });
            ASSERT_TRUE(waitUntil([&] { return done && !secrets->contains(account); }));
        }
        EXPECT_FALSE(AuthTokenStore::token().has_value());
        EXPECT_FALSE(secrets->contains(account));

        ASSERT_TRUE(AuthTokenStore::save(QStringLiteral("next")));
        AuthTokenStore::forgetSessionCopy();
        EXPECT_EQ(AuthTokenStore::token(), QStringLiteral("next"));
        ASSERT_TRUE(AuthTokenStore::clear());
        AuthTokenStore::forgetSessionCopy();
    }
}
