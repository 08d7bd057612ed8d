/*
 * Holds the process-wide choice of secret store and the parts shared by its implementations, a
 * fallback that refuses every call, and an in-memory store that can imitate a locked one. shared()
 * makes the store in use on demand, from the installed factory or else the fallback. While the
 * in-memory store holds, its calls become jobs in a queue: each is reported as failed when its
 * timer runs out, yet stays queued until answer() does it. A count of such late calls makes
 * further ones fail at once, and a count of finished rounds lets askAgainOnceAnswered() tell
 * whether a retry is due.
 */
#include "Platform/Storage/SecretStore.h"

#include <QEventLoop>
#include <QMutex>
#include <QTimer>

#include <utility>

namespace {

// Guards s_shared and s_system.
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
    // Reports from the event loop, so the callback does not run before the asynchronous call has
    // returned. An empty callback is allowed.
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
    // The factory runs with the mutex locked, so it must not call shared(), setShared() or
    // setSystemStore(): QMutex is not recursive by default and would deadlock. It must return a
    // store, as the result is dereferenced.
    if (!s_shared)
        s_shared = s_system ? s_system() : std::make_shared<UnavailableSecretStore>();
    return *s_shared;
}

void SecretStore::setShared(std::shared_ptr<SecretStore> store) {
    QMutexLocker lock(&s_mutex);
    s_shared = std::move(store);
}

// Does not touch a store already in use; the new factory counts when shared() next finds none, at
// first use or after setShared(nullptr).
void SecretStore::setSystemStore(Factory make) {
    QMutexLocker lock(&s_mutex);
    s_system = std::move(make);
}

void SecretStore::readAsync(const QString &key, ReadDone done) {
    // The capture runs read() now, before this function returns; only the report is put off to the
    // event loop.
    QTimer::singleShot(0, [result = read(key), done = std::move(done)] {
        if (done)
            done(result);
    });
}

bool SecretStore::whenAnswered(std::function<void()>) {
    return false;
}

int SecretStore::answeredRounds() const {
    return 0;
}

bool SecretStore::askAgainOnceAnswered(int rounds, std::function<void()> again) {
    // A changed count means that a round ended between the failed call and this one, so waiting
    // for another could last forever; the retry is queued at once.
    if (answeredRounds() != rounds) {
        QTimer::singleShot(0, std::move(again));
        return true;
    }
    return whenAnswered(std::move(again));
}

