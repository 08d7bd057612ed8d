#include "Networking/AuthTokenStore.h"

#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"
#include "Utilities/KeychainStore.h"

#include <QTimer>

#include <utility>

namespace AuthTokenStore {

namespace {

bool s_loaded = false;
std::optional<QString> s_token;
// Counts the changes of the in-memory copy, so that a reading started before one is dropped.
int s_changes = 0;
// A read of the store was not answered since the copy last changed; and a reading is asked for
// once the store answers.
bool s_missed = false;
bool s_readOnceAnswered = false;

QString accountName() {
    return QString::fromLatin1(account);
}

std::optional<QString> legacyToken() {
    const QVariant value = UserDefaults::standard().value(QString::fromLatin1(legacyDefaultsKey));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void removeLegacyToken() {
    UserDefaults::standard().remove(QString::fromLatin1(legacyDefaultsKey));
}

bool stale() {
    return UserDefaults::standard().boolean(QString::fromLatin1(staleDefaultsKey), false);
}

void setStale(bool value) {
    if (value == stale())
        return;
    if (value)
        UserDefaults::standard().setValue(QString::fromLatin1(staleDefaultsKey), true);
    else
        UserDefaults::standard().remove(QString::fromLatin1(staleDefaultsKey));
    UserDefaults::standard().sync();
}

void removeStale();

// The store's token is not to be used: it is removed once the store answers the calls it held.
void removeStaleOnceAnswered() {
    setStale(true);
    // One rule for both stores: the cookie copy may hold the same session, or the one before.
    CookieStore::keepForThisRunOnly();
    SecretStore::shared().whenAnswered(removeStale);
}

// Removes the token the store may hold though it is not to be used; asked again once the store
// answers, when it does not now.
void removeStale() {
    if (!stale())
        return;
    const int rounds = SecretStore::shared().answeredRounds();
    SecretStore::shared().removeAsync(accountName(), [rounds](bool removed) {
        if (removed)
            setStale(false);
        else if (stale())
            SecretStore::shared().askAgainOnceAnswered(rounds, removeStale);
    });
}

void takeReading(const SecretStore::ReadResult &result, int changes);

// After a read the store did not answer: once it answers the calls it held, the token is read
// again (a store that refused at once holds nothing: the next use asks it then).
void readOnceAnswered() {
    if (s_readOnceAnswered)
        return;
    const int changes = s_changes;
    s_readOnceAnswered = SecretStore::shared().whenAnswered([changes] {
        s_readOnceAnswered = false;
        if (s_loaded || changes != s_changes)
            return;
        SecretStore::shared().readAsync(accountName(), [changes](const SecretStore::ReadResult &result) {
            takeReading(result, changes);
        });
    });
}

// Notes what a read found: the store's answer is kept (and told, when an earlier read was not
// answered); no answer is noted, and the store read again once it answers.
void noteReading(std::optional<QString> token, bool answered) {
    if (!answered) {
        s_missed = true;
        readOnceAnswered();
        return;
    }
    s_token = std::move(token);
    s_loaded = true;
    if (std::exchange(s_missed, false))
        QTimer::singleShot(0, &AuthTokenWatch::shared(), [] { emit AuthTokenWatch::shared().knownLate(); });
}

// A reading without waiting, dropped when the copy changed since it was asked for.
void takeReading(const SecretStore::ReadResult &result, int changes) {
    if (s_loaded || changes != s_changes)
        return;
    bool answered = false;
    std::optional<QString> token = KeychainStore::decoded(result, &answered);
    noteReading(std::move(token), answered);
}

} // namespace

std::optional<QString> token() {
    if (const std::optional<QString> legacy = legacyToken()) {
        if (KeychainStore::set(*legacy, accountName()))
            removeLegacyToken();
        s_token = legacy;
        s_loaded = true;
        return legacy;
    }
    if (!s_loaded && stale()) {
        // What the store holds belongs to a session that ended, or was to end with its run.
        s_token.reset();
        s_loaded = true;
        if (KeychainStore::remove(accountName()))
            setStale(false);
        else
            SecretStore::shared().whenAnswered(removeStale);
        return s_token;
    }
    if (!s_loaded) {
        bool answered = false;
        std::optional<QString> read = KeychainStore::read(accountName(), &answered);
        // Only an answer of the store is kept: after a failed read (the store locked, or not
        // up yet at start) the next request asks again instead of going out signed out.
        noteReading(std::move(read), answered);
    }
    return s_token;
}

bool known() {
    return s_loaded;
}

void preload(std::function<void()> done) {
    if (s_loaded || legacyToken()) {
        QTimer::singleShot(0, std::move(done));
        return;
    }
    if (stale()) {
        s_token.reset();
        s_loaded = true;
        removeStale();
        QTimer::singleShot(0, std::move(done));
        return;
    }
    const int changes = s_changes;
    SecretStore::shared().readAsync(accountName(),
                                    [changes, done = std::move(done)](const SecretStore::ReadResult &result) {
                                        takeReading(result, changes);
                                        if (done)
                                            done();
                                    });
}

bool save(const QString &token) {
    ++s_changes;
    s_missed = false;
    s_token = token;
    s_loaded = true;
    // A new session: an answer to a call sent before it (another account's, held while this one
    // signed in) stores no cookie over this one's.
    CookieStore::beginSession();
    const bool kept = KeychainStore::set(token, accountName());
    if (kept) {
        removeLegacyToken();
        // Replaced: no other token is left there.
        setStale(false);
        CookieStore::keepCopies();
    } else {
        // The write may still be done, late, when the store answers: the session is kept for
        // this run only, so its token is not left there, nor one of a session before it.
        removeStaleOnceAnswered();
    }
    return kept;
}

bool clear() {
    ++s_changes;
    s_missed = false;
    s_token.reset();
    s_loaded = true;
    removeLegacyToken();
    const bool removed = KeychainStore::remove(accountName());
    if (removed)
        setStale(false);
    else
        removeStaleOnceAnswered(); // and, should it never answer in this run, at the next start
    return removed;
}

void forgetSessionCopy() {
    ++s_changes;
    s_missed = false;
    s_readOnceAnswered = false;
    s_token.reset();
    s_loaded = false;
}

} // namespace AuthTokenStore

AuthTokenWatch &AuthTokenWatch::shared() {
    // Lives as long as the process, as the token does.
    static AuthTokenWatch *watch = new AuthTokenWatch();
    return *watch;
}
