#pragma once
// The base of everything interactors can hover and select.
#include <vector>

#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Math.h"
#include "engine/RefList.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "engine/physics/Collider.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"

namespace keyhole {

class Interactor;
class InteractionManager;

/// Base of everything that can be hovered and selected. Subclasses that override the
/// enable/disable handling, ProcessInteractable or the selectability queries call the base
/// version first. The On* handlers of the base raise this interactable's signals and scene
/// events; an override that does not call the base suppresses them.
class Interactable : public Component {
    KEYHOLE_COMPONENT(Interactable)
public:
    ~Interactable() override;
    InteractionLayerMask interactionLayers;
    /// How many interactors may select this at once: Single hands it over, Multiple shares.
    enum class SelectMode { Single, Multiple } selectMode = SelectMode::Single;
    /// Where an interactor holds this; empty means the object's own transform.
    Ref<Transform> attachTransform;
    /// Colliders over which interactors touch and point at this; empty at creation means
    /// every collider on this object and its descendants.
    RefList<Collider> colliders;

    // Code-level events; arguments carry the interactor and this interactable.
    Signal<const HoverEnterEventArgs&> hoverEntered;
    Signal<const HoverExitEventArgs&> hoverExited;
    Signal<const SelectEnterEventArgs&> selectEntered;
    Signal<const SelectExitEventArgs&> selectExited;
    Signal<const ActivateEventArgs&> activated;
    Signal<const DeactivateEventArgs&> deactivated;
    // Scene-data events fired right after the signals of the same name.
    SceneEvent<> onHoverEntered, onHoverExited, onSelectEntered, onSelectExited, onActivated, onDeactivated;

    bool IsHovered() const { return !hoveringInteractors_.empty(); }
    bool IsSelected() const { return !selectingInteractors_.empty(); }
    const std::vector<Interactor*>& InteractorsHovering() const { return hoveringInteractors_; }
    const std::vector<Interactor*>& InteractorsSelecting() const { return selectingInteractors_; }
    /// The first interactor that selected this and still holds it, or nullptr.
    Interactor* FirstInteractorSelecting() const;
    /// Registered with a manager (enabled and active).
    bool IsRegistered() const { return manager_ != nullptr; }
    Transform& GetAttachTransform();
    /// Smallest distance from a world point to this interactable's colliders (to its
    /// position when it has none).
    float DistanceTo(const Vec3& worldPoint) const;

    /// Whether this interactor may select this now (registered, layers overlap).
    virtual bool IsSelectableBy(const Interactor& interactor) const;
    virtual bool IsHoverableBy(const Interactor& interactor) const;
    /// Runs once per phase per frame (Fixed once per fixed step).
    virtual void ProcessInteractable(UpdatePhase phase);

    // Handlers the manager calls. The "-ing" ones run first, before any event is raised.
    virtual void OnHoverEntering(const HoverEnterEventArgs& args);
    virtual void OnHoverEntered(const HoverEnterEventArgs& args);
    virtual void OnHoverExiting(const HoverExitEventArgs& args);
    virtual void OnHoverExited(const HoverExitEventArgs& args);
    virtual void OnSelectEntering(const SelectEnterEventArgs& args);
    virtual void OnSelectEntered(const SelectEnterEventArgs& args);
    virtual void OnSelectExiting(const SelectExitEventArgs& args);
    virtual void OnSelectExited(const SelectExitEventArgs& args);
    virtual void OnActivated(const ActivateEventArgs& args);
    virtual void OnDeactivated(const DeactivateEventArgs& args);

    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

protected:
    InteractionManager* manager_ = nullptr;

private:
    friend class InteractionManager;
    std::vector<Interactor*> hoveringInteractors_;
    std::vector<Interactor*> selectingInteractors_;
};

}  // namespace keyhole
