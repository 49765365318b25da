/*
 * Owns a scene's objects and takes their components through creation, enabling, start, ticks and
 * destruction. A new component gets OnCreated and then Enable, at once or, inside a batch, when
 * the outermost EndBatch runs. Enable puts it on its tick lists and queues its start; RunStarts
 * then fills in the hooks that RunTicks calls. Destroy requests wait in a queue for
 * ProcessDestroys, which lets loops here keep raw pointers while hooks run. CopyTemplate uses the
 * same batch to finish a cloned subtree, its references and its active states before the hooks of
 * the clones run.
 */
#include "engine/Scene.h"

#include <algorithm>

#include "engine/Assert.h"
#include "engine/CallInto.h"
#include "engine/ChangeCount.h"
#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

namespace {
// These values index the per-list arrays (ticks_, ticking_, tickIndex_, tickCalls) as well as
// kListFlag, so a list's flag must stay at the position its constant names.
constexpr int kFrameList = 0;
constexpr int kPhysicsList = 1;
constexpr int kLateList = 2;
constexpr uint8_t kListFlag[3] = {kTickFrame, kTickPhysics, kTickLate};
}  // namespace

Scene::Scene(Engine& engine, std::string name)
    : engine_(engine), name_(std::move(name)), routines_(engine.time) {}

Scene::~Scene() {
    // While this is set, RemoveTick leaves its blanked entries in place and DestroyNow keeps the
    // objects in objects_. The pointers gathered in roots therefore stay valid through the loop,
    // and clear() frees the objects afterwards.
    tearingDown_ = true;
    // Disable and destroy everything, roots first in creation order, so that components
    // see OnDisabled and OnDestroyed as in a normal destroy.
    std::vector<SceneObject*> roots = RootObjects();
    for (SceneObject* r : roots)
        DestroyNow(*r);
    objects_.clear();
}

SceneObject& Scene::CreateObject(std::string name, Transform* parent) {
    KEYHOLE_ASSERT(!parent || &parent->Owner().GetScene() == this,
                   "CreateObject: the parent belongs to another scene");
    // If execution goes on after a failed assert, the object is still created, but as a root.
    if (parent && &parent->Owner().GetScene() != this)
        parent = nullptr;
    // Objects are held through unique_ptr, so the returned reference stays valid when objects_
    // grows and moves its elements.
    objects_.push_back(std::make_unique<SceneObject>(*this, std::move(name)));
    SceneObject& o = *objects_.back();
    if (parent) {
        o.transform_.SetParent(parent, false);
    }
    return o;
}

// Returns null for a type that cannot be created or an object of another scene. While a batch is
// open, the returned component has not had OnCreated yet; EndBatch calls it.
Component* Scene::AddComponent(SceneObject& object, const TypeInfo& type) {
    KEYHOLE_ASSERT(type.create, "AddComponent: the type cannot be created (abstract or not a component)");
    KEYHOLE_ASSERT(&object.GetScene() == this, "AddComponent: the object belongs to another scene");
    if (!type.create || &object.GetScene() != this)
        return nullptr;
    Component* c = type.create(object);
    OnComponentAttached(c, batchDepth_ > 0);
    return c;
}

void Scene::OnComponentAttached(Component* c, bool) {
    if (batchDepth_ > 0) {
        batch_.push_back(c);
    } else {
        InitializeNow(c);
    }
}

void Scene::InitializeNow(Component* c) {
    // Set before the hook, because Enable and SetComponentEnabled ignore a component that is not
    // yet created. If OnCreated enables the component itself, the Enable below finds
    // enabledCalled_ set and does nothing.
    c->created_ = true;
    CallInto(c, "OnCreated", [c] { c->OnCreated(); });
    // Checked after OnCreated, since that hook may have changed enabled_ or the active state of
    // the owner.
    if (CanEnable(c))
        Enable(c);
}

bool Scene::CanEnable(const Component* c) const {
    return !c->destroying_ && !c->owner_->destroying_ && c->enabled_ && c->owner_->ActiveInHierarchy();
}

void Scene::BeginBatch() {
    ++batchDepth_;
}

