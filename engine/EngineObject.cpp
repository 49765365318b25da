/*
 * Ties an object's lifetime to one object table slot: constructors fill index_ and generation_,
 * the destructor releases the slot.
 */
#include "engine/EngineObject.h"

#include "engine/ObjectTable.h"

namespace keyhole {

EngineObject::EngineObject() {
    ObjectTable::Get().Allocate(index_, generation_);
}

EngineObject::EngineObject(uint32_t tableLane) {
    ObjectTable::Get().Allocate(index_, generation_, tableLane);
}

EngineObject::~EngineObject() {
    ObjectTable::Get().Release(index_);
}

}  // namespace keyhole
