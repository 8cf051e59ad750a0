/*
 * Tests the two pools that show what other players carry: product boxes and tools. The box pool
 * keeps hidden proxies under an inactive root and re-renders any of them for any player, while the
 * tool pool keeps unparented copies in a stack per content ID. Both are driven through Show, Hide
 * and Dispose, and reuse is proved by comparing transform pointers. Object references tell whether
 * an object is still alive after a frame has been stepped, as Destroy may take effect only then.
 */
#include <gtest/gtest.h>

#include "engine/physics/collider.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/scene/inventory_scene_for_tests.hpp"
#include "features/inventory/scene/remote_carryable_proxy_pool.hpp"
#include "features/inventory/scene/remote_product_box_proxy_pool.hpp"

namespace Quorvane::Pellowick::Session::Inventory {
namespace {

using namespace Testing;

// The pool is declared last, so it is built after the scene and sockets it needs and destroyed
// before them. Its constructor already leaves one hidden proxy waiting.
class RemoteBoxProxyPoolTest : public InventorySceneTest {
protected:
    Engine::Scene _scene = _engine.Scenes().ActiveScene();
    Engine::Transform& _socketA = _engine.CreateObject("SocketA").GetTransform();
    Engine::Transform& _socketB = _engine.CreateObject("SocketB").GetTransform();
    RemoteProductBoxProxyPool _pool{_scene, ProxyTemplate(), _catalog};
};

// Walks one proxy through showing, re-rendering, refused calls, hiding and reuse by another
// player.
TEST_F(RemoteBoxProxyPoolTest, ShowsOneRenderedProxyPerPlayerAndReusesHiddenOnes) {
    auto box = Box("box.1", 5);
    box.IsOpen = true;
    ASSERT_TRUE(_pool.Show(RemoteId, &_socketA, box));
    auto* proxy = _pool.GetPresentation(RemoteId);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->Object().Name(), "RemoteProductBox[player.2]");
    EXPECT_EQ(proxy->Parent(), &_socketA);
    EXPECT_TRUE(proxy->Object().ActiveInHierarchy());
    auto* presentation = proxy->Object().GetComponent<ProductBoxPresentation>();
    EXPECT_TRUE(presentation->IsOpen());
    EXPECT_EQ(presentation->VisibleUnitCount(), 5u);
    EXPECT_EQ(presentation->RenderedProductId(), _productId);

    // Only the quantity changes, from 5 to 3. The player already has a proxy, so that one is
    // rendered again and the active count stays at 1.
    box.RemainingQuantity = 3;
    ASSERT_TRUE(_pool.Show(RemoteId, &_socketA, box)) << "a second box re-renders the same proxy";
    EXPECT_EQ(_pool.GetPresentation(RemoteId), proxy);
    EXPECT_EQ(presentation->VisibleUnitCount(), 3u);
    EXPECT_EQ(_pool.ActiveCount(), 1u);

    // The catalog is asked before the active proxy is touched, which is why an unknown product
    // cannot disturb what is shown.
    auto missing = box;
    missing.ProductId = "product.unknown";
    EXPECT_FALSE(_pool.Show(RemoteId, &_socketA, missing));
    EXPECT_EQ(_pool.GetPresentation(RemoteId), proxy) << "a failed show leaves the shown proxy alone";
    // An ID of spaces counts as blank, and a missing socket is refused as well.
    EXPECT_FALSE(_pool.Show("  ", &_socketA, box));
    EXPECT_FALSE(_pool.Show(LocalId, nullptr, box));

