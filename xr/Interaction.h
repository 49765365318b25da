#pragma once
// The VR interaction layer: interactors (hands, rays, sockets) select and hover
// interactables through the interaction manager. See docs/interaction.md.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/Events.h"
#include "engine/Math.h"
#include "engine/physics/Physics.h"

namespace keyhole {

class Interactor;
class Interactable;
class InteractionManager;

/// 32 interaction layers, independent of physics layers. An interactor and an interactable
/// can interact when their masks share a bit. Scene data gives the mask as an integer
/// (bit i = layer i; -1 = every layer).
struct InteractionLayerMask {
    static constexpr bool kReflectAsInteger = true;
    uint32_t bits = 1u;  // layer 0, "Default"
    static InteractionLayerMask Everything() { return {0xffffffffu}; }
    static InteractionLayerMask Nothing() { return {0u}; }
    static InteractionLayerMask Layer(int i) { return {i >= 0 && i < 32 ? 1u << i : 0u}; }
    friend bool operator==(const InteractionLayerMask&, const InteractionLayerMask&) = default;
    bool Overlaps(const InteractionLayerMask& o) const { return (bits & o.bits) != 0; }
};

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
    std::vector<Ref<Collider>> colliders;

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

protected:
    InteractionManager* manager_ = nullptr;

private:
    friend class InteractionManager;
    std::vector<Interactable*> selected_;
    std::vector<Interactable*> hovered_;
};

/// Registers interactors and interactables, resolves hover and select once per frame in its
/// dynamic phase, and runs every registered one through the four update phases:
/// Fixed (FrameStage::FixedUpdate, each fixed step), Dynamic (FrameStage::DynamicUpdate),
/// Late (FrameStage::LateUpdate) and OnBeforeRender (FrameStage::BeforeRender).
///
/// While the manager changes hover and select state (the resolution, SelectEnter/Exit,
/// HoverEnter/Exit, cancelling, unregistering) it is locked: registrations and
/// unregistrations made by the listeners it calls (a handler that disables a socket, enables
/// a new hand) wait, in the order they were made, until the outermost change ends, and take
/// effect then. Until then IsRegistered() reports the state before the change.
class InteractionManager : public EngineSystem {
public:
    explicit InteractionManager(Engine& engine);
    ~InteractionManager() override;
    void OnStage(FrameStage stage) override;
    void OnSceneUnloading(Scene& scene) override;

    void RegisterInteractor(Interactor& i);
    /// Unregisters, ending the interactor's selections and hovers as cancelled.
    void UnregisterInteractor(Interactor& i);
    void RegisterInteractable(Interactable& i);
    /// Unregisters, ending the interactable's selections and hovers as cancelled.
    void UnregisterInteractable(Interactable& i);

    /// True while hover and select state is being changed and registrations wait.
    bool IsLocked() const { return locked_ > 0; }

    /// Starts a selection from code: a single-select interactable held elsewhere is handed
    /// over (exit there, then enter here). Ignored when either side is unregistered or the
    /// selection exists already.
    void SelectEnter(Interactor& interactor, Interactable& interactable);
    /// Ends a selection from code (not cancelled). Ignored when there is no such selection.
    void SelectExit(Interactor& interactor, Interactable& interactable);
    void HoverEnter(Interactor& interactor, Interactable& interactable);
    void HoverExit(Interactor& interactor, Interactable& interactable);
    /// Drops an interactor or interactable without raising anything (used while tearing down).
    void Forget(Interactor& i);
    void Forget(Interactable& i);
    /// Raises activated / deactivated on an interactable for an interactor.
    void Activate(Interactor& interactor, Interactable& interactable);
    void Deactivate(Interactor& interactor, Interactable& interactable);
    /// Ends every selection and hover of an interactable or interactor (cancelled).
    void CancelInteractableSelection(Interactable& interactable);
    void CancelInteractorSelection(Interactor& interactor);
    void CancelInteractableHover(Interactable& interactable);
    void CancelInteractorHover(Interactor& interactor);

    const std::vector<Interactor*>& Interactors() const { return interactors_; }
    const std::vector<Interactable*>& Interactables() const { return interactables_; }
    /// The registered interactable that owns a collider (listed in its colliders, else the
    /// nearest registered one on the collider's object or an ancestor), or nullptr.
    Interactable* InteractableForCollider(const Collider& collider) const;
    Engine& GetEngine() const { return engine_; }
    /// The manager of an engine built by MakeRuntime; throws std::logic_error when the engine
    /// has none (components use Engine::FindSystemFor, which logs instead).
    static InteractionManager& Of(Engine& engine);

private:
    class Lock;
    struct PendingChange {
        enum class Kind : uint8_t { AddInteractor, RemoveInteractor, AddInteractable, RemoveInteractable };
        Kind kind;
        RefBase target;
    };
    /// Queues a registration change made while locked; false when not locked (apply it now).
    bool Defer(PendingChange::Kind kind, Component& target);
    bool HasPending(PendingChange::Kind kind, const Component& target) const;
    void ApplyPending();
    void ProcessPhase(UpdatePhase phase);
    void ResolveInteractions();
    void SelectExitImpl(Interactor& interactor, Interactable& interactable, bool canceled);
    void HoverExitImpl(Interactor& interactor, Interactable& interactable, bool canceled);
    bool Silent(const Component& c) const;
    Engine& engine_;
    std::vector<Interactor*> interactors_;
    std::vector<Interactable*> interactables_;
    const Scene* unloading_ = nullptr;
    int locked_ = 0;
    std::vector<PendingChange> pending_;
};

/// Registers the interaction types (bases, grab interactable, interactors, teleport, rig,
/// input components). Needs the engine and physics types registered first.
void RegisterXrTypes(TypeRegistry& registry);

}  // namespace keyhole
