#include "Platform/Storage/SecretStore.h"
#include "Platform/System/GLibStart.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <optional>
#include <utility>

#include <qt6keychain/keychain.h>

// Every job runs on a thread of the store's own, with an event loop: the secret service's answer
// takes several round trips, each of which would otherwise wait for the calling thread to turn its
// event loop (at start, the main thread makes the window while the first requests wait for the
// stored session). The keychain library runs its jobs one at a time from one queue, so they all
// run on that one thread. The caller hears the answer on its own thread.

namespace {

// Jobs that outlived their wait and have not been answered yet (the calling thread's count).
int s_unanswered = 0;
// What runs once they all are (see SecretStore::whenAnswered), and how often they all were.
QList<std::function<void()>> s_whenAnswered;
int s_answeredRounds = 0;
// The application has ended, and the store's thread with it: nothing is asked any more.
bool s_stopped = false;

// What a job told: its error (NoError when it succeeded) and, for a read, what it read.
struct Told {
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};
using Report = std::function<void(std::optional<Told>)>;

// The store's thread, stopped with the application. The process's other first uses of GLib are
// made before it starts (see GLibStart): the secret service library on this thread would otherwise
// make the first use of the bus's types beside the network monitor's start on the main thread.
QObject *jobsContext() {
    static QObject *context = [] {
        GLibStart::prepare();
        auto *thread = new QThread;
        thread->setObjectName(QStringLiteral("secret store"));
        auto *object = new QObject;
        object->moveToThread(thread);
        thread->start();
        qAddPostRoutine([] {
            s_stopped = true;
            QObject *context = jobsContext();
            QThread *running = context->thread();
            running->quit();
            // A job held by a store that never answers keeps the thread in the secret service
            // library's own wait: the application does not wait for it to end, and leaves it.
            if (!running->wait(QDeadlineTimer(500)))
                return;
            delete context;
            delete running;
        });
        return object;
    }();
    return context;
}

// Whether the desktop's default collection of secrets is locked, asked of the Secret Service on the
// session bus with a bound; absent when that could not be told (no such service: the keyring is
// another's, which says so in its own errors).
std::optional<bool> defaultCollectionLocked() {
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets/aliases/default"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    constexpr int boundMs = 1500;
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, boundMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// A keyring whose collection is locked finds nothing while its unlock prompt is declined (or
// cannot be shown), and says no more: a lookup tells "not found", a removal success, with the item
// still there. That is no answer about the item, and is told as a failure (a lookup did not
// answer; a removal removed nothing).
QKeychain::Error toldOf(const QKeychain::Job *job) {
    const QKeychain::Error error = job->error();
    const bool removal = qobject_cast<const QKeychain::DeletePasswordJob *>(job) != nullptr;
    if (error != QKeychain::EntryNotFound && !(removal && error == QKeychain::NoError))
        return error;
    return SecretStore::missingUnlessLocked(defaultCollectionLocked().value_or(false))
               ? error
               : QKeychain::AccessDenied;
}

template <typename JobType>
JobType *newJob(const QString &key) {
    auto *job = new JobType(SecretStore::serviceName());
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job `make` makes on the store's thread; `report` runs on the calling thread with what
// it told, or with nothing when the store did not answer within answerTimeoutMs(). The store is
// then taken as unanswering until that job ends: further jobs are not started and report nothing
// at once. Never reports before it returns; once the application has ended, never.
void ask(std::function<QKeychain::Job *()> make, Report report) {
    if (s_stopped)
        return;
    if (s_unanswered > 0) {
        QTimer::singleShot(0, [report = std::move(report)] { report(std::nullopt); });
        return;
    }
    // The wait's bound, on the calling thread; kept until the answer comes, also past the bound,
    // so that a late answer finds it.
    auto *waiting = new QTimer;
    waiting->setSingleShot(true);
    auto once = std::make_shared<Report>(std::move(report));
    QObject::connect(waiting, &QTimer::timeout, waiting, [once] {
        ++s_unanswered;
        if (auto call = std::exchange(*once, nullptr))
            call(std::nullopt);
    });
    waiting->start(SecretStore::answerTimeoutMs());
    const auto answer = [waiting, once](const Told &told) {
        const bool late = !waiting->isActive();
        if (late)
            --s_unanswered; // answered after all, too late for the caller
        else
            waiting->stop();
        waiting->deleteLater();
        if (auto call = std::exchange(*once, nullptr))
            call(told);
        if (late && s_unanswered == 0 && !s_stopped) {
            ++s_answeredRounds;
            for (const std::function<void()> &then : std::exchange(s_whenAnswered, {}))
                then();
        }
    };
    QMetaObject::invokeMethod(jobsContext(), [make = std::move(make), waiting, answer] {
        QKeychain::Job *job = make();
        QObject::connect(job, &QKeychain::Job::finished, job, [waiting, answer](QKeychain::Job *finished) {
            Told told{toldOf(finished), {}};
            if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
                told.data = read->binaryData();
            QMetaObject::invokeMethod(waiting, [answer, told] { answer(told); });
        });
        job->start();
    });
}

// ask(), waited for in a local event loop.
std::optional<Told> askAndWait(std::function<QKeychain::Job *()> make) {
    if (s_stopped || s_unanswered > 0)
        return std::nullopt;
    std::optional<std::optional<Told>> got;
    QEventLoop loop;
    ask(std::move(make), [&](std::optional<Told> told) {
        got = std::move(told);
        loop.quit();
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return got ? *got : std::nullopt;
}

SecretStore::ReadResult readResult(const std::optional<Told> &told) {
    if (told && told->error == QKeychain::NoError)
        return {SecretStore::ReadStatus::Found, told->data};
    if (told && told->error == QKeychain::EntryNotFound)
        return {SecretStore::ReadStatus::NotFound, {}};
    return {SecretStore::ReadStatus::Failed, {}};
}

bool written(const std::optional<Told> &told) {
    return told && told->error == QKeychain::NoError;
}

bool removed(const std::optional<Told> &told) {
    return told && (told->error == QKeychain::NoError || told->error == QKeychain::EntryNotFound);
}

std::function<QKeychain::Job *()> reading(const QString &key) {
    return [key] { return newJob<QKeychain::ReadPasswordJob>(key); };
}

std::function<QKeychain::Job *()> writing(const QString &key, const QByteArray &data) {
    return [key, data] {
        auto *job = newJob<QKeychain::WritePasswordJob>(key);
        job->setBinaryData(data);
        return job;
    };
}

std::function<QKeychain::Job *()> removing(const QString &key) {
    return [key] { return newJob<QKeychain::DeletePasswordJob>(key); };
}

} // namespace

SecretStore::ReadResult KeychainSecretStore::read(const QString &key) {
    return readResult(askAndWait(reading(key)));
}

void KeychainSecretStore::readAsync(const QString &key, ReadDone done) {
    ask(reading(key), [done = std::move(done)](std::optional<Told> told) {
        if (done)
            done(readResult(told));
    });
}

bool KeychainSecretStore::write(const QString &key, const QByteArray &data) {
    return written(askAndWait(writing(key, data)));
}

bool KeychainSecretStore::remove(const QString &key) {
    return removed(askAndWait(removing(key)));
}

void KeychainSecretStore::writeAsync(const QString &key, const QByteArray &data, Done done) {
    ask(writing(key, data), [done = std::move(done)](std::optional<Told> told) {
        if (done)
            done(written(told));
    });
}

int KeychainSecretStore::answeredRounds() const {
    return s_answeredRounds;
}

bool KeychainSecretStore::whenAnswered(std::function<void()> then) {
    if (s_unanswered == 0 || s_stopped)
        return false;
    s_whenAnswered.append(std::move(then));
    return true;
}

void KeychainSecretStore::removeAsync(const QString &key, Done done) {
    ask(removing(key), [done = std::move(done)](std::optional<Told> told) {
        if (done)
            done(removed(told));
    });
}
