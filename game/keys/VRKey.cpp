/*
 * Registers the key's identifier with the reflection system as keyID.
 */
#include "game/keys/VRKey.h"

#include "engine/Reflection.h"

namespace keyhole {

void VRKey::Describe(TypeBuilder<VRKey>& type) {
    type.Purpose("The identifier a key carries.");
    type.Field("keyID", &VRKey::keyID);
}

}  // namespace keyhole
