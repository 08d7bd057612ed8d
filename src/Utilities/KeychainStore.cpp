#include "Utilities/KeychainStore.h"

#include "Networking/CookieStore.h"
#include "Platform/Storage/SecretStore.h"
#include "Platform/Storage/UserDefaults.h"

#include <QStringDecoder>
#include <QTimer>

namespace KeychainStore {

namespace {
// The item's value, or absent when it is missing or not UTF-8; `answered` tells whether the
// store answered at all (a locked or unreachable store does not).
std::optional<QString> decoded(const SecretStore::ReadResult &result, bool *answered) {
    if (answered)
        *answered = result.status != SecretStore::ReadStatus::Failed;
    if (result.status != SecretStore::ReadStatus::Found)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(result.data);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> read(const QString &account, bool *answered) {
    return decoded(SecretStore::shared().read(account), answered);
}
} // namespace

std::optional<QString> get(const QString &account) {
    return read(account, nullptr);
}

bool set(const QString &value, const QString &account) {
    // The secret store replaces an existing item's value.
    return SecretStore::shared().write(account, value.toUtf8());
}

bool remove(const QString &account) {
    return SecretStore::shared().remove(account);
}

} // namespace KeychainStore

namespace AuthTokenStore {

namespace {

bool s_loaded = false;
std::optional<QString> s_token;
// Counts the changes of the in-memory copy, so that a reading started before one is dropped.
int s_changes = 0;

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
        s_token = KeychainStore::read(accountName(), &answered);
        // Only an answer of the store is kept: after a failed read (the store locked, or not
        // up yet at start) the next request asks again instead of going out signed out.
        s_loaded = answered;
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
    SecretStore::shared().readAsync(
        accountName(), [changes, done = std::move(done)](const SecretStore::ReadResult &result) {
            bool answered = false;
            std::optional<QString> token = KeychainStore::decoded(result, &answered);
            if (!s_loaded && answered && changes == s_changes) {
                s_token = std::move(token);
                s_loaded = true;
            }
            if (done)
                done();
        });
}

bool save(const QString &token) {
    ++s_changes;
    s_token = token;
    s_loaded = true;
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
    s_token.reset();
    s_loaded = false;
}

} // namespace AuthTokenStore
