#include "engine/Routine.h"

#include <algorithm>

#include "engine/Assert.h"
#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/EmptyReference.h"

namespace keyhole {

void RoutineHandle::await_suspend(Routine::Handle h) const {
    Routine::promise_type& p = h.promise();
    p.wait = RoutineWait::Routine;
    p.state->awaited = state_;
    ++state_->waiters;
}

RoutineScheduler::~RoutineScheduler() {
    // Nothing is cleaned up meanwhile; a routine started by a destructor of a routine's
    // locals is ended in the same pass.
    ++iterating_;
    for (const Owned& o : owned_)
        o.state->done = true;
    for (size_t i = 0; i < slots_.size(); ++i) {
        RoutineState* s = owned_[i].state.get();
        s->done = true;
        const Routine::Handle h = slots_[i].handle;
        slots_[i].handle = nullptr;
        if (h)
            h.destroy();
    }
    slots_.clear();
    owned_.clear();
    RoutineFrames::ReleaseIfUnused();
}

RoutineHandle RoutineScheduler::Start(Component* owner, std::string name, Routine routine) {
    std::shared_ptr<RoutineState> s;
    const Routine::Handle h = routine.Release(s);
    KEYHOLE_ASSERT(h, "StartRoutine: the routine was moved from");
    if (!h)
        return RoutineHandle();
    s->owner = owner;
    s->name = std::move(name);
    s->scheduler = this;
    s->slot = slots_.size();
    slots_.push_back({h, kRunning});
    owned_.push_back({s, owner, 0.0});
    ++iterating_;
    ResumeSlot(s->slot, Frame());
    --iterating_;
    Reap();
    return RoutineHandle(std::move(s));
}

// Runs one step of the routine in slot i and records what it waits for next. Callers hold
// iterating_ up, so that no slot moves meanwhile; a step may add slots, so slots_ is indexed
// afresh after it.
inline void RoutineScheduler::ResumeSlot(size_t i, uint64_t frame) {
    const Routine::Handle h = slots_[i].handle;
    // Marked as running: no pass resumes it again meanwhile, and Stop defers to its end.
    slots_[i].due = kRunning;
    h.resume();
    Slot& slot = slots_[i];
    if (h.promise().wait == RoutineWait::NextFrame && slot.due == kRunning) [[likely]] {
        slot.due = frame + 1;
        return;
    }
    AfterStep(i, frame);
}

void RoutineScheduler::AfterStep(size_t i, uint64_t frame) {
    const Routine::promise_type& p = slots_[i].handle.promise();
    Slot& slot = slots_[i];
    if (p.wait != RoutineWait::Ended && slot.due == kRunning) {
        switch (p.wait) {
            case RoutineWait::NextFrame:
                slot.due = frame + 1;
                break;
            case RoutineWait::Seconds:
                slot.due = kTimed + frame + 1;
                owned_[i].dueTime = time_.time + static_cast<double>(p.delay);
                break;
            case RoutineWait::EndOfFrame:
                slot.due = kAtEndOfFrame;
                break;
            case RoutineWait::Routine:
                slot.due = kOnRoutine;
                break;
            case RoutineWait::Ended:
                break;
        }
        return;
    }
    // It ended, threw or was stopped during the step.
    RoutineState* s = owned_[i].state.get();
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
    Finish(i);
}

size_t RoutineScheduler::SlotOf(RoutineState* s) {
    // Clean-ups only move slots towards the front, so the slot is at or before the hint.
    for (size_t j = std::min(s->slot + 1, owned_.size()); j-- > 0;) {
        if (owned_[j].state.get() == s) {
            s->slot = j;
            return j;
        }
    }
    KEYHOLE_ASSERT(false, "RoutineScheduler: a running routine has no slot");
    return owned_.size();
}

void RoutineScheduler::MarkEnded(size_t i) {
    owned_[i].state->done = true;
    slots_[i].due = kEnded;
}

void RoutineScheduler::Finish(size_t i) {
    ++iterating_;
    // owned_[i] keeps the state alive until the clean-up, which waits for iterating_.
    RoutineState* s = owned_[i].state.get();
    MarkEnded(i);
    const Routine::Handle h = slots_[i].handle;
    slots_[i].handle = nullptr;
    if (s->awaited) {
        --s->awaited->waiters;
        s->awaited.reset();
    }
    if (h)
        h.destroy();  // destructors of its locals may start and stop routines
    dirty_ = true;
    // Wake the routines that waited for this one, in start order.
    for (size_t j = 0; s->waiters > 0 && j < slots_.size(); ++j) {
        if (slots_[j].due != kOnRoutine)
            continue;
        RoutineState* w = owned_[j].state.get();
        if (w->awaited.get() != s)
            continue;
        w->awaited.reset();
        --s->waiters;
        ResumeSlot(j, Frame());
    }
    --iterating_;
    Reap();
}

void RoutineScheduler::Stop(const std::shared_ptr<RoutineState>& s) {
    if (!s || s->done)
        return;
    if (s->scheduler != this) {
        if (s->scheduler)
            s->scheduler->Stop(s);
        return;
    }
    const size_t i = SlotOf(s.get());
    if (i >= slots_.size())
        return;
    if (slots_[i].due == kRunning || slots_[i].due == kStopping) {
        slots_[i].due = kStopping;
        return;
    }
    Finish(i);
}

void RoutineScheduler::StopAll(const Component* owner) {
    std::vector<size_t> mine;
    for (size_t i = 0; i < owned_.size(); ++i) {
        if (owned_[i].owner == owner && slots_[i].due != kEnded)
            mine.push_back(i);
    }
    if (mine.empty())
        return;
    ++iterating_;
    // Mark all first so that waiters among them are not woken by their siblings.
    for (size_t i : mine) {
        if (slots_[i].due == kRunning || slots_[i].due == kStopping) {
            slots_[i].due = kStopping;
        } else {
            MarkEnded(i);
        }
    }
    for (size_t i : mine) {
        if (slots_[i].due == kEnded && slots_[i].handle)
            Finish(i);
    }
    --iterating_;
    Reap();
}

void RoutineScheduler::RunFrameWaits() {
    ++iterating_;
    const uint64_t frame = Frame();
    const size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint64_t due = slots_[i].due;
        if (frame >= due) [[likely]] {
            ResumeSlot(i, frame);
        } else if (due - kTimed <= frame && time_.time >= owned_[i].dueTime) {
            // Waits for seconds: for every other slot the difference wraps (below kTimed)
            // or stays beyond any frame (top bit set).
            ResumeSlot(i, frame);
        }
    }
    --iterating_;
    Reap();
}

void RoutineScheduler::RunEndOfFrame() {
    ++iterating_;
    const uint64_t frame = Frame();
    const size_t n = slots_.size();
    for (size_t i = 0; i < n; ++i) {
        if (slots_[i].due == kAtEndOfFrame)
            ResumeSlot(i, frame);
    }
    --iterating_;
    Reap();
}

void RoutineScheduler::Reap() {
    if (iterating_ > 0 || !dirty_)
        return;
    dirty_ = false;
    const size_t n = slots_.size();
    size_t w = 0;
    while (w < n && slots_[w].due != kEnded)
        ++w;
    for (size_t r = w; r < n; ++r) {
        if (slots_[r].due == kEnded)
            continue;
        slots_[w] = slots_[r];
        owned_[w] = std::move(owned_[r]);
        ++w;
    }
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(w), slots_.end());
    owned_.erase(owned_.begin() + static_cast<std::ptrdiff_t>(w), owned_.end());
}

}  // namespace keyhole
