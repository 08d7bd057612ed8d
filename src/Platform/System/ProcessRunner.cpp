/*
 * Starts programs in three ways: run() is a coroutine that collects the output and the status,
 * launch() keeps the process as a child of one owner object, and startDetached() lets it go. Each
 * takes its path from resolve(). The owner's child list is the only record of launched processes:
 * launchedCount() reads it, and finishLaunched() empties it when the application is about to quit.
 */
#include "Platform/System/ProcessRunner.h"

#include <QCoreApplication>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <memory>

namespace {

// Guards the override table. toolOverrides() takes no lock itself, so its callers hold this one
// while they use the reference.
QMutex g_toolsMutex;
QHash<QString, QString> &toolOverrides() {
    static QHash<QString, QString> overrides;
    return overrides;
}

QString decodeUtf8(const QByteArray &bytes) {
    // Stateless makes a sequence cut off at the end an error, so output ending in a lone 0xC3
    // gives an empty string.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return {};
    return text;
}

// The owner of the launched processes, a child of the application: whatever the application's
// end leaves of them goes with it.
QObject *launchedOwner() {
    // The pointer clears itself when the application deletes the owner, so a later application
    // object gets a new owner and its own quit handler.
    static QPointer<QObject> owner;
    if (!owner) {
        owner = new QObject(QCoreApplication::instance());
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, owner, [] {
            ProcessRunner::finishLaunched(QDeadlineTimer(ProcessRunner::launchedExitWaitMs));
        });
    }
    return owner;
}

} // namespace

namespace ProcessRunner {

QString resolve(const QString &program) {
    QMutexLocker lock(&g_toolsMutex);
    return toolOverrides().value(program, program);
}

void setToolPath(const QString &program, const QString &replacement) {
    QMutexLocker lock(&g_toolsMutex);
    if (replacement.isEmpty())
        toolOverrides().remove(program);
    else
        toolOverrides().insert(program, replacement);
}

QCoro::Task<ProcessResult> run(QString program, QStringList arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setProgram(resolve(program));
    process->setArguments(arguments);
    QByteArray output;
    // Drain the pipe as data arrives.
    QProcess *raw = process.get();
    QObject::connect(raw, &QProcess::readyRead, raw, [raw, &output] { output += raw->readAll(); });

    bool failedToStart = false;
    // A program that cannot be started ends the wait as well.
    QObject::connect(raw, &QProcess::errorOccurred, raw, [raw, &failedToStart](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            // QProcess emits no finished() for a failed start, so a failure reported after start()
            // returned would leave the co_await below waiting for good. One reported within
            // start() is caught by the flag instead.
            emit raw->finished(-1, QProcess::CrashExit);
        }
    });
    raw->start();
    if (!failedToStart && raw->state() != QProcess::NotRunning)
        co_await qCoro(raw, &QProcess::finished);
    if (failedToStart) {
        ProcessResult failed;
        failed.status = -1;
        failed.output =
            QStringLiteral("برنامه‌ی «") + program +
            QStringLiteral(
                "» اجرا نشد؛ پیدا نشد یا اجازه‌ی اجرای آن نیست.");
        QObject::disconnect(raw, nullptr, nullptr, nullptr);
        co_return failed;
    }
    output += raw->readAll();
    // The handlers hold references to `output` and `failedToStart`, which are destroyed before
    // `process`; cut off here, they cannot touch them while it is torn down.
    QObject::disconnect(raw, nullptr, nullptr, nullptr);

    ProcessResult result;
    result.status = raw->exitStatus() == QProcess::NormalExit ? raw->exitCode() : -1;
    result.output = decodeUtf8(output);
    co_return result;
}

void launch(const QString &program, const QStringList &arguments) {
    auto *process = new QProcess(launchedOwner());
    // Nobody reads what it says.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setProgram(resolve(program));
    process->setArguments(arguments);
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // Other errors need nothing here: a crash, for one, is followed by finished(), but a failed
    // start is not.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
}

int launchedCount() {
    return int(launchedOwner()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).size());
}

void finishLaunched(QDeadlineTimer deadline) {
    const QList<QProcess *> processes = launchedOwner()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly);
    for (QProcess *process : processes) {
        // The deadline is shared: if the first program uses 1500 of 2000 ms, the next has 500
        // left, and once it is spent the rest get 0.
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(int(std::max<qint64>(deadline.remainingTime(), 0)));
        QObject::disconnect(process, nullptr, nullptr, nullptr);
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished();
        }
        // Deleted directly, as the event loop may not turn again; a deleteLater() posted during
        // the wait is dropped with the object.
        delete process;
    }
}

bool startDetached(const QString &program, const QStringList &arguments) {
    return QProcess::startDetached(resolve(program), arguments);
}

} // namespace ProcessRunner
