// What the authoring tool and scene data see of the controls: every field with its help
// text, range and default, the private state shown read-only, and what an empty required
// reference does.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/controls/XRButton.h"
#include "game/controls/XRJoystick.h"
#include "game/controls/XRKnob.h"
#include "game/controls/XRLever.h"
#include "game/controls/XRSlider.h"
#include "tests/game/controls/ControlsWorld.h"

namespace keyhole::testing {
namespace {

// One expected row of the registry. `lo` and `hi` count only when `hasRange` is true; in the other
// rows the zeros are filler, and the row instead asserts that the field has no authoring range at
// all.
struct FieldRow {
    const char* type;
    const char* field;
    const char* tooltip;
    bool readOnly;
    bool hasRange;
    double lo, hi;
};

// Texts are compared character for character, so the space that ends the `leverType` help text
// matters. The test walks this table and not the registry: a field that a control gains without a
// row here goes unnoticed, while a row whose field is gone fails.
const FieldRow kFields[] = {
    {"XRButton", "buttonTransform", "The transform of the visual component of the button", false, false, 0,
     0},
    {"XRButton", "pressDistance", "The distance the button can be pressed", false, false, 0, 0},
    {"XRButton", "OnPress", "", false, false, 0, 0},
    {"XRButton", "OnRelease", "", false, false, 0, 0},
    {"XRButton", "yMin", "", true, false, 0, 0},
    {"XRButton", "yMax", "", true, false, 0, 0},
    {"XRButton", "hoverInteractor", "", true, false, 0, 0},
    {"XRButton", "previousPress", "", true, false, 0, 0},
    {"XRKnob", "knobTransform", "The transform of the visual component of the knob", false, false, 0, 0},
    {"XRKnob", "minimum", "The minimum range the knob can rotate", false, true, -180, 0},
    {"XRKnob", "maximum", "The maximum range the knob can rotate", false, true, 0, 180},
    {"XRKnob", "defaultValue", "The initial value of the knob", false, true, 0, 1},
    {"XRKnob", "OnValueChange", "", false, false, 0, 0},
    {"XRKnob", "Value", "", true, false, 0, 0},
    {"XRKnob", "Angle", "", true, false, 0, 0},
    {"XRLever", "handle", "The object that's grabbed and manipulated", false, false, 0, 0},
    {"XRLever", "defaultValue", "The initial value of the lever", false, false, 0, 0},
    {"XRLever", "OnLeverActivate", "", false, false, 0, 0},
    {"XRLever", "OnLeverDeactivate", "", false, false, 0, 0},
    {"XRLever", "Value", "", true, false, 0, 0},
    {"XRSlider", "handle", "The object that's grabbed and manipulated", false, false, 0, 0},
    {"XRSlider", "start", "The start point of the track", false, false, 0, 0},
    {"XRSlider", "end", "The end point of the track", false, false, 0, 0},
    {"XRSlider", "defaultValue", "The initial value of the slider", false, true, 0, 1},
    {"XRSlider", "OnValueChange", "", false, false, 0, 0},
    {"XRSlider", "Value", "", true, false, 0, 0},
    {"XRJoystick", "rateOfChange", "Joystick sensitivity", false, false, 0, 0},
    {"XRJoystick", "leverType", "Contols how the joystick behaves ", false, false, 0, 0},
    {"XRJoystick", "handle", "The transform of the visual component of the joystick", false, false, 0, 0},
    {"XRJoystick", "OnXValueChange", "", false, false, 0, 0},
    {"XRJoystick", "OnYValueChange", "", false, false, 0, 0},
    {"XRJoystick", "Value", "", true, false, 0, 0},
    {"XRJoystick", "minRotation", "", true, false, 0, 0},
    {"XRJoystick", "maxRotation", "", true, false, 0, 0},
};

class ControlsTypes : public ControlsWorld {};

TEST_F(ControlsTypes, FieldsCarryTheirHelpTextsAndRanges) {
    for (const FieldRow& row : kFields) {
        // All rows share the same assertion lines, so this trace is what tells which type and
        // field failed.
        SCOPED_TRACE(std::string(row.type) + "." + row.field);
        const TypeInfo* type = Registry().Find(row.type);
        // Fatal on purpose, as the next lines dereference the pointer. It ends the whole test, so
        // rows after a missing type or field are not checked in that run.
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->base, "Interactable");
        const FieldInfo* f = type->FindField(row.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->tooltip, row.tooltip);
        EXPECT_EQ(f->readOnly, row.readOnly);
        // The controls' ranges are the authoring tool's: none is an engine limit.
        EXPECT_FALSE(f->range.has_value());
        // Checks both directions: a range that is missing where one is expected, and one that is
        // present where none is.
        EXPECT_EQ(f->authoringRange.has_value(), row.hasRange);
        // The check above does not stop the test, so the optional is tested again before it is
        // read.
        if (row.hasRange && f->authoringRange) {
            EXPECT_EQ(f->authoringRange->first, row.lo);
            EXPECT_EQ(f->authoringRange->second, row.hi);
        }
    }
}

TEST_F(ControlsTypes, ValueEventsCarryOneFloatAndTheOthersNone) {
    const std::pair<const char*, const char*> floats[] = {{"XRKnob", "OnValueChange"},
                                                          {"XRSlider", "OnValueChange"},
                                                          {"XRJoystick", "OnXValueChange"},
                                                          {"XRJoystick", "OnYValueChange"}};
    for (const auto& [type, field] : floats)
        EXPECT_EQ(Registry().Find(type)->FindField(field)->eventArg, ValueKind::Float)
            << type << "." << field;
    // `std::pair` deduces `const char*` for both members whatever the literals' lengths, which
    // gives the braced list the single element type it needs.
    for (const auto& [type, field] :
         {std::pair{"XRButton", "OnPress"}, std::pair{"XRButton", "OnRelease"},
          std::pair{"XRLever", "OnLeverActivate"}, std::pair{"XRLever", "OnLeverDeactivate"}})
        EXPECT_EQ(Registry().Find(type)->FindField(field)->eventArg, ValueKind::None) << type << "." << field;
    const FieldInfo* lever = Registry().Find("XRJoystick")->FindField("leverType");
    // The order matters as well as the names: a name's position is the number of its enum value,
    // and the next check pins this at the last entry, `LeftRight` at index 3.
    EXPECT_EQ(lever->enumNames, (std::vector<std::string>{"None", "Both", "FrontBack", "LeftRight"}));
    EXPECT_EQ(static_cast<int32_t>(JoystickType::LeftRight), 3);
    // The base's settings come along: scene data may set them.
    EXPECT_NE(Registry().Find("XRSlider")->FindField("interactionLayers"), nullptr);
}

// The controls are built on their own, with no scene object and no frame step, so these are the
// values of plain construction before any start code has run. Scene data that leaves a field out
// depends on them.
TEST_F(ControlsTypes, NewComponentsHaveTheirDefaults) {
    const XRButton button;
    EXPECT_FLOAT_EQ(button.pressDistance, 0.1f);
    EXPECT_FALSE(button.buttonTransform);
    const XRKnob knob;
    EXPECT_FLOAT_EQ(knob.minimum, -90.0f);
    EXPECT_FLOAT_EQ(knob.maximum, 90.0f);
    EXPECT_FLOAT_EQ(knob.defaultValue, 0.0f);
    EXPECT_FLOAT_EQ(knob.Value(), 0.0f);
    EXPECT_FLOAT_EQ(knob.Angle(), 0.0f);
    const XRLever lever;
    EXPECT_FALSE(lever.defaultValue);
    EXPECT_FALSE(lever.Value());
    const XRSlider slider;
    EXPECT_FLOAT_EQ(slider.defaultValue, 0.0f);
    EXPECT_FLOAT_EQ(slider.Value(), 0.0f);
    const XRJoystick stick;
    EXPECT_FLOAT_EQ(stick.rateOfChange, 0.1f);
    EXPECT_EQ(stick.leverType, JoystickType::Both);
    EXPECT_EQ(stick.Value(), Vec2(0.0f));
    // Events with a float and events without an argument fit in one list through their common
    // base.
    const std::vector<const SceneEventBase*> events = {&button.OnPress,       &button.OnRelease,
                                                       &knob.OnValueChange,   &lever.OnLeverActivate,
                                                       &slider.OnValueChange, &stick.OnXValueChange};
    for (const SceneEventBase* e : events) {
        EXPECT_TRUE(e->PersistentListeners().empty());
        EXPECT_EQ(e->RuntimeListenerCount(), 0u);
    }
}

// `name` serves three times: as the world's reset name, as the object's name, and as text the
// logged error must contain. `field` includes its quotes, so only the whole quoted field name
// matches.
struct EmptyCase {
    const char* name;
    std::function<Interactable*(SceneObject&)> make;  // adds the control with its reference left empty
    bool grab;                                        // the failure only shows once held
    const char* field;
    const char* operation;
};

// Three controls fail in `OnStarted` on the first step. The joystick starts without error and
// fails in `ProcessInteractable`, once a hand holds it.
TEST_F(ControlsTypes, AnEmptyRequiredReferenceIsLoggedWithItsFieldAndOperation) {
    const EmptyCase cases[] = {
        {"KnobWithoutDial", [](SceneObject& o) { return o.AddComponent<XRKnob>(); }, false, "'knobTransform'",
         "OnStarted"},
        {"LeverWithoutHandle", [](SceneObject& o) { return o.AddComponent<XRLever>(); }, false, "'handle'",
         "OnStarted"},
        {"SliderWithoutTrack",
         [](SceneObject& o) {
             auto* s = o.AddComponent<XRSlider>();
             // With the handle filled in, the track's `start` is the reference that gets reported.
             // `end` is empty too, but the failure at `start` comes first and only one error is
             // logged.
             s->handle = &o.GetTransform();
             return s;
         },
         false, "'start'", "OnStarted"},
        {"JoystickWithoutHandle", [](SceneObject& o) { return o.AddComponent<XRJoystick>(); }, true,
         "'handle'", "ProcessInteractable"},
    };
    for (const EmptyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh world, since the count of exactly one error below must not
        // include errors from the case before.
        Reset(c.name);
        Interactable* control = nullptr;
        SceneObject& o = Make(c.name);
        // The batch holds back the start until `make` has returned; otherwise the slider would
        // start before its handle is assigned.
        Batch([&] { control = c.make(o); });
        Step();
        if (c.grab) {
            // Without this check, an error logged at the start could pass for the one expected
            // from the grab.
            EXPECT_TRUE(Errors().empty()) << "nothing fails before the first grab";
            Probe& hand = MakeProbe("Hand", o.GetTransform().Position(), control);
            hand.selecting = true;
            Step();
        }
        const auto errors = Errors();
        // Fatal because `errors[0]` is read next. Exactly one also means that the failure is not
        // logged twice.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.field), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.operation), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.name), std::string::npos) << errors[0];
    }
}

// Fixes the order inside the slider's start: the default is stored first, then the track is read.
TEST_F(ControlsTypes, ASliderWithoutTrackStillTookItsDefaultBeforeFailing) {
    XRSlider* s = nullptr;
    SceneObject& o = Make("Slider");
    Batch([&] {
        s = o.AddComponent<XRSlider>();
        // Differs from the 0 a new slider reports, so reading 0.25 afterwards proves that the
        // start stored it. Had the track been read first, the value would still be 0.
        s->defaultValue = 0.25f;
    });
    Step();
    EXPECT_FLOAT_EQ(s->Value(), 0.25f) << "the steps before the failing one stay done";
    // Shows that the start did fail; without it, the value check would also pass for a start that
    // ran to its end.
    EXPECT_EQ(Errors().size(), 1u);
}

}  // namespace
}  // namespace keyhole::testing
