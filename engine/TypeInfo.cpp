/*
 * Finds a type's fields, operations and callbacks by exact name with linear scans, the first match
 * winning. The returned pointers lead into the vectors, so adding entries can invalidate them.
 */
#include "engine/TypeInfo.h"

namespace keyhole {

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const auto& f : fields) {
        if (f.name == n)
            return &f;
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const auto& o : operations) {
        if (o.name == n)
            return &o;
    }
    return nullptr;
}

const CallbackInfo* TypeInfo::FindCallback(std::string_view n) const {
    for (const auto& c : callbacks) {
        if (c.name == n)
            return &c;
    }
    return nullptr;
}

}  // namespace keyhole