namespace {
// The wait a store that does not answer makes its caller go through.
void waitUnanswered() {
    QEventLoop loop;
    QTimer::singleShot(SecretStore::answerTimeoutMs(), &loop, &QEventLoop::quit);
    // Timers and other events still run during the wait, but user input is left queued so that the
    // user cannot start something new in the middle of a call.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
} // namespace

// The calls a holding store keeps, in order, and those of them that outlived their wait.
struct MemorySecretStore::Held {
    struct Call {
        std::function<bool()> job;
        std::function<void(bool)> report;
        // Whichever comes first, the timer or answer(), sets this, so the caller is told once.
        bool reported = false;
        bool outlived = false;
    };
    bool holding = false;
    QList<std::shared_ptr<Call>> calls;
    // Calls whose wait ran out and whose job has not been done yet; above zero, held() keeps no
    // further calls.
    int unanswered = 0;
    int rounds = 0;
    QList<std::function<void()>> whenAnswered;
};

MemorySecretStore::MemorySecretStore()
    : m_held(std::make_shared<Held>()) {}

MemorySecretStore::~MemorySecretStore() = default;

void MemorySecretStore::hold() {
    m_held->holding = true;
}

void MemorySecretStore::answer() {
    const std::shared_ptr<Held> held = m_held;
    // Cleared before the jobs run, because they call read(), write() or remove() again and would
    // otherwise be held a second time.
    held->holding = false;
    bool late = false;
    for (const std::shared_ptr<Held::Call> &call : std::exchange(held->calls, {})) {
        const bool done = call->job();
        if (call->outlived) {
            late = true;
            --held->unanswered;
        }
        // A call that already timed out has its job done here but is not reported again; one still
        // within its wait gets the real result, and its timer later finds it reported.
        if (!std::exchange(call->reported, true) && call->report)
            call->report(done);
    }
    // Only calls that outlived their wait make a round: if all were answered in time, nobody was
    // told of a failure to retry.
    if (!late || held->unanswered != 0)
        return;
    // Raised before the callbacks so that they see the new count. The list is taken out first,
    // which lets a callback register again without disturbing the loop.
    ++held->rounds;
    for (const std::function<void()> &then : std::exchange(held->whenAnswered, {}))
        then();
}

int MemorySecretStore::answeredRounds() const {
    return m_held->rounds;
}

bool MemorySecretStore::whenAnswered(std::function<void()> then) {
    if (m_held->unanswered == 0)
        return false;
    m_held->whenAnswered.append(std::move(then));
    return true;
}

bool MemorySecretStore::held(std::function<bool()> job, std::function<void(bool)> report) {
    const std::shared_ptr<Held> held = m_held;
    if (!held->holding)
        return false;
    if (held->unanswered > 0) {
        // Fails on the event loop without keeping the job, so answer() will not do it later.
        QTimer::singleShot(0, [report = std::move(report)] {
            if (report)
                report(false);
        });
        return true;
    }
    auto call = std::make_shared<Held::Call>(Held::Call{std::move(job), std::move(report)});
    held->calls.append(call);
    // The weak pointer lets the store's state go before the timer fires; then nothing is reported.
    QTimer::singleShot(answerTimeoutMs(), [weak = std::weak_ptr<Held>(held), call] {
        const std::shared_ptr<Held> held = weak.lock();
        if (!held || call->reported)
            return;
        call->reported = true;
        call->outlived = true;
        ++held->unanswered;
        if (call->report)
            call->report(false);
    });
    return true;
}

std::optional<bool> MemorySecretStore::heldAndWaited(std::function<bool()> job) {
    std::optional<bool> got;
    QEventLoop loop;
    // The report comes from a timer or from answer(), so after the loop below has started; a
    // quit() before exec() would be lost. An absent result means that the store was not holding
    // and the job was dropped.
    if (!held(std::move(job), [&](bool done) {
            got = done;
            loop.quit();
        }))
        return std::nullopt;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return got;
}

SecretStore::ReadResult MemorySecretStore::read(const QString &key) {
    if (m_held->holding) {
        // Shared with the job because answer() may run it long after this call timed out and
        // returned. The job's true means that the store answered, even if the key was not found.
        auto result = std::make_shared<ReadResult>();
        return heldAndWaited([this, key, result] {
                   *result = read(key);
                   return true;
               }).value_or(false)
                   ? *result
                   : ReadResult{ReadStatus::Failed, {}};
    }
    if (unanswering) {
        waitUnanswered();
        return {ReadStatus::Failed, {}};
    }
    if (failReads)
        return {ReadStatus::Failed, {}};
    // missingUnlessLocked(true) is false, so this gives Failed: a locked store's empty lookup must
    // not pass for a missing item.
    if (lockedDeclined) // the lookup found nothing, in a collection that says it is locked
        return {missingUnlessLocked(true) ? ReadStatus::NotFound : ReadStatus::Failed, {}};
    const auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return {ReadStatus::NotFound, {}};
    return {ReadStatus::Found, *it};
}

void MemorySecretStore::readAsync(const QString &key, ReadDone done) {
    auto result = std::make_shared<ReadResult>();
    if (held(
            [this, key, result] {
                *result = read(key);
                return true;
            },
            [result, done](bool answered) {
                if (done)
                    done(answered ? *result : ReadResult{ReadStatus::Failed, {}});
            }))
        return;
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
    if (m_held->holding)
        return heldAndWaited([this, key, data] { return write(key, data); }).value_or(false);
    if (unanswering) {
        waitUnanswered();
        return false;
    }
    if (failWrites || lockedDeclined)
        return false;
    // Counts writes that were stored, not attempts.
    ++writeCount;
    m_items.insert(key, data);
    return true;
}

bool MemorySecretStore::remove(const QString &key) {
    if (m_held->holding)
        return heldAndWaited([this, key] { return remove(key); }).value_or(false);
    if (unanswering) {
        waitUnanswered();
        return false;
    }
    if (failRemoves)
        return false;
    // Reports false, unlike the removal of a missing key from an open store, which succeeds below.
    if (lockedDeclined) // nothing found to remove, in a collection that says it is locked
        return missingUnlessLocked(true);
    m_items.remove(key);
    return true;
}

void MemorySecretStore::writeAsync(const QString &key, const QByteArray &data, Done done) {
    // The callback is copied, not moved, since it is still needed below when the store is not
    // holding.
    if (held([this, key, data] { return write(key, data); }, done))
        return;
    if (unanswering) {
        QTimer::singleShot(answerTimeoutMs(), [done = std::move(done)] {
            if (done)
                done(false);
        });
        return;
    }
    const bool ok = write(key, data);
    if (done)
        done(ok);
}

void MemorySecretStore::removeAsync(const QString &key, Done done) {
    if (held([this, key] { return remove(key); }, done))
        return;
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
