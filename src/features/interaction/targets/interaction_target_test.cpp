/*
 * Checks interaction targets and their registry against a real test engine, using fake actions
 * whose answers the tests set and whose counters they read. The fixture puts a registry and the
 * highlight shaders in a World object before a test makes its targets. Since a target looks for
 * its action, prompt subject and highlight when it is created, tests that depend on those build
 * the object inactive, add the parts, then activate it. The cases run from texts and forwarding
 * through highlighting to listing across two engines.
 */
#include "features/interaction/targets/interaction_target.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/errors.hpp"
#include "features/interaction/carry/carryable_entity.hpp"
#include "features/interaction/carry/player_carry_slot.hpp"
#include "features/interaction/highlight/highlight.hpp"
#include "features/interaction/highlight/highlight_world.hpp"
#include "features/interaction/targets/interaction_target_registry.hpp"
#include "features/interaction/targets/interaction_test_actions_for_tests.hpp"
#include "engine/render/material.hpp"

namespace Quorvane::Pellowick::Features::Interaction {
namespace {

using Testing::FakeAction;
using Testing::FakePromptSubject;
using Testing::FullFakeAction;
using TargetList = std::vector<InteractionTarget*>;

// Gives each test its own world with one registry. Targets made on an active object therefore list
// themselves at once, without further set-up.
class InteractionTargetTest : public Engine::Testing::EngineTest {
protected:
    Engine::ShaderLibrary _shaders;

    void SetUp() override {
        EngineTest::SetUp();
        // The three shader names are registered before BindShaders hands the library to the
        // highlight world below.
        for (auto name : {Highlight::MaskShaderName, Highlight::FillShaderName, Highlight::InteriorShaderName}) {
            _shaders.Register(name);
        }
        auto& world = _engine.CreateObject("World");
        world.AddComponent<HighlightWorld>().BindShaders(&_shaders);
        // Made before any target, so targets join it as they are enabled rather than being taken
        // in later by its OnCreate.
        world.AddComponent<InteractionTargetRegistry>();
    }

    // Dereferences without a check, so it may be called only while this engine still has a
    // registry.
    InteractionTargetRegistry& Registry() { return *InteractionTargetRegistry::Find(_engine); }

    TargetList Active() {
        // Starts with a null entry, so a copy that appended without clearing would fail every
        // comparison made through this helper.
        TargetList list{nullptr};
        InteractionTarget::CopyActiveTargets(_engine, &list);
        return list;
    }

