#pragma once

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "core/support/work_pool.h"

namespace corvane {

// Starts `task` on the process's one work pool. For models whose work hands
// several results back itself as it goes (through postToUi); one result is
// simpler with runInBackground. Installs, on first use, the shutdown of the
// pool when the application object goes.
void startInBackground(WorkPool::Task task, Priority priority = Priority::interactive, CancelToken cancel = {});

// A work pool apart from the shared one, for work that may hold its threads
// for long (a search, a look into a mount that stopped answering): however
// much of it is stuck, it never holds up the shared pool's listings and
// copies. Never destroyed; when the application object goes, what is queued
// is dropped and what runs is waited for up to `patience`. Keep it in a
// function-local static.
WorkPool& makeSeparatePool(WorkPool::Limits limits, std::chrono::milliseconds patience);

// Queues `f` on the UI thread from any thread; it runs only while `receiver`
// still exists. The QPointer is created by the caller on the UI thread. The
// one way results reach the UI thread.
template <typename T, typename F>
void postToUi(QPointer<T> receiver, F f)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [receiver, f = std::move(f)]() mutable {
            if (receiver)
                f(receiver.data());
        },
        Qt::QueuedConnection);
}

// Runs `work()` on the background pool and then `publish(result)` on the UI
// thread, but only while `receiver` still exists. `publish` should also check
// a generation number when newer requests may have superseded this one.
// Must be called from the UI thread.
template <typename Work, typename Publish>
void runInBackground(QObject* receiver, Work work, Publish publish)
{
    QPointer<QObject> guard(receiver);
    auto shared = std::make_shared<Publish>(std::move(publish));
    startInBackground([guard, work = std::make_shared<Work>(std::move(work)), shared]() mutable {
        auto result = std::make_shared<decltype((*work)())>((*work)());
        postToUi(guard, [shared, result](QObject*) { (*shared)(std::move(*result)); });
    });
}

// The same for work that may throw: `done(result)` when it returns, or
// `failed(error)` with what it threw, on the UI thread while `receiver` exists.
template <typename Work, typename Done, typename Failed>
void runInBackground(QObject* receiver, Work work, Done done, Failed failed)
{
    struct Outcome {
        std::optional<decltype(work())> result;
        std::exception_ptr failure;
    };
    runInBackground(
        receiver,
        [work = std::move(work)]() mutable {
            Outcome outcome;
            try {
                outcome.result = work();
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        },
        [done = std::move(done), failed = std::move(failed)](Outcome outcome) mutable {
            if (outcome.result)
                done(std::move(*outcome.result));
            else
                failed(outcome.failure);
        });
}

// Drops `value` on the background pool when this is its last owner: freeing
// a 100,000-record listing takes longer than a frame, and the UI thread need
// not wait for it.
template <typename T>
void releaseInBackground(std::shared_ptr<T> value)
{
    if (value && value.use_count() == 1)
        startInBackground([value = std::move(value)]() mutable { value.reset(); });
}

// The same for a container held by value (a superseded listing).
template <typename T>
void releaseInBackground(T value)
{
    if (value.empty())
        return;
    startInBackground([doomed = std::make_shared<T>(std::move(value))]() mutable { doomed.reset(); });
}

}  // namespace corvane
