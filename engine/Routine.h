#pragma once
// Timed routines on C++20 coroutines. A routine belongs to the component that started it;
// it resumes after one frame, at the end of a frame, after scaled seconds, or when another
// routine ended, and it ends early when its component stops its routines or its scene
// object is deactivated or destroyed.
#include <coroutine>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "engine/Time.h"

namespace keyhole {

class Component;
class RoutineScheduler;

enum class RoutineWait { None, NextFrame, EndOfFrame, Seconds, Routine };

struct RoutineState {
    // What the scheduler reads for every routine every frame comes first.
    std::coroutine_handle<> handle;
    int64_t waitFrame = 0;  ///< frame in which it last resumed, so suspended (NextFrame, Seconds)
    RoutineWait wait = RoutineWait::None;
    bool done = false;
    bool running = false;        ///< inside resume() right now
    bool stopRequested = false;  ///< stopped from inside its own step
    double resumeAt = 0.0;       ///< scaled time to resume at (Seconds)
    std::shared_ptr<RoutineState> awaited;
    std::exception_ptr failure;
    Component* owner = nullptr;
    RoutineScheduler* scheduler = nullptr;
    std::string name;
};

/// The coroutine type components write routines as: `Routine Fade() { co_await NextFrame{}; }`.
class Routine {
public:
    struct promise_type {
        std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            state->done = true;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { state->failure = std::current_exception(); }
    };
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }
    /// Hands the coroutine over to the scheduler.
    std::coroutine_handle<promise_type> Release() {
        auto h = handle_;
        handle_ = nullptr;
        return h;
    }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

/// Handle to a started routine: may be awaited by another routine or asked whether it ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
    /// True once the routine finished, was stopped, or never existed.
    bool IsDone() const { return !state_ || state_->done; }
    const std::shared_ptr<RoutineState>& State() const { return state_; }

    // Awaiting a handle resumes the awaiting routine when this one has ended.
    bool await_ready() const noexcept { return IsDone(); }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<RoutineState> state_;
};

/// Resume after the next frame's frame ticks.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    // The scheduler stamps waitFrame with the current frame before every resume.
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
        h.promise().state->wait = RoutineWait::NextFrame;
    }
    void await_resume() const noexcept {}
};

/// Resume at the end of the current frame (after drawing).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

/// Resume once this many seconds of scaled time have passed (checked after frame ticks).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> h) const;
    void await_resume() const noexcept {}
};

/// Runs the routines of one scene.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    /// Starts a routine: its first step runs before this returns.
    RoutineHandle Start(Component* owner, std::string name, Routine routine);
    /// Ends one routine (its locals are destroyed); does nothing when it already ended.
    void Stop(const std::shared_ptr<RoutineState>& s);
    void StopAll(const Component* owner);
    /// Resumes those waiting for the next frame and for elapsed seconds.
    void RunFrameWaits();
    void RunEndOfFrame();
    size_t ActiveCount() const { return running_.size(); }
    const Time& GetTime() const { return time_; }

private:
    friend class RoutineHandle;
    void Resume(const std::shared_ptr<RoutineState>& s);
    void ResumeState(RoutineState* s);
    void AfterLastStep(RoutineState* s);
    void Finish(const std::shared_ptr<RoutineState>& s);
    void Finish(RoutineState* s);
    void Reap();
    const Time& time_;
    std::vector<std::shared_ptr<RoutineState>> running_;
    int iterating_ = 0;
    bool dirty_ = false;
};

}  // namespace keyhole
