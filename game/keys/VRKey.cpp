#include "game/keys/VRKey.h"

#include "engine/Reflection.h"

namespace keyhole {

void VRKey::Describe(TypeBuilder<VRKey>& type) {
    type.Field("keyID", &VRKey::keyID);
}

}  // namespace keyhole