    _pool.Hide(RemoteId);
    EXPECT_EQ(_pool.GetPresentation(RemoteId), nullptr);
    EXPECT_EQ(proxy->Parent(), &_pool.PoolRoot()->GetTransform());
    EXPECT_FALSE(proxy->Object().ActiveSelf());
    EXPECT_FALSE(presentation->IsOpen()) << "hidden proxies are closed";
    // The pool's only proxy went back on the stack when it was hidden, so the next player must
    // receive that same object.
    ASSERT_TRUE(_pool.Show(LocalId, &_socketB, box));
    EXPECT_EQ(_pool.GetPresentation(LocalId), proxy) << "the hidden proxy is reused";
}

// The local player's box held 4 units, but hiding removed its entry, so nothing can be detached
// for it. The remote player's box is still shown and gives the 2 units asked for.
TEST_F(RemoteBoxProxyPoolTest, HideExceptKeepsOnlyTheNamedPlayersAndDetachIsEmptyWithoutAProxy) {
    auto box = Box("box.1", 4);
    box.IsOpen = true;
    ASSERT_TRUE(_pool.Show(LocalId, &_socketA, box));
    ASSERT_TRUE(_pool.Show(RemoteId, &_socketB, box));
    _pool.HideExcept({RemoteId});
    EXPECT_EQ(_pool.ActiveCount(), 1u);
    EXPECT_NE(_pool.GetPresentation(RemoteId), nullptr);
    EXPECT_TRUE(_pool.DetachUnitsForTransfer(LocalId, 2).empty());
    EXPECT_EQ(_pool.DetachUnitsForTransfer(RemoteId, 2).size(), 2u);
}

// A shown proxy hangs from the socket, so it survives the loss of the root. With no root to return
// to, Hide destroys it and does not put it back on the stack.
TEST_F(RemoteBoxProxyPoolTest, HidingAfterThePoolRootWasDestroyedDestroysTheProxy) {
    ASSERT_TRUE(_pool.Show(RemoteId, &_socketA, Box("box.1")));
    // The reference is taken while the proxy is shown, because GetPresentation returns null once
    // it is hidden.
    Engine::ObjectRef<Engine::SceneObject> proxy(&_pool.GetPresentation(RemoteId)->Object());
    _pool.PoolRoot()->DestroyImmediate();
    _pool.Hide(RemoteId);
    StepFrames(1);
    EXPECT_FALSE(proxy.IsAlive());
    EXPECT_EQ(_pool.AvailableCount(), 0u);
}

// Dispose first hides the shown proxy, which moves it under the root, and then destroys the root
// with everything below it. Later calls to Show are refused.
TEST_F(RemoteBoxProxyPoolTest, DisposeRemovesThePoolRootAndEveryProxy) {
    ASSERT_TRUE(_pool.Show(RemoteId, &_socketA, Box("box.1")));
    Engine::ObjectRef<Engine::SceneObject> proxy(&_pool.GetPresentation(RemoteId)->Object());
    Engine::ObjectRef<Engine::SceneObject> root(_pool.PoolRoot());
    _pool.Dispose();
    StepFrames(1);
    EXPECT_FALSE(root.IsAlive());
    EXPECT_FALSE(proxy.IsAlive());
    EXPECT_FALSE(_pool.Show(RemoteId, &_socketA, Box("box.1")));
}

TEST_F(RemoteBoxProxyPoolTest, ConstructionAndValidationRefuseBadTemplates) {
    EXPECT_THROW(RemoteProductBoxProxyPool(_scene, nullptr, _catalog), Foundation::ArgumentNullError);
    EXPECT_THROW(RemoteProductBoxProxyPool(_scene, ProxyTemplate(), nullptr), Foundation::ArgumentNullError);
    // A default scene fails the validity check, which comes before the checks of the template and
    // catalog.
    EXPECT_THROW(RemoteProductBoxProxyPool(Engine::Scene(), ProxyTemplate(), _catalog), Foundation::ArgumentError);

    // The two templates fail at different steps: the first has no presentation at all, while the
    // second has one but also a collider on a child.
    auto bare = std::make_shared<Engine::ObjectTemplate>("Bare", [](Engine::SceneObject&) {});
    auto solid = std::make_shared<Engine::ObjectTemplate>("Solid", [](Engine::SceneObject& root) {
        BuildCarton(root);
        root.CreateChild("Hit").AddComponent<Engine::Physics::BoxCollider>(Engine::Vec3(0.1f));
    });
    struct Case {
        std::shared_ptr<const Engine::ObjectTemplate> Template;
        std::string Message;
    };
    for (const auto& [prefab, message] :
         {Case{bare, "A remote ProductBox proxy requires ProductBoxPresentation on its root."},
          Case{solid, "Remote ProductBox proxies must contain presentation components only."}}) {
        try {
            RemoteProductBoxProxyPool pool(_scene, prefab, _catalog);
            FAIL() << message;
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    StepFrames(1);
    // The one presentation left is the waiting first copy of the fixture's own pool.
    EXPECT_EQ(_scene.FindComponents<ProductBoxPresentation>().size(), 1u) << "failed pools leave nothing behind";
}

// This pool makes its copies on demand, so it starts with no proxy waiting. It is declared last so
// that it goes before the socket.
class RemoteCarryableProxyPoolTest : public InventorySceneTest {
protected:
    Engine::Scene _scene = _engine.Scenes().ActiveScene();
    Engine::Transform& _socket = _engine.CreateObject("Socket").GetTransform();
    RemoteCarryableProxyPool _pool{_engine, _scene};
};

// Broom and gun have different content IDs, so a switch cannot re-render the shown proxy as the
// box pool does; it has to swap objects.
TEST_F(RemoteCarryableProxyPoolTest, SwitchingToolsReturnsTheOldProxyToItsContentStack) {
    auto& broom = SceneTool("tool.1", "tool.broom");
    auto& gun = SceneTool("tool.2", "tool.pricing_gun");
    ASSERT_TRUE(_pool.Show(RemoteId, &_socket, &broom));
    auto* broomProxy = _pool.GetPresentation(RemoteId);
    ASSERT_NE(broomProxy, nullptr);
    EXPECT_EQ(broomProxy->Object().Name(), "tool.broom.proxy_Remote");
    EXPECT_EQ(broomProxy->Parent(), &_socket);
    ASSERT_TRUE(_pool.Show(RemoteId, &_socket, &broom)) << "the same content is attached again";
    EXPECT_EQ(_pool.GetPresentation(RemoteId), broomProxy);

    // Showing the gun hides the broom's proxy first: it lands in the stack for tool.broom,
    // inactive and without a parent, as this pool has no root.
    ASSERT_TRUE(_pool.Show(RemoteId, &_socket, &gun));
    EXPECT_NE(_pool.GetPresentation(RemoteId), broomProxy);
    EXPECT_EQ(_pool.AvailableCount("tool.broom"), 1u);
    EXPECT_FALSE(broomProxy->Object().ActiveSelf());
    EXPECT_EQ(broomProxy->Parent(), nullptr);

    // The gun's proxy goes to its own stack. The broom's single waiting copy is then taken by the
    // other player, which leaves 0 available.
    _pool.Hide(RemoteId);
    ASSERT_TRUE(_pool.Show(LocalId, &_socket, &broom));
    EXPECT_EQ(_pool.GetPresentation(LocalId), broomProxy) << "a hidden broom proxy is reused";
    EXPECT_EQ(_pool.AvailableCount("tool.broom"), 0u);

    // A tool without a proxy template cannot be shown, whatever its content ID.
    auto& plain = SceneTool("tool.3", "tool.other");
    plain.ConfigureRemoteCarryProxy(nullptr);
    EXPECT_FALSE(_pool.Show(RemoteId, &_socket, &plain));
    EXPECT_FALSE(_pool.Show("", &_socket, &broom));

    Engine::ObjectRef<Engine::SceneObject> shown(&broomProxy->Object());
    // The broom's proxy is still shown to the local player here, so this covers the destruction of
    // active copies.
    _pool.Dispose();
    StepFrames(1);
    EXPECT_FALSE(shown.IsAlive());
    EXPECT_EQ(_pool.ActiveCount(), 0u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::Inventory
