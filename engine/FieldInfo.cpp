/*
 * Gives a field kind's name: "value" for Value, the built-in codec's own name for the other kinds.
 */
#include "engine/FieldInfo.h"

#include "engine/FieldCodec.h"

namespace keyhole {

const char* FieldKindName(FieldKind k) {
    return k == FieldKind::Value ? "value" : BuiltinCodec(k).Name();
}

}  // namespace keyhole
