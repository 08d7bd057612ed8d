#include "Platform/SecretStore.h"

#include <QEventLoop>
#include <QMutex>
#include <QPointer>

#include <qt6keychain/keychain.h>

namespace {

QMutex s_mutex;
std::shared_ptr<SecretStore> s_shared;

// Runs a job to its end in a local event loop; true when it had no error.
bool runJob(QKeychain::Job *job, QKeychain::Error *errorOut = nullptr) {
    QEventLoop loop;
    QKeychain::Error error = QKeychain::NoError;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *finished) {
        error = finished->error();
        loop.quit();
    });
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (errorOut)
        *errorOut = error;
    return error == QKeychain::NoError;
}

template <typename JobType>
JobType *newJob() {
    auto *job = new JobType(SecretStore::serviceName());
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    return job;
}

} // namespace

QString SecretStore::serviceName() {
    return QStringLiteral("ir.reveziz.desktop.app.credentials");
}

SecretStore &SecretStore::shared() {
    QMutexLocker lock(&s_mutex);
    if (!s_shared)
        s_shared = std::make_shared<KeychainSecretStore>();
    return *s_shared;
}

void SecretStore::setShared(std::shared_ptr<SecretStore> store) {
    QMutexLocker lock(&s_mutex);
    s_shared = std::move(store);
}

SecretStore::ReadResult KeychainSecretStore::read(const QString &key) {
    auto *job = newJob<QKeychain::ReadPasswordJob>();
    job->setKey(key);
    ReadResult result;
    QObject::connect(job, &QKeychain::Job::finished, job, [&result](QKeychain::Job *finished) {
        auto *readJob = static_cast<QKeychain::ReadPasswordJob *>(finished);
        if (finished->error() == QKeychain::NoError) {
            result.status = ReadStatus::Found;
            result.data = readJob->binaryData();
        } else if (finished->error() == QKeychain::EntryNotFound) {
            result.status = ReadStatus::NotFound;
        } else {
            result.status = ReadStatus::Failed;
        }
    });
    runJob(job);
    return result;
}

bool KeychainSecretStore::write(const QString &key, const QByteArray &data) {
    auto *job = newJob<QKeychain::WritePasswordJob>();
    job->setKey(key);
    job->setBinaryData(data);
    return runJob(job);
}

bool KeychainSecretStore::remove(const QString &key) {
    auto *job = newJob<QKeychain::DeletePasswordJob>();
    job->setKey(key);
    QKeychain::Error error = QKeychain::NoError;
    runJob(job, &error);
    return error == QKeychain::NoError || error == QKeychain::EntryNotFound;
}

void KeychainSecretStore::writeAsync(const QString &key, const QByteArray &data, Done done) {
    auto *job = newJob<QKeychain::WritePasswordJob>();
    job->setKey(key);
    job->setBinaryData(data);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        if (done)
            done(finished->error() == QKeychain::NoError);
    });
    job->start();
}

void KeychainSecretStore::removeAsync(const QString &key, Done done) {
    auto *job = newJob<QKeychain::DeletePasswordJob>();
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *finished) {
        if (done)
            done(finished->error() == QKeychain::NoError || finished->error() == QKeychain::EntryNotFound);
    });
    job->start();
}

SecretStore::ReadResult MemorySecretStore::read(const QString &key) {
    if (failReads)
        return {ReadStatus::Failed, {}};
    const auto it = m_items.constFind(key);
    if (it == m_items.cend())
        return {ReadStatus::NotFound, {}};
    return {ReadStatus::Found, *it};
}

bool MemorySecretStore::write(const QString &key, const QByteArray &data) {
    if (failWrites)
        return false;
    ++writeCount;
    m_items.insert(key, data);
    return true;
}

bool MemorySecretStore::remove(const QString &key) {
    if (failRemoves)
        return false;
    m_items.remove(key);
    return true;
}

void MemorySecretStore::writeAsync(const QString &key, const QByteArray &data, Done done) {
    const bool ok = write(key, data);
    if (done)
        done(ok);
}

void MemorySecretStore::removeAsync(const QString &key, Done done) {
    const bool ok = remove(key);
    if (done)
        done(ok);
}
