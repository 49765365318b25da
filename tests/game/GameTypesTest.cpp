// What the authoring tool and scene data see of the keys and power components: every field
// with its group and help text, the private state shown read-only, and the operations that
// scene events may call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// One expected field description. An empty group or tooltip is itself an expectation: the field
// must have none.
struct FieldRow {
    const char* type;
    const char* field;
    const char* group;
    const char* tooltip;
    bool readOnly;
};

// Scene data and tools find fields by these exact names, so renaming a field, or changing its
// group or help text, must be matched here. Case counts: isPowered on FuseBoxManager may be
// edited, while IsPowered on ElectricPanelManager is read-only. The read-only rows have no group.
// The test checks the rows listed, so a new field is covered once a row is added for it.
const FieldRow kFields[] = {
    {"VRKey", "keyID", "", "", false},
    {"LockableObject", "requiredKeyID", "Lock Settings", "", false},
    {"LockableObject", "isLocked", "Lock Settings", "", false},
    {"LockableObject", "handleGrab", "Handle", "", false},
    {"KeySocketUnlocker", "socket", "References", "", false},
    {"KeySocketUnlocker", "lockable", "References", "", false},
    {"KeySocketUnlocker", "destroyKeyAfterUnlock", "Behavior", "", false},
    {"KeySocketUnlocker", "onCorrectKeyInserted", "Events", "", false},
    {"KeySocketUnlocker", "onWrongKeyInserted", "Events", "", false},
    {"KeySocketUnlocker", "onKeyRemoved", "Events", "", false},
    {"KeySocketUnlocker", "unlocked", "", "", true},
    {"KeySocketUnlocker", "ignoreAllRemovals", "", "", true},
    {"KeySocketUnlockerMulti", "socket", "References", "", false},
    {"KeySocketUnlockerMulti", "lockables", "References", "", false},
    {"KeySocketUnlockerMulti", "followLockable", "References",
     "Optional: choose which lockable the key should follow after unlocking.", false},
    {"KeySocketUnlockerMulti", "destroyKeyAfterUnlock", "Behavior", "", false},
    {"KeySocketUnlockerMulti", "onCorrectKeyInserted", "Events", "", false},
    {"KeySocketUnlockerMulti", "onWrongKeyInserted", "Events", "", false},
    {"KeySocketUnlockerMulti", "onKeyRemoved", "Events", "", false},
    {"KeySocketUnlockerMulti", "unlocked", "", "", true},
    {"KeySocketUnlockerMulti", "ignoreAllRemovals", "", "", true},
    {"VRLockableDrawer", "requiredKeyID", "Lock Settings", "", false},
    {"VRLockableDrawer", "isLocked", "Lock Settings", "", false},
    {"VRLockableDrawer", "handleGrab", "References", "", false},
    {"DrawerKeySocket", "drawer", "References", "", false},
    {"DrawerKeySocket", "socket", "References", "", false},
    {"DrawerKeySocket", "unlocked", "", "", true},
    {"FuseID", "isWorkingFuse", "", "True = working fuse, False = broken fuse", false},
    {"FuseBoxSlot", "socket", "XR Socket", "", false},
    {"FuseBoxSlot", "isPowered", "State", "", false},
    {"FuseBoxManager", "fuseSlots", "Fuse Slots", "", false},
    {"FuseBoxManager", "requiredWorkingFuses", "Requirements", "", false},
    {"FuseBoxManager", "isPowered", "State", "", false},
    {"FuseBoxManager", "lastState", "", "", true},
    {"ElectricPanelManager", "fuseBox", "Power Source", "", false},
    {"ElectricPanelManager", "plugSockets", "Plug Sockets", "", false},
    {"ElectricPanelManager", "IsPowered", "", "", true},
    {"ElectricPanelManager", "lastPoweredState", "", "", true},
    {"PlugID", "plugID", "", "", false},
    {"SocketPuzzleSlot", "socket", "XR Socket", "", false},
    {"SocketPuzzleSlot", "correctPlugID", "Correct Plug", "", false},
    {"SocketPuzzleSlot", "isCorrect", "State", "", false},
    {"PlugPuzzleManager", "electricPanel", "Power Dependency", "", false},
    {"PlugPuzzleManager", "slots", "Plug Puzzle", "", false},
    {"PlugPuzzleManager", "doorLock", "Plug Puzzle", "", false},
    {"PlugPuzzleManager", "unlocked", "", "", true},
    {"DoorLock", "doorHandle", "", "", false},
    {"DoorUnlockListener", "door", "", "", true},
    {"DoorUnlockListener", "lastState", "", "", true},
};

// Adds nothing to GameWorld. It exists to give these tests a suite name of their own, and they
// mostly read the type registry without building a scene.
class GameTypesTest : public GameWorld {};

TEST_F(GameTypesTest, FieldsCarryTheirGroupsAndHelpTexts) {
    for (const FieldRow& row : kFields) {
        // Puts "Type.field" into each failure message, since all rows share the same assertion
        // lines.
        SCOPED_TRACE(std::string(row.type) + "." + row.field);
        const TypeInfo* type = Registry().Find(row.type);
        // An ASSERT, because the pointer is used next. It ends the whole test at the first unknown
        // type or field, so later rows are not checked in that run, whereas a wrong group, tooltip
        // or flag lets the loop continue.
        ASSERT_NE(type, nullptr);
        const FieldInfo* f = type->FindField(row.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->group, row.group);
        EXPECT_EQ(f->tooltip, row.tooltip);
        EXPECT_EQ(f->readOnly, row.readOnly);
    }
}

