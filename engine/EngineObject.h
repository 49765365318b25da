#pragma once
// Identity of every engine object (scene objects, transforms, components).
#include <cstdint>
#include <string>

namespace keyhole {

/// Base of everything a Ref<T> may point to. Registers itself in the object table on
/// construction and leaves it (bumping the slot's generation) on destruction.
class EngineObject {
public:
    EngineObject();
    /// Takes a slot in the given lane of the object table (components use their own).
    explicit EngineObject(uint32_t tableLane);
    EngineObject(const EngineObject&) = delete;
    EngineObject& operator=(const EngineObject&) = delete;
    virtual ~EngineObject();

    uint32_t SlotIndex() const { return index_; }
    uint32_t Generation() const { return generation_; }
    /// Type name as registered ("SceneObject", "Transform", component names).
    virtual const char* TypeName() const = 0;
    /// Readable name for messages: the scene object's name.
    virtual const std::string& DisplayName() const = 0;

private:
    uint32_t index_;
    uint32_t generation_;
};

}  // namespace keyhole
