#pragma once
// One described field of a registered type: its kind, authoring hints and the typed
// accessors its codec reads and writes through.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Value.h"

namespace keyhole {

class Asset;
class EngineObject;
class FieldCodec;

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vec3,
    Quat,
    Color,
    Enum,
    LayerMask,
    Ref,
    Asset,
    List,
    Event,
    Vec2,
    /// A value type with a codec of its own (FieldCodecFor<T>).
    Value
};
const char* FieldKindName(FieldKind k);

/// One described field. `address` turns an object pointer into the member's address; the
/// other operations are filled according to the kind.
struct FieldInfo {
    std::string name;
    std::string group;
    std::string tooltip;
    /// For vectors and rotations: the frame and units of the value ("world position, metres"),
    /// for the component reference and the schema (the authoring tools show only `tooltip`).
    std::string units;
    /// An engine limit: values outside it would break the engine (sizes and masses that
    /// break physics), so the loader and every writer of the field refuse them.
    std::optional<std::pair<double, double>> range;
    /// An authoring range: the limits of the authoring tools' input field (the simulator's
    /// inspector keeps edits inside, `check` warns on a value outside, `check --fix` brings
    /// it inside). The loader and the component accept any value; the component does with it
    /// what it says.
    std::optional<std::pair<double, double>> authoringRange;
    /// The range an authoring tool keeps edits in: the authoring range, else the engine limit.
    const std::optional<std::pair<double, double>>& EditRange() const {
        return authoringRange ? authoringRange : range;
    }
    FieldKind kind = FieldKind::Bool;
    /// For lists: the kind of the elements (never List or Event).
    FieldKind elementKind = FieldKind::Bool;
    /// For Ref (or lists of them): the target type's name; for Asset: the asset type's name.
    std::string targetType;
    /// For Enum: names in value order (value = index).
    std::vector<std::string> enumNames;
    /// For Event: the kind of the event's argument (None for events without one).
    ValueKind eventArg = ValueKind::None;
    /// Private state shown for diagnosis but not loaded from scene data.
    bool readOnly = false;
    /// A reference (or asset, or every entry of a list of them) the component cannot work
    /// without: `keyhole check` warns when a scene leaves it empty.
    bool required = false;
    /// String, or list of strings: each text is multi-line, edited in a text area of at
    /// least `textAreaLines.first` and at most `textAreaLines.second` visible lines (the
    /// rest scrolls), with no length cap but the scene file's string limit. {0, 0}: one line.
    std::pair<int, int> textAreaLines{0, 0};
    bool IsTextArea() const { return textAreaLines.second > 0; }
    /// String (or list of strings): names a tag of the project; `check` warns on a name the
    /// project does not define. An empty text is "no tag".
    bool holdsTag = false;
    /// Reads, writes, describes and shows the value (for lists: the whole list).
    const FieldCodec* codec = nullptr;
    /// For lists: the codec of the elements.
    const FieldCodec* elementCodec = nullptr;

    std::function<void*(void* object)> address;
    /// Copies the field's value from one object to another of the same type.
    std::function<void(void* dst, const void* src)> copy;
    // The typed accessors the codecs use, plain functions of the value's C++ type (unset
    // when the kind has none). Lists: size, resize, element address.
    size_t (*listSize)(void* list) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    void* (*listElement)(void* list, size_t i) = nullptr;
    /// Ref or Ref element: true when the object may be stored (right type).
    bool (*refAccepts)(EngineObject*) = nullptr;
    /// Asset or Asset element: stores an asset (nullptr clears); false on a wrong type.
    bool (*assetAssign)(void* slot, const std::shared_ptr<Asset>&) = nullptr;
    std::shared_ptr<Asset> (*assetGet)(void* slot) = nullptr;
    // Enum: value read and write by index.
    int (*enumGet)(void* slot) = nullptr;
    void (*enumSet)(void* slot, int) = nullptr;
    /// Int and Float (or such elements): reads and writes the value whatever its C++ type.
    double (*numberGet)(void* slot) = nullptr;
    void (*numberSet)(void* slot, double) = nullptr;
    /// Int (or Int elements): the smallest and largest value its C++ type holds.
    double intMin = 0.0;
    double intMax = 0.0;
};

}  // namespace keyhole
