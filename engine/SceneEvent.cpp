/*
 * Delivers an event to the listeners wired in scene data, guarding each call so that a failure is
 * reported and the loop goes on. It also counts and retires run-time listeners through their slots
 * alone, since their callables live in the typed event.
 */
#include "engine/SceneEvent.h"

#include "engine/Engine.h"

namespace keyhole {

size_t SceneEventBase::RuntimeListenerCount() const {
    size_t n = 0;
    if (runtime_) {
        for (const auto& s : runtime_->slots)
            n += s.live ? 1 : 0;
    }
    return n;
}

void SceneEventBase::RemoveAllRuntimeListeners() {
    if (!runtime_)
        return;
    // Slots are marked dead, not erased, because slots and callables share indexes; the typed
    // event drops both together when it next compacts.
    for (auto& s : runtime_->slots)
        s.live = false;
    runtime_->dirty = true;
}

void SceneEventBase::InvokePersistent(const Argument* dynamicArg) {
    const size_t n = persistent_.size();
    for (size_t i = 0; i < n; ++i) {
        const PersistentListener& l = persistent_[i];
        EngineObject* target = l.target.TryGetBase();
        if (!target || !l.operation)
            continue;
        // Copied out: a listener added while invoking may move persistent_.
        const OperationInfo* op = l.operation;
        // A dynamic listener falls back to its fixed argument when dynamicArg is null, as it is
        // for events without an argument.
        const bool useDynamic = l.dynamicArgument && dynamicArg;
        if (!useDynamic && l.fixed.kind == ValueKind::Object && l.fixed.object && !l.fixed.LiveObject()) {
            // The fixed object was destroyed: the operation gets null rather than a dangling pointer.
            Argument cleared = Argument::Object(nullptr);
            CallOperation(target, op, cleared);
            continue;
        }
        CallOperation(target, op, useDynamic ? *dynamicArg : l.fixed);
    }
}

void SceneEventBase::CallOperation(EngineObject* target, const OperationInfo* op, const Argument& arg) {
    try {
        op->invoke(target, arg);
    } catch (const EmptyReference& e) {
        ReportCallFailure(target, op->name.c_str(), &e, nullptr);
    } catch (const std::exception& e) {
        ReportCallFailure(target, op->name.c_str(), nullptr, e.what());
    }
}

}  // namespace keyhole
