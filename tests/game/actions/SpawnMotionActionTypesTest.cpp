// What scene data and the authoring tool see of the spawning and motion actions: fields with
// their help texts, private state shown read-only, defaults, and the operations events call.
#include <string>
#include <vector>

#include "game/actions/CreateTrail.h"
#include "game/actions/DestroyObject.h"
#include "game/actions/LaunchProjectile.h"
#include "game/actions/LookAtPlayer.h"
#include "game/actions/MatchRotation.h"
#include "game/actions/MoveWithVelocity.h"
#include "game/actions/RotateObject.h"
#include "game/actions/ScaleObject.h"
#include "game/actions/SpawnFromList.h"
#include "tests/game/actions/ActionWorld.h"

namespace keyhole::testing {
namespace {

// Compares the registered description of the action components with tables written out by hand.
// One test walks the field table and looks up each type and field by name, another reads the
// values of newly added components, and the last walks a table of operations with their argument
// kinds. No frame is advanced and no operation is called: the registry and the fresh components
// are just read. A renamed field, a changed help text or a different default therefore fails here
// until the table is changed with it.
struct FieldRow {
    const char* type;
    const char* field;
    const char* tooltip;
    bool readOnly;
};

// Help texts are compared as exact strings, so a row has to repeat the registered wording letter
// for letter, and an empty string demands that the field has no help text. Rows marked true are
// state that the tool shows but does not let anyone edit. Fields without a row, such as the
// 'enabled' mentioned further down, are not checked by the loop.
const FieldRow kFields[] = {
    {"SpawnFromList", "originalObjects", "List of objects that are spawned", false},
    {"SpawnFromList", "spawnPoint", "Transform for how the object will be spawned", false},
    {"SpawnFromList", "attachToSpawnPoint", "Will the spawned object be childed to the point?", false},
    {"SpawnFromList", "currentObject", "", true},
    {"SpawnFromList", "index", "", true},
    {"SpawnObject", "originalObject", "The object that will be spawned", false},
    {"SpawnObject", "spawnPosition", "The transform where the object is spanwed", false},
    {"LaunchProjectile", "projectileTemplate", "The projectile that's created", false},
    {"LaunchProjectile", "startPoint", "The point that the project is created", false},
    {"LaunchProjectile", "launchSpeed", "The speed at which the projectile is launched", false},
    {"CreateTrail", "trailTemplate", "", false},
    {"CreateTrail", "width", "", true},
    {"CreateTrail", "color", "", true},
    {"CreateTrail", "currentTrail", "", true},
    {"DestroyObject", "lifeTime", "Time before destroying in seconds", false},
    {"LookAtPlayer", "lookX", "Follow x axis", false},
    {"LookAtPlayer", "lookY", "Follow y axis", false},
    {"LookAtPlayer", "lookZ", "Follow z axis", false},
    {"LookAtPlayer", "cameraObject", "", true},
    {"LookAtPlayer", "originalRotation", "", true},
    {"MatchRotation", "matchX", "Match x rotation", false},
    {"MatchRotation", "matchY", "Match y rotation", false},
    {"MatchRotation", "matchZ", "Match z rotation", false},
    {"MatchRotation", "targetTransform", "The transform this object will match", false},
    {"MatchRotation", "originalRotation", "", true},
    {"MoveWithVelocity", "speed", "The speed at which the object is moved", false},
    {"MoveWithVelocity", "origin", "Controls the direction of movement", false},
    {"MoveWithVelocity", "inputVelocity", "", true},
    {"MoveWithVelocity", "rigidBody", "", true},
    {"RotateObject", "sensitivity", "The value at which the speed is applied", false},
    {"RotateObject", "speed", "The max speed of the rotation", false},
    {"RotateObject", "isRotating", "", true},
    {"ScaleObject", "targetScale", "", false},
    {"ScaleObject", "originalScale", "", true},
    {"TranslateObject", "startPos", "", true},
    {"TranslateObject", "startRot", "", true},
};

TEST_F(ActionWorld, ActionFieldsCarryTheirHelpTextsAndPrivateStateIsReadOnly) {
    for (const FieldRow& row : kFields) {
        // The trace adds the type and field to a failure, for example "DestroyObject.lifeTime";
        // without it a mismatch would not say which row it came from.
        SCOPED_TRACE(std::string(row.type) + "." + row.field);
        const TypeInfo* type = Registry().Find(row.type);
        // The pointer is used right below, so a type that is not registered has to end the test
        // here. The same holds for the field, which means that one unknown name also hides the
        // results of the rows after it.
        ASSERT_NE(type, nullptr);
        const FieldInfo* f = type->FindField(row.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->tooltip, row.tooltip);
        EXPECT_EQ(f->readOnly, row.readOnly);
    }
    // Used without a null check because the loop has just found this type and field through their
    // row in the table. Removing that row would remove the guarantee.
    const FieldInfo* sensitivity = Registry().Find("RotateObject")->FindField("sensitivity");
    ASSERT_TRUE(sensitivity->authoringRange.has_value());
    // The optional is read only after the assertion that it holds a value. The pair is the lower
    // and upper bound, 0 to 1, and both are doubles, so the expected pair is written with doubles
    // too.
    EXPECT_EQ(*sensitivity->authoringRange, std::make_pair(0.0, 1.0));
    EXPECT_FALSE(sensitivity->range.has_value()) << "an authoring range, not an engine limit";
    // The exact count catches an added field, which the table cannot do because it checks just the
    // names it lists.
    EXPECT_TRUE(Registry().Find("StickToObject")->fields.size() == 1u) << "only 'enabled'";
    EXPECT_TRUE(Registry().Find("RemoveObjectsWithTag")->fields.size() == 1u);
}

// All components share one object and are read straight after being added, before any frame runs,
// so the values are the initial ones and not the result of an update. Changing a default here also
// changes what a newly added component does in a scene.
TEST_F(ActionWorld, ActionDefaultsAreThoseOfANewComponent) {
    SceneObject& o = Make("Defaults");
    EXPECT_FLOAT_EQ(o.AddComponent<LaunchProjectile>()->launchSpeed, 1.0f);
    EXPECT_FLOAT_EQ(o.AddComponent<DestroyObject>()->lifeTime, 5.0f);
    auto* trail = o.AddComponent<CreateTrail>();
    // Width and colour are read through getters because they are private state, listed as
    // read-only in the field table. The cursor, the rotating flag and the original scale below are
    // read in the same way.
    EXPECT_FLOAT_EQ(trail->Width(), 0.05f);
    EXPECT_EQ(trail->GetColor(), Color::White());
    auto* list = o.AddComponent<SpawnFromList>();
    EXPECT_TRUE(list->originalObjects.empty());
    EXPECT_FALSE(list->attachToSpawnPoint);
    EXPECT_EQ(list->Index(), 0);
    auto* rotate = o.AddComponent<RotateObject>();
    EXPECT_FLOAT_EQ(rotate->sensitivity, 1.0f);
    EXPECT_FLOAT_EQ(rotate->speed, 10.0f);
    EXPECT_FALSE(rotate->IsRotating());
    auto* scale = o.AddComponent<ScaleObject>();
    EXPECT_EQ(scale->targetScale, Vec3(1.0f));
    EXPECT_EQ(scale->OriginalScale(), Vec3(1.0f));
    EXPECT_FLOAT_EQ(o.AddComponent<MoveWithVelocity>()->speed, 1.0f);
    auto* look = o.AddComponent<LookAtPlayer>();
    // The combined value is false only if all three flags are, so a single check covers the three
    // axes. A failure does not say which axis was on. The MatchRotation check below works alike.
    EXPECT_FALSE(look->lookX || look->lookY || look->lookZ);
    auto* match = o.AddComponent<MatchRotation>();
    EXPECT_FALSE(match->matchX || match->matchY || match->matchZ);
}

// Scene data refers to operations by name and passes one argument of a fixed kind, so renaming an
// operation or changing its argument breaks the scenes that call it. This table pins both.
TEST_F(ActionWorld, ActionOperationsScenesMayCall) {
    struct Row {
        const char* type;
        const char* operation;
        ValueKind arg;
        // Filled for object arguments, where it names the type expected, such as Dropdown or
        // Interactable. The rows of other kinds leave it empty, and the loop checks that the
        // registry does too.
        const char* argType;
    };
    const Row rows[] = {
        {"SpawnFromList", "Spawn", ValueKind::None, ""},
        {"SpawnFromList", "SpawnAndReplace", ValueKind::None, ""},
        {"SpawnFromList", "SpawnAtDropdownIndex", ValueKind::Object, "Dropdown"},
        {"SpawnFromList", "SpawnAndReplaceAtDropdownIndex", ValueKind::Int, ""},
        {"SpawnFromList", "SpawnRandom", ValueKind::None, ""},
        {"SpawnFromList", "SpawnAtIndex", ValueKind::Int, ""},
        {"SpawnObject", "Spawn", ValueKind::None, ""},
        {"LaunchProjectile", "Fire", ValueKind::None, ""},
        {"CreateTrail", "StartTrail", ValueKind::None, ""},
        {"CreateTrail", "EndTrail", ValueKind::None, ""},
        {"CreateTrail", "SetWidth", ValueKind::Float, ""},
        {"CreateTrail", "SetColor", ValueKind::Color, ""},
        {"RemoveObjectsWithTag", "RemoveObjects", ValueKind::String, ""},
        {"MatchRotation", "FollowRotation", ValueKind::None, ""},
        {"MoveWithVelocity", "SetRightVelocity", ValueKind::Float, ""},
        {"MoveWithVelocity", "SetUpVelocity", ValueKind::Float, ""},
        {"MoveWithVelocity", "SetForwardVelocity", ValueKind::Float, ""},
        {"RotateObject", "SetIsRotating", ValueKind::Bool, ""},
        {"RotateObject", "Begin", ValueKind::None, ""},
        {"RotateObject", "End", ValueKind::None, ""},
        {"RotateObject", "ToggleRotate", ValueKind::None, ""},
        {"RotateObject", "SetSpeed", ValueKind::Float, ""},
        {"ScaleObject", "ApplyTargetScale", ValueKind::Object, "Interactable"},
        {"ScaleObject", "ResetScale", ValueKind::Object, "Interactable"},
        {"TranslateObject", "TranslateX", ValueKind::Float, ""},
        {"TranslateObject", "TranslateY", ValueKind::Float, ""},
        {"TranslateObject", "TranslateZ", ValueKind::Float, ""},
        {"TranslateObject", "SetLocalXPosition", ValueKind::Float, ""},
        {"TranslateObject", "SetLocalYPosition", ValueKind::Float, ""},
        {"TranslateObject", "SetLocalZPosition", ValueKind::Float, ""},
        {"TranslateObject", "ResetToStartingPosition", ValueKind::None, ""},
        {"StickToObject", "AlignWithSurface", ValueKind::Opaque, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.type) + "." + r.operation);
        // The result of Find is used at once, so each type named in the rows must be registered.
        // An unknown operation, in contrast, gives a null pointer that the next line reports.
        const OperationInfo* op = Registry().Find(r.type)->FindOperation(r.operation);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->arg, r.arg);
        EXPECT_EQ(op->argType, r.argType);
    }
    // These two act on their own once they are in the scene and offer nothing to call. An
    // operation added to either has to be reflected here.
    EXPECT_TRUE(Registry().Find("LookAtPlayer")->operations.empty());
    EXPECT_TRUE(Registry().Find("DestroyObject")->operations.empty());
}

}  // namespace
}  // namespace keyhole::testing
