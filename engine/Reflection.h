#pragma once
// How a type describes itself to the registry: TypeBuilder, which a component's `Describe`
// receives, deduces each field's kind from its C++ type; TypeRegistry::Register runs it.
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/Assert.h"
#include "engine/EngineObject.h"
#include "engine/FieldCodec.h"
#include "engine/FieldHints.h"
#include "engine/FieldInfo.h"
#include "engine/LayerMask.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/RefList.h"
#include "engine/TypeInfo.h"
#include "engine/TypeRegistry.h"
#include "engine/Value.h"

namespace keyhole {

class Asset;
class Component;
class SceneObject;
template <class... Args>
class SceneEvent;
template <class... Args>
class Signal;

namespace detail {

template <class M>
struct IsVector : std::false_type {};
template <class E>
struct IsVector<std::vector<E>> : std::true_type {
    using Element = E;
};
template <class X>
struct IsVector<RefList<X>> : std::true_type {
    using Element = Ref<X>;
};
template <class M>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {
    using Target = X;
};
template <class M>
struct IsAsset : std::false_type {};
template <class X>
struct IsAsset<std::shared_ptr<X>> : std::bool_constant<std::is_base_of_v<Asset, X>> {
    using Target = X;
};
template <class M>
struct IsEvent : std::false_type {};
template <class... A>
struct IsEvent<SceneEvent<A...>> : std::true_type {};

template <class A>
constexpr ValueKind ValueKindOf() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>)
        return ValueKind::Bool;
    else if constexpr (std::is_enum_v<D>)
        return ValueKind::Int;
    else if constexpr (std::is_integral_v<D>)
        return ValueKind::Int;
    else if constexpr (std::is_floating_point_v<D>)
        return ValueKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>)
        return ValueKind::String;
    else if constexpr (std::is_same_v<D, Vec3>)
        return ValueKind::Vec3;
    else if constexpr (std::is_same_v<D, Color>)
        return ValueKind::Color;
    else if constexpr (std::is_pointer_v<D> && std::is_base_of_v<EngineObject, std::remove_pointer_t<D>>)
        return ValueKind::Object;
    else
        return ValueKind::Opaque;
}

/// Tells a component that one of its described fields may be written: the registry hands
/// out a field's address (the scene loader, playthrough `set` steps and inspectors write
/// through it) or copies a value into it. A type opts in with a public `OnFieldWritten()`
/// (the physics components use it to sync only when something may have changed).
template <class T>
void NoteFieldWritten(T& object) {
    if constexpr (requires { object.OnFieldWritten(); })
        object.OnFieldWritten();
}

