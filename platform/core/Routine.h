// Timed sequences as C++20 coroutines.
//
//   Routine Blink() {
//       co_await WaitForSeconds{0.5f};   // game time; 0 resumes next frame
//       co_await NextFrame{};
//       co_await EndOfFrame{};           // after drawing, this frame
//       co_await NextPhysicsStep{};      // after the next fixed step's physics
//       co_await Other();                // runs a nested routine to its end
//   }
//
// Component::StartCoroutine runs a routine at once up to its first wait; from then on the
// world resumes it. It stops when its component's object becomes inactive or is removed,
// or by StopCoroutine. A routine holds Refs to other objects across waits, never raw
// pointers, and its own component's `this` is safe because the routine dies with it.
#pragma once

#include <cstdint>
#include <exception>
#include <utility>

#include "platform/core/Coroutine.h"

namespace tw {

enum class WaitKind : uint8_t { None, Seconds, NextFrame, EndOfFrame, PhysicsStep };

/// Scheduling state of one started routine, shared by the chain of nested frames.
class World;

struct RoutineTask {
    World* world = nullptr;
    std::coroutine_handle<> current;  // innermost frame to resume
    WaitKind wait = WaitKind::None;
    double wakeTime = 0;     // game time at which a Seconds wait is over
    uint64_t wakeFrame = 0;  // first frame on which a NextFrame/Seconds wait may resume
    uint64_t wakeStep = 0;   // first fixed step after which a PhysicsStep wait may resume
    uint64_t phaseSeq = 0;   // resume pass during which the current wait was set
    bool done = false;
};

class Routine {
public:
    struct promise_type {
        RoutineTask* task = nullptr;
        std::coroutine_handle<> parent;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                auto& p = h.promise();
                if (p.parent) {
                    p.task->current = p.parent;
                    return p.parent;
                }
                if (p.task)
                    p.task->done = true;
                return std::noop_coroutine();
            }
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(handle_); }
    Handle release() { return std::exchange(handle_, {}); }

    // Awaiting a routine runs it nested: it shares the caller's waits and the caller
    // continues when it ends.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    template <typename P>
    std::coroutine_handle<> await_suspend(std::coroutine_handle<P> caller) noexcept {
        auto& p = handle_.promise();
        p.parent = caller;
        p.task = caller.promise().task;
        p.task->current = handle_;
        return handle_;
    }
    void await_resume() const noexcept {}

private:
    void Reset() {
        if (handle_)
            handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

namespace detail {
// Every wait records itself on the task of the routine awaiting it.
struct WaitBase {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
void ScheduleSeconds(RoutineTask& task, float seconds);
void ScheduleNextFrame(RoutineTask& task);
void ScheduleEndOfFrame(RoutineTask& task);
void SchedulePhysicsStep(RoutineTask& task);
}  // namespace detail

/// Resumes on the first frame after `seconds` of game time have passed, counted from the
/// end of the current frame; 0 (or less) resumes next frame.
struct WaitForSeconds : detail::WaitBase {
    WaitForSeconds(float s) : seconds(s) {}
    float seconds = 0;
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::ScheduleSeconds(*h.promise().task, seconds);
    }
};
/// Resumes in the routine phase of the next frame.
struct NextFrame : detail::WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::ScheduleNextFrame(*h.promise().task);
    }
};
/// Resumes after drawing and the GUI pass of the current frame.
struct EndOfFrame : detail::WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::ScheduleEndOfFrame(*h.promise().task);
    }
};
/// Resumes after the physics of the next fixed step; a frame without a step resumes none.
struct NextPhysicsStep : detail::WaitBase {
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        detail::SchedulePhysicsStep(*h.promise().task);
    }
};

/// Handle of a started routine, to stop it. Empty when the routine was refused or ended.
struct Coroutine {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace tw
