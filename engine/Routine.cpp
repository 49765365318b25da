#include "engine/Routine.h"

#include <algorithm>

#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

namespace {
RoutineState& StateOf(std::coroutine_handle<Routine::promise_type> h) {
    return *h.promise().state;
}
}  // namespace

void RoutineHandle::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    RoutineState& s = StateOf(h);
    s.wait = RoutineWait::Routine;
    s.awaited = state_;
}

void EndOfFrame::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    StateOf(h).wait = RoutineWait::EndOfFrame;
}

void WaitSeconds::await_suspend(std::coroutine_handle<Routine::promise_type> h) const {
    RoutineState& s = StateOf(h);
    s.wait = RoutineWait::Seconds;
    s.waitFrame = s.scheduler->GetTime().frameCount;
    s.resumeAt = s.scheduler->GetTime().time + static_cast<double>(seconds);
}

RoutineScheduler::~RoutineScheduler() {
    for (auto& s : running_) {
        if (s->handle)
            s->handle.destroy();
        s->handle = nullptr;
        s->done = true;
    }
}

RoutineHandle RoutineScheduler::Start(Component* owner, std::string name, Routine routine) {
    auto h = routine.Release();
    std::shared_ptr<RoutineState> s = h.promise().state;
    s->handle = h;
    s->owner = owner;
    s->name = std::move(name);
    s->scheduler = this;
    running_.push_back(s);
    Resume(s);
    return RoutineHandle(s);
}

void RoutineScheduler::Resume(const std::shared_ptr<RoutineState>& s) {
    ResumeState(s.get());
}

// Raw pointer: the caller keeps the state alive (running_ holds it; Reap waits for iterating_).
void RoutineScheduler::ResumeState(RoutineState* s) {
    if (s->done)
        return;  // a finished or stopped routine has no coroutine left
    s->wait = RoutineWait::None;
    // Stamped here so that awaiting NextFrame needs no trip to the clock.
    s->waitFrame = time_.frameCount;
    s->running = true;
    s->handle.resume();
    s->running = false;
    if (s->failure || s->stopRequested || s->done) [[unlikely]]
        AfterLastStep(s);
}

void RoutineScheduler::AfterLastStep(RoutineState* s) {
    if (s->failure) {
        std::exception_ptr f = s->failure;
        s->failure = nullptr;
        try {
            std::rethrow_exception(f);
        } catch (const EmptyReference& e) {
            ReportCallFailure(s->owner, s->name.c_str(), &e, nullptr);
        } catch (const std::exception& e) {
            ReportCallFailure(s->owner, s->name.c_str(), nullptr, e.what());
        }
    }
    Finish(s);
}

void RoutineScheduler::Finish(const std::shared_ptr<RoutineState>& s) {
    Finish(s.get());
}

void RoutineScheduler::Finish(RoutineState* s) {
    s->done = true;
    if (s->handle) {
        s->handle.destroy();
        s->handle = nullptr;
    }
    dirty_ = true;
    // Wake the routines that waited for this one.
    ++iterating_;
    for (size_t i = 0; i < running_.size(); ++i) {
        RoutineState* w = running_[i].get();
        if (!w->done && w->wait == RoutineWait::Routine && w->awaited.get() == s) {
            w->awaited.reset();
            ResumeState(w);
        }
    }
    --iterating_;
    Reap();
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->done)
        return;
    if (s->running) {
        s->stopRequested = true;
        return;
    }
    Finish(s);
}

void RoutineScheduler::StopAll(const Component* owner) {
    std::vector<std::shared_ptr<RoutineState>> mine;
    for (auto& s : running_) {
        if (s->owner == owner && !s->done)
            mine.push_back(s);
    }
    // Mark all first so that waiters among them are not woken by their siblings.
    for (auto& s : mine) {
        if (s->running) {
            s->stopRequested = true;
        } else {
            s->done = true;
        }
    }
    for (auto& s : mine) {
        if (!s->running)
            Finish(s);
    }
}

void RoutineScheduler::RunFrameWaits() {
    ++iterating_;
    const int64_t frame = time_.frameCount;
    const double now = time_.time;
    const size_t n = running_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = running_[i].get();
        if (s->done)
            continue;
        if ((s->wait == RoutineWait::NextFrame && s->waitFrame < frame) ||
            (s->wait == RoutineWait::Seconds && s->waitFrame < frame && now >= s->resumeAt)) {
            ResumeState(s);
        }
    }
    --iterating_;
    Reap();
}

void RoutineScheduler::RunEndOfFrame() {
    ++iterating_;
    const size_t n = running_.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineState* s = running_[i].get();
        if (!s->done && s->wait == RoutineWait::EndOfFrame)
            ResumeState(s);
    }
    --iterating_;
    Reap();
}

void RoutineScheduler::Reap() {
    if (iterating_ > 0 || !dirty_)
        return;
    std::erase_if(running_, [](const std::shared_ptr<RoutineState>& s) { return s->done; });
    dirty_ = false;
}

}  // namespace keyhole
