/*
 * Routes a failure caught by CallInto to an engine's ReportFailure, choosing the engine by the
 * target's run-time type.
 */
#include "engine/CallInto.h"

#include "engine/Component.h"
#include "engine/EmptyReference.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

namespace keyhole {

void ReportCallFailure(EngineObject* target, const char* operation, const EmptyReference* empty,
                       const char* what) {
    Engine* e = nullptr;
    if (auto* c = dynamic_cast<Component*>(target))
        e = &c->GetEngine();
    else if (auto* o = dynamic_cast<SceneObject*>(target))
        e = &o->GetScene().GetEngine();
    // Also covers a null target, for which both casts give null. With no current engine either,
    // the failure is dropped without a log line.
    if (!e)
        e = Engine::Current();
    if (e)
        e->ReportFailure(target, operation, empty, what);
}

}  // namespace keyhole
