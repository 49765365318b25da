#pragma once
// The VR interaction layer: interactors (hands, rays, sockets) select and hover
// interactables through the interaction manager. See docs/interaction.md. Each concept has
// its own header now; include the one you use.
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"
