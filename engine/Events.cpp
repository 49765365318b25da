/*
 * Runs a scene event's persistent listeners and counts or clears its runtime ones. Clearing just
 * marks slots dead and sets dirty_, so the slot list keeps its size.
 */
#include "engine/Events.h"

#include "engine/Engine.h"

namespace keyhole {

size_t SceneEventBase::RuntimeListenerCount() const {
    size_t n = 0;
    for (const auto& s : slots_) n += s.live ? 1 : 0;
    return n;
}

void SceneEventBase::RemoveAllRuntimeListeners() {
    for (auto& s : slots_) s.live = false;
    dirty_ = true;
}

void SceneEventBase::InvokePersistent(const Argument* dynamicArg) {
    const size_t n = persistent_.size();
    for (size_t i = 0; i < n; ++i) {
        const PersistentListener& l = persistent_[i];
        EngineObject* target = l.target.TryGetBase();
        if (!target || !l.operation) continue;
        // The caller's argument is used when the listener asks for it and one was passed;
        // otherwise the fixed one stands in.
        const Argument& arg = (l.dynamicArgument && dynamicArg) ? *dynamicArg : l.fixed;
        try {
            l.operation->invoke(target, arg);
        } catch (const EmptyReference& e) {
            ReportCallFailure(target, l.operation->name.c_str(), &e, nullptr);
        } catch (const std::exception& e) {
            ReportCallFailure(target, l.operation->name.c_str(), nullptr, e.what());
        }
    }
}

}  // namespace keyhole
