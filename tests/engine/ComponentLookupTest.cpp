// Component type tests and storage: `As<T>()` and the lookups built on it give what
// dynamic_cast gives (bases, the type itself, a second base at another address, unrelated
// types), in the components' order; components of one size are stored side by side, and
// those of one class apart from other classes of the same size, in the memory and in the
// object table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/ComponentStorage.h"
#include "engine/Engine.h"
#include "engine/Ref.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

class Plain : public Component {
public:
    const char* TypeName() const override { return "Plain"; }
};
class DerivedPlain : public Plain {
public:
    const char* TypeName() const override { return "DerivedPlain"; }
    int payload = 0;
};
// A second polymorphic base placed before Component: the Component part and the Extra part
// sit at different addresses, so a cast that forgot the offset would point into the wrong part.
struct Extra {
    virtual ~Extra() = default;
    int64_t marker = 42;
};
class Mixed : public Extra, public Component {
public:
    const char* TypeName() const override { return "Mixed"; }
};
class Unrelated : public Component {
public:
    const char* TypeName() const override { return "Unrelated"; }
};

class ComponentLookupTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    Scene& scene = GetScene();
};

template <class T>
void ExpectSameAsDynamicCast(const std::vector<Component*>& all) {
    for (Component* c : all) {
        // Twice: the first answer is learnt, the second read from the table.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(c->As<T>(), dynamic_cast<T*>(c)) << c->TypeName() << " round " << round;
            const Component* cc = c;
            EXPECT_EQ(cc->As<T>(), dynamic_cast<const T*>(cc)) << c->TypeName();
        }
    }
}

TEST_F(ComponentLookupTest, AsGivesWhatDynamicCastGivesForEveryPairOfTypes) {
    SceneObject& o = scene.CreateObject("O");
    std::vector<Component*> all = {o.AddComponent<Plain>(), o.AddComponent<Mixed>(),
                                   o.AddComponent<DerivedPlain>(), o.AddComponent<Unrelated>(),
                                   o.AddComponent<Mixed>()};
    ExpectSameAsDynamicCast<Component>(all);
    ExpectSameAsDynamicCast<Plain>(all);
    ExpectSameAsDynamicCast<DerivedPlain>(all);
    ExpectSameAsDynamicCast<Mixed>(all);
    ExpectSameAsDynamicCast<Extra>(all);
    ExpectSameAsDynamicCast<Unrelated>(all);
    EXPECT_EQ(o.GetComponent<Extra>()->marker, 42);
    EXPECT_NE(static_cast<void*>(o.GetComponent<Extra>()), static_cast<void*>(all[1]));
}

TEST_F(ComponentLookupTest, LookupsKeepTheComponentsOrderAndSkipDestroyedOnes) {
    SceneObject& a = scene.CreateObject("A");
    SceneObject& b = scene.CreateObject("B");
    auto* p1 = a.AddComponent<Plain>();
    auto* d1 = a.AddComponent<DerivedPlain>();
    auto* m1 = a.AddComponent<Mixed>();
    auto* p2 = b.AddComponent<DerivedPlain>();
    EXPECT_EQ(a.GetComponent<Plain>(), p1);
    EXPECT_EQ(a.GetComponents<Plain>(), (std::vector<Plain*>{p1, d1}));
    EXPECT_EQ(scene.FindComponents<Plain>(), (std::vector<Plain*>{p1, d1, p2}));
    EXPECT_EQ(scene.FindComponents<Extra>(), (std::vector<Extra*>{m1}));
    EXPECT_EQ(scene.FindFirstComponent<DerivedPlain>(), d1);
    scene.Destroy(*p1);
    scene.ProcessDestroys();
    EXPECT_EQ(a.GetComponent<Plain>(), d1);
    d1->SetEnabled(false);
    EXPECT_EQ(scene.FindFirstComponent<DerivedPlain>(), p2);
    EXPECT_EQ(b.GetComponent<Mixed>(), nullptr);
}

// A size no other component has, so that no block freed by another test is handed out.
class Bulky : public Component {
public:
    const char* TypeName() const override { return "Bulky"; }
    char payload[1720] = {};
};

TEST(ComponentStorageTest, ComponentsOfOneSizeSitSideBySideAndFreedBlocksAreReused) {
    testing::EngineFixtureState state;
    SceneObject& o = state.GetScene().CreateObject("O");
    o.AddComponent<Plain>();
    if (ComponentStorage::ReservedBytes() == 0)
        GTEST_SKIP() << "this build gives each component a block of its own (AddressSanitizer)";
    constexpr uintptr_t kBlock = (sizeof(Bulky) + 15) / 16 * 16;
    // A run holds at least eight blocks: of nine made in a row, at least seven follow the
    // one before at exactly one block's distance.
    std::vector<uintptr_t> at;
    for (int i = 0; i < 9; ++i)
        at.push_back(reinterpret_cast<uintptr_t>(o.AddComponent<Bulky>()));
    int adjacent = 0;
    for (size_t i = 1; i < at.size(); ++i)
        adjacent += at[i] - at[i - 1] == kBlock;
    EXPECT_GE(adjacent, 7);
    state.GetScene().Destroy(*o.GetComponents<Bulky>()[4]);
    state.GetScene().ProcessDestroys();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(o.AddComponent<Bulky>()), at[4]);
}

