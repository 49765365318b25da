#pragma once
// The argument that scene-event wiring passes to an operation.
#include <cstdint>
#include <string>
#include <typeinfo>

#include "engine/Math.h"
#include "engine/Ref.h"

namespace keyhole {

/// Kinds of operation arguments. `Object` carries an engine object (scene object,
/// transform or component); `Opaque` carries a pointer to another payload (a collision record).
enum class ValueKind { None, Bool, Int, Float, String, Vec3, Color, Object, Opaque };

const char* ValueKindName(ValueKind k);

/// A single argument value. Plain struct: passing one never allocates unless it holds a string.
struct Argument {
    ValueKind kind = ValueKind::None;
    bool b = false;
    int i = 0;
    float f = 0.0f;
    std::string s;
    Vec3 v{0.0f};
    Color c{};
    EngineObject* object = nullptr;
    const void* opaque = nullptr;
    const std::type_info* opaqueType = nullptr;
    /// Slot and generation of `object` when it was set through Object() or SetObject(); zero
    /// when `object` was assigned directly (it is then trusted as it is).
    uint32_t objectSlot = 0;
    uint32_t objectGeneration = 0;

    /// Stores an object argument together with its generation, so that a destroyed object reads as null.
    void SetObject(EngineObject* x) {
        object = x;
        objectSlot = x ? x->SlotIndex() : 0;
        objectGeneration = x ? x->Generation() : 0;
    }
    /// `object`, or nullptr when it was set with its generation and has been destroyed since.
    EngineObject* LiveObject() const {
        if (!object || objectGeneration == 0)
            return object;
        return ObjectTable::Get().IsAlive(objectSlot, objectGeneration) ? object : nullptr;
    }

    static Argument None() { return {}; }
    static Argument Bool(bool x) {
        Argument a;
        a.kind = ValueKind::Bool;
        a.b = x;
        return a;
    }
    static Argument Int(int x) {
        Argument a;
        a.kind = ValueKind::Int;
        a.i = x;
        return a;
    }
    static Argument Float(float x) {
        Argument a;
        a.kind = ValueKind::Float;
        a.f = x;
        return a;
    }
    static Argument String(std::string x) {
        Argument a;
        a.kind = ValueKind::String;
        a.s = std::move(x);
        return a;
    }
    static Argument Vector(const Vec3& x) {
        Argument a;
        a.kind = ValueKind::Vec3;
        a.v = x;
        return a;
    }
    static Argument Colour(const Color& x) {
        Argument a;
        a.kind = ValueKind::Color;
        a.c = x;
        return a;
    }
    static Argument Object(EngineObject* x) {
        Argument a;
        a.kind = ValueKind::Object;
        a.SetObject(x);
        return a;
    }
};

}  // namespace keyhole