// Batches nest, and only the outermost end runs the hooks. It does so in two passes: for A and B
// the order is OnCreated A, OnCreated B, OnEnabled A, OnEnabled B, so OnEnabled can count on the
// whole batch having been created.
void Scene::EndBatch() {
    KEYHOLE_ASSERT(batchDepth_ > 0, "EndBatch without a matching BeginBatch");
    if (batchDepth_ <= 0)
        return;
    if (--batchDepth_ > 0)
        return;
    std::vector<Component*> batch;
    // Emptying batch_ first keeps the loops below on a fixed list. The depth is already 0, so a
    // component that a hook attaches goes straight through InitializeNow, unless the hook opens a
    // batch of its own.
    batch.swap(batch_);
    for (Component* c : batch) {
        c->created_ = true;
        CallInto(c, "OnCreated", [c] { c->OnCreated(); });
    }
    for (Component* c : batch) {
        if (CanEnable(c))
            Enable(c);
    }
}

void Scene::EndAllBatches() {
    while (batchDepth_ > 0)
        EndBatch();
}

// Does nothing if the component is already enabled or not yet created, so callers need not check
// for a repeated call. The order is tick lists, start queue, then OnEnabled.
void Scene::Enable(Component* c) {
    if (c->enabledCalled_ || !c->created_)
        return;
    // Set before OnEnabled runs, so that a handler that disables its own component gets through
    // the check in Disable and is undone properly.
    c->enabledCalled_ = true;
    for (int l = 0; l < 3; ++l) {
        if (c->tickMask_ & kListFlag[l])
            AddTick(c, l);
    }
    // pendingStart_ on the component mirrors its place in the queue. Disable leaves the queue
    // alone, so a component switched off and on again before RunStarts is still queued once.
    if (!c->started_ && !c->pendingStart_) {
        c->pendingStart_ = true;
        pendingStart_.push_back(c);
    }
    CallInto(c, "OnEnabled", [c] { c->OnEnabled(); });
}

// The counterpart of Enable, likewise harmless when repeated. It does not stop routines; callers
// that want them ended call StopAll themselves, as ApplyHierarchyState and the destroy paths do.
void Scene::Disable(Component* c) {
    if (!c->enabledCalled_)
        return;
    c->enabledCalled_ = false;
    for (int l = 0; l < 3; ++l)
        RemoveTick(c, l);
    CallInto(c, "OnDisabled", [c] { c->OnDisabled(); });
}

void Scene::SetComponentEnabled(Component* c, bool enabled) {
    if (!c->created_ || c->destroying_)
        return;
    // Under an inactive owner no hook runs now. When the owner becomes active, ApplyHierarchyState
    // reads enabled_ and enables the component then.
    if (!c->owner_->ActiveInHierarchy())
        return;
    if (enabled) {
        Enable(c);
    } else {
        Disable(c);
    }
}

// tickIndex_ holds the component's position in the list, or a negative value when it is not on it.
// A component that has not started gets an entry with a null call: it holds its place in the
// order, but RunTicks skips it until RunStarts fills in the hook.
void Scene::AddTick(Component* c, int list) {
    if (c->tickIndex_[list] >= 0)
        return;
    c->tickIndex_[list] = static_cast<int32_t>(ticks_[list].size());
    ticks_[list].push_back({c, c->started_ ? c->casts_->tickCalls[list] : nullptr});
}

void Scene::RemoveTick(Component* c, int list) {
    const int32_t i = c->tickIndex_[list];
    if (i < 0)
        return;
    // Leaving a running pass after its tick: should it come back in this pass (at the end
    // of the list), the serial says it has had its tick.
    if (ticking_[list] > 0 && static_cast<size_t>(i) <= passCursor_[list])
        c->tickedPass_ = passSerial_[list];
    // The entry is blanked, not erased, because a running pass walks the list by index and other
    // components store their positions in it. Compaction waits until no pass over this list is
    // running.
    ticks_[list][static_cast<size_t>(i)] = {nullptr, nullptr};
    c->tickIndex_[list] = -1;
    ticksDirty_[list] = true;
    if (ticking_[list] == 0 && !tearingDown_)
        CompactTicks(list);
}

// Closes the gaps while keeping the order, and rewrites the stored positions. With entries A,
// blank, C, the C entry moves from 2 to 1, its tickIndex_ becomes 1 and the list shrinks to 2. It
// must not run during a pass, whose index would then point at the wrong entry.
void Scene::CompactTicks(int list) {
    if (!ticksDirty_[list])
        return;
    auto& v = ticks_[list];
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
        if (!v[r].component)
            continue;
        v[w] = v[r];
        v[w].component->tickIndex_[list] = static_cast<int32_t>(w);
        ++w;
    }
    v.resize(w);
    ticksDirty_[list] = false;
}

