#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Transform.h"

namespace keyhole {

class Scene;

/// An entity of the scene: name, tag, physics layer, active flag, transform, components
/// and children. Owned by its Scene; create with Scene::CreateObject.
class SceneObject : public EngineObject {
public:
    static constexpr const char* kTypeName = "SceneObject";
    SceneObject(Scene& scene, std::string name);
    ~SceneObject() override;
    const char* TypeName() const override { return kTypeName; }
    const std::string& DisplayName() const override { return name_; }

    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int Layer() const { return layer_; }
    /// Physics layer 0..31; other values are clamped into range.
    void SetLayer(int layer);

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    /// Sets the active flag; enabling and disabling cascade through the children.
    void SetActive(bool active);
    /// Kept in scene data for copying: never active, never found by lookups.
    bool IsTemplate() const { return template_; }

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    Scene& GetScene() const { return scene_; }
    SceneObject* Parent() const;

    /// Adds a component; OnCreated and (when active) OnEnabled run before this returns.
    template <class T>
    T* AddComponent();
    /// Adds a component without lifecycle calls; the scene runs them when its batch ends.
    template <class T>
    T* AddComponentDeferred();

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = c->template As<T>(); t && !c->destroying_)
                return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        ForEachComponent<T>([&out](T* t) { out.push_back(t); });
        return out;
    }
    /// Calls `fn(T*)` for each T on this object in order, as GetComponents lists them,
    /// without building the list.
    template <class T, class Fn>
    void ForEachComponent(Fn&& fn) const {
        for (const auto& c : components_) {
            if (auto* t = c->template As<T>(); t && !c->destroying_)
                fn(t);
        }
    }
    /// First T on this object or a descendant (depth first); inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    /// First T on this object or an ancestor.
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    /// Called by Transform when the parent changed: the active state may follow.
    void OnParentChanged();

private:
    friend class Scene;
    template <class T>
    T* AddComponentImpl(bool deferred);
    void AttachComponent(Component* c, uint8_t ticks, ComponentCasts& casts);
    void RefreshActiveInHierarchy();
    Scene& scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool template_ = false;
    bool destroying_ = false;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* SceneObject::AddComponentImpl(bool deferred) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    components_.push_back(std::move(owned));
    ComponentCasts& casts = ComponentCasts::Of<T>();
    SetTickCalls<T>(casts);
    AttachComponent(raw, TickMaskOf<T>(), casts);
    (void)deferred;
    return raw;
}

template <class T>
T* SceneObject::AddComponentDeferred() {
    return AddComponentImpl<T>(true);
}

template <class T>
T* Component::GetComponent() const {
    return owner_->GetComponent<T>();
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
    if (includeInactive || activeInHierarchy_) {
        if (T* t = GetComponent<T>())
            return t;
    }
    for (Transform* c : transform_.Children()) {
        if (T* t = c->Owner().GetComponentInChildren<T>(includeInactive))
            return t;
    }
    return nullptr;
}

template <class T>
T* SceneObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->Parent()) {
        if (T* c = t->Owner().GetComponent<T>())
            return c;
    }
    return nullptr;
}

}  // namespace keyhole
