#pragma once
// Timed routines on C++20 coroutines. A routine belongs to the component that started it;
// it resumes after one frame, at the end of a frame, after scaled seconds, or when another
// routine ended, and it ends early when its component stops its routines or its scene
// object is deactivated or destroyed.
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/RoutineFrames.h"
#include "engine/Time.h"

namespace keyhole {

class Component;
class RoutineScheduler;

/// How a routine waits, as its last step left it.
enum class RoutineWait : uint8_t {
    NextFrame,   ///< resumes in the next frame's routine phase
    Seconds,     ///< resumes in a later frame's routine phase once scaled time is due
    EndOfFrame,  ///< resumes at the end of this frame
    Routine,     ///< resumes when the awaited routine ends
    Ended,       ///< returned or threw
};

class Routine;
struct NextFrame;
struct EndOfFrame;
struct WaitSeconds;
class RoutineHandle;

/// What a routine may await: the scheduler resumes nothing else.
template <class A>
concept RoutineAwaitable = std::same_as<A, NextFrame> || std::same_as<A, EndOfFrame> ||
    std::same_as<A, WaitSeconds> || std::same_as<A, RoutineHandle>;

/// What a started routine shares with its handles: whether it ended, and what the scheduler
/// needs off the resume path.
struct RoutineState {
    bool done = false;
    int waiters = 0;  ///< routines of the same scheduler awaiting this one
    size_t slot = 0;  ///< its slot when last looked up; slots only move towards the front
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
        // Kept small so that a frame's resume pointer, promise and first locals share one
        // cache line. The awaitables write how the routine waits; the scheduler reads it
        // after the step.
        RoutineWait wait = RoutineWait::NextFrame;
        float delay = 0.0f;             ///< seconds to wait (Seconds)
        RoutineState* state = nullptr;  ///< owned by the Routine, then by the scheduler

        static void* operator new(std::size_t bytes) { return RoutineFrames::Allocate(bytes); }
        static void operator delete(void* frame, std::size_t bytes) noexcept {
            RoutineFrames::Free(frame, bytes);
        }

        Routine get_return_object() {
            auto s = std::make_shared<RoutineState>();
            state = s.get();
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this), std::move(s));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept {
            wait = RoutineWait::Ended;
            return {};
        }
        void return_void() {}
        void unhandled_exception() { state->failure = std::current_exception(); }
        /// Only the engine's awaitables: a routine suspended on anything else would never
        /// be resumed.
        template <RoutineAwaitable A>
        A await_transform(A awaitable) const {
            return awaitable;
        }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine(Routine&& o) noexcept : handle_(o.handle_), state_(std::move(o.state_)) { o.handle_ = nullptr; }
    Routine(const Routine&) = delete;
    ~Routine() {
        if (handle_)
            handle_.destroy();
    }
    /// Hands the coroutine and its state over to the scheduler.
    Handle Release(std::shared_ptr<RoutineState>& state) {
        auto h = handle_;
        handle_ = nullptr;
        state = std::move(state_);
        return h;
    }

private:
    Routine(Handle h, std::shared_ptr<RoutineState> s) : handle_(h), state_(std::move(s)) {}
    Handle handle_;
    std::shared_ptr<RoutineState> state_;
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
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<RoutineState> state_;
};

/// Resume after the next frame's frame ticks.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::NextFrame; }
    void await_resume() const noexcept {}
};

/// Resume at the end of the current frame (after drawing).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = RoutineWait::EndOfFrame; }
    void await_resume() const noexcept {}
};

/// Resume once this many seconds of scaled time have passed (checked after frame ticks).
struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        Routine::promise_type& p = h.promise();
        p.wait = RoutineWait::Seconds;
        p.delay = seconds;
    }
    void await_resume() const noexcept {}
};

/// Runs the routines of one scene. Routines of one phase resume in the order they were
/// started.
class RoutineScheduler {
public:
    explicit RoutineScheduler(const Time& time) : time_(time) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;
    /// Starts a routine: its first step runs before this returns.
    RoutineHandle Start(Component* owner, std::string name, Routine routine);
    /// Ends one routine (its locals are destroyed); does nothing when it already ended.
    void Stop(const std::shared_ptr<RoutineState>& s);
    void StopAll(const Component* owner);
    /// Resumes those waiting for the next frame and for elapsed seconds.
    void RunFrameWaits();
    void RunEndOfFrame();
    size_t ActiveCount() const { return slots_.size(); }
    const Time& GetTime() const { return time_; }

private:
    // What the routine phases read for every routine, without touching its frame: the
    // coroutine and when it is due. A routine waiting for the next frame is due once
    // frame >= due; one waiting for seconds has kTimed added and is due once the frame is
    // reached and the time is Owned::dueTime. Values with the top bit, never reached by a
    // frame, say how the others wait.
    struct Slot {
        Routine::Handle handle;
        uint64_t due;
    };
    // The rest, kept beside the slots (same index).
    struct Owned {
        std::shared_ptr<RoutineState> state;
        const Component* owner;
        double dueTime;  ///< scaled time a routine waiting for seconds resumes at
    };
    static constexpr uint64_t kTimed = uint64_t{1} << 62;
    static constexpr uint64_t kRunning = ~uint64_t{0};   ///< in its step
    static constexpr uint64_t kStopping = kRunning - 1;  ///< in its step, stopped meanwhile
    static constexpr uint64_t kEnded = kRunning - 2;     ///< goes at the next clean-up
    static constexpr uint64_t kAtEndOfFrame = kRunning - 3;
    static constexpr uint64_t kOnRoutine = kRunning - 4;  ///< awaits RoutineState::awaited

    uint64_t Frame() const { return time_.frameCount < 0 ? 0 : static_cast<uint64_t>(time_.frameCount); }
    void ResumeSlot(size_t i, uint64_t frame);
    void AfterStep(size_t i, uint64_t frame);
    size_t SlotOf(RoutineState* s);
    void MarkEnded(size_t i);
    void Finish(size_t i);
    void Reap();
    const Time& time_;
    std::vector<Slot> slots_;
    std::vector<Owned> owned_;
    int iterating_ = 0;
    bool dirty_ = false;
};

}  // namespace keyhole
