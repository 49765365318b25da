#pragma once
// The update phases of the interaction layer and the arguments of its hover, select and activate events.

namespace keyhole {

class Interactor;
class Interactable;

/// The update phases the manager runs every registered interactor and interactable through.
enum class UpdatePhase { Fixed, Dynamic, Late, OnBeforeRender };

struct HoverEnterEventArgs {
    Interactor* interactorObject = nullptr;
    Interactable* interactableObject = nullptr;
};
struct HoverExitEventArgs {
    Interactor* interactorObject = nullptr;
    Interactable* interactableObject = nullptr;
    /// True when the hover ended because one side was disabled or destroyed.
    bool isCanceled = false;
};
struct SelectEnterEventArgs {
    Interactor* interactorObject = nullptr;
    Interactable* interactableObject = nullptr;
};
struct SelectExitEventArgs {
    Interactor* interactorObject = nullptr;
    Interactable* interactableObject = nullptr;
    /// True when the selection ended because one side was disabled or destroyed.
    bool isCanceled = false;
};
struct ActivateEventArgs {
    Interactor* interactorObject = nullptr;
    Interactable* interactableObject = nullptr;
};
struct DeactivateEventArgs {
    Interactor* interactorObject = nullptr;
    Interactable* interactableObject = nullptr;
};

}  // namespace keyhole
