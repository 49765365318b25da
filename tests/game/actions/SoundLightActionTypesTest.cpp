// What the authoring tool and scene data see of the sound, video, light, colour and particle
// actions: every field with its default, range and help text, the private state shown
// read-only, and the operations scene events may call with the argument each takes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// What one field must look like in the type registry. Type and field are the names used for the
// lookup; the rest is compared with what the registry returns.
struct FieldRow {
    const char* type;
    const char* field;
    const char* tooltip;
    bool readOnly;
    // When empty, the value check is skipped, as for references such as sound or audioSource.
    // Booleans are written as 0 or 1.
    std::optional<double> number;  // the default of a number or boolean field
    // Rows that leave this out expect the field to have no authoring range, so a range added to
    // such a field fails the test.
    std::optional<std::pair<double, double>> range = std::nullopt;
};

// The test walks these rows and not the registry, so a field that has no row here goes unchecked.
// Read-only rows carry an empty tooltip, which is compared like any other text.
const FieldRow kFields[] = {
    {"PlayContinuousSound", "sound", "The sound that is played", false, std::nullopt},
    {"PlayContinuousSound", "playOnStart", "Controls if the sound plays on start", false, 0},
    {"PlayContinuousSound", "volume", "The volume of the sound", false, 1.0},
    {"PlayContinuousSound", "audioSource", "", true, std::nullopt},
    {"PlayContinuousSound", "currentOwner", "", true, std::nullopt},
    {"PlayQuickSound", "sound", "The sound that is played", false, std::nullopt},
    {"PlayQuickSound", "volume", "The volume of the sound", false, 1.0},
    {"PlayQuickSound", "randomPitchVariance", "The range of pitch the sound is played at (-pitch, pitch)",
     false, 0.0, std::pair{0.0, 1.0}},
    {"PlayQuickSound", "defaultPitch", "", true, 1.0},
    {"PlaySoundsFromList", "shouldLoop", "Loop the currently playing sound", false, 0},
    {"PlaySoundsFromList", "audioClips", "The list of audio clips to play from", false, std::nullopt},
    {"PlaySoundsFromList", "index", "", true, 0},
    {"PlayVideo", "playAtStart", "Whether video should play on load", false, 0},
    {"PlayVideo", "videoMaterial", "", false, std::nullopt},
    {"PlayVideo", "videoClips", "List of video clips to pull from", false, std::nullopt},
    {"PlayVideo", "videoPlayer", "", true, std::nullopt},
    {"PlayVideo", "meshRenderer", "", true, std::nullopt},
    {"PlayVideo", "index", "", true, 0},
    {"SetVolume", "step", "The amount of change when changing the volume", false, 0.1},
    {"SetVolume", "audioSource", "", true, std::nullopt},
    {"ChangeMaterial", "otherMaterial", "The material that's switched to.", false, std::nullopt},
    {"ChangeMaterial", "usingOther", "", true, 0},
    {"ChangeMaterial", "meshRenderer", "", true, std::nullopt},
    {"ChangeMaterial", "originalMaterial", "", true, std::nullopt},
    {"ConvertValueToHue", "saturation", "", false, 1.0, std::pair{0.0, 1.0}},
    {"ConvertValueToHue", "value", "", false, 0.5, std::pair{0.0, 1.0}},
    {"ConvertValueToHue", "OnColorChange", "", false, std::nullopt},
    {"SetLightColor", "currentLight", "", true, std::nullopt},
    {"SetLightIntensity", "currentLight", "", true, std::nullopt},
    {"SetMaterialColor", "material", "The material that's used for the color change", false, std::nullopt},
    {"SetParticleRate", "currentParticleSystem", "", true, std::nullopt},
    {"ToggleLight", "isOn", "Controls the state of the light", false, 0},
    {"ToggleLight", "currentLight", "", true, std::nullopt},
    {"ToggleParticle", "currentParticleSystem", "", true, std::nullopt},
    {"ToggleParticle", "currentOwner", "", true, std::nullopt},
    {"ToggleVisibility", "currentRenderer", "", true, std::nullopt},
};

// Adds nothing to GameWorld; it gives the tests below a suite name of their own.
class ActionTypesTest : public GameWorld {};

TEST_F(ActionTypesTest, FieldsCarryTheirDefaultsRangesAndHelpTexts) {
    for (const FieldRow& row : kFields) {
        // Names the row, for example PlayQuickSound.volume, in any failure message, since all rows
        // share the same checks.
        SCOPED_TRACE(std::string(row.type) + "." + row.field);
        const TypeInfo* type = Registry().Find(row.type);
        // The pointer is used on the next line, so a missing type has to end the test here. The
        // rows after it are then not checked.
        ASSERT_NE(type, nullptr);
        const FieldInfo* f = type->FindField(row.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->group, "");
        EXPECT_EQ(f->tooltip, row.tooltip);
        EXPECT_EQ(f->readOnly, row.readOnly);
        // The ranges of these fields are the authoring tool's: no engine limit.
        EXPECT_EQ(f->authoringRange, row.range);
        EXPECT_FALSE(f->range.has_value());
        // Leaving here also avoids making an object and a component for rows that have no value to
        // compare.
        if (!row.number)
            continue;
        // A component made without its object's engine components: only fields are read.
        Component* fresh = type->create(Make(std::string("Fresh ") + row.type));
        // The field description turns the component's address into that of the field's storage,
        // which lets one loop read fields of unrelated types.
        void* slot = f->address(fresh);
        // The untyped slot has to be read according to the field's kind: a boolean is read
        // directly and becomes 0 or 1, while other kinds go through numberGet, which delivers the
        // number as a double.
        const double value =
            f->kind == FieldKind::Bool ? (*static_cast<bool*>(slot) ? 1.0 : 0.0) : f->numberGet(slot);
        // The tolerance allows for single precision storage: 0.1 held as a float differs from the
        // double 0.1 by about 1.5e-9.
        EXPECT_NEAR(value, *row.number, 1e-6);
    }
}

