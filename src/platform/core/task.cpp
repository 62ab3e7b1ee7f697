/*
 * Resumes a coroutine once its caller finds it ready, and builds wait conditions that fix their
 * frame or deadline when created and refer to the current engine, which must outlive them.
 */
#include "platform/core/task.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace engine {

void Task::resume() {
    if (!h_ || h_.done()) return;
    // Cleared first: the next await stores its own condition during h_.resume(), and clearing
    // afterwards would erase it.
    h_.promise().ready = nullptr;
    h_.resume();
    reportError();
}

void Task::reportError() {
    if (h_ && h_.done() && h_.promise().error) {
        try {
            std::rethrow_exception(h_.promise().error);
        } catch (const std::exception& e) {
            log::error("task ended by an exception: ", e.what());
        } catch (...) {
            log::error("task ended by an unknown exception");
        }
        // Dropped once logged, so a second call reports nothing.
        h_.promise().error = nullptr;
    }
}

WaitUntil nextFrame() {
    Engine& e = Engine::current();
    uint64_t frame = e.time().frameCount();
    return WaitUntil{[&e, frame] { return e.time().frameCount() > frame; }};
}

WaitUntil seconds(float s) {
    Engine& e = Engine::current();
    double due = e.time().timeExact() + double(s);
    return WaitUntil{[&e, due] { return e.time().timeExact() >= due; }};
}

WaitUntil realSeconds(float s) {
    Engine& e = Engine::current();
    double due = e.time().realtimeExact() + double(s);
    return WaitUntil{[&e, due] { return e.time().realtimeExact() >= due; }};
}

}  // namespace engine
