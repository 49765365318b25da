// The type registry: described fields and operations, and template copies that read them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using testing::Recorder;
using Lines = std::vector<std::string>;

// Describes a component with many kinds of field and a second one derived from it, then reads,
// writes and calls them through the registry's TypeInfo instead of their C++ members. Each
// Describe function fills the registry; one shared registry is built on first use and handed to
// the engine of each test. The last group of tests depends on those descriptions: copying a
// template carries the described fields over, and references that pointed into the template's
// subtree must point into the copy. Tests that look at registration itself use a fresh registry of
// their own.
enum class Mode { Off, Blink, Steady };

// One field of every kind the registry knows.
class Gadget : public Component {
    // The macro declares Describe, which is defined after the class. A member that is not listed
    // there stays unknown to the registry.
    KEYHOLE_COMPONENT(Gadget)
public:
    bool armed = true;
    int count = 3;
    // A narrow integer is still described as Int; its width shows in the description's upper
    // limit, 255.
    uint8_t small = 7;
    float speed = 1.5f;
    std::string label = "gadget";
    Vec3 offset{1, 2, 3};
    Quat turn{1, 0, 0, 0};
    Color tint{0.5f, 0.25f, 1, 1};
    // The default has the numeric value 1, which the accessor test reads back through the
    // description.
    Mode mode = Mode::Blink;
    // 0x5 has bits 0 and 2 set.
    LayerMask mask{0x5};
    Ref<SceneObject> partner;
    Ref<Recorder> recorder;
    MaterialRef material;
    std::vector<Ref<SceneObject>> slots;
    std::vector<float> weights{0.1f, 0.2f};
    // The template argument becomes the event's argument kind in the description: Float here, None
    // for the event below.
    SceneEvent<float> onChanged;
    SceneEvent<> onFired;

    // Left out of Describe, so it has no entry in the field table. It is the test's own record of
    // Fire calls.
    std::vector<std::string> calls;
    void Fire() { calls.push_back("Fire"); }
    void SetSpeed(float s) { speed = s; }
    // The view is copied into an owned string, so the field does not depend on the caller's text
    // staying alive.
    void SetLabel(std::string_view s) { label = std::string(s); }
    // Stores whatever it is given: -2 goes in although the field is described with the range 0 to
    // 10.
    void SetCount(int c) { count = c; }
    void SetArmed(bool b) { armed = b; }
    void SetOffset(Vec3 v) { offset = v; }
    void SetTint(const Color& c) { tint = c; }
    // A null pointer leaves `partner` empty, which is how an object of an unsuitable type shows up
    // here.
    void Attach(SceneObject* o) { partner = o; }
};

// The order of the Field calls is the order of the described fields, and the field test compares
// by position. A field that is added or moved here needs the same change in that test's table.
void Gadget::Describe(TypeBuilder<Gadget>& type) {
    type.Field("armed", &Gadget::armed).Group("State").Tooltip("Ready to fire");
    type.Field("count", &Gadget::count).Range(0, 10);
    type.Field("small", &Gadget::small);
    type.Field("speed", &Gadget::speed).Group("Motion").Range(0.0, 5.0);
    type.Field("label", &Gadget::label);
    type.Field("offset", &Gadget::offset).Group("Motion");
    type.Field("turn", &Gadget::turn);
    type.Field("tint", &Gadget::tint);
    // The names must follow the numeric order of the enumerators, so that value 1 reads as
    // "Blink".
    type.Field("mode", &Gadget::mode).Enum({"Off", "Blink", "Steady"});
    type.Field("mask", &Gadget::mask);
    type.Field("partner", &Gadget::partner).Group("Links");
    type.Field("recorder", &Gadget::recorder);
    type.Field("material", &Gadget::material);
    type.Field("slots", &Gadget::slots);
    type.Field("weights", &Gadget::weights);
    type.Field("onChanged", &Gadget::onChanged);
    type.Field("onFired", &Gadget::onFired);
    // No argument kind is stated for operations; it follows from the method's signature.
    // SetSpeed(float) becomes Float, SetLabel(std::string_view) becomes String, and Fire() becomes
    // None.
    type.Operation("Fire", &Gadget::Fire);
    type.Operation("SetSpeed", &Gadget::SetSpeed);
    type.Operation("SetLabel", &Gadget::SetLabel);
    type.Operation("SetCount", &Gadget::SetCount);
    type.Operation("SetArmed", &Gadget::SetArmed);
    type.Operation("SetOffset", &Gadget::SetOffset);
    type.Operation("SetTint", &Gadget::SetTint);
    // A pointer parameter gives the kind Object and also records the class it points to, here
    // SceneObject.
    type.Operation("Attach", &Gadget::Attach);
}