// Element (or scalar) kind and helpers, shared between plain fields and list elements.
template <class E>
void FillKind(FieldInfo& f, bool element) {
    FieldKind k;
    const FieldCodec* codec = nullptr;
    if constexpr (requires { FieldCodecFor<E>::Get(); }) {
        k = FieldKind::Value;
        codec = &FieldCodecFor<E>::Get();
    } else if constexpr (std::is_same_v<E, bool>)
        k = FieldKind::Bool;
    else if constexpr (std::is_enum_v<E>) {
        k = FieldKind::Enum;
        f.enumGet = [](void* p) { return static_cast<int>(*static_cast<E*>(p)); };
        f.enumSet = [](void* p, int v) { *static_cast<E*>(p) = static_cast<E>(v); };
    } else if constexpr (std::is_integral_v<E> || std::is_floating_point_v<E>) {
        k = std::is_integral_v<E> ? FieldKind::Int : FieldKind::Float;
        f.numberGet = [](void* p) { return static_cast<double>(*static_cast<E*>(p)); };
        f.numberSet = [](void* p, double v) { *static_cast<E*>(p) = static_cast<E>(v); };
        if constexpr (std::is_integral_v<E>) {
            f.intMin = static_cast<double>(std::numeric_limits<E>::lowest());
            f.intMax = static_cast<double>(std::numeric_limits<E>::max());
        }
    } else if constexpr (std::is_same_v<E, std::string>)
        k = FieldKind::String;
    else if constexpr (std::is_same_v<E, Vec2>)
        k = FieldKind::Vec2;
    else if constexpr (std::is_same_v<E, Vec3>)
        k = FieldKind::Vec3;
    else if constexpr (std::is_same_v<E, Quat>)
        k = FieldKind::Quat;
    else if constexpr (std::is_same_v<E, Color>)
        k = FieldKind::Color;
    else if constexpr (std::is_same_v<E, LayerMask>)
        k = FieldKind::LayerMask;
    // A wrapper around one unsigned integer `bits` (interaction layer masks), described as an integer.
    else if constexpr (requires(E e) {
                           E::kReflectAsInteger;
                           e.bits;
                       }) {
        using B = decltype(E::bits);
        k = FieldKind::Int;
        f.numberGet = [](void* p) { return static_cast<double>(static_cast<E*>(p)->bits); };
        f.numberSet = [](void* p, double v) {
            static_cast<E*>(p)->bits = v < 0 ? static_cast<B>(static_cast<int64_t>(v)) : static_cast<B>(v);
        };
        f.intMin = static_cast<double>(std::numeric_limits<int32_t>::lowest());
        f.intMax = static_cast<double>(std::numeric_limits<B>::max());
    } else if constexpr (IsRef<E>::value) {
        using X = typename IsRef<E>::Target;
        k = FieldKind::Ref;
        f.targetType = X::kTypeName;
        f.refAccepts = [](EngineObject* o) { return o == nullptr || dynamic_cast<X*>(o) != nullptr; };
    } else if constexpr (IsAsset<E>::value) {
        using X = typename IsAsset<E>::Target;
        k = FieldKind::Asset;
        f.targetType = X::kTypeName;
        f.assetAssign = [](void* slot, const std::shared_ptr<Asset>& a) {
            if (!a) {
                static_cast<std::shared_ptr<X>*>(slot)->reset();
                return true;
            }
            auto typed = std::dynamic_pointer_cast<X>(a);
            if (!typed)
                return false;
            *static_cast<std::shared_ptr<X>*>(slot) = typed;
            return true;
        };
        f.assetGet = [](void* slot) -> std::shared_ptr<Asset> {
            return *static_cast<std::shared_ptr<X>*>(slot);
        };
    } else {
        static_assert(sizeof(E) == 0, "field type cannot be described");
    }
    if (!codec)
        codec = &BuiltinCodec(k);
    if (element) {
        f.elementKind = k;
        f.elementCodec = codec;
    } else {
        f.kind = k;
        f.codec = codec;
    }
}

}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info, TypeRegistry& registry) : info_(info), registry_(registry) {}

    /// Inherits the fields, operations and callbacks of a described base type; the base is
    /// registered first when it is not yet, so the order of registration never matters.
    template <class B>
    void Base() {
        static_assert(std::is_base_of_v<B, T>);
        const TypeInfo* b = registry_.Find(B::kTypeName);
        if (!b)
            b = &registry_.template Register<B>();
        info_.base = b->name;
        for (const FieldInfo& f : b->fields) {
            if (info_.FindField(f.name))
                continue;
            FieldInfo copy = f;
            auto baseAddr = f.address;
            copy.address = [baseAddr](void* o) { return baseAddr(static_cast<B*>(static_cast<T*>(o))); };
            auto baseCopy = f.copy;
            copy.copy = [baseCopy](void* d, const void* s) {
                baseCopy(static_cast<B*>(static_cast<T*>(d)),
                         static_cast<const B*>(static_cast<const T*>(s)));
            };
            info_.fields.push_back(std::move(copy));
        }
        for (const OperationInfo& op : b->operations)
            info_.operations.push_back(op);
        for (const CallbackInfo& cb : b->callbacks) {
            if (info_.FindCallback(cb.name))
                continue;
            auto baseAddr = cb.address;
            info_.callbacks.push_back(
                {cb.name, [baseAddr](void* o) { return baseAddr(static_cast<B*>(static_cast<T*>(o))); }});
        }
        info_.authoring.Inherit(b->authoring);
    }

    template <class M>
    FieldHints Field(std::string name, M T::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.address = [member](void* o) -> void* {
            T& object = *static_cast<T*>(o);
            detail::NoteFieldWritten(object);
            return &(object.*member);
        };
        f.copy = [member](void* d, const void* s) {
            T& object = *static_cast<T*>(d);
            detail::NoteFieldWritten(object);
            object.*member = static_cast<const T*>(s)->*member;
        };
        if constexpr (detail::IsEvent<M>::value) {
            f.kind = FieldKind::Event;
            f.codec = &BuiltinCodec(FieldKind::Event);
            f.eventArg = M::kArgKind;
        } else if constexpr (detail::IsVector<M>::value) {
            using E = typename detail::IsVector<M>::Element;
            f.kind = FieldKind::List;
            f.codec = &BuiltinCodec(FieldKind::List);
            detail::FillKind<E>(f, true);
            f.listSize = [](void* l) -> size_t { return static_cast<M*>(l)->size(); };
            f.listResize = [](void* l, size_t n) { static_cast<M*>(l)->resize(n); };
            f.listElement = [](void* l, size_t i) -> void* { return &(*static_cast<M*>(l))[i]; };
        } else {
            detail::FillKind<M>(f, false);
        }
        info_.fields.push_back(std::move(f));
        return FieldHints(info_, info_.fields.size() - 1);
    }

    /// What the type is for, in one plain sentence; every registered type gives one.
    void Purpose(std::string sentence) { info_.purpose = std::move(sentence); }
    /// How the type is used, after its purpose in the component reference.
    void Usage(std::string text) { info_.usage = std::move(text); }

    /// Describes a code callback (a `Callback` member raised by the component).
    void Callback(std::string name, Signal<> T::*member) {
        info_.callbacks.push_back(
            {std::move(name), [member](void* o) -> Signal<>* { return &(static_cast<T*>(o)->*member); }});
    }

    /// Describes a public operation with no or one argument.
    template <class R, class... A>
    void Operation(std::string name, R (T::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "operations take at most one argument");
        OperationInfo op;
        op.name = std::move(name);
        if constexpr (sizeof...(A) == 1) {
            using First = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
            op.arg = detail::ValueKindOf<First>();
            if constexpr (std::is_pointer_v<First>)
                op.argType = std::remove_pointer_t<First>::kTypeName;
            if constexpr (detail::IsAsset<First>::value) {
                op.argType = detail::IsAsset<First>::Target::kTypeName;
                op.argAsset = true;
            }
        }
        op.invoke = [fn, name = op.name](EngineObject* self, const Argument& a) {
            T* t = static_cast<T*>(self);
            if constexpr (sizeof...(A) == 0) {
                (void)a;
                (t->*fn)();
            } else {
                using First = std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>;
                if constexpr (detail::ValueKindOf<First>() == ValueKind::Opaque) {
                    // A payload of another type (a collision record passed on to an operation
                    // that takes a sound) is refused rather than read as the wrong thing.
                    if (!OpaqueFits<First>(a))
                        throw std::invalid_argument(name +
                                                    " takes another kind of argument than it was given");
                }
                (t->*fn)(Convert<First>(a));
            }
        };
        info_.operations.push_back(std::move(op));
    }

    // ---- authoring (engine/EditTimeSteps.h); none of it runs in the game -------------------

    /// Declares that the type needs an `R` on its own scene object; the authoring tools add
    /// an `Add` (R itself unless R is a base) with the type and keep it there. Without it
    /// the component writes error lines in the game, and `check` reports an error.
    template <class R, class Add = R>
    void Requires() {
        static_assert(std::is_base_of_v<Component, Add> && std::is_base_of_v<R, Add>);
        info_.authoring.requirements.push_back({R::kTypeName, Add::kTypeName, {}});
    }
    /// Like Requires, for a need the component copes with quietly in the game (it does
    /// nothing, or makes its own): `check` warns, saying what happens (`quietWithout`).
    template <class R, class Add = R>
    void RequiresQuietly(std::string quietWithout) {
        static_assert(std::is_base_of_v<Component, Add> && std::is_base_of_v<R, Add>);
        info_.authoring.requirements.push_back({R::kTypeName, Add::kTypeName, std::move(quietWithout)});
    }
    /// The step the authoring tools run after a setting of the component was edited.
    void OnEdited(void (T::*fn)(), std::string name = "OnSettingsEdited") {
        info_.authoring.editStep = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        info_.authoring.editStepName = std::move(name);
    }
    /// The step the inspector runs when it resets the component (after the fields went back
    /// to their defaults).
    void OnReset(void (T::*fn)(), std::string name = "Reset") {
        info_.authoring.reset = [fn](Component& c) { (static_cast<T&>(c).*fn)(); };
        info_.authoring.resetName = std::move(name);
    }
    /// A guide shape drawn while the object is selected; `radiusField` names a number field
    /// described before this call.
    void Guide(GuideKind kind, std::string radiusField) {
        const FieldInfo* f = info_.FindField(radiusField);
        KEYHOLE_ASSERT(f && f->numberGet, "Guide: the radius must be a described number field");
        if (f && f->numberGet)
            info_.authoring.guides.push_back({kind, std::move(radiusField)});
    }

