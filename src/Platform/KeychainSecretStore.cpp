/*
 * Reads, writes and removes secrets through QtKeychain jobs, each waited for no longer than
 * answerTimeoutMs(). The blocking methods run their job in a local event loop through runJob(),
 * the async ones go through startBounded() and report to a callback. Both share s_unanswered:
 * while a timed-out job is still pending, new requests fail at once instead of each waiting out
 * the limit again. The count falls when the late job finishes, and requests reach the store again.
 */
#include "Platform/SecretStore.h"

#include <QEventLoop>
#include <QTimer>

#include <utility>

#include <qt6keychain/keychain.h>

namespace {

// Jobs that outlived their wait and have not been answered yet.
int s_unanswered = 0;

// Runs a job to its end in a local event loop, at most answerTimeoutMs(); `finished` runs with
// the job if it ends in time. False when it did not: the store is then taken as unanswering
// until that job ends.
bool runJob(QKeychain::Job *job, const std::function<void(QKeychain::Job *)> &finished) {
    // `finished` does not run on this path, so the caller keeps the failure value it set
    // beforehand.
    if (s_unanswered > 0) {
        delete job; // never started
        return false;
    }
    QEventLoop loop;
    bool answered = false;
    // The loop is the connection's context, so the connection ends with it. A job finishing after
    // the timeout therefore cannot touch these locals, which are captured by reference.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        answered = true;
        finished(done);
        loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    timer.start(SecretStore::answerTimeoutMs());
    // Key and mouse events are held until the wait is over, but timers and other events still run,
    // so other code on this thread may run before this returns.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answered) {
        ++s_unanswered;
        // Made without a context object, so it outlives this call and lasts until the job is
        // deleted.
        QObject::connect(job, &QKeychain::Job::finished, [] { --s_unanswered; });
    }
    return answered;
}

// Starts a job whose end is reported through `report` within answerTimeoutMs(): with its
// result, or as failed when the store does not answer in time.
void startBounded(QKeychain::Job *job, std::function<void(QKeychain::Job *)> report) {
    if (s_unanswered > 0) {
        delete job;
        // Reported on a later turn of the event loop, so the callback does not run inside the call
        // that asked. A null job stands for no answer.
        QTimer::singleShot(0, [report = std::move(report)] { report(nullptr); });
        return;
    }
    // Both handlers share this function. Whichever comes first swaps it for null and calls it, so
    // the caller hears back once.
    auto once = std::make_shared<std::function<void(QKeychain::Job *)>>(std::move(report));
    // The timer is the job's child and is deleted with it.
    auto *timer = new QTimer(job);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, job, [once] {
        // Counted before the callback runs, so a new request made from inside it fails at once.
        // For example the count goes from 0 to 1 here, and back to 0 when the job finishes late.
        ++s_unanswered;
        if (auto call = std::exchange(*once, nullptr))
            call(nullptr);
    });
    QObject::connect(job, &QKeychain::Job::finished, job, [once, timer](QKeychain::Job *done) {
        // An idle timer alone does not prove a timeout, since it is also idle before it is
        // started; the emptied callback settles it.
        if (!timer->isActive() && !*once) {
            --s_unanswered; // answered after all, too late for the caller
            return;
        }
        timer->stop();
        if (auto call = std::exchange(*once, nullptr))
            call(done);
    });
    job->start();
    timer->start(SecretStore::answerTimeoutMs());
}

template <typename JobType>
JobType *newJob() {
    auto *job = new JobType(SecretStore::serviceName());
    // The job deletes itself after finishing, so callers must not delete it once it is started or
    // keep a pointer to it.
    job->setAutoDelete(true);
    // With no secure store at hand the job fails rather than saving the secret in plain text.
    job->setInsecureFallback(false);
    return job;
}

} // namespace

SecretStore::ReadResult KeychainSecretStore::read(const QString &key) {
    auto *job = newJob<QKeychain::ReadPasswordJob>();
    job->setKey(key);
    // Failed stands unless the job says otherwise, so a timeout is not mistaken for a missing key.
    ReadResult result{ReadStatus::Failed, {}};
    runJob(job, [&result](QKeychain::Job *finished) {
        auto *readJob = static_cast<QKeychain::ReadPasswordJob *>(finished);
        if (finished->error() == QKeychain::NoError) {
            result.status = ReadStatus::Found;
            result.data = readJob->binaryData();
        } else if (finished->error() == QKeychain::EntryNotFound) {
            result.status = ReadStatus::NotFound;
        }
    });
    return result;
}

void KeychainSecretStore::readAsync(const QString &key, ReadDone done) {
    auto *job = newJob<QKeychain::ReadPasswordJob>();
    job->setKey(key);
    startBounded(job, [done = std::move(done)](QKeychain::Job *finished) {
        ReadResult result{ReadStatus::Failed, {}};
        if (finished && finished->error() == QKeychain::NoError) {
            result.status = ReadStatus::Found;
            result.data = static_cast<QKeychain::ReadPasswordJob *>(finished)->binaryData();
        } else if (finished && finished->error() == QKeychain::EntryNotFound) {
            result.status = ReadStatus::NotFound;
        }
        if (done)
            done(result);
    });
}

bool KeychainSecretStore::write(const QString &key, const QByteArray &data) {
    auto *job = newJob<QKeychain::WritePasswordJob>();
    job->setKey(key);
    job->setBinaryData(data);
    bool ok = false;
    runJob(job, [&ok](QKeychain::Job *finished) { ok = finished->error() == QKeychain::NoError; });
    return ok;
}

bool KeychainSecretStore::remove(const QString &key) {
    auto *job = newJob<QKeychain::DeletePasswordJob>();
    job->setKey(key);
    bool ok = false;
    runJob(job, [&ok](QKeychain::Job *finished) {
        // A key that is already absent counts as removed, so removing it twice succeeds both
        // times.
        ok = finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound;
    });
    return ok;
}

void KeychainSecretStore::writeAsync(const QString &key, const QByteArray &data, Done done) {
    auto *job = newJob<QKeychain::WritePasswordJob>();
    job->setKey(key);
    job->setBinaryData(data);
    startBounded(job, [done = std::move(done)](QKeychain::Job *finished) {
        // A null job, meaning no answer in time, is reported as false, although the write may
        // still go through later.
        if (done)
            done(finished && finished->error() == QKeychain::NoError);
    });
}

void KeychainSecretStore::removeAsync(const QString &key, Done done) {
    auto *job = newJob<QKeychain::DeletePasswordJob>();
    job->setKey(key);
    startBounded(job, [done = std::move(done)](QKeychain::Job *finished) {
        if (done)
            done(finished &&
                 (finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound));
    });
}
