#pragma once
// The game world with helpers for the action components: calling a described operation as a
// scene event would (failures logged, not thrown), counting live copies, and a tag project.
#include <string>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {

class ActionWorld : public GameWorld {
protected:
    ActionWorld() {
        engine.settings.tags = {"Untagged", "Respawn", "Environment"};
        Reset("actions");
    }

    /// Calls `operation` of `target` through the registry, as a wired scene event does.
    void Call(Component& target, const std::string& operation, const Argument& arg = {}) {
        const TypeInfo* type = engine.Registry()->TypeOf(target);
        ASSERT_NE(type, nullptr);
        const OperationInfo* op = type->FindOperation(operation);
        ASSERT_NE(op, nullptr) << operation;
        CallInto(&target, operation.c_str(), [&] { op->invoke(&target, arg); });
    }

    /// Active objects named `name` that are not templates.
    int Live(const std::string& name) {
        int n = 0;
        for (const auto& o : engine.GetScene().Objects()) {
            if (o && !o->IsTemplate() && o->ActiveInHierarchy() && o->Name() == name)
                ++n;
        }
        return n;
    }

    /// The only live object named `name`.
    SceneObject* Only(const std::string& name) {
        SceneObject* found = nullptr;
        for (const auto& o : engine.GetScene().Objects()) {
            if (o && !o->IsTemplate() && o->ActiveInHierarchy() && o->Name() == name) {
                if (found)
                    return nullptr;
                found = o.get();
            }
        }
        return found;
    }

    /// A template object (inactive, kept for copying).
    SceneObject& Template(const std::string& name) {
        SceneObject& o = GetScene().CreateObject(name);
        GetScene().MarkTemplate(o);
        return o;
    }
};

inline void ExpectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    EXPECT_LE(glm::length(a - b), tolerance)
        << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
}

}  // namespace keyhole::testing
