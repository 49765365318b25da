#pragma once
// The base of hands, rays and sockets.
#include <cstdint>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"

namespace keyhole {

class Interactable;
class InteractionManager;
class Collider;

/// How an input-driven interactor turns its select input into selections:
/// State: selects while the input is held. StateChange: a press starts a selection, the
/// release ends it. Toggle: a press starts, the next press ends. Sticky: a press starts,
/// the release of the next press ends.
enum class SelectActionTrigger { State, StateChange, Toggle, Sticky };

/// Base of hands, rays and sockets.
class Interactor : public Component {
    KEYHOLE_COMPONENT(Interactor)
public:
    ~Interactor() override;
    InteractionLayerMask interactionLayers = InteractionLayerMask::Everything();
    /// Where held interactables are placed; empty means the interactor's own transform.
    Ref<Transform> attachTransform;
    /// Keep the selection when the selected interactable leaves the valid targets.
    bool keepSelectedTargetValid = true;

    Signal<const HoverEnterEventArgs&> hoverEntered;
    Signal<const HoverExitEventArgs&> hoverExited;
    Signal<const SelectEnterEventArgs&> selectEntered;
    Signal<const SelectExitEventArgs&> selectExited;
    SceneEvent<> onHoverEntered, onHoverExited, onSelectEntered, onSelectExited;

    bool HasSelection() const { return !selected_.empty(); }
    bool HasHover() const { return !hovered_.empty(); }
    /// Interactables this interactor selects, in the order they were selected.
    const std::vector<Interactable*>& InteractablesSelected() const { return selected_; }
    const std::vector<Interactable*>& InteractablesHovered() const { return hovered_; }
    /// The first interactable selected, or nullptr.
    Interactable* FirstInteractableSelected() const {
        return selected_.empty() ? nullptr : selected_.front();
    }
    bool IsSelecting(const Interactable& i) const;
    bool IsHovering(const Interactable& i) const;
    bool IsRegistered() const { return manager_ != nullptr; }
    Transform& GetAttachTransform();
    /// The manager this interactor is registered with (or that its engine uses).
    InteractionManager& Manager();

    /// Interactables this interactor could hover or select now, best first.
    virtual void GetValidTargets(std::vector<Interactable*>& out);
    /// Whether the interactor wants to select (input held, socket ready, ...).
    virtual bool IsSelectActive() const { return false; }
    virtual bool IsHoverActive() const { return true; }
    /// Whether this interactor may take this interactable now (layers overlap by default).
    virtual bool CanSelect(const Interactable& interactable) const;
    virtual bool CanHover(const Interactable& interactable) const;
    virtual void ProcessInteractor(UpdatePhase phase);

    // Handlers the manager calls; the base raises this interactor's signals and scene events.
    virtual void OnHoverEntered(const HoverEnterEventArgs& args);
    virtual void OnHoverExited(const HoverExitEventArgs& args);
    virtual void OnSelectEntered(const SelectEnterEventArgs& args);
    virtual void OnSelectExited(const SelectExitEventArgs& args);

    void OnEnabled() override;
    void OnDisabled() override;

    /// The first collider on the interactor's own object that is a trigger, active and
    /// enabled (in component order), or nullptr. The object's colliders are looked up again
    /// only when the scene's set of components changed.
    Collider* OwnTrigger() const;

protected:
    InteractionManager* manager_ = nullptr;

private:
    friend class InteractionManager;
    std::vector<Interactable*> selected_;
    std::vector<Interactable*> hovered_;
    int32_t registryIndex_ = -1;  // position in the manager's list
    int32_t recordIndex_ = -1;    // position in the manager's records
    mutable std::vector<Ref<Collider>> ownColliders_;
    mutable uint64_t ownCollidersVersion_ = ~uint64_t{0};
};

}  // namespace keyhole