// Here the complete list is compared, so a missing field, an extra one or a change of order fails,
// which the row-by-row test above would not notice for extra fields or order.
TEST_F(GameTypesTest, FeedbackFieldsAreGroupedInTheirDeclaredOrder) {
    const TypeInfo* type = Registry().Find("PuzzleFeedbackManager");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> shown;
    for (const FieldInfo& f : type->fields) {
        // Leaves out the "enabled" flag and the read-only state, so what remains is what an author
        // can set on this type. A field is written as group and name, for example "Door
        // Feedback/door".
        if (f.name != "enabled" && !f.readOnly)
            shown.push_back(f.group + "/" + f.name);
    }
    // Fields of one group stand next to each other. A new field has to be inserted at the place
    // where the type declares it, not at the end of this list.
    const std::vector<std::string> expected = {
        "Fuse Box Feedback/fuseBox",
        "Fuse Box Feedback/fuseBoxLightRenderer",
        "Fuse Box Feedback/fuseBoxOffMaterial",
        "Fuse Box Feedback/fuseBoxOnMaterial",
        "Fuse Box Feedback/fuseBoxPowerOnSound",
        "Electric Panel Feedback/electricPanel",
        "Electric Panel Feedback/electricPanelLightRenderer",
        "Electric Panel Feedback/electricPanelOffMaterial",
        "Electric Panel Feedback/electricPanelOnMaterial",
        "Fuse Socket Feedback/fuseSlots",
        "Fuse Socket Feedback/fuseSlotLightRenderers",
        "Fuse Socket Feedback/fuseSlotOffMaterial",
        "Fuse Socket Feedback/fuseSlotOnMaterial",
        "Fuse Socket Feedback/fuseInsertSound",
        "Fuse Socket Feedback/fuseRemoveSound",
        "Plug Socket Sounds (No Lights)/plugSlots",
        "Plug Socket Sounds (No Lights)/plugInsertSound",
        "Plug Socket Sounds (No Lights)/plugRemoveSound",
        "Door Feedback/door",
        "Door Feedback/doorUnlockSound",
        "Door Unlock Indicator Light/doorUnlockLightRenderer",
        "Door Unlock Indicator Light/doorLightOffMaterial",
        "Door Unlock Indicator Light/doorLightOnMaterial",
        "Key Socket Feedback/keyWrongSound",
        "Key Socket Feedback/keyUnlockSound",
        "Key Socket Feedback/keyRemoveSound",
    };
    EXPECT_EQ(shown, expected);
}

TEST_F(GameTypesTest, OperationsScenesMayCall) {
    // argType names the component type for an Object argument and is empty for the other kinds
    // used here. Two operations share the name Unlock but differ in what they take: LockableObject
    // expects a VRKey component and VRLockableDrawer a string. A scene event bound to one
    // therefore cannot be moved to the other unchanged.
    struct Row {
        const char* type;
        const char* operation;
        ValueKind arg;
        const char* argType;
    };
    for (const Row& r : {Row{"LockableObject", "Unlock", ValueKind::Object, "VRKey"},
                         Row{"VRLockableDrawer", "Unlock", ValueKind::String, ""},
                         Row{"DoorLock", "UnlockDoor", ValueKind::None, ""},
                         Row{"PuzzleFeedbackManager", "PlayKeyWrongSound", ValueKind::None, ""},
                         Row{"PuzzleFeedbackManager", "PlayKeyUnlockSound", ValueKind::None, ""},
                         Row{"PuzzleFeedbackManager", "PlayKeyRemoveSound", ValueKind::None, ""}}) {
        SCOPED_TRACE(std::string(r.type) + "." + r.operation);
        // The type itself is not checked before it is used, so each type in the list must be
        // registered. An unknown operation is caught by the assertion that follows.
        const OperationInfo* op = Registry().Find(r.type)->FindOperation(r.operation);
        ASSERT_NE(op, nullptr);
        EXPECT_EQ(op->arg, r.arg);
        EXPECT_EQ(op->argType, r.argType);
    }
}

// Code callbacks are described, so tools watch them without knowing the game's types.
TEST_F(GameTypesTest, CodeCallbacksAreDescribed) {
    // std::pair deduces const char* for both literals whatever their lengths, which gives the two
    // entries one type and lets them stand in the same braced list.
    for (const auto& [type, callback] :
         {std::pair{"LockableObject", "OnUnlocked"}, std::pair{"DoorUnlockListener", "OnDoorUnlocked"}}) {
        SCOPED_TRACE(std::string(type) + "." + callback);
        const TypeInfo* t = Registry().Find(type);
        ASSERT_NE(t, nullptr);
        const CallbackInfo* cb = t->FindCallback(callback);
        ASSERT_NE(cb, nullptr);
        // The count is part of the expectation: a second callback on either type fails here until
        // the test is extended to cover it.
        EXPECT_EQ(t->callbacks.size(), 1u);
    }
}

// Samples names from the engine, physics, XR and game code in the one registry, so a group of
// types that was not registered shows up as a null lookup. EXPECT lets the loop go on, and one run
// reports all the missing names.
TEST_F(GameTypesTest, RegistrationTableHoldsEveryLayer) {
    for (const char* name : {"Renderer", "AudioSource", "RigidBody", "BoxCollider", "SocketInteractor",
                             "GrabInteractable", "VRKey", "PuzzleFeedbackManager", "GameStartManager"}) {
        EXPECT_NE(Registry().Find(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace keyhole::testing
