#include "game/diagnostics/Notes.h"

#include "engine/Reflection.h"

namespace keyhole {

void Notes::Describe(TypeBuilder<Notes>& type) {
    type.Field("notes", &Notes::notes);
}

}  // namespace keyhole
