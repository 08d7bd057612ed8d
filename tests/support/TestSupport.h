#pragma once

#include "ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <QString>

#include <ostream>

// Readable QString values in test names and failure messages.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << s.toStdString();
}

// Thrown when a task does not finish within its time-out.
struct TaskTimeout : std::runtime_error {
    TaskTimeout()
        : std::runtime_error("task did not finish in time") {}
};

namespace testsupport_detail {
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error,
                        bool *done) {
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr *error, bool *done) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline bool spin(const bool &done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done;
}
} // namespace testsupport_detail

// Runs a task to completion, spinning the event loop. Rethrows the task's exception;
// throws TaskTimeout when it does not finish within timeoutMs.
template <typename T>
T runTask(QCoro::Task<T> task, int timeoutMs = 10000) {
    if constexpr (std::is_void_v<T>) {
        std::exception_ptr error;
        bool done = false;
        auto driver = testsupport_detail::driveVoid(std::move(task), &error, &done);
        if (!testsupport_detail::spin(done, timeoutMs))
            throw TaskTimeout();
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<T> result;
        std::exception_ptr error;
        bool done = false;
        auto driver = testsupport_detail::drive<T>(std::move(task), &result, &error, &done);
        if (!testsupport_detail::spin(done, timeoutMs))
            throw TaskTimeout();
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// How long a wait on an answer of the stand-in service (a process of its own, over loopback) may
// take: under the sanitizers, on a machine loaded many times over its cores, one answer can take
// seconds. A wait that holds returns as soon as it holds.
inline constexpr int serviceAnswerMs = 30000;

// Spins the event loop until the predicate holds; false on time-out.
inline bool waitUntil(const std::function<bool()> &predicate, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!predicate()) {
        if (timer.elapsed() >= timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Deletes the objects handed to deleteLater, and those their destructors hand on in turn, as
// the event loop would before the next test begins. One pass deletes only what was handed on
// before it began; the chains this application makes are a few links long.
inline void deletePostponed() {
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Waits until an event posted now has been delivered: every event posted before it has been
// delivered by then. False on time-out.
inline bool postedEventsDelivered(int timeoutMs = 5000) {
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [delivered] { *delivered = true; }, Qt::QueuedConnection);
    return waitUntil([&] { return *delivered; }, timeoutMs);
}

// The folder the test process writes into (its own HOME, removed when the process ends).
QString testHome();
