/*
 * Gives each argument kind a fixed label, which may differ from its enumerator: Vec3 reads
 * "vector" and Opaque "record". The "?" after the switch is reached only by a value outside the
 * enumerators.
 */
#include "engine/Value.h"

namespace keyhole {

const char* ValueKindName(ValueKind k) {
    switch (k) {
        case ValueKind::None:
            return "none";
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::String:
            return "string";
        case ValueKind::Vec3:
            return "vector";
        case ValueKind::Color:
            return "colour";
        case ValueKind::Object:
            return "object";
        case ValueKind::Opaque:
            return "record";
    }
    return "?";
}

}  // namespace keyhole
