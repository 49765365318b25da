// The socket watcher components use: listeners on while the component is enabled, exactly
// those removed again, and safe when the socket or the component goes first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/XrWorld.h"
#include "xr/SocketWatcher.h"

namespace keyhole {

/// Watches `socket` while enabled and notes what it hears.
class WatchingComponent : public Component {
    KEYHOLE_COMPONENT(WatchingComponent)
public:
    Ref<SocketInteractor> socket;
    // Belongs to the test and must be set before the first event arrives, since the listeners
    // write through it unchecked.
    std::vector<std::string>* heard = nullptr;
    // Dereferences the socket, so the field must be set before the component is enabled. The
    // listeners capture this component, which is why OnDisabled has to stop them.
    void OnEnabled() override {
        watcher.Watch(
            *socket, *this,
            [this](const SelectEnterEventArgs&) { heard->push_back(Owner().Name() + " entered"); },
            "OnEntered", [this](const SelectExitEventArgs&) { heard->push_back(Owner().Name() + " exited"); },
            "OnExited");
    }
    void OnDisabled() override { watcher.Stop(); }
    // Public so that the tests can ask whether it is watching.
    SocketWatcher watcher;
};
void WatchingComponent::Describe(TypeBuilder<WatchingComponent>& type) {
    type.Field("socket", &WatchingComponent::socket);
}

namespace {

using Heard = std::vector<std::string>;
using test::XrWorld;

class SocketWatcherTest : public ::testing::Test {
protected:
    // The component type is registered before a test body can add one to an object.
    SocketWatcherTest() { w.registry.Register<WatchingComponent>(); }
    SocketInteractor& Socket(const std::string& name) {
        return *w.GetScene().CreateObject(name).AddComponent<SocketInteractor>();
    }
    WatchingComponent& Watcher(const std::string& name, SocketInteractor& socket) {
        Scene& scene = w.GetScene();
        // The batch holds back OnEnabled until EndBatch. Without it, enabling would dereference
        // the socket before the next lines have set it.
        scene.BeginBatch();
        auto* c = scene.CreateObject(name).AddComponent<WatchingComponent>();
        c->socket = &socket;
        c->heard = &heard;
        scene.EndBatch();
        return *c;
    }
    GrabInteractable& Item() { return *w.GetScene().CreateObject("Item").AddComponent<GrabInteractable>(); }
    // Selects and releases through the manager without stepping a frame, so one call gives a
    // listening watcher exactly one "entered" and one "exited".
    void InsertAndRemove(SocketInteractor& socket, GrabInteractable& item) {
        w.manager->SelectEnter(socket, item);
        w.manager->SelectExit(socket, item);
    }

    XrWorld w;
    Heard heard;
};

TEST_F(SocketWatcherTest, ListensWhileEnabledAndOnlyOnceAfterReEnabling) {
    SocketInteractor& socket = Socket("Socket");
    GrabInteractable& item = Item();
    WatchingComponent& watcher = Watcher("Watcher", socket);
    EXPECT_TRUE(watcher.watcher.IsWatching());
    InsertAndRemove(socket, item);
    watcher.SetEnabled(false);
    EXPECT_FALSE(watcher.watcher.IsWatching());
    InsertAndRemove(socket, item);
    // Enabling runs OnEnabled again. If the first pair of listeners had stayed, this last round
    // would be heard twice and the list would hold six entries, not four.
    watcher.SetEnabled(true);
    InsertAndRemove(socket, item);
    EXPECT_EQ(heard, (Heard{"Watcher entered", "Watcher exited", "Watcher entered", "Watcher exited"}));
}

TEST_F(SocketWatcherTest, StopRemovesTheListenersOfTheSocketWatchedEvenAfterTheFieldChanged) {
    SocketInteractor& first = Socket("First");
    SocketInteractor& second = Socket("Second");
    GrabInteractable& item = Item();
    WatchingComponent& watcher = Watcher("Watcher", first);
    // Only the field changes here; the watcher was started on First and must remove its listeners
    // from there, not from the socket the field now names.
    watcher.socket = &second;
    watcher.SetEnabled(false);
    EXPECT_EQ(first.selectEntered.SubscriberCount(), 0u);
    EXPECT_EQ(first.selectExited.SubscriberCount(), 0u);
    InsertAndRemove(first, item);
    EXPECT_TRUE(heard.empty());
}

TEST_F(SocketWatcherTest, TheSocketOrTheComponentMayGoFirst) {
    SocketInteractor& socket = Socket("Socket");
    WatchingComponent& early = Watcher("Early", socket);
    w.GetScene().Destroy(socket.Owner());
    w.Step();
    // With its socket destroyed the watcher reports that it no longer watches, although nobody
    // called Stop.
    EXPECT_FALSE(early.watcher.IsWatching());
    early.SetEnabled(false);  // stops listeners whose socket is gone

    SocketInteractor& kept = Socket("Kept");
    Watcher("Gone", kept);
    // Destroys the watching component while its socket lives on. Its listeners must go with it, or
    // the next selection would call into a component that no longer exists.
    w.GetScene().Destroy(*w.GetScene().Find("Gone"));
    w.Step();
    GrabInteractable& item = Item();
    EXPECT_EQ(kept.selectEntered.SubscriberCount(), 0u);
    InsertAndRemove(kept, item);
    // Neither half may leave a trace: the first socket never had a selection, and the second lost
    // its only listener before it had one.
    EXPECT_EQ(heard, Heard{});
}

}  // namespace
}  // namespace keyhole