// Two component classes of one size, each with blocks of its own.
class Lantern : public Component {
    KEYHOLE_COMPONENT(Lantern)
public:
    char payload[1480] = {};
};
class Crate : public Component {
    KEYHOLE_COMPONENT(Crate)
public:
    char payload[1480] = {};
};
static_assert(sizeof(Lantern) == sizeof(Crate));
// Derived without a kind of its own: it shares Lantern's, at another size.
class BigLantern : public Lantern {
public:
    const char* TypeName() const override { return "BigLantern"; }
    char more[64] = {};
};

// How many of the addresses follow the one before at exactly `block` bytes.
int Adjacent(const std::vector<uintptr_t>& at, uintptr_t block) {
    int adjacent = 0;
    for (size_t i = 1; i < at.size(); ++i)
        adjacent += at[i] - at[i - 1] == block;
    return adjacent;
}

TEST(ComponentStorageTest, ClassesOfOneSizeKeepRunsOfTheirOwn) {
    testing::EngineFixtureState state;
    Scene& scene = state.GetScene();
    SceneObject& o = scene.CreateObject("O");
    o.AddComponent<Plain>();
    if (ComponentStorage::ReservedBytes() == 0)
        GTEST_SKIP() << "this build gives each component a block of its own (AddressSanitizer)";
    constexpr uintptr_t kBlock = (sizeof(Lantern) + 15) / 16 * 16;
    // Made alternately, each class's components still follow one another: shared runs
    // would put every lantern two blocks after the one before.
    std::vector<uintptr_t> lanterns, crates;
    for (int i = 0; i < 9; ++i) {
        lanterns.push_back(reinterpret_cast<uintptr_t>(o.AddComponent<Lantern>()));
        crates.push_back(reinterpret_cast<uintptr_t>(o.AddComponent<Crate>()));
    }
    EXPECT_GE(Adjacent(lanterns, kBlock), 7);
    EXPECT_GE(Adjacent(crates, kBlock), 7);
    // A freed block goes back to its own class only.
    scene.Destroy(*o.GetComponents<Lantern>()[4]);
    scene.ProcessDestroys();
    const auto crate = reinterpret_cast<uintptr_t>(o.AddComponent<Crate>());
    EXPECT_NE(crate, lanterns[4]);
    EXPECT_EQ(std::count(lanterns.begin(), lanterns.end(), crate), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(o.AddComponent<Lantern>()), lanterns[4]);
    // A derived class at another size gets blocks of that size, reused after it is freed,
    // and never a lantern's.
    BigLantern* big = o.AddComponent<BigLantern>();
    big->more[63] = 7;
    const auto bigAt = reinterpret_cast<uintptr_t>(big);
    EXPECT_EQ(std::count(lanterns.begin(), lanterns.end(), bigAt), 0);
    scene.Destroy(*big);
    scene.ProcessDestroys();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(o.AddComponent<BigLantern>()), bigAt);
    EXPECT_EQ(o.GetComponents<Lantern>().size(), 10u);  // nine, one freed and made again, the big one
}

// Two more classes, made only in the test below, so that their table lanes start empty.
class Torch : public Component {
    KEYHOLE_COMPONENT(Torch)
};
class Barrel : public Component {
    KEYHOLE_COMPONENT(Barrel)
};

TEST(ComponentStorageTest, ClassesTakeObjectTableSlotsSideBySide) {
    testing::EngineFixtureState state;
    Scene& scene = state.GetScene();
    SceneObject& o = scene.CreateObject("O");
    // Made alternately, each class's slots still follow one another: one lane shared by
    // all components would put every torch two slots after the one before.
    std::vector<uintptr_t> torches, barrels;
    for (int i = 0; i < 9; ++i) {
        torches.push_back(o.AddComponent<Torch>()->SlotIndex());
        barrels.push_back(o.AddComponent<Barrel>()->SlotIndex());
    }
    EXPECT_GE(Adjacent(torches, 1), 7);
    EXPECT_GE(Adjacent(barrels, 1), 7);
    // A destroyed torch's slot goes to the next torch, under a new generation: references
    // to the old one stay empty.
    Torch* old = o.GetComponents<Torch>()[4];
    Ref<Torch> stale = old;
    const uint32_t slot = old->SlotIndex();
    scene.Destroy(*old);
    scene.ProcessDestroys();
    EXPECT_FALSE(stale);
    EXPECT_NE(o.AddComponent<Barrel>()->SlotIndex(), slot);
    Torch* fresh = o.AddComponent<Torch>();
    EXPECT_EQ(fresh->SlotIndex(), slot);
    Ref<Torch> now = fresh;
    EXPECT_FALSE(stale);
    EXPECT_EQ(now.TryGet(), fresh);
}

}  // namespace
}  // namespace keyhole