// A derived component inherits the fields and operations of its described base.
class SuperGadget : public Gadget {
    KEYHOLE_COMPONENT(SuperGadget)
public:
    float boost = 2.0f;
};

void SuperGadget::Describe(TypeBuilder<SuperGadget>& type) {
    // Brings in what Gadget describes and records it as the base. This call is also how
    // registering the derived type leads to its base being registered.
    type.Base<Gadget>();
    type.Field("boost", &SuperGadget::boost);
}

TypeRegistry& Registry() {
    // A function-local static is built once, on the first call, and then shared by the tests. It
    // outlives each fixture, so the engines and TypeInfo references that point into it stay valid.
    static TypeRegistry registry = [] {
        TypeRegistry r;
        RegisterEngineTypes(r);
        testing::RegisterRecorderTypes(r);
        r.Register<Gadget>();
        r.Register<SuperGadget>();
        return r;
    }();
    return registry;
}

class ReflectionTest : public ::testing::Test {
protected:
    // The constructor body runs after the members below are initialised, so both the engine and
    // the sink exist by now.
    ReflectionTest() { engine.log.AddSink(&log); }
    // Declared before the engine: its tear-down may still write to them.
    MemoryLogSink log;
    testing::CallJournal journal;
    // Holds on to the journal, so it must be declared after it; destruction in reverse order then
    // ends the scope first.
    testing::JournalScope scope{journal};
    Engine engine{&Registry()};
    Scene& scene = engine.GetScene();
    // Dereferenced without a check: the fixture relies on Registry() having registered Gadget.
    const TypeInfo& gadget = *Registry().Find("Gadget");
};

TEST_F(ReflectionTest, FieldsAreDescribedWithKindsAndHints) {
    struct Expect {
        const char* name;
        FieldKind kind;
        // Compared for List fields alone; the Bool in the other rows is a filler.
        FieldKind element;
        const char* group;
        const char* target;
    };
    // The first row, "enabled", is not in Gadget's own Describe: each component brings it along,
    // ahead of its own fields. That makes 18 rows for the 17 fields described there.
    const Expect table[] = {
        {"enabled", FieldKind::Bool, FieldKind::Bool, "", ""},
        {"armed", FieldKind::Bool, FieldKind::Bool, "State", ""},
        {"count", FieldKind::Int, FieldKind::Bool, "", ""},
        {"small", FieldKind::Int, FieldKind::Bool, "", ""},
        {"speed", FieldKind::Float, FieldKind::Bool, "Motion", ""},
        {"label", FieldKind::String, FieldKind::Bool, "", ""},
        {"offset", FieldKind::Vec3, FieldKind::Bool, "Motion", ""},
        {"turn", FieldKind::Quat, FieldKind::Bool, "", ""},
        {"tint", FieldKind::Color, FieldKind::Bool, "", ""},
        {"mode", FieldKind::Enum, FieldKind::Bool, "", ""},
        {"mask", FieldKind::LayerMask, FieldKind::Bool, "", ""},
        {"partner", FieldKind::Ref, FieldKind::Bool, "Links", "SceneObject"},
        {"recorder", FieldKind::Ref, FieldKind::Bool, "", "Recorder"},
        {"material", FieldKind::Asset, FieldKind::Bool, "", "Material"},
        {"slots", FieldKind::List, FieldKind::Ref, "", "SceneObject"},
        {"weights", FieldKind::List, FieldKind::Float, "", ""},
        {"onChanged", FieldKind::Event, FieldKind::Bool, "", ""},
        {"onFired", FieldKind::Event, FieldKind::Bool, "", ""},
    };
    // Has to stop the test on a mismatch, because the loop indexes both sequences with the same
    // counter.
    ASSERT_EQ(gadget.fields.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); ++i) {
        const FieldInfo& f = gadget.fields[i];
        SCOPED_TRACE(f.name);
        EXPECT_EQ(f.name, table[i].name);
        EXPECT_EQ(f.kind, table[i].kind);
        if (f.kind == FieldKind::List) {
            EXPECT_EQ(f.elementKind, table[i].element);
        }
        // A group belongs to a single field and does not carry over to the next: "armed" is in
        // State, while "count" right after it has none.
        EXPECT_EQ(f.group, table[i].group);
        // For a list this is the type its elements refer to, so "slots" reports SceneObject just
        // as "partner" does.
        EXPECT_EQ(f.targetType, table[i].target);
    }
    EXPECT_EQ(gadget.FindField("armed")->tooltip, "Ready to fire");
    EXPECT_EQ(gadget.FindField("speed")->range, std::make_pair(0.0, 5.0));
    EXPECT_FALSE(gadget.FindField("label")->range.has_value());
    EXPECT_EQ(gadget.FindField("mode")->enumNames, (Lines{"Off", "Blink", "Steady"}));
    EXPECT_EQ(gadget.FindField("small")->intMax, 255.0);
    EXPECT_EQ(gadget.FindField("onChanged")->eventArg, ValueKind::Float);
    EXPECT_EQ(gadget.FindField("onFired")->eventArg, ValueKind::None);
    EXPECT_EQ(gadget.FindField("nothing"), nullptr);
    EXPECT_TRUE(Registry().IsA("SuperGadget", "Gadget"));
    EXPECT_TRUE(Registry().IsA("Gadget", "Component"));
    // The relation runs one way: a derived type is its base, but not the reverse.
    EXPECT_FALSE(Registry().IsA("Gadget", "SuperGadget"));
    // The last two letters are swapped; the closest known name has to come first among the
    // suggestions.
    EXPECT_EQ(Registry().Suggest("Gadgte").front(), "Gadget");
}