// One operation that scene events may call by name, with the kind of argument it must declare.
struct OperationRow {
    const char* type;
    const char* operation;
    // None stands for an operation without an argument, such as Play. A change of kind here means
    // that scene data calling the operation has to change too.
    ValueKind arg;
};

// Each listed operation must exist under exactly this name. As with the fields, an operation that
// a type has but this table lacks is not noticed, so new ones need a row of their own.
const OperationRow kOperations[] = {
    {"PlayContinuousSound", "Play", ValueKind::None},
    {"PlayContinuousSound", "Pause", ValueKind::None},
    {"PlayContinuousSound", "PlayWithExclusivity", ValueKind::Object},
    {"PlayContinuousSound", "StopWithExclusivity", ValueKind::Object},
    {"PlayContinuousSound", "TogglePlay", ValueKind::None},
    {"PlayContinuousSound", "SetPlay", ValueKind::Bool},
    {"PlayContinuousSound", "IsPlaying", ValueKind::None},
    {"PlayContinuousSound", "SetClip", ValueKind::Opaque},
    {"PlayQuickSound", "Play", ValueKind::None},
    {"PlaySoundsFromList", "NextClip", ValueKind::None},
    {"PlaySoundsFromList", "PreviousClip", ValueKind::None},
    {"PlaySoundsFromList", "RandomClip", ValueKind::None},
    {"PlaySoundsFromList", "PlayAtIndex", ValueKind::Int},
    {"PlaySoundsFromList", "PauseClip", ValueKind::None},
    {"PlaySoundsFromList", "StopClip", ValueKind::None},
    {"PlaySoundsFromList", "PlayCurrentClip", ValueKind::None},
    {"PlayVideo", "Play", ValueKind::None},
    {"PlayVideo", "Stop", ValueKind::None},
    {"PlayVideo", "TogglePlayStop", ValueKind::None},
    {"PlayVideo", "TogglePlayPause", ValueKind::None},
    {"PlayVideo", "SetPlay", ValueKind::Bool},
    {"PlayVideo", "NextClip", ValueKind::None},
    {"PlayVideo", "PreviousClip", ValueKind::None},
    {"PlayVideo", "RandomClip", ValueKind::None},
    {"PlayVideo", "PlayAtIndex", ValueKind::Int},
    {"SetVolume", "SetAudioVolume", ValueKind::Float},
    {"SetVolume", "IncreaseVolume", ValueKind::None},
    {"SetVolume", "DecreaseVolume", ValueKind::None},
    {"ChangeMaterial", "SetOtherMaterial", ValueKind::None},
    {"ChangeMaterial", "SetOriginalMaterial", ValueKind::None},
    {"ChangeMaterial", "ToggleMaterial", ValueKind::None},
    {"ConvertValueToHue", "SetHue", ValueKind::Float},
    {"SetLightColor", "SetColor", ValueKind::Color},
    {"SetLightColor", "SetHue", ValueKind::Float},
    {"SetLightColor", "ResetColor", ValueKind::None},
    {"SetLightIntensity", "SetIntensity", ValueKind::Float},
    {"SetMaterialColor", "SetColor", ValueKind::Color},
    {"SetMaterialColor", "SetHue", ValueKind::Float},
    {"SetParticleRate", "SetRate", ValueKind::Float},
    {"ToggleLight", "TurnOn", ValueKind::None},
    {"ToggleLight", "TurnOff", ValueKind::None},
    {"ToggleLight", "Flip", ValueKind::None},
    {"ToggleParticle", "Play", ValueKind::None},
    {"ToggleParticle", "Stop", ValueKind::None},
    {"ToggleParticle", "PlayWithExclusivity", ValueKind::Object},
    {"ToggleParticle", "StopWithExclusivity", ValueKind::Object},
    {"ToggleVisibility", "Toggle", ValueKind::None},
};

TEST_F(ActionTypesTest, OperationsScenesMayCall) {
    for (const OperationRow& row : kOperations) {
        SCOPED_TRACE(std::string(row.type) + "." + row.operation);
        const TypeInfo* type = Registry().Find(row.type);
        ASSERT_NE(type, nullptr);
        // A renamed or removed operation gives null here and stops the test before the pointer is
        // used.
        const OperationInfo* op = type->FindOperation(row.operation);
        ASSERT_NE(op, nullptr);
        // Compares the declared kind only, for example Int for PlayAtIndex; the operation itself
        // is not run.
        EXPECT_EQ(op->arg, row.arg);
        // An object argument also names the type it accepts, so the kind alone is not enough. This
        // concerns the exclusivity operations of PlayContinuousSound and ToggleParticle; a
        // narrower type than Component would fail.
        if (row.arg == ValueKind::Object) {
            EXPECT_EQ(op->argType, "Component") << "any component may be the owner";
        }
    }
}

}  // namespace
}  // namespace keyhole::testing