private:
    /// Whether an Opaque argument carries a `D`: its payload type, when it says one, is `D`,
    /// or, for an asset argument, the shared asset it is converted from.
    template <class D>
    static bool OpaqueFits(const Argument& a) {
        if (!a.opaque)
            return false;
        if (!a.opaqueType)
            return true;
        if constexpr (detail::IsAsset<D>::value) {
            if (*a.opaqueType == typeid(std::shared_ptr<Asset>))
                return true;
        }
        return *a.opaqueType == typeid(D);
    }
    template <class D>
    static D Convert(const Argument& a) {
        if constexpr (std::is_same_v<D, bool>)
            return a.b;
        else if constexpr (std::is_enum_v<D>)
            return static_cast<D>(a.i);
        else if constexpr (std::is_integral_v<D>)
            return static_cast<D>(a.i);
        else if constexpr (std::is_floating_point_v<D>)
            return static_cast<D>(a.f);
        else if constexpr (std::is_same_v<D, std::string>)
            return a.s;
        else if constexpr (std::is_same_v<D, std::string_view>)
            return std::string_view(a.s);
        else if constexpr (std::is_same_v<D, Vec3>)
            return a.v;
        else if constexpr (std::is_same_v<D, Color>)
            return a.c;
        else if constexpr (std::is_pointer_v<D>)
            return dynamic_cast<D>(a.object);
        else if constexpr (detail::IsAsset<D>::value) {
            if (a.opaqueType && *a.opaqueType == typeid(std::shared_ptr<Asset>))
                return std::dynamic_pointer_cast<typename detail::IsAsset<D>::Target>(
                    *static_cast<const std::shared_ptr<Asset>*>(a.opaque));
            return *static_cast<const D*>(a.opaque);
        } else
            return *static_cast<const D*>(a.opaque);
    }
    TypeInfo& info_;
    TypeRegistry& registry_;
};

}  // namespace keyhole