    // Builds the object inactive so the target is created with every component in place.
    template <class... Components>
    InteractionTarget& MakeTarget(const std::string& name, Components**... out) {
        auto& object = _engine.CreateObject(name);
        object.SetActive(false);
        ((*out = &object.AddComponent<Components>()), ...);
        auto& target = object.AddComponent<InteractionTarget>();
        object.SetActive(true);
        return target;
    }
};

TEST_F(InteractionTargetTest, MetadataDefaultsValidationAndRunTimeConfiguration) {
    // The object is active and bare, so the target finds no action, carryable or prompt subject
    // and must answer from its own defaults.
    auto& target = _engine.CreateObject("Thing").AddComponent<InteractionTarget>();
    EXPECT_EQ(target.TargetId(), "test.target");
    EXPECT_EQ(target.DisplayName(), "测试物品");
    EXPECT_EQ(target.ActionText(), "拾取");
    EXPECT_FLOAT_EQ(target.MaxDistance(), 4.0f);
    EXPECT_EQ(&target.Anchor(), &target.GetTransform());
    EXPECT_EQ(target.ActionIconKey(), "interact");
    EXPECT_EQ(target.SecondaryActionText(), "");
    EXPECT_EQ(target.Icon(), nullptr);
    EXPECT_FLOAT_EQ(target.HoldDurationSeconds(), 0.0f);
    EXPECT_FALSE(target.KeepSelectionAfterPrimaryAction());
    EXPECT_EQ(target.RepeatAction(), nullptr);
    EXPECT_FALSE(target.CanInteract(nullptr)) << "no action and no carryable";

    // Each text here is blank in a different way (space, empty, tab) and falls back to its
    // default, while the reach of 0.1 is raised to the 0.5 minimum.
    target.SetSceneValues(" ", "", "\t", 0.1f);
    EXPECT_EQ(target.TargetId(), "test.target");
    EXPECT_EQ(target.DisplayName(), "测试物品");
    EXPECT_EQ(target.ActionText(), "拾取");
    EXPECT_FLOAT_EQ(target.MaxDistance(), 0.5f);

    auto& anchor = _engine.CreateObject("Anchor");
    // The id and name lose their outer spaces. The blank action text becomes 操作 here, whereas
    // SetSceneValues would have given 拾取: the two ways of configuring have separate fallbacks.
    target.ConfigureMetadata("  checkout.1 ", " 收银台 ", "  ", &anchor.GetTransform(), 2.5f);
    EXPECT_EQ(target.TargetId(), "checkout.1");
    EXPECT_EQ(target.DisplayName(), "收银台");
    EXPECT_EQ(target.ActionText(), "操作");
    EXPECT_EQ(&target.Anchor(), &anchor.GetTransform());
    EXPECT_FLOAT_EQ(target.MaxDistance(), 2.5f);
    // A null anchor replaces the earlier one, so Anchor returns to the target's own node. The
    // negative reach is raised to 0.5 like any value below the minimum.
    target.ConfigureMetadata("litter.3", "", "清扫", nullptr, -1.0f);
    EXPECT_EQ(target.DisplayName(), "交互目标");
    EXPECT_EQ(target.ActionText(), "清扫");
    EXPECT_EQ(&target.Anchor(), &target.GetTransform());
    EXPECT_FLOAT_EQ(target.MaxDistance(), 0.5f);

    for (const char* blank : {"", "   ", "\n"}) {
        try {
            // The other arguments are valid and differ from the current values, so the id alone
            // causes the error.
            target.ConfigureMetadata(blank, "x", "y", nullptr, 1.0f);
            ADD_FAILURE() << "no error for '" << blank << "'";
        } catch (const Foundation::ArgumentError& error) {
            EXPECT_STREQ(error.what(), "A stable target ID is required.");
            EXPECT_EQ(error.ParamName(), "targetId");
        }
    }
    // The id is still the one from the last accepted call, so the check comes before the id is
    // stored.
    EXPECT_EQ(target.TargetId(), "litter.3") << "a refused configuration changes nothing";
}

TEST_F(InteractionTargetTest, ForwardsToTheFirstActionAndItsOptionalInterfaces) {
    FullFakeAction* full = nullptr;
    FakeAction* second = nullptr;
    // Both components implement IInteractionAction. The full one is added first and must win,
    // which also makes its companion interfaces available to the target.
    auto& target = MakeTarget("Lane", &full, &second);
    ASSERT_EQ(target.Action(), full) << "the first action on the object wins";
    EXPECT_EQ(target.DisplayName(), "货架");
    EXPECT_EQ(target.ActionText(), "补货");
    EXPECT_EQ(target.Icon(), full->ActionIcon);
    EXPECT_EQ(target.ActionIconKey(), "stock");
    EXPECT_EQ(target.SecondaryActionText(), "取回");
    EXPECT_FLOAT_EQ(target.HoldDurationSeconds(), 1.5f);
    EXPECT_TRUE(target.KeepSelectionAfterPrimaryAction());
    EXPECT_EQ(target.RepeatAction(), full);
    EXPECT_EQ(target.HoldPresentation(), full);

    // Unusable answers are corrected by the target: a hold of -2 counts as 0 and an empty icon key
    // becomes "interact". An empty secondary text has no fallback and is passed on as it is.
    full->Hold = -2.0f;
    full->IconKey = "";
    full->Secondary = "";
    EXPECT_FLOAT_EQ(target.HoldDurationSeconds(), 0.0f);
    EXPECT_EQ(target.ActionIconKey(), "interact");
    EXPECT_EQ(target.SecondaryActionText(), "");

    PlayerCarrySlot& slot = _engine.CreateObject("Player").AddComponent<PlayerCarrySlot>();
    EXPECT_TRUE(target.CanInteract(&slot));
    // The fake records the slot it was asked about, which proves the target hands on the caller's
    // slot unchanged.
    EXPECT_EQ(full->LastSlot, &slot);
    EXPECT_TRUE(target.TryInteract(&slot));
    EXPECT_TRUE(target.TryInteractSecondary(&slot));
    full->Can = false;
    full->CanSecondary = false;
    // The fake itself would accept the attempt whatever Can says, so this refusal can only come
    // from the target asking CanInteract first.
    EXPECT_FALSE(target.TryInteract(&slot)) << "refused when the action cannot run now";
    EXPECT_FALSE(target.TryInteractSecondary(&slot));
    // Still one each: the successful attempts above counted, and the refused ones never reached
    // the action.
    EXPECT_EQ(full->Tries, 1);
    EXPECT_EQ(full->SecondaryTries, 1);

    // Both answers are set back to true so that the disabled target is the only remaining reason
    // to refuse.
    full->Can = true;
    full->CanSecondary = true;
    target.SetEnabled(false);
    EXPECT_FALSE(target.CanInteract(&slot)) << "a disabled target is never usable";
    EXPECT_FALSE(target.CanInteractSecondary(&slot));
    EXPECT_FALSE(target.TryInteract(&slot));
    EXPECT_FALSE(target.IsAvailable());

    target.SetEnabled(true);
    // The target keeps a plain interface pointer beside a handle to the action's component. The
    // handle must make Action null once the component is gone, and the texts then fall back to the
    // target's own.
    full->DestroyImmediate();
    EXPECT_EQ(target.Action(), nullptr) << "a destroyed action is gone, not dangling";
    EXPECT_EQ(target.DisplayName(), "测试物品");
    EXPECT_FALSE(target.CanInteract(&slot));
}

TEST_F(InteractionTargetTest, PromptSubjectIsAppendedOnlyWhenItHasVisibleText) {
    auto& object = _engine.CreateObject("Box");
    object.SetActive(false);
    object.AddComponent<FakePromptSubject>("ignored");
    // Two subjects on one object show the choice: unlike actions, where the first wins, the last
    // subject is used.
    auto& subject = object.AddComponent<FakePromptSubject>("可乐 ×12");
    auto& target = object.AddComponent<InteractionTarget>();
    object.SetActive(true);

    EXPECT_EQ(target.FormatActionPrompt("拾取"), "拾取 · 可乐 ×12") << "the last subject wins";
    for (const char* blank : {"", "  ", "\t\n"}) {
        // The subject changes after the target was created, so the text has to be read on each
        // call. For a blank one the separator must vanish as well.
        subject.Subject = blank;
        EXPECT_EQ(target.FormatActionPrompt("拾取"), "拾取");
    }
    // Without any subject component the action text comes back untouched.
    auto& plain = _engine.CreateObject("Plain").AddComponent<InteractionTarget>();
    EXPECT_EQ(plain.FormatActionPrompt("打开"), "打开");
}

TEST_F(InteractionTargetTest, ABareCarryableIsPickedUpByThePrimaryAction) {
    auto& player = _engine.CreateObject("Player");
    auto& socket = player.CreateChild("Socket");
    auto& slot = player.AddComponent<PlayerCarrySlot>();
    slot.BindViewHoldSocket(&socket.GetTransform());

    auto& box = _engine.CreateObject("Box");
    auto& carryable = box.AddComponent<CarryableEntity>();
    carryable.SetSceneValues("box.7", CarryableKind::ProductBox, "product.cola", "可乐箱",
                             std::make_shared<Engine::Sprite>("icon.box"));
    auto& target = box.AddComponent<InteractionTarget>();
    EXPECT_EQ(target.Carryable(), &carryable);
    // The target's own id was never set and would be "test.target", so "box.7" can only come from
    // the carryable.
    EXPECT_EQ(target.TargetId(), "box.7");
    EXPECT_EQ(target.Icon(), carryable.Icon());
    EXPECT_EQ(target.DisplayName(), "测试物品") << "texts come from the target, not the carryable";

    // With no action on the box, the primary action means picking it up, which needs a slot. A
    // null slot is refused instead of raising an error.
    EXPECT_FALSE(target.CanInteract(nullptr)) << "no hand";
    EXPECT_FALSE(target.TryInteract(nullptr));
    EXPECT_TRUE(target.CanInteract(&slot));
    EXPECT_TRUE(target.TryInteract(&slot));
    EXPECT_EQ(slot.HeldEntity(), &carryable);
    // The slot now holds the box, so both the question and the attempt are refused.
    EXPECT_FALSE(target.CanInteract(&slot)) << "the hand is full";
    EXPECT_FALSE(target.TryInteract(&slot));
}

TEST_F(InteractionTargetTest, ContainsTransformMeansTheSameTree) {
    auto& root = _engine.CreateObject("Root");
    auto& node = root.CreateChild("Node");
    auto& child = node.CreateChild("Child");
    auto& sibling = root.CreateChild("Sibling");
    auto& target = node.AddComponent<InteractionTarget>();
    auto& other = _engine.CreateObject("Other");

    EXPECT_FALSE(target.ContainsTransform(nullptr));
    // Node, child and root lie on one line through the target. The sibling is neither above nor
    // below it and passes only because it shares the root.
    for (auto* inside : {&node, &child, &root, &sibling}) {
        EXPECT_TRUE(target.ContainsTransform(&inside->GetTransform())) << inside->Name();
    }
    EXPECT_FALSE(target.ContainsTransform(&other.GetTransform()));
}

TEST_F(InteractionTargetTest, CreationFindsOrAddsADisabledHighlight) {
    // A new one on the target's object.
    auto& plain = _engine.CreateObject("Plain").AddComponent<InteractionTarget>();
    // With nothing set and none below, the target adds a highlight to its own object and leaves it
    // disabled until it is highlighted.
    ASSERT_NE(plain.HighlightComponent(), nullptr);
    EXPECT_EQ(&plain.HighlightComponent()->Object(), &plain.Object());
    EXPECT_FALSE(plain.HighlightComponent()->Enabled());

    // The first one below, inactive ones included.
    auto& shelf = _engine.CreateObject("Shelf");
    // Keeps the target from being created before activation, when the highlight below already
    // exists and the search can find it.
    shelf.SetActive(false);
    auto& hidden = shelf.CreateChild("Hidden");
    hidden.SetActive(false);
    auto& below = hidden.AddComponent<Highlight>();
    auto& onShelf = shelf.AddComponent<InteractionTarget>();
    shelf.SetActive(true);
    EXPECT_EQ(onShelf.HighlightComponent(), &below);
    // Finding one below must also stop the target from adding a second one to the shelf itself.
    EXPECT_EQ(shelf.GetComponent<Highlight>(), nullptr);

    // A scene-set one wins over one below.
    auto& bin = _engine.CreateObject("Bin");
    bin.SetActive(false);
    bin.CreateChild("Lid").AddComponent<Highlight>();
    auto& chosen = _engine.CreateObject("Chosen").AddComponent<Highlight>();
    auto& onBin = bin.AddComponent<InteractionTarget>();
    // Must come before the activation, since creation settles which highlight is driven. The lid's
    // highlight would otherwise be taken.
    onBin.SetHighlight(&chosen);
    bin.SetActive(true);
    EXPECT_EQ(onBin.HighlightComponent(), &chosen);
    EXPECT_FALSE(chosen.Enabled());

    // An action drawing its own highlight: none is made or taken, even with one below.
    auto& lane = _engine.CreateObject("Lane");
    lane.SetActive(false);
    // This fake implements IInteractionHighlight, so the target forwards to it and needs no
    // Highlight component.
    auto& full = lane.AddComponent<FullFakeAction>();
    auto& laneBelow = lane.CreateChild("Mesh").AddComponent<Highlight>();
    auto& onLane = lane.AddComponent<InteractionTarget>();
    lane.SetActive(true);
    EXPECT_EQ(onLane.HighlightComponent(), nullptr);
    EXPECT_EQ(lane.GetComponent<Highlight>(), nullptr);
    EXPECT_TRUE(laneBelow.Enabled()) << "left alone";
    onLane.SetHighlighted(true);
    onLane.SetHighlighted(true);
    onLane.SetHighlighted(false);
    // The repeated true appears twice because the action hears each call, while HighlightChanged
    // is raised only when the state changes.
    EXPECT_EQ(full.HighlightCalls, (std::vector<bool>{true, true, false})) << "forwarded on every call";
}

TEST_F(InteractionTargetTest, SetHighlightedRaisesOncePerChangeAndOnlyWhileEnabled) {
    auto& target = _engine.CreateObject("Bin").AddComponent<InteractionTarget>();
    auto& highlight = *target.HighlightComponent();
    std::vector<bool> changes;
    auto subscription = target.HighlightChanged().Subscribe([&](bool on) { changes.push_back(on); });

    target.SetHighlighted(true);
    target.SetHighlighted(true);
    EXPECT_TRUE(target.IsHighlighted());
    EXPECT_TRUE(highlight.Enabled());
    target.SetEnabled(false);
    EXPECT_FALSE(target.IsHighlighted()) << "disabling switches it off";
    EXPECT_FALSE(highlight.Enabled());
    target.SetHighlighted(true);
    EXPECT_FALSE(target.IsHighlighted()) << "a disabled target stays un-highlighted";
    EXPECT_FALSE(highlight.Enabled());
    // Four steps give two events: the first true, nothing for its repeat, false on disabling, and
    // nothing for the call made while disabled.
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));

