/*
 * Checks activation, destruction, templates and reparenting of scene objects through a running
 * engine from the shared fixture. Probe components write their callbacks to a journal, so a test
 * can compare the exact order of calls, while ObjectRef handles show when an object or component
 * has ended. Engine steps are taken where a result is due only within or after a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/probe_components_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using Testing::EngineTest;
using Testing::Marker;
using Testing::Probe;

using SceneObjectTest = EngineTest;

// Follows one probe on a child while the activity of the child and its parent changes separately.
TEST_F(SceneObjectTest, CallbacksFollowActivationThroughTheHierarchy) {
    SceneObject& parent = _engine.CreateObject("parent");
    SceneObject& child = parent.CreateChild("child");
    parent.SetActive(false);
    auto& probe = child.AddComponent<Probe>(_journal, "p");
    EXPECT_TRUE(_journal.empty());  // inactive in the hierarchy: not even created
    EXPECT_FALSE(probe.IsActiveAndEnabled());

    // The sync runs down from the parent and finds the probe not yet created, so creation and
    // enabling both happen now.
    parent.SetActive(true);
    EXPECT_EQ(_journal, (std::vector<std::string>{"p.create", "p.enable"}));
    EXPECT_TRUE(probe.IsActiveAndEnabled());
    probe.SetEnabled(false);
    probe.SetEnabled(true);
    parent.SetActive(false);
    // The probe was already disabled through its parent, so this adds no entry. The five entries
    // below are create and enable from the activation, disable and enable from SetEnabled, and one
    // disable from the parent.
    child.SetActive(false);
    parent.SetActive(true);  // the child itself is still inactive
    EXPECT_EQ(_journal, (std::vector<std::string>{"p.create", "p.enable", "p.disable", "p.enable", "p.disable"}));

    ObjectRef<Probe> ref(probe);
    parent.DestroyImmediate();
    // The probe was already disabled, so destruction adds only the destroy entry.
    EXPECT_EQ(_journal.back(), "p.destroy");
    EXPECT_FALSE(ref);
}

TEST_F(SceneObjectTest, NeverCreatedComponentsGetNoDestroyCallback) {
    SceneObject& object = _engine.CreateObject("sleeper");
    object.SetActive(false);
    object.AddComponent<Probe>(_journal, "p");
    // The probe was attached while its object was inactive, so it has no OnCreate to pair with an
    // OnDestroy.
    object.DestroyImmediate();
    EXPECT_TRUE(_journal.empty());
}

TEST_F(SceneObjectTest, WeakHandleReportsDestructionAtOnceAndDeferredDestroyRunsAtFrameEnd) {
    SceneObject& now = _engine.CreateObject("now");
    auto& nowChild = now.CreateChild("child").AddComponent<Probe>(_journal, "child");
    ObjectRef<SceneObject> nowRef(now);
    ObjectRef<Probe> nowChildRef(nowChild);
    // The child's component goes with the root, and both handles read null as soon as the call
    // returns, with no step in between.
    now.DestroyImmediate();
    EXPECT_FALSE(nowRef);
    EXPECT_FALSE(nowChildRef);
    EXPECT_EQ(_journal, (std::vector<std::string>{"child.create", "child.enable", "child.disable", "child.destroy"}));
    // The object leaves the root list at once too, not at the end of the frame.
    EXPECT_EQ(_engine.Scenes().ActiveScene().RootCount(), 0u);

    SceneObject& later = _engine.CreateObject("later");
    ObjectRef<SceneObject> laterRef(later);
    std::vector<std::string> seen;
    auto look = [&](const char* slot) { seen.push_back(std::string(slot) + (laterRef ? ":alive" : ":gone")); };
    // The request is made in the Kernel slot. The object is still there in TransformSync and gone
    // by Render, so queued destruction falls between those two slots.
    auto kernel = _engine.Frame().Subscribe(FrameSlot::Kernel, [&] {
        if (laterRef) {
            laterRef->Destroy();
            EXPECT_TRUE(laterRef->IsDestroyRequested());
        }
        look("kernel");
    });
    auto sync = _engine.Frame().Subscribe(FrameSlot::TransformSync, [&] { look("sync"); });
    auto render = _engine.Frame().Subscribe(FrameSlot::Render, [&] { look("render"); });
    _engine.Step(0.1);
    EXPECT_EQ(seen, (std::vector<std::string>{"kernel:alive", "sync:alive", "render:gone"}));
}

TEST_F(SceneObjectTest, DestroyOutsidePlayIsImmediate) {
    EngineInstance idle(Testing::TestOptions(_logSink));  // never started: not playing
    EXPECT_FALSE(idle.App().IsPlaying());
    SceneObject& object = idle.Scenes().PersistentScene().CreateObject("object");
    object.AddComponent<Probe>(_journal, "p");
    ObjectRef<SceneObject> ref(object);
    // With the engine not playing, Destroy takes the immediate path, so the handle is checked
    // without a step. The component callbacks still run, since CanAwaken does not ask whether the
    // engine is playing.
    object.Destroy();
    EXPECT_FALSE(ref);
    EXPECT_EQ(_journal, (std::vector<std::string>{"p.create", "p.enable", "p.disable", "p.destroy"}));
}

// The pattern of a single-instance bridge: a later copy destroys its own object on creation.
class Singleton : public Component {
protected:
    // The new component is already attached when this runs, so it counts itself: the first copy
    // sees 1 and stays, the second sees 2 and destroys its object.
    void OnCreate() override {
        if (GetEngine().FindComponents<Singleton>().size() > 1) {
            Object().Destroy();
        }
    }
};

// The first half destroys an object from inside OnCreate, while AddComponent is still on the
// stack. The second half destroys a single component and leaves its object alone.
TEST_F(SceneObjectTest, ComponentMayDestroyItsObjectWhileBeingCreated) {
    ObjectRef<SceneObject> first = _engine.CreateObject("first");
    first->AddComponent<Singleton>();
    ObjectRef<SceneObject> second = _engine.CreateObject("second");
    second->AddComponent<Singleton>();
    EXPECT_TRUE(second);  // deferred to the end of the frame
    _engine.Step(0.1);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);

    SceneObject& holder = _engine.CreateObject("holder");
    auto& probe = holder.AddComponent<Probe>(_journal, "p");
    holder.AddComponent<Marker>("kept");
    // Only the probe ends. GetComponent then passes over it, and the marker on the same object is
    // still found.
    probe.DestroyImmediate();
    EXPECT_EQ(holder.GetComponent<Probe>(), nullptr);
    EXPECT_EQ(holder.GetComponent<Marker>()->Label, "kept");
    EXPECT_EQ(_journal.back(), "p.destroy");
}

TEST_F(SceneObjectTest, FrameSubscriptionOfAComponentRunsOnlyWhileActiveAndEnabled) {
    SceneObject& object = _engine.CreateObject("ticker");
    auto& marker = object.AddComponent<Marker>("m");
    int ticks = 0;
    auto subscription = marker.SubscribeFrame(FrameSlot::ApplicationPresentation, [&] { ++ticks; });
    _engine.Step(0.1);
    marker.SetEnabled(false);
    _engine.Step(0.1);
    marker.SetEnabled(true);
    // Enabled again but on an inactive object, so this step tests the object's state alone, as the
    // step before tested the component's.
    object.SetActive(false);
    _engine.Step(0.1);
    object.SetActive(true);
    _engine.Step(0.1);
    object.DestroyImmediate();
    _engine.Step(0.1);
    // Of the five steps, the first and the fourth count. The others run with the component
    // disabled, the object inactive and the object destroyed.
    EXPECT_EQ(ticks, 2);
}

// Builds the same template at the scene root, under a parent, and under a parent with a given
// pose, then one whose builder throws.
TEST_F(SceneObjectTest, TemplatesBuildWholeTreesBeforeCreatingComponents) {
    // The root component looks up its child's component when it is created.
    class Root : public Component {
    public:
        std::string FoundOnCreate;

    protected:
        void OnCreate() override {
            auto* marker = Object().GetComponentInChildren<Marker>();
            FoundOnCreate = marker != nullptr ? marker->Label : "none";
        }
    };
    const ObjectTemplate crate("Crate", [](SceneObject& root) {
        // Root is added before the lid exists, yet must find it in OnCreate. That works only if
        // creation waits until the builder has returned.
        root.AddComponent<Root>();
        SceneObject& lid = root.CreateChild("Lid");
        lid.GetTransform().SetLocalPosition({0.0f, 1.0f, 0.0f});
        lid.AddComponent<Marker>("lid");
    });

    SceneObject& shelf = _engine.CreateObject("shelf");
    shelf.GetTransform().SetPosition({10.0f, 0.0f, 0.0f});
    SceneObject& a = _engine.Instantiate(crate, _engine.Scenes().ActiveScene());
    // With only a parent given, the crate sits at the shelf's position, so its lid, 1 up, is
    // expected at (10, 1, 0).
    SceneObject& b = _engine.Instantiate(crate, shelf.GetTransform());
    // The pose given here is in world space: the crate stands at (0, 0, 5) although the shelf is
    // at x = 10. The turn about y leaves the lid's upward offset as it is, so the lid is at (0, 1,
    // 5).
    SceneObject& c =
        _engine.Instantiate(crate, Vec3(0.0f, 0.0f, 5.0f), Euler(0.0f, 90.0f, 0.0f), &shelf.GetTransform());

    for (SceneObject* made : {&a, &b, &c}) {
        EXPECT_EQ(made->Name(), "Crate");
        EXPECT_EQ(made->GetComponent<Root>()->FoundOnCreate, "lid");
    }
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_EQ(b.Parent(), &shelf);
    EXPECT_EQ(b.FindChild("Lid")->GetTransform().Position(), Vec3(10.0f, 1.0f, 0.0f));
    const Vec3 lid = c.FindChild("Lid")->GetTransform().Position();
    EXPECT_NEAR(lid.x, 0.0f, 1e-5f);
    EXPECT_NEAR(lid.y, 1.0f, 1e-5f);
    EXPECT_NEAR(lid.z, 5.0f, 1e-5f);

    // Throws after a child was made, so a half-built tree has to be dropped while the error
    // reaches the caller.
    const ObjectTemplate broken("Broken", [](SceneObject& root) {
        root.CreateChild("part");
        throw Foundation::InvalidDataError("no parts");
    });
    EXPECT_THROW(_engine.Instantiate(broken, _engine.Scenes().ActiveScene()), Foundation::InvalidDataError);
    // The crates b and c hang under the shelf and so are not roots.
    EXPECT_EQ(_engine.Scenes().ActiveScene().RootCount(), 2u);  // shelf and a; nothing of the broken one
}

TEST_F(SceneObjectTest, HierarchyMovesKeepWorldPoseAndScene) {
    _engine.Scenes().Register("Other", [](Scene scene) { scene.CreateObject("anchor"); });
    auto load = _engine.Scenes().LoadAdditiveAsync("Other");
    _engine.Step(0.1);
    const Scene other = load->Result();
    SceneObject& anchor = *other.RootObjects()[0];
    // A turned and scaled parent makes the check meaningful: without correction the item would
    // move, turn and double in size.
    anchor.GetTransform().SetPositionAndRotation({1.0f, 2.0f, 3.0f}, Euler(0.0f, 90.0f, 0.0f));
    anchor.GetTransform().SetLocalScale(Vec3(2.0f));

    SceneObject& item = _engine.CreateObject("item");
    SceneObject& grandchild = item.CreateChild("inner").CreateChild("leaf");
    item.GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    item.GetTransform().SetParent(&anchor.GetTransform());
    EXPECT_EQ(item.GetScene(), other);
    // The leaf is two levels below the moved item, so this shows that the scene change reaches the
    // whole subtree.
    EXPECT_EQ(grandchild.GetScene(), other);
    const Vec3 position = item.GetTransform().Position();
    EXPECT_NEAR(position.x, 5.0f, 1e-5f);
    EXPECT_NEAR(position.z, 0.0f, 1e-5f);
    // The item had scale 1 and the anchor has 2, so the local scale becomes 0.5 and the world
    // scale stays 1.
    EXPECT_NEAR(item.GetTransform().LossyScale().x, 1.0f, 1e-5f);
    EXPECT_EQ(anchor.FindChild("item/inner/leaf"), &grandchild);
    EXPECT_EQ(anchor.FindChild("item/missing"), nullptr);

    // The leaf is below the anchor by now, so this move would close a loop in the tree.
    EXPECT_THROW(anchor.GetTransform().SetParent(&grandchild.GetTransform()), Foundation::InvalidOperationError);
    // The item has a parent here, and marking such an object persistent is refused.
    EXPECT_THROW(_engine.MarkPersistent(item), Foundation::ArgumentError);

    item.GetTransform().SetParent(&anchor.GetTransform(), false);  // same parent: nothing moves
    SceneObject& second = anchor.CreateChild("second");
    // The new child was added last, at index 1; moving it to the front pushes the item from 0 to
    // 1.
    second.GetTransform().SetAsFirstSibling();
    EXPECT_EQ(second.GetTransform().SiblingIndex(), 0u);
    EXPECT_EQ(&anchor.Child(1), &item);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