// A pass reads only its list and what the hooks read: the hooks are called directly from the
// entries, and the components themselves are looked at only when they come back mid-pass.
void Scene::RunTicks(int list, const char* operation) {
    // A count rather than a flag, so that a hook may run the same list again. The outer pass's
    // serial and cursor are saved here and put back at the end, and the list is compacted only
    // when the outermost pass is done.
    ++ticking_[list];
    auto& v = ticks_[list];
    const uint32_t outerSerial = passSerial_[list];
    const size_t outerCursor = passCursor_[list];
    const uint32_t pass = ++tickPass_;
    passSerial_[list] = pass;
    // A component disabled and re-enabled during the pass moves to the end of the list,
    // past the entries the pass started with; if it had its tick before it left, its
    // serial (set by RemoveTick) keeps it from being ticked twice.
    const size_t initial = v.size();
    for (size_t i = 0; i < v.size(); ++i) {
        const TickEntry e = v[i];  // the list may grow while the hook runs
        // The null test comes first because a blanked entry has no component to look at. Example
        // with A, B, C and initial 3: if B disables and re-enables itself at index 1, its new
        // entry 3 carries this pass's serial and is skipped. If A does that to C, C had not been
        // reached, so it is unmarked and gets its one tick at index 3.
        if (!e.call || (i >= initial && e.component->tickedPass_ == pass))
            continue;
        passCursor_[list] = i;
        // A failing hook is reported against its component and the pass goes on with the next
        // entry. EmptyReference is passed on as the exception itself, other standard exceptions as
        // their text.
        try {
            e.call(*e.component);
        } catch (const EmptyReference& ex) {
            engine_.ReportFailure(e.component, operation, &ex, nullptr);
        } catch (const std::exception& ex) {
            engine_.ReportFailure(e.component, operation, nullptr, ex.what());
        }
    }
    passSerial_[list] = outerSerial;
    passCursor_[list] = outerCursor;
    --ticking_[list];
    if (ticking_[list] == 0)
        CompactTicks(list);
}

void Scene::RunStarts() {
    // Components enabled while starts run wait for the next frame's start phase.
    std::vector<Component*> pending;
    pending.swap(pendingStart_);
    for (Component* c : pending) {
        // Cleared before the checks, so that a component skipped here because it is disabled can
        // be queued again by a later Enable.
        c->pendingStart_ = false;
        if (c->started_ || c->destroying_ || !c->enabledCalled_)
            continue;
        // Set before OnStarted, so that turning the component off and on inside the hook does not
        // queue a second start, and AddTick then stores the tick hook directly.
        c->started_ = true;
        for (int l = 0; l < 3; ++l) {
            if (c->tickIndex_[l] >= 0)
                ticks_[l][static_cast<size_t>(c->tickIndex_[l])].call = c->casts_->tickCalls[l];
        }
        CallInto(c, "OnStarted", [c] { c->OnStarted(); });
    }
}

void Scene::RunFrameTicks() {
    RunTicks(kFrameList, "OnFrameTick");
}
void Scene::RunPhysicsTicks() {
    RunTicks(kPhysicsList, "OnPhysicsTick");
}
void Scene::RunLateTicks() {
    RunTicks(kLateList, "OnLateTick");
}

// Depth first, with a parent always ahead of its children. ApplyHierarchyState and
// CopyTemplateImpl rely on this to read a parent's new state, and DestroyNow walks the list
// backwards to free children first.
void Scene::CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out) {
    out.push_back(&o);
    for (Transform* c : o.transform_.Children())
        CollectSubtree(c->Owner(), out);
}

void Scene::SetObjectActive(SceneObject& o, bool active) {
    const bool was = o.activeInHierarchy_;
    o.activeSelf_ = active;
    ChangeCount::Note();
    engine_.trace.Record("active", o.Name(), active ? "active" : "inactive");
    ApplyHierarchyState(o, was);
}

void Scene::RefreshHierarchy(SceneObject& o) {
    ApplyHierarchyState(o, o.activeInHierarchy_);
}

