#pragma once
// Step-wise tasks: C++20 coroutines that the engine resumes at most once per frame.
//
//   engine::Task LoadScene::LoadYourAsyncScene() {
//       while (...) { ...; co_await engine::nextFrame(); }
//   }
//
// A task runs synchronously until its first co_await when it is started. Each await names the
// condition for the next resumption; the engine checks it once per frame, after the frame updates.
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Engine;

class Task {
public:
    struct promise_type {
        std::function<bool()> ready;  // null: may resume at the next check
        std::exception_ptr error;
        Task get_return_object() { return Task(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };

    Task() = default;
    explicit Task(std::coroutine_handle<promise_type> h) : h_(h) {}
    Task(Task&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }

    bool valid() const { return bool(h_); }
    bool done() const { return !h_ || h_.done(); }
    bool readyToResume() const { return h_ && !h_.done() && (!h_.promise().ready || h_.promise().ready()); }
    void resume();
    // Logs the exception that ended the task, if one did.
    void reportError();

private:
    void destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

// Awaitable that resumes when a condition becomes true (checked once per frame).
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return false; }
    void await_suspend(std::coroutine_handle<Task::promise_type> h) { h.promise().ready = condition; }
    void await_resume() {}
};

// Resumes in the next frame.
WaitUntil nextFrame();
// Resumes once s seconds of scaled game time have passed (never while the time scale is 0).
WaitUntil seconds(float s);
// Resumes once s seconds of unscaled time have passed.
WaitUntil realSeconds(float s);

}  // namespace engine
