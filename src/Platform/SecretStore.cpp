/*
 * Hands out one process-wide store of secrets, built on first use by a registered factory or, when
 * none is set, replaced by one that refuses each call. The store and its factory share a mutex,
 * and a factory counts only if it is set before the store is built. An in-memory store is here
 * too, with switches that make its calls fail or stay unanswered until the timeout has passed.
 */
#include "Platform/SecretStore.h"

#include <QEventLoop>
#include <QMutex>
#include <QTimer>

#include <utility>

namespace {

QMutex s_mutex;
std::shared_ptr<SecretStore> s_shared;
SecretStore::Factory s_system;
int s_answerTimeoutMs = 10000;

// The store of a process that has no desktop store: nothing is kept, every call fails at once.
class UnavailableSecretStore final : public SecretStore {
public:
    ReadResult read(const QString &) override { return {ReadStatus::Failed, {}}; }
    bool write(const QString &, const QByteArray &) override { return false; }
    bool remove(const QString &) override { return false; }
    void writeAsync(const QString &, const QByteArray &, Done done) override { fail(std::move(done)); }
    void removeAsync(const QString &, Done done) override { fail(std::move(done)); }

private:
    static void fail(Done done) {
        if (done)
            QTimer::singleShot(0, [done = std::move(done)] { done(false); });
    }
};

} // namespace

QString SecretStore::serviceName() {
    return QStringLiteral("ir.reveziz.desktop.app.credentials");
}

int SecretStore::answerTimeoutMs() {
    return s_answerTimeoutMs;
}

void SecretStore::setAnswerTimeoutMs(int ms) {
    s_answerTimeoutMs = ms;
}

SecretStore &SecretStore::shared() {
    QMutexLocker lock(&s_mutex);
    // The lock is held while the factory runs, so two threads cannot build two stores. The mutex
    // is not recursive: a factory that calls shared(), setShared() or setSystemStore() would
    // deadlock.
    if (!s_shared)
        s_shared = s_system ? s_system() : std::make_shared<UnavailableSecretStore>();
    return *s_shared;
}

// A null store makes the next shared() build one again with the current factory.
void SecretStore::setShared(std::shared_ptr<SecretStore> store) {
    QMutexLocker lock(&s_mutex);
    s_shared = std::move(store);
}

void SecretStore::setSystemStore(Factory make) {
    QMutexLocker lock(&s_mutex);
    s_system = std::move(make);
}

void SecretStore::readAsync(const QString &key, ReadDone done) {
    // The read itself happens here, while the lambda is being built, so a slow read blocks the
    // caller; only the delivery waits for the event loop.
    QTimer::singleShot(0, [result = read(key), done = std::move(done)] {
        if (done)
            done(result);
    });
}

namespace {
// The wait a store that does not answer makes its caller go through.
void waitUnanswered() {
    QEventLoop loop;
    QTimer::singleShot(SecretStore::answerTimeoutMs(), &loop, &QEventLoop::quit);
    // Timers and other events still run during the wait, but user input is held back, so a click
    // cannot start another action inside the blocked call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

SecretStore::ReadResult MemorySecretStore::read(const QString &key) {
    if (unanswering) {
        waitUnanswered();
        return {ReadStatus::Failed, {}};
    }
    if (failReads)
        return {ReadStatus::Failed, {}};
    const auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return {ReadStatus::NotFound, {}};
    return {ReadStatus::Found, *it};
}

void MemorySecretStore::readAsync(const QString &key, ReadDone done) {
    // The base version would call read() and block in its nested loop; a timer lets the caller go
    // on and reports the failure later.
    if (unanswering) {
        QTimer::singleShot(answerTimeoutMs(), [done = std::move(done)] {
            if (done)
                done({ReadStatus::Failed, {}});
        });
        return;
    }
    SecretStore::readAsync(key, std::move(done));
}

bool MemorySecretStore::write(const QString &key, const QByteArray &data) {
    if (unanswering) {
        waitUnanswered();
        return false;
    }
    if (failWrites)
        return false;
    ++writeCount;
    m_items.insert(key, data);
    return true;
}

bool MemorySecretStore::remove(const QString &key) {
    if (unanswering) {
        waitUnanswered();
        return false;
    }
    if (failRemoves)
        return false;
    // Removing a key that is not there counts as success as well.
    m_items.remove(key);
    return true;
}

void MemorySecretStore::writeAsync(const QString &key, const QByteArray &data, Done done) {
    if (unanswering) {
        QTimer::singleShot(answerTimeoutMs(), [done = std::move(done)] {
            if (done)
                done(false);
        });
        return;
    }
    // When the store answers, `done` runs before this call returns, unlike in readAsync().
    const bool ok = write(key, data);
    if (done)
        done(ok);
}

void MemorySecretStore::removeAsync(const QString &key, Done done) {
    if (unanswering) {
        QTimer::singleShot(answerTimeoutMs(), [done = std::move(done)] {
            if (done)
                done(false);
        });
        return;
    }
    const bool ok = remove(key);
    if (done)
        done(ok);
}
