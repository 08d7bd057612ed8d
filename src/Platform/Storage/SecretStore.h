#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Secrets of this user kept by the desktop (the Secret Service). One item per
// key under one fixed service name. Never falls back to a plain-text copy.
//
// The real store is asynchronous underneath; the synchronous calls wait for
// their job in a local event loop, so call them from the main thread (or a
// thread with an event loop) and expect other events to be processed meanwhile.
//
// A locked store may not answer at all (its unlock prompt unanswered, or no
// prompt possible): every call waits at most answerTimeoutMs(), then counts as
// failed. While a call that timed out is still unanswered, further calls fail
// at once instead of waiting again (and are not done); once it is answered (the
// store unlocked), calls go through again. A call that timed out may still be
// done then, late: whenAnswered() tells its caller when to look again.
class SecretStore {
public:
    enum class ReadStatus { Found, NotFound, Failed };
    struct ReadResult {
        ReadStatus status = ReadStatus::NotFound;
        QByteArray data;
    };
    using Done = std::function<void(bool ok)>;
    using ReadDone = std::function<void(ReadResult result)>;

    virtual ~SecretStore() = default;

    virtual ReadResult read(const QString &key) = 0;
    // Replaces the item's value; true when it was written.
    virtual bool write(const QString &key, const QByteArray &data) = 0;
    // True when no such item remains (removing a missing item succeeds).
    virtual bool remove(const QString &key) = 0;
    // Non-blocking forms; `done` runs on the calling thread once finished, never before the
    // call returns.
    virtual void writeAsync(const QString &key, const QByteArray &data, Done done) = 0;
    virtual void removeAsync(const QString &key, Done done) = 0;
    // A store that answers at once may keep this form: it reads, then reports on the event loop.
    virtual void readAsync(const QString &key, ReadDone done);
    // While calls that outlived their wait are still unanswered: runs `then` on the calling
    // thread once the store has answered them all (what they wrote or removed is done by then),
    // and returns true. False when none is left unanswered; `then` is dropped.
    virtual bool whenAnswered(std::function<void()> then);
    // How often the store has answered every call that outlived its wait: a count that grows.
    virtual int answeredRounds() const;
    // For a call that failed, made when answeredRounds() was `rounds`: runs `again` on the event
    // loop when the store has answered all it held since (the call failed at once for them), or
    // else once it does (whenAnswered). False when it holds nothing: the store refused the call,
    // and `again` is dropped.
    bool askAgainOnceAnswered(int rounds, std::function<void()> again);

    // The keychain service name the items are filed under.
    static QString serviceName();

    // Whether a lookup that found nothing, or a removal, tells that the item is missing: not where
    // the collection is locked (its unlock prompt declined, or none could be shown), since a
    // locked collection finds nothing, removes nothing, and says no more. Such a call counts as
    // not answered (a read fails, a removal removed nothing), so a session is never taken as gone
    // for it.
    static bool missingUnlessLocked(bool collectionLocked) { return !collectionLocked; }

    // The longest wait for the store's answer (10 s unless changed; tests shorten it).
    static int answerTimeoutMs();
    static void setAnswerTimeoutMs(int ms);

    // The store in use: the one given to setShared(), else the system store (see
    // setSystemStore), else, in a process that has none, a store where every call fails.
    static SecretStore &shared();
    // Replaces the store in use (tests install a MemorySecretStore). Passing
    // nullptr restores the system store.
    static void setShared(std::shared_ptr<SecretStore> store);

    // Makes the system store when the store in use is first asked for. The application installs
    // the desktop's Secret Service (KeychainSecretStore) at start; this library does not link it.
    using Factory = std::function<std::shared_ptr<SecretStore>()>;
    static void setSystemStore(Factory make);
};

// The desktop's Secret Service, through QtKeychain (built with the application, not with the
// download manager's library).
class KeychainSecretStore final : public SecretStore {
public:
    ReadResult read(const QString &key) override;
    void readAsync(const QString &key, ReadDone done) override;
    bool write(const QString &key, const QByteArray &data) override;
    bool remove(const QString &key) override;
    void writeAsync(const QString &key, const QByteArray &data, Done done) override;
    void removeAsync(const QString &key, Done done) override;
    bool whenAnswered(std::function<void()> then) override;
    int answeredRounds() const override;
};

// An in-memory store for tests; can be told to fail, or to not answer at all as a locked
// store does (`unanswering`: every call waits answerTimeoutMs(), then fails; `holding`: the
// same, but each call is kept as the desktop's store keeps it, and done late by answer()).
class MemorySecretStore final : public SecretStore {
public:
    MemorySecretStore();
    ~MemorySecretStore() override;
    ReadResult read(const QString &key) override;
    void readAsync(const QString &key, ReadDone done) override;
    bool write(const QString &key, const QByteArray &data) override;
    bool remove(const QString &key) override;
    void writeAsync(const QString &key, const QByteArray &data, Done done) override;
    void removeAsync(const QString &key, Done done) override;
    bool whenAnswered(std::function<void()> then) override;
    int answeredRounds() const override;

    // Holds every call from now on, as a locked store whose unlock prompt is open: each fails
    // once it has waited answerTimeoutMs(), while it stays in the store's queue; once one did,
    // later calls fail at once and are not kept. answer() does the calls kept, in order.
    void hold();
    void answer();

    bool contains(const QString &key) const { return m_items.contains(key); }
    QByteArray value(const QString &key) const { return m_items.value(key); }

    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    bool unanswering = false;
    // A locked keyring whose unlock prompt is declined: its lookups find nothing and its removals
    // remove nothing, answered at once, while it says its collection is locked.
    bool lockedDeclined = false;
    int writeCount = 0;

    struct Held;

private:
    // Keeps a call while the store holds; `report` runs with whether it was done once it was,
    // or with false once it outlived its wait or at once. False when the store does not hold.
    bool held(std::function<bool()> job, std::function<void(bool)> report);
    // A call of the synchronous form waited for while the store holds.
    std::optional<bool> heldAndWaited(std::function<bool()> job);

    QHash<QString, QByteArray> m_items;
    std::shared_ptr<Held> m_held;
};
