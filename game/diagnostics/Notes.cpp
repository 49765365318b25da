/*
 * Describes the component's one text field to the reflection system as a multi-line area.
 */
#include "game/diagnostics/Notes.h"

#include "engine/Reflection.h"

namespace keyhole {

void Notes::Describe(TypeBuilder<Notes>& type) {
    type.Purpose("Free text that the scene's authors keep on an object; it has no behaviour.");
    type.Field("notes", &Notes::notes).TextArea(20, 1000);
}

}  // namespace keyhole
