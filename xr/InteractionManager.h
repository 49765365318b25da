#pragma once
// The interaction manager: registration, hover and select, and the update phases.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "xr/Interactable.h"
#include "xr/Interactor.h"

namespace keyhole {

class TouchIndex;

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
    /// over (exit there, then enter here). When a side's registration waits for the change
    /// under way (a listener just activated it), the selection waits with it and is made as
    /// soon as that registration takes effect, within the same frame. Returns true when the
    /// selection exists (already or now) or waits; false when either side is unregistered
    /// for good or the selection could not be made.
    bool SelectEnter(Interactor& interactor, Interactable& interactable);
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

    const std::vector<Interactor*>& Interactors() const {
        CompactInteractors();
        return interactors_;
    }
    const std::vector<Interactable*>& Interactables() const { return interactables_; }
    /// The registered interactable that owns a collider (listed in its colliders, else the
    /// nearest registered one on the collider's object or an ancestor), or nullptr.
    Interactable* InteractableForCollider(const Collider& collider) const;
    Engine& GetEngine() const { return engine_; }
    /// The broad phase of the touch tests while hover and select are being resolved, else
    /// nullptr (a touch test made outside the resolution tests every interactable).
    TouchIndex* ResolvingTouchIndex() const { return resolving_ ? touchIndex_.get() : nullptr; }
    /// What the resolutions did so far, for tests: interactors resolved in full, and idle
    /// sockets passed over because nothing they depend on changed.
    struct Work {
        uint64_t resolved = 0;
        uint64_t skipped = 0;
    };
    const Work& DoneSoFar() const { return work_; }
    /// The manager of an engine built by MakeRuntime; throws std::logic_error when the engine
    /// has none (components use Engine::FindSystemFor, which logs instead).
    static InteractionManager& Of(Engine& engine);

private:
    class Lock;
    struct PendingChange {
        enum class Kind : uint8_t {
            AddInteractor,
            RemoveInteractor,
            AddInteractable,
            RemoveInteractable,
            Select
        };
        Kind kind;
        RefBase target;
        RefBase interactable;  ///< Select only: what `target` (the interactor) selects
    };
    /// Queues a registration change made while locked; false when not locked (apply it now).
    bool Defer(PendingChange::Kind kind, Component& target);
    /// Whether `target` is registered once the changes queued so far are applied.
    bool WillBeRegistered(const Component& target) const;
    void ApplyPending();
    void ProcessPhase(UpdatePhase phase);
    void ResolveInteractions();
    void SelectExitImpl(Interactor& interactor, Interactable& interactable, bool canceled);
    void HoverExitImpl(Interactor& interactor, Interactable& interactable, bool canceled);
    bool Silent(const Component& c) const;
    void RemoveInteractorEntry(Interactor& i);
    /// Closes the holes unregistered interactors left, keeping the order of the others.
    void CompactInteractors() const;

    /// What a resolution needs of a registered interactor without reading the interactor
    /// itself, one per interactor in registration order. A socket (exactly SocketInteractor,
    /// whose phases do nothing) that holds and hovers nothing and found no candidate in the
    /// touch index is idle: while its attach point, radius, the scene's components and the
    /// index's grid stay as they were, its resolution would find nothing again and is skipped.
    struct InteractorRecord {
        enum Flags : uint8_t {
            kSocket = 1,    ///< exactly a SocketInteractor
            kIdle = 2,      ///< the fields below describe an empty resolution
            kOwnPoint = 4,  ///< no attach transform: the socket's own transform
            kDormant = 8,   ///< unregistered while idle: kept, out of the order, for its return
        };
        Ref<Interactor> ref;  ///< empty: a hole
        const Transform* attach = nullptr;
        uint32_t attachSlot = 0, attachGeneration = 0;  ///< attach's identity
        uint64_t poseVersion = 0;                       ///< attach's Version() when last seen
        uint64_t changeCount = 0;                       ///< ChangeCount when last seen
        uint64_t placements = 0;                        ///< the touch index's placements then
        uint64_t componentSet = 0;                      ///< the scene's ComponentSetVersion then
        Vec3 position{0.0f};                            ///< the attach point in world space
        float reach = 0.0f;                             ///< socketRadius
        uint8_t flags = 0;
    };
    /// Whether the idle record `k` still describes its socket; brings it up to date when
    /// only versions moved.
    bool StillIdle(size_t k);
    void PrefetchRecord(const InteractorRecord& r);
    /// After a full resolution of record `k`'s interactor: notes whether it is now idle.
    void NoteResolved(size_t k, Interactor& i, uint64_t queriesBefore, bool emptyTargets);
    void WakeRecord(const Interactor& i);
    void CompactRecords();

    Engine& engine_;
    mutable std::vector<Interactor*> interactors_;  ///< registration order; null: a hole
    mutable size_t interactorHoles_ = 0;
    std::vector<InteractorRecord> records_;  ///< registration order; an empty ref: a hole
    size_t recordHoles_ = 0;
    std::vector<Interactor*> phased_;  ///< registered interactors other than sockets, in order
    std::vector<Interactable*> interactables_;
    const Scene* unloading_ = nullptr;
    int locked_ = 0;
    std::vector<PendingChange> pending_;
    std::unique_ptr<TouchIndex> touchIndex_;
    bool resolving_ = false;
    int processing_ = 0;  // ProcessPhase calls under way
    std::vector<Ref<Interactor>> interactorSnapshot_;
    std::vector<Ref<Interactable>> interactableSnapshot_;
    /// A resolution's lists, reused from frame to frame (a resolution started from inside
    /// another one uses lists of its own).
    struct ResolveBuffers {
        std::vector<Interactable*> targets, selected, hovered;
    };
    ResolveBuffers resolveBuffers_;
    int resolveDepth_ = 0;  // ResolveInteractions calls under way
    Work work_;
};

}  // namespace keyhole
