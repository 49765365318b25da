/*
 * Registers the flag that tells fuses apart; it is plain data with no behaviour of its own.
 */
#include "game/power/FuseID.h"

#include "engine/Reflection.h"

namespace keyhole {

void FuseID::Describe(TypeBuilder<FuseID>& type) {
    type.Purpose("Marks a fuse as working or broken.");
    type.Field("isWorkingFuse", &FuseID::isWorkingFuse).Tooltip("True = working fuse, False = broken fuse");
}

}  // namespace keyhole
