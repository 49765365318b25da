// The battery torch, its glass, the battery pickups and the light cookies, on small scenes
// built in code; keys go through the input system as a keyboard would send them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Rendering.h"
#include "game/props/flashlight/BatteryPowerPickup.h"
#include "game/props/flashlight/ChooseLightCookie.h"
#include "game/props/flashlight/ElectricTorchOnOff.h"
#include "game/props/flashlight/EmissionMaterialGlassTorchFadeOut.h"
#include "tests/game/GameWorld.h"
#include "xr/InputSystem.h"
#include "xr/KeyCode.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole::testing {
namespace {

using LightChoose = ElectricTorchOnOff::LightChoose;

// The fixture builds a torch, its glass and its pickups, drives them with key events and whole
// engine frames, and then reads the light, the emission colour and private fields. The tests lean
// on one order inside a frame: the light's intensity is set first and the key is read after it, so
// a press shows only in the frame that follows. Build must run before Press, On or Emission,
// because the pointers they use are null until then.
class FlashlightTest : public GameWorld {
protected:
    // Reads and writes described private state through the registry, as scene data and the
    // playthrough runner do.
    template <class T>
    static void* Slot(T& c, const char* field) {
        // The lookup goes by the registered type name and the field's spelling. The address comes
        // back untyped, so the caller has to cast it to the field's exact type.
        const FieldInfo* f = Registry().Find(T::kTypeName)->FindField(field);
        EXPECT_NE(f, nullptr) << field;
        return f ? f->address(static_cast<void*>(&c)) : nullptr;
    }

    // The defaults describe a complete working scene, so a test names just what it changes. A
    // lightTime of 0.05 is a loss per second: a frame of 0.1 s takes 0.005 off the charge.
    struct Options {
        LightChoose mode = LightChoose::withBattery;
        float lightTime = 0.05f;
        bool glass = true;
        bool glassNamedDefault = true;
        bool torchNamedTorchLight = true;
        int pickups = 1;
        float pickupIntensity = 2.5f;
    };

    // Call this once per world. The pickups are made before the torch and in index order, and
    // tests rely on pickups[0] being the one the torch refills from.
    void Build(const Options& o) {
        Batch([&] {
            for (int i = 0; i < o.pickups; ++i) {
                SceneObject& p = Make("Battery " + std::to_string(i + 1));
                auto* box = p.AddComponent<BoxCollider>();
                box->isTrigger = true;
                box->size = Vec3(0.4f);
                pickups.push_back(p.AddComponent<BatteryPowerPickup>());
                pickups.back()->PowerIntensityLight = o.pickupIntensity;
            }
            // The object's name is part of the wiring: under any name but "Torch Light" the torch
            // is not found and the set-up logs a "Cannot find" line.
            SceneObject& t = Make(o.torchNamedTorchLight ? "Torch Light" : "Lamp");
            light = t.AddComponent<Light>();
            torch = t.AddComponent<ElectricTorchOnOff>();
            torch->modoLightChoose = o.mode;
            *static_cast<float*>(Slot(*torch, "_lightTime")) = o.lightTime;
            if (o.glass) {
                // As with the torch, the glass is found by its object being called "default", not
                // by the material's name set below.
                SceneObject& g = Make(o.glassNamedDefault ? "default" : "Glass");
                glassRenderer = g.AddComponent<Renderer>();
                auto m = std::make_shared<Material>();
                m->name = "Glass";
                // The four channels all differ, so a mixed-up or unscaled channel shows up. At
                // intensity 2.5 they become 1.25, 1.0, 0.5 and 2.0.
                m->color = Color{0.5f, 0.4f, 0.2f, 0.8f};
                glassRenderer->SetSharedMaterial(m);
                glass = g.AddComponent<EmissionMaterialGlassTorchFadeOut>();
            }
        });
    }

    void Key(KeyCode key, bool down) { InputSystem::Of(engine).SetKey(key, down); }
    /// One frame with the key down, then one with it up.
    void Press(KeyCode key, float frame = kFrame) {
        Key(key, true);
        engine.Step(frame);
        Key(key, false);
        engine.Step(frame);
    }
    // The switch state is read separately from the light, since the two disagree during the frame
    // in which the key goes down.
    bool On() { return *static_cast<bool*>(Slot(*torch, "_flashLightOn")); }
    Color Emission() { return glassRenderer->Material()->GetColor("_EmissionColor"); }