TEST_F(ReflectionTest, FieldAccessorsReadAndWriteThroughTheDescription) {
    SceneObject& o = scene.CreateObject("G");
    auto* g = o.AddComponent<Gadget>();
    const FieldInfo& count = *gadget.FindField("count");
    // Access takes two steps: `address` finds the field inside a given instance, and the setter
    // then works on that location. One FieldInfo can therefore serve any number of gadgets.
    count.numberSet(count.address(g), 9);
    EXPECT_EQ(g->count, 9);
    const FieldInfo& mode = *gadget.FindField("mode");
    EXPECT_EQ(mode.enumGet(mode.address(g)), 1);
    mode.enumSet(mode.address(g), 2);
    EXPECT_EQ(g->mode, Mode::Steady);
    const FieldInfo& slots = *gadget.FindField("slots");
    // Lists are resized and indexed without knowing the element type. The element address must be
    // that of the vector's real element, not of a temporary.
    slots.listResize(slots.address(g), 3);
    EXPECT_EQ(slots.listSize(slots.address(g)), 3u);
    EXPECT_EQ(slots.listElement(slots.address(g), 1), &g->slots[1]);
    const FieldInfo& partner = *gadget.FindField("partner");
    // `partner` refers to a SceneObject, so the object is accepted and the component on it is not.
    EXPECT_TRUE(partner.refAccepts(&o));
    EXPECT_FALSE(partner.refAccepts(g));
    const FieldInfo& material = *gadget.FindField("material");
    auto m = std::make_shared<Material>();
    // The result tells whether the asset's type fits: a Material is taken, while the AudioClip
    // below is refused.
    EXPECT_TRUE(material.assetAssign(material.address(g), m));
    EXPECT_EQ(g->material, m);
    EXPECT_FALSE(material.assetAssign(material.address(g), std::make_shared<AudioClip>()));
    EXPECT_EQ(gadget.FindField("enabled")->address(g), gadget.FindField("enabled")->address(g));
    *static_cast<bool*>(gadget.FindField("enabled")->address(g)) = false;
    // The write through the described address reached the same flag that IsEnabled reads.
    EXPECT_FALSE(g->IsEnabled());
}