#include "engine/Component.h"
#include "engine/SceneObject.h"

namespace keyhole {

template <class T>
TypeInfo& TypeRegistry::Register() {
    // Registering twice keeps the first description (others may already point into it).
    if (auto it = types_.find(std::string_view(T::kTypeName)); it != types_.end())
        return *it->second;
    auto info = std::make_unique<TypeInfo>();
    info->name = T::kTypeName;
    info->isComponent = true;
    info->create = [](SceneObject& o) -> Component* { return o.template AddComponentDeferred<T>(); };
    info->isInstance = [](const EngineObject* o) { return dynamic_cast<const T*>(o) != nullptr; };
    TypeInfo& ref = *info;
    types_[ref.name] = std::move(info);
    order_.push_back(&ref);
    FieldInfo enabled;
    enabled.name = "enabled";
    enabled.kind = FieldKind::Bool;
    enabled.codec = &BuiltinCodec(FieldKind::Bool);
    enabled.address = [](void* o) -> void* { return &static_cast<Component*>(static_cast<T*>(o))->enabled_; };
    enabled.copy = [](void* d, const void* s) {
        static_cast<Component*>(static_cast<T*>(d))->enabled_ =
            static_cast<const Component*>(static_cast<const T*>(s))->enabled_;
    };
    ref.fields.push_back(std::move(enabled));
    TypeBuilder<T> builder(ref, *this);
    T::Describe(builder);
    return ref;
}

}  // namespace keyhole
