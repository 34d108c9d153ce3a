// The application's own thread is the window's: widgets, dialogs, sounds
// and the desktop live there. A run works on a thread of its own and asks
// that thread for whatever touches them, waiting until it is done, so that
// the run's code stays one step after another while the window goes on
// answering the user.
#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace Platform {

// True on the application's thread, and wherever there is no application
// (a program without an event loop does everything where it stands).
inline bool onAppThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs `f` on the thread of `context` and waits for its result; at once
// when the caller is already there. An exception of `f` reaches the caller,
// never the other thread's event loop. When `context` goes away before it
// could run `f`, the result is a default one.
template <typename F>
auto callOnThreadOf(QObject *context, F &&f) -> std::invoke_result_t<F &>
{
    using R = std::invoke_result_t<F &>;
    if (!context || QThread::currentThread() == context->thread())
        return f();
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(
            context,
            [&] {
                try {
                    f();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<R> result;
        QMetaObject::invokeMethod(
            context,
            [&] {
                try {
                    result.emplace(f());
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error)
            std::rethrow_exception(error);
        return result ? std::move(*result) : R{};
    }
}

// The same on the application's thread.
template <typename F>
auto callOnAppThread(F &&f) -> std::invoke_result_t<F &>
{
    return callOnThreadOf(QCoreApplication::instance(), std::forward<F>(f));
}

} // namespace Platform