void Scene::ApplyHierarchyState(SceneObject& root, bool) {
    std::vector<SceneObject*> subtree;
    CollectSubtree(root, subtree);
    // Work out the new states first, then notify, so that handlers see a consistent tree.
    std::vector<std::pair<SceneObject*, bool>> changed;
    for (SceneObject* o : subtree) {
        const SceneObject* p = o->Parent();
        // The parent comes earlier in the subtree, so its state is already the new one. If the
        // root turns inactive, a child with activeSelf_ still true gets false here, and its own
        // children follow. A template is inactive whatever its own flag says.
        const bool now = o->activeSelf_ && !o->template_ && (!p || p->activeInHierarchy_);
        if (now != o->activeInHierarchy_) {
            o->activeInHierarchy_ = now;
            changed.emplace_back(o, now);
        }
    }
    for (auto& [o, now] : changed) {
        if (o->destroying_)
            continue;
        // Copy: handlers may add components.
        std::vector<Component*> comps;
        for (auto& c : o->components_)
            comps.push_back(c.get());
        for (Component* c : comps) {
            // Components still waiting in a batch are left out; EndBatch checks the active state
            // when it enables them.
            if (c->destroying_ || !c->created_)
                continue;
            // A handler may have changed the tree again: act on the state as it is now.
            if (now) {
                if (c->enabled_ && o->activeInHierarchy_)
                    Enable(c);
            } else if (!o->activeInHierarchy_) {
                routines_.StopAll(c);
                Disable(c);
            }
        }
    }
}

// Makes the object and its subtree inactive in the hierarchy. CopySubtree does not copy the
// template_ mark, so clones can become active.
void Scene::MarkTemplate(SceneObject& o) {
    o.template_ = true;
    RefreshHierarchy(o);
}

void Scene::Destroy(SceneObject& o, float delay) {
    KEYHOLE_ASSERT(&o.GetScene() == this, "Destroy: the object belongs to another scene");
    if (&o.GetScene() != this)
        return;
    // Only queued, so a hook may destroy its own object and go on running. The target is kept as a
    // reference, which lets ProcessDestroys skip one that is gone by then, for example after two
    // requests for the same object. A negative delay counts as 0.
    destroys_.push_back({RefBase(&o), engine_.time.time + std::max(0.0f, delay), true});
}

void Scene::Destroy(Component& c, float delay) {
    KEYHOLE_ASSERT(&c.GetScene() == this, "Destroy: the component belongs to another scene");
    if (&c.GetScene() != this)
        return;
    destroys_.push_back({RefBase(&c), engine_.time.time + std::max(0.0f, delay), false});
}

void Scene::ProcessDestroys() {
    // The clock sums float frame times: a delay that ends exactly on a frame may miss it by
    // a rounding error, so the same tolerance as for fixed steps applies.
    const double now = engine_.time.time + 1e-7;
    // Destroys requested by OnDisabled/OnDestroyed handlers and due now run in this frame too.
    while (!destroys_.empty()) {
        std::vector<PendingDestroy> due;
        std::vector<PendingDestroy> later;
        for (auto& d : destroys_) {
            (d.dueTime <= now ? due : later).push_back(d);
        }
        // The remaining requests go back before any handler runs, so that new requests are
        // appended to them and sorted in the next round. The loop ends when a round finds nothing
        // due.
        destroys_.swap(later);
        if (due.empty())
            return;
        for (auto& d : due) {
            EngineObject* t = d.target.TryGetBase();
            if (!t)
                continue;
            // The flag records which Destroy overload made the request, and so which type the base
            // pointer may be cast to.
            if (d.isObject) {
                DestroyNow(*static_cast<SceneObject*>(t));
            } else {
                DestroyComponentNow(*static_cast<Component*>(t));
            }
        }
    }
}

void Scene::DestroyComponentNow(Component& c) {
    if (c.destroying_)
        return;
    ++componentSetVersion_;
    routines_.StopAll(&c);
    // Runs before destroying_ is set, so OnDisabled could enable the component again. That is why
    // the queues and tick lists are cleaned once more below, after the last hook.
    Disable(&c);
    c.destroying_ = true;
    ChangeCount::Note();
    // OnDestroyed is paired with OnCreated: a component destroyed while its batch is still open
    // gets neither.
    if (c.created_)
        CallInto(&c, "OnDestroyed", [&c] { c.OnDestroyed(); });
    routines_.StopAll(&c);  // routines started by its own OnDisabled/OnDestroyed
    std::erase(pendingStart_, &c);
    std::erase(batch_, &c);
    for (int l = 0; l < 3; ++l)
        RemoveTick(&c, l);
    auto& comps = c.owner_->components_;
    auto it = std::find_if(comps.begin(), comps.end(), [&](const auto& p) { return p.get() == &c; });
    // Frees the component, so the raw pointers to it in pendingStart_, batch_ and the tick lists
    // must be gone by now.
    if (it != comps.end())
        comps.erase(it);
}

