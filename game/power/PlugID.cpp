/*
 * Registers the plug's identifier as a field; the component has no behaviour.
 */
#include "game/power/PlugID.h"

#include "engine/Reflection.h"

namespace keyhole {

void PlugID::Describe(TypeBuilder<PlugID>& type) {
    type.Purpose("The identifier a plug carries.");
    type.Field("plugID", &PlugID::plugID);
}

}  // namespace keyhole