    /// A kinematic body with a box that can be moved into and out of a pickup's volume.
    RigidBody& Visitor(const std::string& name) {
        SceneObject& v = Make(name);
        v.AddComponent<BoxCollider>()->size = Vec3(0.1f);
        RigidBody* body = v.AddComponent<RigidBody>();
        body->SetKinematic(true);
        return *body;
    }
    // The position is set directly, and the three frames after it give physics time to report the
    // contact to the pickup.
    void MoveInto(RigidBody& body, const BatteryPowerPickup& pickup) {
        body.GetTransform().SetPosition(pickup.GetTransform().Position());
        Step(3);
    }
    void MoveAway(RigidBody& body) {
        body.GetTransform().SetPosition(NextSpot());
        Step(3);
    }

    // Raw pointers into the current world. After a Reset they refer to objects of the old one
    // until Build assigns them again, and pickups has to be cleared by hand because Build appends
    // to it.
    ElectricTorchOnOff* torch = nullptr;
    Light* light = nullptr;
    EmissionMaterialGlassTorchFadeOut* glass = nullptr;
    Renderer* glassRenderer = nullptr;
    std::vector<BatteryPowerPickup*> pickups;
};

TEST_F(FlashlightTest, WithoutBatteryTheKeySwitchesTheLightFromTheNextFrameTick) {
    Build({.mode = LightChoose::noBattery});
    Step();
    EXPECT_EQ(light->Intensity(), 0.0f);
    EXPECT_EQ(Emission(), (Color{0.0f, 0.0f, 0.0f, 0.8f})) << "off: black with the start alpha";

    // The press is split into single frames here, as Press would already have run the second
    // frame, in which the light is lit.
    Key(KeyCode::F, true);
    Step();
    EXPECT_TRUE(On());
    EXPECT_EQ(light->Intensity(), 0.0f) << "the intensity was set before the key was read";
    Key(KeyCode::F, false);
    Step();
    EXPECT_FLOAT_EQ(light->Intensity(), 2.5f);
    EXPECT_EQ(Emission(), (Color{1.25f, 1.0f, 0.5f, 2.0f})) << "the start colour times 2.5, alpha too";
    Step(30);
    EXPECT_FLOAT_EQ(torch->intensityLight, 2.5f) << "no drain without a battery";

    // The first of the two frames reads the key and is still lit. The second applies the off
    // state, which is why the light is already dark when Press returns.
    Press(KeyCode::F);
    EXPECT_FALSE(On());
    EXPECT_EQ(light->Intensity(), 0.0f);
    EXPECT_EQ(Emission(), (Color{0.0f, 0.0f, 0.0f, 0.8f}));
    EXPECT_TRUE(Errors().empty());
}

// The light shows the charge as it was before the frame's drain, so the shown value runs one frame
// ahead of the remaining one. After 100 lit frames at 0.005 each, the light showed 2.5 - 99 *
// 0.005 = 2.005 and 2.0 is left.
TEST_F(FlashlightTest, BatteryDrainsLinearlyWhileOnAndStopsAtZero) {
    struct Case {
        const char* name;
        float frame;
        float lightTime;
        int framesOn;
        float shown;      // the light's intensity in the last frame
        float remaining;  // intensityLight after it
    };
    const Case cases[] = {
        {"first lit frame shows the full charge", 0.1f, 0.05f, 1, 2.5f, 2.495f},
        {"second", 0.1f, 0.05f, 2, 2.495f, 2.49f},
        {"ten seconds", 0.1f, 0.05f, 100, 2.005f, 2.0f},
        {"fifty seconds: dark", 0.1f, 0.05f, 500, 0.005f, 0.0f},
        {"and it stays dark", 0.1f, 0.05f, 600, 0.0f, 0.0f},
        {"faster drain", 0.1f, 0.5f, 4, 2.35f, 2.3f},
        {"no drain", 0.1f, 0.0f, 50, 2.5f, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        pickups.clear();
        Build({.lightTime = c.lightTime, .pickups = 0});
        Key(KeyCode::F, true);
        // This frame must not count as lit: it only switches the torch on, so framesOn is the
        // exact number of drained frames.
        engine.Step(c.frame);  // switched on; lit from the next frame tick
        Key(KeyCode::F, false);
        for (int i = 0; i < c.framesOn; ++i)
            engine.Step(c.frame);
        EXPECT_NEAR(light->Intensity(), c.shown, 1e-4);
        EXPECT_NEAR(torch->intensityLight, c.remaining, 1e-4);
        // The tolerance above would accept a charge slightly below zero, so the lower limit is
        // checked exactly.
        EXPECT_GE(torch->intensityLight, 0.0f);
    }
}

// The first press drains in its second frame and the second press in its first, before the key is
// read. That makes two drains of 0.005, from 2.5 to 2.49, and the hundred dark frames add none.
TEST_F(FlashlightTest, OffTheBatteryKeepsItsCharge) {
    Build({.pickups = 0});
    Press(KeyCode::F, 0.1f);  // on, one lit frame
    Press(KeyCode::F, 0.1f);  // off after a second lit frame
    const float left = torch->intensityLight;
    EXPECT_NEAR(left, 2.49f, 1e-4);
    for (int i = 0; i < 100; ++i)
        engine.Step(0.1f);
    EXPECT_FLOAT_EQ(torch->intensityLight, left);
    EXPECT_EQ(light->Intensity(), 0.0f);
}

TEST_F(FlashlightTest, TheGlassDrainsItsOwnCopyAndShowsItBeforeTheLimit) {
    Build({.lightTime = 0.5f, .pickups = 0});
    Press(KeyCode::F, 0.1f);
    // Frame 2 lit: the glass copied 2.45 in its tick and drained one frame (0.05) in TimeEmission.
    const float k = *static_cast<float*>(Slot(*glass, "_intensity"));
    // The two values may lie one frame's drain apart, 0.5 * 0.1 = 0.05, and the bound leaves a
    // little room for rounding.
    EXPECT_NEAR(k, torch->intensityLight, 0.06f);
    // At 0.05 a frame the 2.45 left in the torch lasts 49 frames, so 60 are enough to reach the
    // limit and stay there.
    for (int i = 0; i < 60; ++i)
        engine.Step(0.1f);
    EXPECT_EQ(torch->intensityLight, 0.0f);
    const Color c = Emission();
    EXPECT_LE(c.r, 0.0f) << "dark: the colour is set before the intensity is limited at 0";
    // With the torch at 0 the glass copies 0, drains to -0.05 and sets its colour from that: 0.5 *
    // -0.05 = -0.025 in red. Only then is the intensity raised back to 0, as the next line checks.
    EXPECT_NEAR(c.r, -0.05f * 0.5f, 1e-4);
    EXPECT_EQ(*static_cast<float*>(Slot(*glass, "_intensity")), 0.0f);
}

TEST_F(FlashlightTest, PickupContactRefillsAndHoldsTheChargeUntilAContactEnds) {
    Build({.lightTime = 0.5f, .pickups = 2, .pickupIntensity = 1.5f});
    // The pickups hold different charges, so the value after a contact tells which of them the
    // torch refilled from.
    pickups[1]->PowerIntensityLight = 2.0f;
    EXPECT_EQ(*static_cast<Ref<BatteryPowerPickup>*>(Slot(*torch, "_batteryPower")), pickups[0])
        << "the torch refills from the first pickup of the scene";
    Press(KeyCode::F);
    // The charge has to fall below both pickups' contact outcomes being ambiguous with a full
    // torch; the check that follows makes sure it really drained first.
    Step(60);
    EXPECT_LT(torch->intensityLight, 2.0f);

    RigidBody& hand = Visitor("Hand");
    MoveInto(hand, *pickups[1]);
    EXPECT_TRUE(torch->_PowerPickUp);
    EXPECT_FLOAT_EQ(torch->intensityLight, 1.5f)
        << "every frame tick resets to the torch's own pickup, not to the one touched (2.0)";
    // The torch is still lit during these frames. The charge stays at 1.5 because the flag makes
    // each tick set it anew, which outweighs the drain.
    Step(30);
    EXPECT_FLOAT_EQ(torch->intensityLight, 1.5f);

    MoveAway(hand);
    EXPECT_FALSE(torch->_PowerPickUp);
    Step(30);
    EXPECT_LT(torch->intensityLight, 1.5f) << "drains again once the contact ended";
}

// The contact state is one flag on the torch and not a count of colliders, so the first exit
// clears it whoever remains in the volume.
TEST_F(FlashlightTest, AnyColliderLeavingClearsTheFlagWhileAnotherIsStillInside) {
    Build({});
    RigidBody& a = Visitor("A");
    RigidBody& b = Visitor("B");
    MoveInto(a, *pickups[0]);
    MoveInto(b, *pickups[0]);
    EXPECT_TRUE(torch->_PowerPickUp);
    MoveAway(a);
    EXPECT_FALSE(torch->_PowerPickUp) << "B is still inside";
    Press(KeyCode::F);
    Step(30);
    // The pickup also gives 2.5, so a flag that was still set would have held the charge at
    // exactly that value.
    EXPECT_LT(torch->intensityLight, 2.5f);
}

// A refill assigns the pickup's value and does not add to the charge, so a pickup with 0 takes a
// full torch from 2.5 to 0.
TEST_F(FlashlightTest, PickupLeftAtItsDefaultEmptiesTheTorch) {
    Build({.pickupIntensity = 0.0f});
    RigidBody& hand = Visitor("Hand");
    MoveInto(hand, *pickups[0]);
    EXPECT_EQ(torch->intensityLight, 0.0f);
    Press(KeyCode::F);
    // The key still switches the torch on, but the intensity it shows is the empty charge.
    EXPECT_EQ(light->Intensity(), 0.0f);
}

TEST_F(FlashlightTest, AModeOtherThanTheTwoStopsEveryUpdateAndTheKey) {
    Build({});
    Step();
    // Counting trace entries also catches a write that sets the same intensity again, which
    // comparing values would miss.
    const size_t traced = engine.trace.Count("light");
    torch->modoLightChoose = static_cast<LightChoose>(2);
    Press(KeyCode::F);
    Step(10);
    EXPECT_FALSE(On()) << "the key is not even read";
    EXPECT_EQ(engine.trace.Count("light"), traced) << "the light is not touched";
    // One press after the mode is restored turns the torch on, so the press made in the unknown
    // mode was dropped and not kept for later: a second toggle would have left it off.
    torch->modoLightChoose = LightChoose::noBattery;
    Press(KeyCode::F);
    EXPECT_TRUE(On());
}

// The misspelt cases press the real F key, which proves that the name is not matched loosely. The
// hint "did you mean" is expected only where the name differs from a key in nothing but case.
TEST_F(FlashlightTest, KeyNamesAreExactAndAnUnknownOneIsReportedOnceAndDoesNothing) {
    struct Case {
        const char* name;
        const char* key;
        KeyCode pressed;
        bool switches;
        const char* error;  // empty: none
    };
    const Case cases[] = {
        {"default", "F", KeyCode::F, true, ""},
        {"another key", "Space", KeyCode::Space, true, ""},
        {"digit key", "Alpha1", KeyCode::Alpha1, true, ""},
        {"lower case", "f", KeyCode::F, false,
         "Torch Light: onOffLightKey \"f\" names no key code, so the key does nothing — did you mean 'F'? "
         "(key "
         "names are case-sensitive)"},
        {"no such key", "Banana", KeyCode::F, false,
         "Torch Light: onOffLightKey \"Banana\" names no key code, so the key does nothing"},
        {"empty", "", KeyCode::F, false,
         "Torch Light: onOffLightKey \"\" names no key code, so the key does nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        pickups.clear();
        Build({.mode = LightChoose::noBattery, .pickups = 0});
        torch->onOffLightKey = c.key;
        // Three idle frames and the two of the press each meet the bad name, so exactly one error
        // shows that it is not reported per frame.
        Step(3);
        Press(c.pressed);
        EXPECT_EQ(On(), c.switches);
        const auto errors = Errors();
        if (*c.error) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], c.error);
        } else {
            EXPECT_TRUE(errors.empty());
        }
    }
}