// Works in phases over the whole subtree: mark, disable, call OnDestroyed, unlink, free. No
// component of the subtree is freed before the hooks have run, so a handler can still reach its
// neighbours.
void Scene::DestroyNow(SceneObject& root) {
    if (root.destroying_)
        return;
    ++componentSetVersion_;
    std::vector<SceneObject*> subtree;
    CollectSubtree(root, subtree);
    // Marking the whole subtree first makes CanEnable refuse components that handlers add from
    // here on, and makes a nested DestroyNow on one of these objects return at once.
    for (SceneObject* o : subtree)
        o->destroying_ = true;
    ChangeCount::Note();
    // Index loops: handlers may add components to the objects being destroyed.
    for (SceneObject* o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* cp = o->components_[i].get();
            routines_.StopAll(cp);
            Disable(cp);
        }
    }
    for (SceneObject* o : subtree) {
        for (size_t i = 0; i < o->components_.size(); ++i) {
            Component* cp = o->components_[i].get();
            if (cp->destroying_)
                continue;
            cp->destroying_ = true;
            if (cp->created_)
                CallInto(cp, "OnDestroyed", [cp] { cp->OnDestroyed(); });
        }
    }
    for (SceneObject* o : subtree) {
        for (auto& c : o->components_) {
            routines_.StopAll(c.get());  // routines started by OnDisabled/OnDestroyed handlers
            if (tearingDown_)
                continue;  // the lists go with the scene
            std::erase(pendingStart_, c.get());
            std::erase(batch_, c.get());
            for (int l = 0; l < 3; ++l)
                RemoveTick(c.get(), l);
        }
    }
    // Detached while the root still exists, so that a surviving parent does not keep a child that
    // is about to be freed.
    if (!tearingDown_)
        root.transform_.SetParent(nullptr, true);
    // Free children before parents.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        SceneObject* o = *it;
        o->components_.clear();
        if (tearingDown_)
            continue;  // the destructor frees every object at once
        auto pos =
            std::find_if(objects_.begin(), objects_.end(), [o](const auto& p) { return p.get() == o; });
        if (pos != objects_.end()) {
            if (!tearingDown_) {
                objects_.erase(pos);
            } else {
                pos->reset();
            }
        }
    }
}

// A linear search in creation order that returns the first match, or null. Inactive objects,
// templates and objects being destroyed are not found.
SceneObject* Scene::Find(std::string_view name) const {
    for (const auto& o : objects_) {
        if (o && o->ActiveInHierarchy() && !o->destroying_ && o->Name() == name)
            return o.get();
    }
    return nullptr;
}

std::vector<SceneObject*> Scene::FindObjectsWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_) {
        if (o && o->ActiveInHierarchy() && !o->destroying_ && o->Tag() == tag)
            out.push_back(o.get());
    }
    return out;
}

SceneObject* Scene::FindWithTag(std::string_view tag) const {
    for (const auto& o : objects_) {
        if (o && o->ActiveInHierarchy() && !o->destroying_ && o->Tag() == tag)
            return o.get();
    }
    return nullptr;
}

// Unlike the searches above, this includes inactive objects, so the destructor reaches templates
// too.
std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& o : objects_) {
        if (o && !o->Parent())
            out.push_back(o.get());
    }
    return out;
}

// Clones one object and then its children, recording each source and clone pair in map. Needs an
// open batch, since the new components are added to batch_ directly. Active states and references
// are left for CopyTemplateImpl to settle.
SceneObject& Scene::CopySubtree(const SceneObject& src, Transform* parent,
                                std::vector<std::pair<const EngineObject*, EngineObject*>>& map,
                                std::vector<std::pair<Component*, const TypeInfo*>>& copies) {
    SceneObject& dst = CreateObject(src.Name(), nullptr);
    dst.tag_ = src.tag_;
    dst.layer_ = src.layer_;
    dst.activeSelf_ = src.activeSelf_;
    dst.transform_.SetLocalPosition(src.transform_.LocalPosition());
    dst.transform_.SetLocalRotation(src.transform_.LocalRotation());
    dst.transform_.SetLocalScale(src.transform_.LocalScale());
    if (parent)
        dst.transform_.SetParent(parent, false);
    map.emplace_back(&src, &dst);
    map.emplace_back(&src.transform_, &dst.transform_);
    const TypeRegistry* reg = engine_.Registry();
    for (const auto& c : src.components_) {
        const TypeInfo* type = reg ? reg->TypeOf(*c) : nullptr;
        // A component without a registered, creatable type is not cloned and gets no map entry, so
        // references to it keep pointing at the source.
        if (!type || !type->create)
            continue;
        Component* copy = type->create(dst);
        copy->enabled_ = c->enabled_;
        // References are copied as they are and still point into the source subtree; RemapField
        // redirects them once the map is complete.
        for (const FieldInfo& f : type->fields)
            f.copy(copy, c.get());
        batch_.push_back(copy);
        map.emplace_back(c.get(), copy);
        copies.emplace_back(copy, type);
    }
    for (Transform* child : src.transform_.Children())
        CopySubtree(child->Owner(), &dst.transform_, map, copies);
    return dst;
}

