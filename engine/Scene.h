#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"
#include "engine/SceneObject.h"

namespace keyhole {

class Engine;
struct TypeInfo;

/// Owns the scene objects of one loaded scene and drives their components' lifecycle.
class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }
    Engine& GetEngine() const { return engine_; }

    /// Creates an active, empty object (a root when parent is null).
    SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
    /// Adds a component of a registered type; lifecycle runs now unless a batch is open.
    Component* AddComponent(SceneObject& object, const TypeInfo& type);

    /// Destroys at the end of the current frame, or once `delaySeconds` of scaled time passed.
    void Destroy(SceneObject& object, float delaySeconds = 0.0f);
    void Destroy(Component& component, float delaySeconds = 0.0f);
    /// Carries out the destroys that are due now (the frame loop calls this at its end).
    void ProcessDestroys();

    /// First active object with this name, in creation order; templates are never found.
    SceneObject* Find(std::string_view name) const;
    /// Active objects with this tag, in creation order.
    std::vector<SceneObject*> FindObjectsWithTag(std::string_view tag) const;
    SceneObject* FindWithTag(std::string_view tag) const;
    /// Components of type T on objects of this scene (active only unless asked), creation order.
    template <class T>
    std::vector<T*> FindComponents(bool includeInactive = false) const;
    /// First T that is enabled on an active object.
    template <class T>
    T* FindFirstComponent() const;
    /// Every object, templates included, in creation order.
    const std::vector<std::unique_ptr<SceneObject>>& Objects() const { return objects_; }
    std::vector<SceneObject*> RootObjects() const;

    /// Copies an object and its subtree with every described field of every component;
    /// references that point inside the subtree are remapped to the copies. The copy is
    /// active (even when the source is a template) and gets its lifecycle calls at once.
    SceneObject& CopyTemplate(const SceneObject& source, Transform* parent = nullptr);
    SceneObject& CopyTemplate(const SceneObject& source, const Vec3& position, const Quat& rotation,
                              Transform* parent = nullptr);
    /// Marks an object as a template (inactive, hidden from lookups).
    void MarkTemplate(SceneObject& object);

    /// Opens a creation batch: components added meanwhile get OnCreated (all of them, in
    /// order) and then OnEnabled when the outermost batch ends.
    void BeginBatch();
    void EndBatch();
    /// Ends every open batch (the outermost end runs the lifecycle calls).
    void EndAllBatches();

    RoutineScheduler& Routines() { return routines_; }
    /// Goes up whenever a component is added to or destroyed in this scene, so that code
    /// may cache component lookups (`FindComponents`) and refresh them only on a change.
    uint64_t ComponentSetVersion() const { return componentSetVersion_; }
    void NoteComponentSetChanged() { ++componentSetVersion_; }

    // Called by the frame loop.
    void RunStarts();
    void RunFrameTicks();
    void RunPhysicsTicks();
    void RunLateTicks();
    size_t TickedCount(int list) const { return ticks_[list].size(); }

    // Called by SceneObject and Component.
    void OnComponentAttached(Component* c, bool deferred);
    void SetComponentEnabled(Component* c, bool enabled);
    void SetObjectActive(SceneObject& o, bool active);
    void RefreshHierarchy(SceneObject& o);

private:
    void InitializeNow(Component* c);
    bool CanEnable(const Component* c) const;
    void Enable(Component* c);
    void Disable(Component* c);
    void AddTick(Component* c, int list);
    void RemoveTick(Component* c, int list);
    void CompactTicks(int list);
    void RunTicks(int list, const char* operation);
    void ApplyHierarchyState(SceneObject& o, bool wasActive);
    void DestroyNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void CollectSubtree(SceneObject& o, std::vector<SceneObject*>& out);
    SceneObject& CopyTemplateImpl(const SceneObject& source, Transform* parent, const Vec3* position,
                                  const Quat* rotation);
    SceneObject& CopySubtree(const SceneObject& src, Transform* parent,
                             std::vector<std::pair<const EngineObject*, EngineObject*>>& map,
                             std::vector<std::pair<Component*, const TypeInfo*>>& copies);

    Engine& engine_;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    /// A component in a tick list and its hook, null until it has started (and once it
    /// left the list, with the component).
    struct TickEntry {
        Component* component;
        ComponentCasts::TickCall call;
    };
    std::vector<TickEntry> ticks_[3];
    bool ticksDirty_[3] = {false, false, false};
    int ticking_[3] = {0, 0, 0};
    uint32_t tickPass_ = 0;
    // The innermost running pass of each list: its serial and the entry it is ticking.
    uint32_t passSerial_[3] = {0, 0, 0};
    size_t passCursor_[3] = {0, 0, 0};
    std::vector<Component*> pendingStart_;
    int batchDepth_ = 0;
    std::vector<Component*> batch_;
    struct PendingDestroy {
        RefBase target;
        double dueTime;
        bool isObject;
    };
    std::vector<PendingDestroy> destroys_;
    RoutineScheduler routines_;
    bool tearingDown_ = false;
    uint64_t componentSetVersion_ = 0;
};

template <class T>
std::vector<T*> Scene::FindComponents(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& o : objects_) {
        if (!o || o->IsTemplate() || o->destroying_)
            continue;
        if (!includeInactive && !o->ActiveInHierarchy())
            continue;
        o->template ForEachComponent<T>([&out](T* t) { out.push_back(t); });
    }
    return out;
}

template <class T>
T* Scene::FindFirstComponent() const {
    for (const auto& o : objects_) {
        if (!o || o->IsTemplate() || o->destroying_ || !o->ActiveInHierarchy())
            continue;
        for (const auto& c : o->Components()) {
            T* t = c->template As<T>();
            if (t && !c->IsBeingDestroyed() && t->IsEnabled())
                return t;
        }
    }
    return nullptr;
}

template <class T>
T* SceneObject::AddComponent() {
    T* c = AddComponentImpl<T>(false);
    scene_.OnComponentAttached(c, false);
    return c;
}

}  // namespace keyhole