// The first Step lets the torch work with its original name, so the change has to replace a key
// already in use. The old key must stop working as well as the new one start.
TEST_F(FlashlightTest, AKeyRenamedAtRunTimeTakesEffectInTheNextFrameTick) {
    Build({.mode = LightChoose::noBattery, .pickups = 0});
    Step();
    torch->onOffLightKey = "G";
    Press(KeyCode::F);
    EXPECT_FALSE(On());
    Press(KeyCode::G);
    EXPECT_TRUE(On());
}

TEST_F(FlashlightTest, MissingGlassOrTorchIsAnInformationLine) {
    // Both components exist but neither carries the name the other looks for, so each search fails
    // once.
    Build({.glassNamedDefault = false, .torchNamedTorchLight = false, .pickups = 0});
    Step();
    EXPECT_EQ(Count("Cannot find 'EmissionMaterialGlassTorchFadeOut' script"), 1);
    EXPECT_EQ(Count("Cannot find 'ElectricTorchOnOff' script"), 1);
    // Both references stay empty; the components test none of what they found, so the
    // failing steps are logged as errors.
    const auto errors = Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("_torchOnOff"), std::string::npos) << errors[0];
}

TEST_F(FlashlightTest, WithoutAnyPickupTheRefillStepIsTheFailure) {
    Build({.pickups = 0});
    // With no pickup in the scene nothing else would set this flag, and without it the refill step
    // that needs the reference is not reached.
    torch->_PowerPickUp = true;
    Step();
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("'_batteryPower' (BatteryPowerPickup) is empty in OnFrameTick"),
              std::string::npos)
        << errors[0];
    EXPECT_EQ(light->Intensity(), 0.0f) << "the steps before it stay done";
}

