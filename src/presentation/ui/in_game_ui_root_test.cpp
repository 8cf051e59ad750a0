/*
 * Drives an InGameUiRoot through its public calls on a test scene and checks the views, stacks,
 * events and error texts that result. The tests share a fixture that supplies the root, the
 * engine, a recording audio object and a list of blocking changes. Most follow one path:
 * initialise the root with catalogs, show or close views by type, then compare open state with
 * stack order. Full-screen tests add a view the root did not create and check that it returns to
 * its own container. Since the blocking list grows during a test, expected lists hold the whole
 * history unless it is cleared.
 */
#include "presentation/ui/in_game_ui_root.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/ui_build.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Ui {
namespace {

using namespace Testing;

// Passes only when the call throws E, or a type derived from it, with exactly this text. An
// exception of another type is not caught here and leaves the helper, so it fails the test without
// reaching the comparison.
template <class E>
void ExpectError(const std::function<void()>& call, const std::string& message) {
    try {
        call();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const E& error) {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

// Keeps the order given, so for a layer's stack the last name is the top view. Every pointer is
// dereferenced and must not be null.
std::vector<std::string> Names(const std::vector<UiView*>& views) {
    std::vector<std::string> names;
    for (auto* view : views) {
        names.push_back(view->Object().Name());
    }
    return names;
}

using InGameUiRootTest = UiRootTest;

TEST_F(InGameUiRootTest, PanelsFormABackStack) {
    Initialize();
    auto& a = _root->Show<PanelA>();
    auto& b = _root->Show<PanelB>();
    EXPECT_FALSE(a.IsOpen());
    EXPECT_TRUE(b.IsOpen());
    // PanelA is closed yet keeps its place in the stack, which is what lets it reopen later.
    EXPECT_EQ(Names(_root->Stack(UiLayer::Panel)), (std::vector<std::string>{"PanelA", "PanelB"}));
    EXPECT_FALSE(a.Object().ActiveSelf());
    EXPECT_EQ(a.Group()->Alpha(), 0.0f);

    EXPECT_TRUE(_root->Close<PanelB>());
    EXPECT_TRUE(a.IsOpen());
    EXPECT_EQ(b.Journal.back(), "closing");

    // The stack goes from {A} to {A, B}, then showing A moves its single entry to the end: {B, A},
    // not {A, B, A}.
    _root->Show<PanelB>();
    _root->Show<PanelA>();  // to the top again, closing B
    EXPECT_EQ(Names(_root->Stack(UiLayer::Panel)), (std::vector<std::string>{"PanelB", "PanelA"}));
    EXPECT_FALSE(b.IsOpen());
    // The top view must also be the last sibling, because later siblings are drawn over earlier
    // ones.
    EXPECT_EQ(a.GetTransform().SiblingIndex(), a.GetTransform().Parent()->ChildCount() - 1);

    EXPECT_TRUE(_root->Close<PanelB>());  // not the top: removed, nothing reopened
    EXPECT_FALSE(b.IsOpen());
    EXPECT_TRUE(a.IsOpen());
    // The previous close took PanelB off the stack, so there is nothing left to close although the
    // instance still exists.
    EXPECT_FALSE(_root->Close<PanelB>());
    EXPECT_FALSE(_root->Close<ModalView>());  // never created
    ModalView* modal = nullptr;
    EXPECT_FALSE(_root->TryGet(modal));
    // Closed views still count, and neither Close nor TryGet created the modal: only PanelA and
    // PanelB exist.
    EXPECT_EQ(_root->InstantiatedViewCount(), 2);
}

TEST_F(InGameUiRootTest, GameplayInputBlockingIsRaisedOncePerChange) {
    Initialize();
    _root->Show<HudView>();
    _root->Show<ToastBlockingView>();  // blocking views on Toast do not count
    EXPECT_TRUE(_blockingChanges.empty());
    _root->Show<PanelA>();
    _root->Show<PanelB>();
    _root->Close<PanelB>();
    // Three steps, one event: PanelA blocks, PanelB replaces it, and closing PanelB reopens
    // PanelA. The state is true after each step, so only the first raises.
    EXPECT_EQ(_blockingChanges, (std::vector<bool>{true}));
    _root->CloseAllTransientViews();
    EXPECT_EQ(_blockingChanges, (std::vector<bool>{true, false}));

    // Adds the third entry, true, so that the session below has a blocking panel to hide.
    _root->Show<PanelA>();
    {
        auto session = _root->BeginExclusiveVisibility();  // hides the panel: unblocked
        EXPECT_EQ(_blockingChanges, (std::vector<bool>{true, false, true, false}));
        EXPECT_FALSE(_root->Find(typeid(PanelA))->IsOpen());
        EXPECT_TRUE(_root->Find(typeid(ToastBlockingView))->IsOpen());
        EXPECT_TRUE(_root->HasExclusiveVisibility());
        ExpectError<Foundation::InvalidOperationError>([&] { (void)_root->BeginExclusiveVisibility(); },
                                                       "Only one exclusive UI visibility session can be active.");
    }  // ending restores the panel: blocked again, raised once (not during the restore)
    EXPECT_EQ(_blockingChanges, (std::vector<bool>{true, false, true, false, true}));
    EXPECT_TRUE(_root->Find(typeid(PanelA))->IsOpen());
    EXPECT_TRUE(_root->Find(typeid(HudView))->IsOpen());

    // The panel is open and blocking here, so Release has to raise false before it drops the
    // subscribers; otherwise the last entry would still be true.
    _root->Release();
    EXPECT_EQ(_blockingChanges.back(), false);
    EXPECT_EQ(_root->InstantiatedViewCount(), 0);
    EXPECT_FALSE(_root->IsInitialized());
}

// Starts each test with an initialised root and a view placed in a container outside the layer
// roots, with a layout unlike the full-screen one. The pointers do not own anything; the scene
// objects do.
class FullScreenTest : public UiRootTest {
protected:
    // The base set-up comes first because the root and engine used below belong to it.
    void SetUp() override {
        UiRootTest::SetUp();
        Initialize();
        // The caller's own view, between two siblings in its own container.
        auto& container = Engine::UiBuild::Rect(_engine.CreateObject("Cashier"), "Container", Engine::Vec2(800.0f));
        // With one sibling before and one after, the view sits at index 1 of 0 to 2. Putting it
        // back as first or last child would therefore be noticed.
        Engine::UiBuild::Rect(container.Object(), "Before", Engine::Vec2(10.0f));
        auto& rect = Engine::UiBuild::Rect(container.Object(), "Payment", Engine::Vec2(300.0f, 200.0f),
                                           Engine::Vec2(40.0f, -20.0f));
        Engine::UiBuild::Rect(container.Object(), "After", Engine::Vec2(10.0f));
        // Anchors, pivot, scale and rotation all get unusual values, so a restore that merely
        // reset the layout to defaults would fail the comparison.
        rect.SetAnchors(Engine::Vec2(0.1f, 0.2f), Engine::Vec2(0.3f, 0.4f));
        rect.SetPivot(Engine::Vec2(0.0f, 1.0f));
        rect.GetTransform().SetLocalScale(Engine::Vec3(0.5f));
        rect.GetTransform().SetLocalEulerAngles(Engine::Vec3(0.0f, 0.0f, 10.0f));
        // Tests read the view's alpha through Group(), so the object needs a canvas group.
        rect.Object().AddComponent<Engine::CanvasGroup>();
        _payment = &rect.Object().AddComponent<FullScreenView>();
        _container = &container;
    }

    FullScreenView* _payment = nullptr;
    Engine::RectTransform* _container = nullptr;
};

TEST_F(FullScreenTest, HidesAllButTipsAndAllowedHudViewsAndRestoresEverything) {
    auto& hud = _root->Show<HudView>();
    auto& allowed = _root->Show<AllowedHudView>();
    _root->Show<GameplayControlsView>();
    _root->Show<PanelA>();
    _root->Show<PanelB>();
    _root->Show<ModalView>();
    ASSERT_TRUE(_root->Notify("排队中"));
    auto& tips = static_cast<UiTipQueueView&>(*_root->Find(typeid(UiTipQueueView)));
    auto* rect = _payment->Object().GetComponent<Engine::RectTransform>();
    // Scale and rotation are read back rather than written out again, so the later comparison uses
    // the values the transform really holds.
    const Engine::Vec3 scale = rect->GetTransform().LocalScale();
    const Engine::Quat rotation = rect->GetTransform().LocalRotation();
    // Drops the change raised while the panels opened; from here an empty list means the session
    // caused no change.
    _blockingChanges.clear();

    auto session = _root->BeginFullScreen(_payment);
    EXPECT_TRUE(_root->HasFullScreenView());
    EXPECT_TRUE(_payment->IsOpen());
    EXPECT_EQ(_payment->Object().Parent(), &_root->LayerRoot(UiLayer::Modal)->Object());
    // The view was 300 by 200 and now fills the whole Modal layer.
    EXPECT_EQ(rect->Rect().Size(), Engine::Vec2(1920.0f, 1080.0f));
    EXPECT_FALSE(hud.IsOpen());
    EXPECT_TRUE(allowed.IsOpen());
    EXPECT_TRUE(tips.IsOpen());
    // The tip queued before the session is still showing, so hiding the other layers did not clear
    // the tip view.
    EXPECT_EQ(tips.VisibleCount(), 1);
    for (auto type : {std::type_index(typeid(GameplayControlsView)), std::type_index(typeid(PanelB)),
                      std::type_index(typeid(ModalView))}) {
        EXPECT_FALSE(_root->Find(type)->IsOpen());
    }
    EXPECT_TRUE(_blockingChanges.empty());  // the panels blocked before; now the full screen does

    // Views that do not allow full screen stay closed; tips and allowed views open.
    EXPECT_FALSE(_root->Show<PanelA>().IsOpen());
    EXPECT_FALSE(_root->Show<HudView>().IsOpen());
    // Toast is exempt from the full-screen check, so this view opens even during the session.
    EXPECT_TRUE(_root->Show<ToastBlockingView>().IsOpen());
    EXPECT_EQ(_payment->Group()->Alpha(), 1.0f);

    session->Dispose();
    EXPECT_FALSE(_root->HasFullScreenView());
    EXPECT_FALSE(_payment->IsOpen());
    EXPECT_EQ(_payment->Object().Parent(), &_container->Object());
    EXPECT_EQ(_payment->GetTransform().SiblingIndex(), 1u);
    EXPECT_EQ(rect->AnchorMin(), Engine::Vec2(0.1f, 0.2f));
    EXPECT_EQ(rect->AnchorMax(), Engine::Vec2(0.3f, 0.4f));
    EXPECT_EQ(rect->Pivot(), Engine::Vec2(0.0f, 1.0f));
    EXPECT_EQ(rect->SizeDelta(), Engine::Vec2(300.0f, 200.0f));
    EXPECT_EQ(rect->AnchoredPosition(), Engine::Vec2(40.0f, -20.0f));
    EXPECT_EQ(rect->GetTransform().LocalScale(), scale);
    EXPECT_EQ(rect->GetTransform().LocalRotation(), rotation);
    EXPECT_TRUE(hud.IsOpen());
    EXPECT_TRUE(_root->Find(typeid(GameplayControlsView))->IsOpen());
    // The refused Show of PanelA during the session left no trace: had it moved to the top, the
    // order would be {PanelB, PanelA} and PanelA would be the open one.
    EXPECT_EQ(Names(_root->Stack(UiLayer::Panel)), (std::vector<std::string>{"PanelA", "PanelB"}));
    EXPECT_TRUE(_root->Find(typeid(PanelB))->IsOpen());
    EXPECT_FALSE(_root->Find(typeid(PanelA))->IsOpen());
    EXPECT_TRUE(_root->Find(typeid(ModalView))->IsOpen());
    EXPECT_TRUE(_blockingChanges.empty());  // blocked throughout
    session->Dispose();                     // a second dispose does nothing
    EXPECT_TRUE(_root->Find(typeid(PanelB))->IsOpen());
}

TEST_F(FullScreenTest, ModalsCoverItAndClosingItsTypeEndsTheSession) {
    auto session = _root->BeginFullScreen(_payment);
    ExpectError<Foundation::InvalidOperationError>([&] { (void)_root->BeginFullScreen(_payment); },
                                                   "An exclusive UI session is already active.");
    _root->Show<ClearModalView>();  // does not allow full screen: stays closed
    EXPECT_EQ(_payment->Group()->Alpha(), 1.0f);
    EXPECT_FALSE(_root->IsGuidanceVisible(&_payment->Object()));

    // The root never created this view and no Show was called for it; Close finds it by comparing
    // the type with the current full-screen view, and ends the session while the caller still
    // holds the session object.
    EXPECT_TRUE(_root->Close<FullScreenView>());
    EXPECT_FALSE(_root->HasExclusiveVisibility());
    EXPECT_FALSE(_blockingChanges.back());
}

// Allowed to open during full screen and keeps the base answer on occlusion, so it hides the
// full-screen view beneath it.
class CoveringModal : public CountingView {
public:
    bool AllowDuringFullScreen() const override { return true; }
};
// Also allowed during full screen, but declares that it does not occlude, so the view beneath
// stays visible.
class SeeThroughModal : public CountingView {
public:
    bool AllowDuringFullScreen() const override { return true; }
    bool OccludesFullScreen() const override { return false; }
};

TEST_F(InGameUiRootTest, ModalsThatOccludeCoverTheFullScreenView) {
    Initialize({TestCatalog(), std::make_shared<UiViewCatalog>(
                                   "Modals", std::vector<UiViewCatalog::Entry>{
                                                 {CountingTemplate<CoveringModal>("Covering", UiLayer::Modal)},
                                                 {CountingTemplate<SeeThroughModal>("SeeThrough", UiLayer::Modal)}})});
    auto& payment = Engine::UiBuild::Rect(_engine.CreateObject("Own"), "Payment", Engine::Vec2(100.0f));
    payment.Object().AddComponent<Engine::CanvasGroup>();
    auto& view = payment.Object().AddComponent<FullScreenView>();
    auto session = _root->BeginFullScreen(&view);

    _root->Show<SeeThroughModal>();
    EXPECT_EQ(view.Group()->Alpha(), 1.0f);
    _root->Show<CoveringModal>();
    // Covering changes the canvas group only: alpha 0, no interaction, no raycasts. The session
    // itself goes on, which is why the view can come back below.
    EXPECT_EQ(view.Group()->Alpha(), 0.0f);
    EXPECT_FALSE(view.Group()->Interactable());
    EXPECT_FALSE(view.Group()->BlocksRaycasts());
    // The stack shrinks from {SeeThrough, Covering} to {SeeThrough}, and the new top does not
    // occlude, so alpha returns to 1.
    _root->Close<CoveringModal>();  // SeeThrough is on top again
    EXPECT_EQ(view.Group()->Alpha(), 1.0f);
    EXPECT_TRUE(view.Group()->Interactable());
}

TEST_F(InGameUiRootTest, GuidanceTargetsAreVisibleOnlyInTheTopExclusiveView) {
    Initialize();
    auto& hud = _root->Show<HudView>();
    Engine::SceneObject* hudButton = hud.Object().FindChild("Action");
    EXPECT_TRUE(_root->IsGuidanceVisible(hudButton));
    auto& panel = _root->Show<PanelA>();  // blocks input; the HUD is behind it
    Engine::SceneObject* panelButton = panel.Object().FindChild("Action");
    EXPECT_FALSE(_root->IsGuidanceVisible(hudButton));
    EXPECT_TRUE(_root->IsGuidanceVisible(panelButton));
    _root->Show<ModalView>();
    EXPECT_FALSE(_root->IsGuidanceVisible(panelButton));
    // Same hidden panel button, but the override makes ModalView its owner, and that is the top
    // view, so the answer turns true.
    EXPECT_TRUE(_root->IsGuidanceVisible(panelButton, _root->Find(typeid(ModalView))));
    EXPECT_FALSE(_root->IsGuidanceVisible(nullptr));
}

TEST_F(InGameUiRootTest, CatalogsAreCheckedWhenTheRootInitialises) {
    auto catalog = [](std::string name, std::vector<UiViewCatalog::Entry> entries) {
        return std::make_shared<const UiViewCatalog>(std::move(name), std::move(entries));
    };
    auto hud = CountingTemplate<HudView>("Hud", UiLayer::Hud);
    auto panel = CountingTemplate<PanelA>("PanelA", UiLayer::Panel);

    ExpectError<Foundation::InvalidOperationError>(
        [&] { _root->Show<HudView>(); }, "In-game UI root must be initialized by a scene binding before use.");
    ExpectError<Foundation::InvalidOperationError>(
        [&] {
            _root->Initialize({catalog("A", {{hud}}), catalog("B", {{hud}})});
        },
        "UI view type 'Quorvane::Pellowick::Ui::Testing::HudView' is registered more than once.");
    ExpectError<Foundation::InvalidOperationError>(
        [&] {
            _root->Initialize({catalog("A", {{hud, true}, {panel, true}})});
        },
        "UI catalog 'A' marks more than one startup view.");
    ExpectError<Foundation::InvalidOperationError>([&] { _root->Initialize({nullptr}); }, "UI catalog 0 is missing.");
    ExpectError<Foundation::InvalidOperationError>(
        [&] { _root->Initialize({catalog("A", {{UiViewTemplate::Create<UiView>("Plain", UiLayer::Hud)}})}); },
        "UI view template 'Plain' must use a concrete UiView type.");
    EXPECT_FALSE(_root->IsInitialized());

    // Works after four failed attempts on the same root, so none of them left a registration that
    // would now count as a duplicate. The limit of one startup view applies per catalog: A and B
    // open one each.
    _root->Initialize({catalog("A", {{hud, true}}), catalog("B", {{panel, true}})});
    EXPECT_TRUE(_root->Find(typeid(HudView))->IsOpen());
    EXPECT_TRUE(_root->Find(typeid(PanelA))->IsOpen());
    ExpectError<Foundation::KeyNotFoundError>(
        [&] { _root->Show<PanelB>(); },
        "No UI view template is registered for 'Quorvane::Pellowick::Ui::Testing::PanelB'.");
    // Neither catalog registers a UiTipQueueView, so the tip is refused with false instead of an
    // error.
    EXPECT_FALSE(_root->Notify("没有提示视图"));

    EXPECT_THROW(UiInputService(nullptr), Foundation::ArgumentNullError);
    EXPECT_THROW(UiVisibilitySession(nullptr, {}), Foundation::ArgumentNullError);
    auto& lost = _engine.CreateObject("NoLayers");
    auto& bare = lost.AddComponent<InGameUiRoot>();
    // The list is empty, so only the check of the layer roots can fail.
    ExpectError<Foundation::InvalidOperationError>([&] { bare.Initialize({}); },
                                                   "In-game UI root requires all five layer roots.");
}

// A feature bound to the scene before the root is initialised (or after) adds the views it opens.
TEST_F(InGameUiRootTest, AddedCatalogsJoinEveryInitialisation) {
    auto catalog = [](std::string name, std::vector<UiViewCatalog::Entry> entries) {
        return std::make_shared<const UiViewCatalog>(std::move(name), std::move(entries));
    };
    const auto hud = CountingTemplate<HudView>("Hud", UiLayer::Hud);
    _root->AddCatalog(catalog("Added", {{CountingTemplate<PanelB>("PanelB", UiLayer::Panel)}}));
    // Duplicates among added catalogs are found at once, even though the root is not initialised
    // yet.
    ExpectError<Foundation::InvalidOperationError>(
        [&] { _root->AddCatalog(catalog("Again", {{CountingTemplate<PanelB>("PanelB", UiLayer::Panel)}})); },
        "UI view type 'Quorvane::Pellowick::Ui::Testing::PanelB' is registered more than once.");
    ExpectError<Foundation::InvalidOperationError>(
        [&] { _root->AddCatalog(catalog("Startup", {{hud, true}})); },
        "UI catalog 'Startup' is added to a root and cannot open a startup view.");
    EXPECT_THROW(_root->AddCatalog(nullptr), Foundation::ArgumentNullError);

    // Registers HudView without a clash, which shows that the refused "Startup" catalog was not
    // kept.
    _root->Initialize({catalog("Scene", {{hud, true}})});
    EXPECT_TRUE(_root->Show<PanelB>().IsOpen());
    // Now the clash is with a catalog given to Initialize, not with an added one.
    ExpectError<Foundation::InvalidOperationError>(
        [&] { _root->AddCatalog(catalog("Hud", {{hud}})); },
        "UI view type 'Quorvane::Pellowick::Ui::Testing::HudView' is registered more than once.");
    _root->AddCatalog(catalog("Later", {{CountingTemplate<PanelA>("PanelA", UiLayer::Panel)}}));
    EXPECT_TRUE(_root->Show<PanelA>().IsOpen());

    // Released and initialised again, with both added catalogs still there.
    _root->Release();
    // The scene catalog must be passed again because Release forgot it, while PanelA and PanelB
    // come from the kept catalogs. Had the refused "Hud" catalog been kept, this call would raise
    // a duplicate error.
    _root->Initialize({catalog("Scene", {{hud, true}})});
    EXPECT_TRUE(_root->Show<PanelA>().IsOpen());
    EXPECT_TRUE(_root->Show<PanelB>().IsOpen());
}

TEST_F(InGameUiRootTest, ViewsAreCreatedOnceBoundAndDestroyedWithTheRoot) {
    Initialize();
    std::vector<std::string> created;
    auto subscription = _root->ViewCreated().Subscribe([&](UiView& view) { created.push_back(view.Object().Name()); });
    auto& panel = _root->Show<PanelA>();
    // Showing a view that is already open neither creates it again nor opens it a second time, as
    // the two lists below confirm.
    _root->Show<PanelA>();
    EXPECT_EQ(created, (std::vector<std::string>{"PanelA"}));
    EXPECT_EQ(panel.Journal, (std::vector<std::string>{"initialized", "opened"}));
    EXPECT_EQ(panel.AudioPlayback(), &_audio);

    // The close button of a view and its own buttons work through the event system.
    EXPECT_TRUE(_driver.Click(*panel.Object().FindChild("Action")->GetComponent<Engine::Button>()));
    EXPECT_EQ(panel.Clicks, 1);
    ASSERT_FALSE(_audio.Requests.empty());
    EXPECT_EQ(_audio.Requests.back().SoundId, "ui.click");

    // The weak reference is what may be tested after destruction; the plain reference to the panel
    // must not be used from then on.
    Engine::ObjectRef<UiView> ref(panel);
    _canvasObject->Destroy();
    _driver.Frame();
    EXPECT_FALSE(ref);
    // PanelA was blocking input when the canvas went away, so destroying the root has to end with
    // a change to false.
    EXPECT_FALSE(_blockingChanges.empty());
    EXPECT_FALSE(_blockingChanges.back());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Ui