TEST_F(ReflectionTest, OperationsAreInvokedWithTheirArguments) {
    SceneObject& o = scene.CreateObject("G");
    SceneObject& other = scene.CreateObject("Other");
    auto* g = o.AddComponent<Gadget>();
    struct Call {
        const char* op;
        ValueKind kind;
        Argument arg;
    };
    // One call for each operation of Gadget. The values differ from the defaults, so an operation
    // that did nothing would be noticed below.
    const Call calls[] = {
        {"Fire", ValueKind::None, Argument::None()},
        {"SetSpeed", ValueKind::Float, Argument::Float(4.25f)},
        {"SetLabel", ValueKind::String, Argument::String("renamed")},
        {"SetCount", ValueKind::Int, Argument::Int(-2)},
        {"SetArmed", ValueKind::Bool, Argument::Bool(false)},
        {"SetOffset", ValueKind::Vec3, Argument::Vector({0, 9, 0})},
        {"SetTint", ValueKind::Color, Argument::Colour({1, 0, 0, 1})},
        {"Attach", ValueKind::Object, Argument::Object(&other)},
    };
    for (const Call& c : calls) {
        const OperationInfo* op = gadget.FindOperation(c.op);
        ASSERT_NE(op, nullptr) << c.op;
        EXPECT_EQ(op->arg, c.kind) << c.op;
        // The operation gets the instance at call time, so the description itself is not tied to
        // any object.
        op->invoke(g, c.arg);
    }
    EXPECT_EQ(gadget.FindOperation("Attach")->argType, "SceneObject");
    EXPECT_EQ(g->calls, Lines{"Fire"});
    EXPECT_EQ(g->speed, 4.25f);
    EXPECT_EQ(g->label, "renamed");
    EXPECT_EQ(g->count, -2);
    EXPECT_FALSE(g->armed);
    EXPECT_EQ(g->offset, (Vec3{0, 9, 0}));
    EXPECT_EQ(g->tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(g->partner.TryGet(), &other);
    // An object of the wrong type arrives as null.
    gadget.FindOperation("Attach")->invoke(g, Argument::Object(g));
    // `partner` held `other` until this call. Finding it empty shows that the operation did run,
    // with null, and was not skipped.
    EXPECT_FALSE(g->partner);
}

TEST_F(ReflectionTest, DerivedTypesInheritFieldsAndOperations) {
    const TypeInfo& super = *Registry().Find("SuperGadget");
    EXPECT_EQ(super.base, "Gadget");
    // One more field than the base, namely `boost`. The inherited "enabled" must not be counted
    // twice.
    EXPECT_EQ(super.fields.size(), gadget.fields.size() + 1);
    SceneObject& o = scene.CreateObject("S");
    auto* s = o.AddComponent<SuperGadget>();
    const FieldInfo& speed = *super.FindField("speed");
    // The accessor was described for Gadget but is used on a SuperGadget; it must still find the
    // inherited `speed`.
    speed.numberSet(speed.address(s), 3.0);
    EXPECT_EQ(s->speed, 3.0f);
    super.FindOperation("Fire")->invoke(s, {});
    EXPECT_EQ(s->calls, Lines{"Fire"});
}

// A derived type registered before its base registers the base first: nothing is lost.
TEST_F(ReflectionTest, RegistrationOrderDoesNotMatterForBases) {
    TypeRegistry r;
    // Gadget is not named here at all, yet it must be found right afterwards.
    const TypeInfo& super = r.Register<SuperGadget>();
    const TypeInfo* base = r.Find("Gadget");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(super.base, "Gadget");
    std::vector<std::string> expected, got;
    // The shared registry registered Gadget first, so its field names, in order, serve as the
    // reference for the reversed order tried here.
    for (const FieldInfo& f : Registry().Find("SuperGadget")->fields)
        expected.push_back(f.name);
    for (const FieldInfo& f : super.fields)
        got.push_back(f.name);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(super.operations.size(), Registry().Find("SuperGadget")->operations.size());
    // Registering the base afterwards keeps the one description.
    EXPECT_EQ(&r.Register<Gadget>(), base);
    EXPECT_TRUE(r.IsA("SuperGadget", "Gadget"));
}

TEST_F(ReflectionTest, RegisteringTwiceKeepsTheFirstDescription) {
    TypeRegistry r;
    TypeInfo& first = r.Register<Gadget>();
    TypeInfo& second = r.Register<Gadget>();
    EXPECT_EQ(&first, &second);
    // Two calls leave one entry, and both returned the same address, so a TypeInfo reference taken
    // earlier stays good.
    EXPECT_EQ(r.Types().size(), 1u);
}

// ---------------------------------------------------------------------------------------
// Template copies

class CopyTemplateTest : public ReflectionTest {
protected:
    // Template "Lamp" with child "Bulb"; the gadget on Lamp points at Bulb, at itself, at the
    // recorder on Bulb and at an outside object; its events target inside and outside.
    void SetUp() override {
        outside = &scene.CreateObject("Outside");
        outsideRecorder = AddRecorder(*outside);
        lamp = &scene.CreateObject("Lamp");
        // Passing the transform of Lamp makes Bulb its child and so part of what a copy takes
        // along.
        bulb = &scene.CreateObject("Bulb", &lamp->GetTransform());
        bulb->GetTransform().SetLocalPosition({0, 0.5f, 0});
        lamp->SetTag("Prop");
        lamp->SetLayer(5);
        scene.BeginBatch();
        source = lamp->AddComponent<Gadget>();
        bulbRecorder = bulb->AddComponent<Recorder>();
        scene.EndBatch();
        // These values differ from the member defaults, for example 8 instead of 3, so a copy that
        // was merely constructed anew would fail the checks.
        source->count = 8;
        source->label = "lamp";
        source->tint = {0, 1, 0, 1};
        source->mode = Mode::Steady;
        source->material = std::make_shared<Material>();
        source->partner = bulb;
        source->recorder = bulbRecorder;
        // One entry for each outcome: inside the template, outside it, and empty.
        source->slots = {Ref<SceneObject>(lamp), Ref<SceneObject>(outside), Ref<SceneObject>()};
        source->weights = {5, 6, 7};
        source->SetEnabled(false);
        bulbRecorder->target = outside;
        bulbRecorder->peers = {Ref<Recorder>(bulbRecorder), Ref<Recorder>(outsideRecorder)};
        const TypeInfo& rec = *Registry().Find("Recorder");
        // The three listeners cover separate cases: an inside target, an outside target, and an
        // outside target whose fixed argument is inside. The last shows that target and argument
        // are remapped independently.
        source->onFired.AddPersistentListener(
            {RefBase(bulbRecorder), rec.FindOperation("Poke"), false, {}, "inside"});
        source->onFired.AddPersistentListener(
            {RefBase(outsideRecorder), rec.FindOperation("Poke"), false, {}, "out"});
        source->onFired.AddPersistentListener({RefBase(outsideRecorder), rec.FindOperation("Touch"), false,
                                               Argument::Object(bulb), "fixed inside"});
        // Counts calls on the fixture, so a copy that took this listener along would show up in
        // `runtimeCalls`.
        source->onFired.AddListener([this] { ++runtimeCalls; });
        // Comes after all wiring is done. From here on Lamp counts as inactive in the hierarchy.
        scene.MarkTemplate(*lamp);
        // Drops the entries from building the template, so the tests see what copying itself
        // causes.
        journal.Clear();
    }
    Recorder* AddRecorder(SceneObject& o) { return o.AddComponent<Recorder>(); }

    // These point to objects the scene owns; they are null until SetUp has run.
    SceneObject* outside = nullptr;
    Recorder* outsideRecorder = nullptr;
    SceneObject* lamp = nullptr;
    SceneObject* bulb = nullptr;
    Gadget* source = nullptr;
    Recorder* bulbRecorder = nullptr;
    int runtimeCalls = 0;
};

TEST_F(CopyTemplateTest, CopiesEveryDescribedFieldAndRemapsReferencesInsideTheSubtree) {
    // This overload places the copy: position (3, 0, 0) and a quarter turn about y.
    SceneObject& copy = scene.CopyTemplate(*lamp, {3, 0, 0}, EulerToQuat({0, 90, 0}));
    ASSERT_EQ(copy.GetTransform().ChildCount(), 1u);
    SceneObject& copyBulb = copy.GetTransform().Child(0)->Owner();
    auto* g = copy.GetComponent<Gadget>();
    auto* r = copyBulb.GetComponent<Recorder>();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_NE(g, source);

    EXPECT_EQ(copy.Name(), "Lamp");
    EXPECT_EQ(copy.Tag(), "Prop");
    EXPECT_EQ(copy.Layer(), 5);
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_FALSE(copy.IsTemplate());
    // The copy is active although the object it was made from is not, so the template state is not
    // copied.
    EXPECT_FALSE(lamp->ActiveInHierarchy());
    EXPECT_EQ(copy.GetTransform().Position(), (Vec3{3, 0, 0}));
    // Bulb sits 0.5 straight above Lamp, on the axis of the turn, so its height stays 0.5. The
    // tolerance allows for rounding in the rotation.
    EXPECT_NEAR(copyBulb.GetTransform().Position().y, 0.5f, 1e-6f);

    EXPECT_EQ(g->count, 8);
    EXPECT_EQ(g->label, "lamp");
    EXPECT_EQ(g->tint, (Color{0, 1, 0, 1}));
    EXPECT_EQ(g->mode, Mode::Steady);
    EXPECT_EQ(g->material, source->material);  // assets are shared, not copied
    EXPECT_EQ(g->weights, (std::vector<float>{5, 6, 7}));
    EXPECT_FALSE(g->IsEnabled());

    // The reference led to the template's Bulb, and must now lead to the Bulb at the same place in
    // the copy.
    EXPECT_EQ(g->partner.TryGet(), &copyBulb);
    EXPECT_EQ(g->recorder.TryGet(), r);
    ASSERT_EQ(g->slots.size(), 3u);
    EXPECT_EQ(g->slots[0].TryGet(), &copy);
    EXPECT_EQ(g->slots[1].TryGet(), outside);  // outside the subtree: left alone
    EXPECT_FALSE(g->slots[2]);
    EXPECT_EQ(r->target.TryGet(), outside);
    // A component that lists itself must list its own copy afterwards; the outside peer stays the
    // same.
    EXPECT_EQ(r->peers[0].TryGet(), r);
    EXPECT_EQ(r->peers[1].TryGet(), outsideRecorder);
    // The source keeps its own references.
    EXPECT_EQ(source->partner.TryGet(), bulb);

    // Event wiring: inside targets and fixed inside objects point at the copies; run-time
    // listeners stay with the source.
    journal.Clear();
    // The copied gadget is disabled, yet its event still fires. The entries come in the order in
    // which the listeners were added.
    g->onFired.Invoke();
    EXPECT_EQ(journal.entries, (Lines{"Bulb.Poke", "Outside.Poke", "Outside.Touch Bulb"}));
    // The journal shows just the name "Bulb", which template and copy share, so the pointers are
    // compared as well, for the target here and for the fixed argument next.
    EXPECT_EQ(g->onFired.PersistentListeners()[0].target.TryGetBase(), r);
    EXPECT_EQ(g->onFired.PersistentListeners()[2].fixed.LiveObject(), &copyBulb);
    EXPECT_EQ(runtimeCalls, 0);
}

TEST_F(CopyTemplateTest, CopiesGetTheirLifecycleAtOnceAndTheTemplateNone) {
    scene.CopyTemplate(*lamp, &outside->GetTransform());
    // Created and enabled arrive within the CopyTemplate call itself; started has to wait for the
    // next step. One pair of entries means that the template's own Bulb got none.
    EXPECT_EQ(journal.entries, (Lines{"Bulb.created", "Bulb.enabled"}));
    journal.Clear();
    engine.Step(0.02f);
    // The recorder on Outside runs in the same step, so the entries are filtered by name. A
    // template that ran too would add a second set under the same name.
    EXPECT_EQ(journal.With("Bulb."), (Lines{"Bulb.started", "Bulb.frame", "Bulb.late"}));
    EXPECT_EQ(outside->GetTransform().ChildCount(), 1u);
    // Two objects are called Bulb by now, and the search must give the one in the copy, not the
    // one in the template.
    EXPECT_EQ(scene.Find("Bulb"), &outside->GetTransform().Child(0)->Child(0)->Owner());
}

TEST_F(CopyTemplateTest, CopyOfACopyRemapsAgainstTheNewSubtree) {
    SceneObject& first = scene.CopyTemplate(*lamp);
    // The source this time is an ordinary live copy that was never marked as a template.
    SceneObject& second = scene.CopyTemplate(first);
    EXPECT_EQ(second.GetComponent<Gadget>()->partner.TryGet(), &second.GetTransform().Child(0)->Owner());
    scene.Destroy(first);
    engine.Step(0.02f);
    // With `first` gone, a reference still leading into it would be empty. Being live shows that
    // `second` refers to its own Bulb.
    EXPECT_TRUE(second.GetComponent<Gadget>()->partner);
}

}  // namespace
}  // namespace keyhole
