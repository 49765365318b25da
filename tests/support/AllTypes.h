#pragma once
// The registry of every type the program knows (RegisterAllTypes), made once for a test
// program and never destroyed, for tests that build scenes and playthroughs through it.
#include "engine/TypeRegistry.h"
#include "game/AllTypes.h"

namespace keyhole::test {

inline const TypeRegistry& AllTypesRegistry() {
    static const TypeRegistry* registry = [] {
        auto* r = new TypeRegistry;
        RegisterAllTypes(*r);
        return r;
    }();
    return *registry;
}

}  // namespace keyhole::test
