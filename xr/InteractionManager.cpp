/*
 * Keeps the registry of interactors and interactables and decides, once per dynamic phase, which
 * of them hover and select each other. Each relation is stored on both sides, and the enter and
 * exit methods change the two lists together and call the handlers of both objects. While such a
 * change runs, a Lock makes registrations wait in pending_; the outermost one applies them when it
 * ends. A record per interactor lets the resolution skip sockets that found nothing last time and
 * whose surroundings have not changed.
 */
#include "xr/InteractionManager.h"

#include <algorithm>
#include <stdexcept>

#include "engine/ChangeCount.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "xr/SocketInteractor.h"
#include "xr/TouchIndex.h"

namespace keyhole {

namespace {

// Registration lists hold each entry once: stop at it rather than scan the whole list.
template <class T>
void EraseOne(std::vector<T*>& list, T* entry) {
    auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end())
        list.erase(it);
}

}  // namespace

namespace {

// How many records ahead of the resolution the idle test's reads are asked for.
constexpr size_t kLookAhead = 8;

template <class T>
bool Contains(const std::vector<T*>& v, const T* x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// Held while hover and select state changes; the outermost one applies the registration
// changes that listeners made meanwhile.
class InteractionManager::Lock {
public:
    // Locks nest by counting, so an enter called from a listener inside an exit only raises the
    // count from 1 to 2 and back.
    explicit Lock(InteractionManager& m) : m_(m) { ++m_.locked_; }
    ~Lock() {
        // The count drops before ApplyPending runs. With it at 0, Defer returns false and the
        // waiting registrations take effect instead of queueing again.
        if (--m_.locked_ == 0 && !m_.pending_.empty())
            m_.ApplyPending();
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    InteractionManager& m_;
};

InteractionManager::InteractionManager(Engine& engine) : engine_(engine) {}

// Components that outlive the manager are left looking unregistered, with no relations and no
// indices into its lists. No exit events are raised. Only interactors_ can hold null entries,
// which are the holes left by RemoveInteractorEntry.
InteractionManager::~InteractionManager() {
    for (Interactor* i : interactors_) {
        if (!i)
            continue;
        i->manager_ = nullptr;
        i->registryIndex_ = -1;
        i->recordIndex_ = -1;
        i->selected_.clear();
        i->hovered_.clear();
    }
    for (Interactable* i : interactables_) {
        i->manager_ = nullptr;
        i->selectingInteractors_.clear();
        i->hoveringInteractors_.clear();
    }
}

InteractionManager& InteractionManager::Of(Engine& engine) {
    if (auto* m = engine.GetSystem<InteractionManager>())
        return *m;
    throw std::logic_error(
        "the engine has no InteractionManager (engines get their systems from MakeRuntime)");
}

// True while the component's scene is being unloaded; unregistering then drops relations without
// calling any handler.
bool InteractionManager::Silent(const Component& c) const {
    return unloading_ != nullptr && &c.GetScene() == unloading_;
}

void InteractionManager::OnSceneUnloading(Scene& scene) {
    unloading_ = &scene;
}

void InteractionManager::OnStage(FrameStage stage) {
    // The unloading mark lasts until the next stage begins. The pointer is only compared, not
    // dereferenced, so it does not matter whether the scene still exists by then.
    unloading_ = nullptr;
    switch (stage) {
        case FrameStage::FixedUpdate:
            ProcessPhase(UpdatePhase::Fixed);
            break;
        case FrameStage::DynamicUpdate:
            ProcessPhase(UpdatePhase::Dynamic);
            break;
        case FrameStage::LateUpdate:
            ProcessPhase(UpdatePhase::Late);
            break;
        case FrameStage::BeforeRender:
            ProcessPhase(UpdatePhase::OnBeforeRender);
            break;
        default:
            break;
    }
}

// Returns true when the caller must stop because the change has to wait. A change that would alter
// nothing is not queued: enabling an already registered object adds no entry, while disabling and
// then enabling it queues a removal and an addition, which are later applied in that order.
bool InteractionManager::Defer(PendingChange::Kind kind, Component& target) {
    if (locked_ == 0)
        return false;
    using Kind = PendingChange::Kind;
    const bool add = kind == Kind::AddInteractor || kind == Kind::AddInteractable;
    if (WillBeRegistered(target) != add)
        pending_.push_back({kind, RefBase(&target), {}});
    return true;
}

// Starts from the present registration and replays the queue, so the last waiting change for the
// target decides. A registered object with a queued removal gives false; a later queued addition
// turns that back to true. Waiting selections do not count as registrations.
bool InteractionManager::WillBeRegistered(const Component& target) const {
    using Kind = PendingChange::Kind;
    bool registered = false;
    if (auto* i = target.As<Interactor>())
        registered = i->manager_ == this;
    else if (auto* x = target.As<Interactable>())
        registered = x->manager_ == this;
    for (const PendingChange& p : pending_) {
        if (p.kind != Kind::Select && p.target.TryGetBase() == &target)
            registered = p.kind == Kind::AddInteractor || p.kind == Kind::AddInteractable;
    }
    return registered;
}

void InteractionManager::ApplyPending() {
    using Kind = PendingChange::Kind;
    while (!pending_.empty()) {
        std::vector<PendingChange> batch;
        // The queue is swapped out first because applying an entry can run listeners that queue
        // more, which would invalidate an iteration over pending_. What they queue is picked up
        // when the inner Lock ends or by the next pass of the loop.
        batch.swap(pending_);
        for (const PendingChange& p : batch) {
            // The queue holds references, not raw pointers: a target destroyed while it waited
            // reads as null and its change is dropped.
            EngineObject* t = p.target.TryGetBase();
            if (!t)
                continue;
            switch (p.kind) {
                case Kind::AddInteractor:
                    RegisterInteractor(*static_cast<Interactor*>(t));
                    break;
                case Kind::RemoveInteractor:
                    UnregisterInteractor(*static_cast<Interactor*>(t));
                    break;
                case Kind::AddInteractable:
                    RegisterInteractable(*static_cast<Interactable*>(t));
                    break;
                case Kind::RemoveInteractable:
                    UnregisterInteractable(*static_cast<Interactable*>(t));
                    break;
                case Kind::Select: {
                    auto* interactor = static_cast<Interactor*>(t);
                    auto* interactable = static_cast<Interactable*>(p.interactable.TryGetBase());
                    // SelectEnter answered true when it queued this, so a failure can no longer
                    // reach the caller and is logged instead. Nothing is locked here, so a side
                    // that is still unregistered makes SelectEnter return false rather than queue
                    // again.
                    if (!interactable || !SelectEnter(*interactor, *interactable))
                        engine_.log.Error(
                            std::string("InteractionManager: the selection of '") +
                            (interactable ? interactable->Owner().Name() : "a destroyed object") + "' by " +
                            interactor->TypeName() + " on '" + interactor->Owner().Name() +
                            "' waited for a registration that did not take effect");
                    break;
                }
            }
        }
    }
}

// Adds the interactor to interactors_, gives it a record at the end of the resolution order and,
// unless it is a plain socket, lists it for the phase calls. Registering twice has no effect, and
// one that belongs to another manager leaves that one first.
void InteractionManager::RegisterInteractor(Interactor& i) {
    if (Defer(PendingChange::Kind::AddInteractor, i))
        return;
    if (i.manager_ == this)
        return;
    if (i.manager_)
        i.manager_->UnregisterInteractor(i);
    i.registryIndex_ = static_cast<int32_t>(interactors_.size());
    interactors_.push_back(&i);
    InteractorRecord record;
    const auto dormant = static_cast<size_t>(i.recordIndex_);
    // The index alone proves nothing: the record must also be marked dormant and still refer to
    // this very interactor before its findings are reused.
    if (i.recordIndex_ >= 0 && dormant < records_.size() &&
        (records_[dormant].flags & InteractorRecord::kDormant) != 0 && records_[dormant].ref.TryGet() == &i) {
        // A socket that was idle when it left comes back with what it found then, at the
        // end of the order; the next resolution checks it as any idle record.
        record = records_[dormant];
        record.flags &= ~InteractorRecord::kDormant;
        // The old slot becomes a hole rather than being erased, because erasing would shift the
        // records behind it and break their interactors' recordIndex_.
        records_[dormant] = InteractorRecord{};
        ++recordHoles_;
    } else {
        record.ref.Reset(&i);
        // Only the exact type counts as a socket. A subclass may do work in its phases or find
        // targets differently, so it is treated as any other interactor and never skipped as idle.
        record.flags = i.IsExactly<SocketInteractor>() ? InteractorRecord::kSocket : 0;
    }
    i.recordIndex_ = static_cast<int32_t>(records_.size());
    records_.push_back(record);
    if ((record.flags & InteractorRecord::kSocket) == 0)
        phased_.push_back(&i);
    i.manager_ = this;
}

// Ends the interactor's selections and hovers as canceled, then takes it off the lists. Handlers
// run while manager_ is still set, so they see it as registered. For a scene that is unloading,
// Forget does the same bookkeeping without events.
void InteractionManager::UnregisterInteractor(Interactor& i) {
    if (Defer(PendingChange::Kind::RemoveInteractor, i))
        return;
    if (i.manager_ != this)
        return;
    if (Silent(i))
        return Forget(i);
    // Keeps registration changes made by the exit handlers waiting until this interactor is
    // completely removed.
    const Lock lock(*this);
    CancelInteractorSelection(i);
    CancelInteractorHover(i);
    RemoveInteractorEntry(i);
    i.manager_ = nullptr;
}

// Removes the interactor from the other side's lists before clearing its own; the interactables
// would otherwise keep pointers to an interactor that is going away.
void InteractionManager::Forget(Interactor& i) {
    for (Interactable* x : i.selected_)
        std::erase(x->selectingInteractors_, &i);
    for (Interactable* x : i.hovered_)
        std::erase(x->hoveringInteractors_, &i);
    i.selected_.clear();
    i.hovered_.clear();
    RemoveInteractorEntry(i);
    i.manager_ = nullptr;
}

void InteractionManager::RegisterInteractable(Interactable& i) {
    if (Defer(PendingChange::Kind::AddInteractable, i))
        return;
    if (i.manager_ == this)
        return;
    if (i.manager_)
        i.manager_->UnregisterInteractable(i);
    interactables_.push_back(&i);
    i.manager_ = this;
}

// Mirrors UnregisterInteractor, but erases the entry at once: interactables_ has no holes, so
// loops over it need no null test.
void InteractionManager::UnregisterInteractable(Interactable& i) {
    if (Defer(PendingChange::Kind::RemoveInteractable, i))
        return;
    if (i.manager_ != this)
        return;
    if (Silent(i))
        return Forget(i);
    const Lock lock(*this);
    CancelInteractableSelection(i);
    CancelInteractableHover(i);
    EraseOne(interactables_, &i);
    i.manager_ = nullptr;
}

// Each interactor still holding or hovering this one must drop its pointer first, since these
// lists are the only way to find them.
void InteractionManager::Forget(Interactable& i) {
    for (Interactor* x : i.selectingInteractors_)
        std::erase(x->selected_, &i);
    for (Interactor* x : i.hoveringInteractors_)
        std::erase(x->hovered_, &i);
    i.selectingInteractors_.clear();
    i.hoveringInteractors_.clear();
    EraseOne(interactables_, &i);
    i.manager_ = nullptr;
}

// Returns true when the selection exists or has been queued, and false when it was refused.
// Repeating an existing selection raises no events. It does not ask CanSelect or IsSelectableBy;
// ResolveInteractions does that before calling.
bool InteractionManager::SelectEnter(Interactor& interactor, Interactable& interactable) {
    if (interactor.manager_ != this || interactable.manager_ != this) {
        // During a locked change an object enabled a moment ago is not registered yet. If both
        // sides will be, the selection joins the queue behind their registrations; true then means
        // accepted, not yet carried out.
        if (locked_ == 0 || !WillBeRegistered(interactor) || !WillBeRegistered(interactable))
            return false;
        pending_.push_back({PendingChange::Kind::Select, RefBase(&interactor), RefBase(&interactable)});
        return true;
    }
    if (interactor.IsSelecting(interactable))
        return true;
    const Lock lock(*this);
    if (interactable.selectMode == Interactable::SelectMode::Single) {
        // A copy, because every exit erases from the list being walked.
        const std::vector<Interactor*> others = interactable.selectingInteractors_;
        for (Interactor* o : others)
            SelectExitImpl(*o, interactable, false);
        // The hand-over's listeners may have selected it again (registrations wait).
        if (interactor.IsSelecting(interactable) || !interactable.selectingInteractors_.empty())
            return interactor.IsSelecting(interactable);
    }
    // An idle record would be skipped by the next resolution, which then could not end this
    // selection when it is no longer wanted.
    WakeRecord(interactor);
    // Both lists change before any handler runs, so a handler that asks either side gets the same
    // answer.
    interactor.selected_.push_back(&interactable);
    interactable.selectingInteractors_.push_back(&interactor);
    const SelectEnterEventArgs args{&interactor, &interactable};
    CallInto(&interactable, "OnSelectEntering", [&] { interactable.OnSelectEntering(args); });
    CallInto(&interactor, "OnSelectEntered", [&] { interactor.OnSelectEntered(args); });
    CallInto(&interactable, "OnSelectEntered", [&] { interactable.OnSelectEntered(args); });
    return true;
}

void InteractionManager::SelectExit(Interactor& interactor, Interactable& interactable) {
    SelectExitImpl(interactor, interactable, false);
}

// Does nothing if the pair is not selecting. OnSelectExiting runs while the relation still stands,
// the two lists are then cleared, and the OnSelectExited handlers see it gone. The canceled flag
// is passed on as isCanceled.
void InteractionManager::SelectExitImpl(Interactor& interactor, Interactable& interactable, bool canceled) {
    if (!interactor.IsSelecting(interactable))
        return;
    const Lock lock(*this);
    const SelectExitEventArgs args{&interactor, &interactable, canceled};
    CallInto(&interactable, "OnSelectExiting", [&] { interactable.OnSelectExiting(args); });
    std::erase(interactor.selected_, &interactable);
    std::erase(interactable.selectingInteractors_, &interactor);
    CallInto(&interactor, "OnSelectExited", [&] { interactor.OnSelectExited(args); });
    CallInto(&interactable, "OnSelectExited", [&] { interactable.OnSelectExited(args); });
}

// Unlike a selection, a hover between unregistered sides is dropped rather than queued; the next
// resolution can find it again. Several interactors may hover one interactable, so there is no
// hand-over.
void InteractionManager::HoverEnter(Interactor& interactor, Interactable& interactable) {
    if (interactor.manager_ != this || interactable.manager_ != this)
        return;
    if (interactor.IsHovering(interactable))
        return;
    const Lock lock(*this);
    WakeRecord(interactor);
    interactor.hovered_.push_back(&interactable);
    interactable.hoveringInteractors_.push_back(&interactor);
    const HoverEnterEventArgs args{&interactor, &interactable};
    CallInto(&interactable, "OnHoverEntering", [&] { interactable.OnHoverEntering(args); });
    CallInto(&interactor, "OnHoverEntered", [&] { interactor.OnHoverEntered(args); });
    CallInto(&interactable, "OnHoverEntered", [&] { interactable.OnHoverEntered(args); });
}

void InteractionManager::HoverExit(Interactor& interactor, Interactable& interactable) {
    HoverExitImpl(interactor, interactable, false);
}

// Follows the order of SelectExitImpl: the exiting handler sees the hover in place, the exited
// handlers see it removed from both sides.
void InteractionManager::HoverExitImpl(Interactor& interactor, Interactable& interactable, bool canceled) {
    if (!interactor.IsHovering(interactable))
        return;
    const Lock lock(*this);
    const HoverExitEventArgs args{&interactor, &interactable, canceled};
    CallInto(&interactable, "OnHoverExiting", [&] { interactable.OnHoverExiting(args); });
    std::erase(interactor.hovered_, &interactable);
    std::erase(interactable.hoveringInteractors_, &interactor);
    CallInto(&interactor, "OnHoverExited", [&] { interactor.OnHoverExited(args); });
    CallInto(&interactable, "OnHoverExited", [&] { interactable.OnHoverExited(args); });
}

// Only the interactable has to be registered here and only its handler is called; the interactor
// is just passed along in the arguments. No state is kept, so calling it twice raises the event
// twice.
void InteractionManager::Activate(Interactor& interactor, Interactable& interactable) {
    if (interactable.manager_ != this)
        return;
    const Lock lock(*this);
    const ActivateEventArgs args{&interactor, &interactable};
    CallInto(&interactable, "OnActivated", [&] { interactable.OnActivated(args); });
}

void InteractionManager::Deactivate(Interactor& interactor, Interactable& interactable) {
    if (interactable.manager_ != this)
        return;
    const Lock lock(*this);
    const DeactivateEventArgs args{&interactor, &interactable};
    CallInto(&interactable, "OnDeactivated", [&] { interactable.OnDeactivated(args); });
}

// This and the three methods below walk a copy, since each exit erases from the original. An entry
// that a handler has already ended is passed over by the exit's own check.
void InteractionManager::CancelInteractableSelection(Interactable& interactable) {
    const std::vector<Interactor*> v = interactable.selectingInteractors_;
    for (Interactor* i : v)
        SelectExitImpl(*i, interactable, true);
}
void InteractionManager::CancelInteractorSelection(Interactor& interactor) {
    const std::vector<Interactable*> v = interactor.selected_;
    for (Interactable* i : v)
        SelectExitImpl(interactor, *i, true);
}
void InteractionManager::CancelInteractableHover(Interactable& interactable) {
    const std::vector<Interactor*> v = interactable.hoveringInteractors_;
    for (Interactor* i : v)
        HoverExitImpl(*i, interactable, true);
}
void InteractionManager::CancelInteractorHover(Interactor& interactor) {
    const std::vector<Interactable*> v = interactor.hovered_;
    for (Interactable* i : v)
        HoverExitImpl(interactor, *i, true);
}

// Explicit collider lists win, in registration order. Only if none names the collider does the
// search climb from its object through the parents, so the nearest registered interactable is
// taken: a handle inside a door gives the handle if both carry one. Null when nothing matches.
Interactable* InteractionManager::InteractableForCollider(const Collider& collider) const {
    for (Interactable* i : interactables_) {
        for (const Ref<Collider>& c : i->colliders) {
            if (c.TryGet() == &collider)
                return i;
        }
    }
    for (const Transform* t = &collider.Owner().GetTransform(); t; t = t->Parent()) {
        for (Interactable* i : t->Owner().GetComponents<Interactable>()) {
            if (i->manager_ == this)
                return i;
        }
    }
    return nullptr;
}

void InteractionManager::RemoveInteractorEntry(Interactor& i) {
    // The entry becomes a hole, closed by the next compaction: unregistering many
    // interactors in a row (a panel switching its sockets off) costs no scan of the list each.
    if (i.registryIndex_ >= 0 && static_cast<size_t>(i.registryIndex_) < interactors_.size() &&
        interactors_[static_cast<size_t>(i.registryIndex_)] == &i) {
        interactors_[static_cast<size_t>(i.registryIndex_)] = nullptr;
        ++interactorHoles_;
    }
    i.registryIndex_ = -1;
    if (i.recordIndex_ >= 0 && static_cast<size_t>(i.recordIndex_) < records_.size()) {
        InteractorRecord& record = records_[static_cast<size_t>(i.recordIndex_)];
        if ((record.flags & InteractorRecord::kSocket) == 0)
            EraseOne(phased_, &i);
        // recordIndex_ stays set on this path so that RegisterInteractor can find the dormant
        // record again. A socket being destroyed will not return, so its record becomes a hole.
        if ((record.flags & InteractorRecord::kIdle) != 0 && !i.IsBeingDestroyed()) {
            // Kept for the socket's return (a panel switching it off and on again).
            record.flags |= InteractorRecord::kDormant;
            return;
        }
        record = InteractorRecord{};
        ++recordHoles_;
    }
    i.recordIndex_ = -1;
}

// Closes the holes in place and keeps the order, which is also the order of resolution. For A,
// hole, B, C the write position ends at 3 and B's index changes from 2 to 1. Dormant records move
// along too, so their sockets' indices stay right. It must not run inside an outer resolution,
// which walks records_ by index.
void InteractionManager::CompactRecords() {
    if (recordHoles_ == 0)
        return;
    size_t w = 0;
    for (InteractorRecord& r : records_) {
        Interactor* i = r.ref.TryGet();
        if (!i)
            continue;
        i->recordIndex_ = static_cast<int32_t>(w);
        // The write position never passes the one being read, so no record is overwritten before
        // it has been copied.
        records_[w++] = r;
    }
    records_.resize(w);
    recordHoles_ = 0;
}

// Clears the idle mark so that the next resolution looks at the interactor in full. An index of
// -1, for one without a record, is ignored.
void InteractionManager::WakeRecord(const Interactor& i) {
    if (i.recordIndex_ >= 0 && static_cast<size_t>(i.recordIndex_) < records_.size())
        records_[static_cast<size_t>(i.recordIndex_)].flags &= ~InteractorRecord::kIdle;
}

void InteractionManager::PrefetchRecord(const InteractorRecord& r) {
    // The idle test reads two lines of the socket and one of its attach point; asking for
    // them a few records ahead overlaps their loads instead of waiting on each in turn.
    if ((r.flags & InteractorRecord::kIdle) == 0)
        return;
    if (const auto* socket = static_cast<const SocketInteractor*>(r.ref.TryGet())) {
        __builtin_prefetch(&socket->socketRadius);
        __builtin_prefetch(&socket->attachTransform);
        // With an unchanged count StillIdle does not read the attach point, so loading it would be
        // wasted. A prefetch of a stale address does not fault, so the pointer needs no check
        // here.
        if (r.changeCount != ChangeCount::Now()) {
            // Its identity and its version, in the transform's first two lines.
            __builtin_prefetch(r.attach);
            __builtin_prefetch(reinterpret_cast<const char*>(r.attach) + 64);
        }
    }
}

// Tells whether a full resolution would again find nothing, by comparing what NoteResolved stored
// with the present: the component set, the interactables' placements, the radius, and the attach
// point's identity and position. Any difference gives false and the socket is resolved in full. It
// must be called only for records marked idle, whose stored values are filled in.
bool InteractionManager::StillIdle(size_t k) {
    InteractorRecord& r = records_[k];
    if (r.componentSet != engine_.GetScene().ComponentSetVersion() ||
        r.placements != touchIndex_->Placements(interactables_))
        return false;
    const auto* socket = static_cast<const SocketInteractor*>(r.ref.TryGet());
    if (!socket || socket->socketRadius != r.reach)
        return false;
    const Transform* attach = socket->attachTransform.TryGet();
    // With kOwnPoint the socket used its own transform because no attach point was set, so setting
    // one now ends the idle state. Otherwise it must still be the same transform.
    if ((r.flags & InteractorRecord::kOwnPoint) != 0 ? attach != nullptr : attach != r.attach)
        return false;
    const uint64_t now = ChangeCount::Now();
    // The attach point is read only when the global change count has moved since the last check;
    // most of the work is saved when nothing has changed.
    if (r.changeCount != now) {
        // A destroyed attach point's memory may hold another transform by now.
        if ((r.flags & InteractorRecord::kOwnPoint) == 0 &&
            (r.attach->SlotIndex() != r.attachSlot || r.attach->Generation() != r.attachGeneration))
            return false;
        // A new version with the same position, such as after a rotation, does not move the
        // sphere. The new version is stored so that the positions need not be compared again next
        // time.
        if (r.attach->Version() != r.poseVersion) {
            if (r.attach->Position() != r.position)
                return false;
            r.poseVersion = r.attach->Version();
        }
        r.changeCount = now;
    }
    return true;
}

// Decides after a full resolution whether the socket may be skipped next time, and stores what
// StillIdle compares. The record starts as not idle and is marked only after every value has been
// filled in.
void InteractionManager::NoteResolved(size_t k, Interactor& i, uint64_t queriesBefore, bool emptyTargets) {
    InteractorRecord& r = records_[k];
    r.flags &= ~InteractorRecord::kIdle;
    // Idle only when the socket's one touch query found no candidate at all, and its volume
    // is the sphere around its attach point (no collider of its own that could be a trigger).
    const uint64_t componentSet = engine_.GetScene().ComponentSetVersion();
    // The count shows that exactly one query ran: 7 before must be 8 now, or Result() would not
    // stand for the whole search. An empty target list is not enough, since a nearby candidate
    // that was turned down could be accepted later without moving.
    if ((r.flags & InteractorRecord::kSocket) == 0 || !emptyTargets || i.HasSelection() || i.HasHover() ||
        touchIndex_->Queries() != queriesBefore + 1 || !touchIndex_->Result().empty() ||
        i.ownCollidersVersion_ != componentSet || !i.ownColliders_.empty())
        return;
    const auto& socket = static_cast<const SocketInteractor&>(i);
    const Transform* attach = socket.attachTransform.TryGet();
    // The record may carry this flag from an earlier note, when the socket had no attach point.
    r.flags = static_cast<uint8_t>(r.flags & ~InteractorRecord::kOwnPoint);
    if (!attach) {
        attach = &socket.GetTransform();
        r.flags |= InteractorRecord::kOwnPoint;
    }
    r.attach = attach;
    r.attachSlot = attach->SlotIndex();
    r.attachGeneration = attach->Generation();
    r.poseVersion = attach->Version();
    r.position = attach->Position();
    r.reach = socket.socketRadius;
    r.changeCount = ChangeCount::Now();
    r.placements = touchIndex_->Placements(interactables_);
    r.componentSet = componentSet;
    r.flags |= InteractorRecord::kIdle;
}

// Closes the holes in interactors_ and renumbers registryIndex_, keeping registration order.
// Without holes it returns at once, so calling it at the start of each phase costs little.
void InteractionManager::CompactInteractors() const {
    if (interactorHoles_ == 0)
        return;
    size_t w = 0;
    for (Interactor* i : interactors_) {
        if (!i)
            continue;
        i->registryIndex_ = static_cast<int32_t>(w);
        interactors_[w++] = i;
    }
    interactors_.resize(w);
    interactorHoles_ = 0;
}

// Runs one phase: the phased interactors first, then, in the dynamic phase, the resolution, then
// the interactables. Interactors have thus done their phase work before targets are chosen, and
// interactables already see the resulting selections in their own call.
void InteractionManager::ProcessPhase(UpdatePhase phase) {
    CompactInteractors();
    // The snapshots reuse the manager's buffers, unless a listener made this call from
    // inside another one.
    std::vector<Ref<Interactor>> ownInteractors;
    std::vector<Ref<Interactable>> ownInteractables;
    // The first call finds 0 and uses the shared buffers; a call made from one of its handlers
    // finds 1 and uses local ones, so it cannot overwrite the snapshot being walked.
    const bool nested = processing_++ > 0;
    std::vector<Ref<Interactor>>& snapshot = nested ? ownInteractors : interactorSnapshot_;
    std::vector<Ref<Interactable>>& targetsSnapshot = nested ? ownInteractables : interactableSnapshot_;
    struct Depth {
        int& d;
        // A destructor lowers the count, so an exception leaving the phase cannot leave it raised.
        ~Depth() { --d; }
    } depth{processing_};
    {
        // A socket's phases do nothing: only the other interactors are called.
        snapshot.assign(phased_.begin(), phased_.end());
        for (const Ref<Interactor>& r : snapshot) {
            // Earlier calls may have destroyed or unregistered this one. The reference gives null
            // for the first case and the manager check covers the second.
            Interactor* i = r.TryGet();
            if (!i || i->manager_ != this)
                continue;
            CallInto(i, "ProcessInteractor", [&] { i->ProcessInteractor(phase); });
        }
    }
    if (phase == UpdatePhase::Dynamic)
        ResolveInteractions();
    // Taken after the resolution, so interactables registered when its lock ended are included in
    // this phase.
    targetsSnapshot.assign(interactables_.begin(), interactables_.end());
    for (const Ref<Interactable>& r : targetsSnapshot) {
        Interactable* i = r.TryGet();
        if (!i || i->manager_ != this)
            continue;
        CallInto(i, "ProcessInteractable", [&] { i->ProcessInteractable(phase); });
    }
}

// Goes through the records in order. For each interactor it gathers valid targets, ends relations
// that no longer hold, starts at most one selection and then hovers what is left to hover. Earlier
// interactors act first, so a later one already sees their selections.
void InteractionManager::ResolveInteractions() {
    ResolveBuffers own;
    ResolveBuffers& buffers = resolveDepth_++ > 0 ? own : resolveBuffers_;
    struct Depth {
        int& d;
        ~Depth() { --d; }
    } depth{resolveDepth_};
    // Locked: no listener can register or unregister anything until the resolution ends, so
    // the lists and every interactor's and interactable's registration hold throughout.
    const Lock lock(*this);
    struct Resolving {
        explicit Resolving(InteractionManager& m) : m_(m) {
            if (!m_.touchIndex_)
                m_.touchIndex_ = std::make_unique<TouchIndex>();
            m_.touchIndex_->Invalidate();
            m_.resolving_ = true;
        }
        // Being declared after the lock, this is destroyed before it, so resolving_ is false again
        // when the waiting registrations are applied.
        ~Resolving() { m_.resolving_ = false; }
        InteractionManager& m_;
    } resolving(*this);
    CompactInteractors();
    // Registrations wait until the resolution ends, so the records keep their places; only
    // the outermost resolution closes their holes.
    if (resolveDepth_ == 1)
        CompactRecords();
    std::vector<Interactable*>& targets = buffers.targets;
    const size_t count = records_.size();
    for (size_t k = 0; k < count; ++k) {
        if (k + kLookAhead < count)
            PrefetchRecord(records_[k + kLookAhead]);
        const uint8_t flags = records_[k].flags;
        if ((flags & InteractorRecord::kDormant) != 0)
            continue;
        // StillIdle runs only for marked records; when it returns false, control falls through to
        // the full resolution below.
        if ((flags & InteractorRecord::kIdle) != 0 && StillIdle(k)) {
            ++work_.skipped;
            continue;
        }
        // One switched off earlier in this resolution takes no part; it leaves at the end.
        Interactor* ip = records_[k].ref.TryGet();
        if (!ip || !ip->IsActiveAndEnabled())
            continue;
        Interactor& i = *ip;
        // Taken before GetValidTargets, as is the query count below, so that NoteResolved can
        // compare the state before and after the search.
        const bool fresh =
            (records_[k].flags & InteractorRecord::kSocket) != 0 && !i.HasSelection() && !i.HasHover();
        const uint64_t queries = touchIndex_->Queries();
        ++work_.resolved;
        targets.clear();
        CallInto(&i, "GetValidTargets", [&] { i.GetValidTargets(targets); });
        // GetValidTargets may return interactables that are not registered here; they are dropped
        // before anything is selected or hovered.
        std::erase_if(targets, [this](Interactable* t) { return t->manager_ != this; });
        if (fresh)
            NoteResolved(k, i, queries, targets.empty());
        else
            records_[k].flags &= ~InteractorRecord::kIdle;

        // End selections and hovers that are no longer wanted.
        std::vector<Interactable*>& selected = buffers.selected;
        selected.assign(i.selected_.begin(), i.selected_.end());
        for (Interactable* s : selected) {
            // A handler of an earlier exit may already have ended this one, since the list is a
            // copy.
            if (!i.IsSelecting(*s))
                continue;
            // Both sides must still agree. With keepSelectedTargetValid a held object may leave
            // the valid targets and stay selected; without it, leaving them ends the selection.
            const bool keep = i.IsSelectActive() && i.CanSelect(*s) && s->IsSelectableBy(i) &&
                              (i.keepSelectedTargetValid || Contains(targets, s));
            if (!keep)
                SelectExitImpl(i, *s, false);
        }
        std::vector<Interactable*>& hovered = buffers.hovered;
        hovered.assign(i.hovered_.begin(), i.hovered_.end());
        for (Interactable* h : hovered) {
            if (!i.IsHovering(*h))
                continue;
            // A hover has no such exception: it ends as soon as the interactable is missing from
            // the targets.
            const bool keep =
                i.IsHoverActive() && i.CanHover(*h) && h->IsHoverableBy(i) && Contains(targets, h);
            if (!keep)
                HoverExitImpl(i, *h, false);
        }

        // Start a selection with the best target, then hover every valid target.
        if (i.IsSelectActive() && !i.HasSelection()) {
            // The list is taken in order of preference. The loop stops after the first target that
            // both sides accept, even if SelectEnter then refuses it.
            for (Interactable* t : targets) {
                if (i.CanSelect(*t) && t->IsSelectableBy(i)) {
                    SelectEnter(i, *t);
                    break;
                }
            }
        }
        if (!i.IsHoverActive())
            continue;
        // The target just selected is not left out, so an interactor can select and hover the same
        // interactable.
        for (Interactable* t : targets) {
            if (!i.IsHovering(*t) && i.CanHover(*t) && t->IsHoverableBy(i))
                HoverEnter(i, *t);
        }
    }
}

}  // namespace keyhole