namespace {
// Redirects a reference only if its target was cloned. With a map of S to S2, a reference to S
// becomes S2, while one to an object outside the source subtree stays shared. Empty references
// stay empty.
void RemapRef(RefBase& ref, const std::vector<std::pair<const EngineObject*, EngineObject*>>& map) {
    EngineObject* t = ref.TryGetBase();
    if (!t)
        return;
    for (const auto& [from, to] : map) {
        if (from == t) {
            ref.Reset(to);
            return;
        }
    }
}

void RemapField(const FieldInfo& f, void* obj,
                const std::vector<std::pair<const EngineObject*, EngineObject*>>& map) {
    // Only these kinds can hold object references; values of other kinds are already right after
    // the plain copy.
    const bool refs = f.kind == FieldKind::Ref || f.kind == FieldKind::Event ||
                      (f.kind == FieldKind::List && f.elementKind == FieldKind::Ref);
    if (!refs)
        return;
    void* addr = f.address(obj);
    if (f.kind == FieldKind::Ref) {
        RemapRef(*static_cast<RefBase*>(addr), map);
    } else if (f.kind == FieldKind::List && f.elementKind == FieldKind::Ref) {
        const size_t n = f.listSize(addr);
        for (size_t i = 0; i < n; ++i)
            RemapRef(*static_cast<RefBase*>(f.listElement(addr, i)), map);
    } else if (f.kind == FieldKind::Event) {
        auto* ev = static_cast<SceneEventBase*>(addr);
        for (auto& l : ev->MutablePersistentListeners()) {
            RemapRef(l.target, map);
            // A listener can also carry an object as its fixed argument, which needs the same
            // redirection as its target.
            if (l.fixed.kind == ValueKind::Object && l.fixed.object) {
                for (const auto& [from, to] : map) {
                    if (from == l.fixed.LiveObject()) {
                        l.fixed.SetObject(to);
                        break;
                    }
                }
            }
        }
    }
}
}  // namespace

SceneObject& Scene::CopyTemplate(const SceneObject& source, Transform* parent) {
    return CopyTemplateImpl(source, parent, nullptr, nullptr);
}

SceneObject& Scene::CopyTemplate(const SceneObject& source, const Vec3& position, const Quat& rotation,
                                 Transform* parent) {
    return CopyTemplateImpl(source, parent, &position, &rotation);
}

SceneObject& Scene::CopyTemplateImpl(const SceneObject& source, Transform* parent, const Vec3* position,
                                     const Quat* rotation) {
    std::vector<std::pair<const EngineObject*, EngineObject*>> map;
    std::vector<std::pair<Component*, const TypeInfo*>> copies;
    // Holds back the hooks until references and active states are settled. If the caller already
    // has a batch open, the EndBatch below only lowers the depth, and the clone is returned before
    // its OnCreated calls.
    BeginBatch();
    SceneObject& root = CopySubtree(source, parent, map, copies);
    // The clone's root is switched on even if the source's was off; objects below it keep the flag
    // they were copied with.
    root.activeSelf_ = true;
    if (position && rotation)
        root.transform_.SetPositionAndRotation(*position, *rotation);
    // Done after the whole subtree is cloned, because a field may refer to an object that comes
    // later in the tree.
    for (auto& [c, type] : copies) {
        for (const FieldInfo& f : type->fields)
            RemapField(f, c, map);
    }
    // Work out active states for the new subtree before lifecycle calls run.
    std::vector<SceneObject*> subtree;
    CollectSubtree(root, subtree);
    for (SceneObject* o : subtree) {
        const SceneObject* p = o->Parent();
        // Written directly, without notifying, since the cloned components are not created yet.
        // EndBatch reads this state through CanEnable, so it must be set before that call.
        o->activeInHierarchy_ = o->activeSelf_ && (!p || p->activeInHierarchy_);
    }
    EndBatch();
    return root;
}

}  // namespace keyhole