// Reuses the key helpers and the light pointer of the torch fixture. Its own Build hides the
// inherited one, so these scenes hold no torch and On or Emission must not be called.
class CookieTest : public FlashlightTest {
protected:
    void Build(int textures, const char* key = "E") {
        Batch([&] {
            SceneObject& o = Make("Spot");
            light = o.AddComponent<Light>();
            cookie = o.AddComponent<ChooseLightCookie>();
            cookie->chooseKeyForCookie = key;
            for (int i = 0; i < textures; ++i) {
                auto t = std::make_shared<Texture>();
                // Textures are named A, B, C by index, which lets the expected sequences be read
                // as indices.
                t->name = std::string(1, static_cast<char>('A' + i));
                cookie->lightCookie.push_back(t);
            }
        });
        // One frame runs before any press, so the tests start from a component that is already set
        // up.
        Step();
    }
    std::string Shown() const { return light->Cookie() ? light->Cookie()->name : "none"; }
    ChooseLightCookie* cookie = nullptr;
};

// A press advances the index first and shows the texture after that, so the first press skips A.
// With three textures the indices run 1, 2, 0, 1, 2. With one, index 1 wraps straight back to 0.
TEST_F(CookieTest, PressesCycleFromIndexOneAndWrapToZero) {
    struct Case {
        const char* name;
        int textures;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"three", 3, {"B", "C", "A", "B", "C"}},
        {"two", 2, {"B", "A", "B"}},
        {"one: every press shows it", 1, {"A", "A", "A"}},
        {"none: a press changes nothing", 0, {"none", "none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset(c.name);
        Build(c.textures);
        for (size_t i = 0; i < c.shown.size(); ++i) {
            Press(KeyCode::E);
            EXPECT_EQ(Shown(), c.shown[i]) << "press " << i + 1;
        }
        EXPECT_TRUE(Errors().empty());
    }
}

TEST_F(CookieTest, HoldingTheKeyIsOnePressAndItsNameIsExact) {
    Build(3);
    Key(KeyCode::E, true);
    // Five presses would end at index 5 mod 3 = 2, which is C, so B can only come from a single
    // one.
    Step(5);
    Key(KeyCode::E, false);
    Step();
    EXPECT_EQ(Shown(), "B");
    Reset("lower case");
    Build(3, "e");
    Press(KeyCode::E);
    EXPECT_EQ(Shown(), "none");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Spot: chooseKeyForCookie \"e\" names no key code"), std::string::npos);
}

}  // namespace
}  // namespace keyhole::testing