    target.SetEnabled(true);
    // The component is enabled again but its object is not active. Both are needed, so the
    // highlight request is ignored and no third event follows.
    target.Object().SetActive(false);
    target.SetHighlighted(true);
    EXPECT_FALSE(target.IsHighlighted()) << "an inactive object counts as disabled";
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(InteractionTargetTest, TheRegistryListsEnabledTargetsInEnableOrder) {
    auto& a = _engine.CreateObject("A").AddComponent<InteractionTarget>();
    auto& b = _engine.CreateObject("B").AddComponent<InteractionTarget>();
    auto& c = _engine.CreateObject("C").AddComponent<InteractionTarget>();
    EXPECT_EQ(Active(), (TargetList{&a, &b, &c})) << "the list is emptied first";

    b.SetEnabled(false);
    // B leaves by its own switch and C through its object; both count as disabled and drop out of
    // the list.
    c.Object().SetActive(false);
    EXPECT_EQ(Active(), (TargetList{&a}));
    c.Object().SetActive(true);
    b.SetEnabled(true);
    // C came back before B, so it now stands ahead of it: a target enabled again joins at the end
    // and does not regain its old place.
    EXPECT_EQ(Active(), (TargetList{&a, &c, &b}));

    a.Object().DestroyImmediate();
    // Destroys only the target component and leaves its object, unlike the line above. The frame
    // step lets the requested destruction finish.
    c.Destroy();
    StepFrames(1);
    EXPECT_EQ(Active(), (TargetList{&b}));
    // Count reads the raw list, so it would reveal an entry left behind by a destroyed target,
    // which Active filters out.
    EXPECT_EQ(Registry().Count(), 1u);

    EXPECT_THROW(InteractionTarget::CopyActiveTargets(_engine, nullptr), Foundation::ArgumentNullError);
    try {
        Registry().CopyActiveTargets(nullptr);
        ADD_FAILURE();
    } catch (const Foundation::ArgumentNullError& error) {
        EXPECT_EQ(error.ParamName(), "destination");
    }
}

TEST_F(InteractionTargetTest, RegistriesAreKeptPerWorldAndTakeInEarlierTargets) {
    // Another engine with its own targets never shows up here.
    Engine::EngineInstance other{Engine::Testing::TestOptions(_logSink)};
    other.Scenes().Register("Main", [](Engine::Scene) {});
    other.Start("Main");
    auto& early = other.CreateObject("Early").AddComponent<InteractionTarget>();
    // Filled beforehand so that the empty result shows the list is cleared even when the engine
    // has no registry.
    TargetList list{&early};
    InteractionTarget::CopyActiveTargets(other, &list);
    EXPECT_TRUE(list.empty()) << "no registry in that world yet";

    // Creating it takes in the early target, which was listed nowhere. The late one then joins on
    // being enabled, giving the order early, late.
    auto& registry = other.CreateObject("Registry").AddComponent<InteractionTargetRegistry>();
    auto& late = other.CreateObject("Late").AddComponent<InteractionTarget>();
    auto& mine = _engine.CreateObject("Mine").AddComponent<InteractionTarget>();
    registry.CopyActiveTargets(&list);
    EXPECT_EQ(list, (TargetList{&early, &late})) << "a new registry takes in the targets already enabled";
    EXPECT_EQ(Active(), (TargetList{&mine}));

    // A target given a registry joins that one.
    auto& separate = _engine.CreateObject("Separate").AddComponent<InteractionTargetRegistry>();
    auto& object = _engine.CreateObject("Pinned");
    object.SetActive(false);
    auto& pinned = object.AddComponent<InteractionTarget>();
    // Set while the object is inactive, because the target picks its registry when it is enabled.
    pinned.SetRegistry(&separate);
    object.SetActive(true);
    separate.CopyActiveTargets(&list);
    EXPECT_EQ(list, (TargetList{&pinned}));
    // The pinned target is missing here because this engine's first registry is still the one on
    // World, not the separate one.
    EXPECT_EQ(Active(), (TargetList{&mine}));

    // Once no world has a registry, a target enabled joins none and no world lists any.
    registry.Object().DestroyImmediate();
    separate.Object().DestroyImmediate();
    // With the separate registry gone, this finds the one on World. It is destroyed by request, so
    // a frame must pass before the checks.
    Registry().Destroy();
    StepFrames(1);
    EXPECT_EQ(InteractionTargetRegistry::Find(_engine), nullptr);
    EXPECT_EQ(InteractionTargetRegistry::Find(other), nullptr);
    // Enabling a target must work with no registry to join; it simply stays unlisted.
    _engine.CreateObject("After").AddComponent<InteractionTarget>();
    EXPECT_TRUE(Active().empty());
    InteractionTarget::CopyActiveTargets(other, &list);
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Interaction
