/*
 * Checks the effect player, its definitions and catalogs, and the network binding against a real
 * engine from the test fixture. Most tests build a small player over a shared catalog of two
 * effects, play by id or by definition, and move time forward by calling Tick themselves. Engine
 * steps are needed only where scene loading, unloading or delayed destruction has to complete.
 * Handles kept from earlier plays serve to show that a reused slot no longer answers to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "presentation/visual_effects/visual_effect_network_binding.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::VisualEffects {
namespace {

using Engine::ObjectTemplate;
using Engine::ParticleSystem;
using Engine::Quat;
using Engine::SceneObject;
using Engine::Vec3;

// A template with settings that the player must override or preserve: a looping root that destroys
// itself when it stops, a child on unscaled time and an inactive child. The root scale of 2 shows
// whether a definition's scale multiplies the template's own or replaces it.
std::shared_ptr<ObjectTemplate> EffectTemplate(std::string name) {
    return std::make_shared<ObjectTemplate>(std::move(name), [](SceneObject& root) {
        root.GetTransform().SetLocalScale({2, 2, 2});
        auto& rootSystem = root.AddComponent<ParticleSystem>();
        rootSystem.SetLoop(true);
        rootSystem.SetStopAction(Engine::ParticleStopAction::Destroy);
        auto& spark = root.CreateChild("Spark");
        spark.GetTransform().SetLocalPosition({0, 1, 0});
        spark.AddComponent<ParticleSystem>().SetUseUnscaledTime(true);
        auto& debris = root.CreateChild("Debris");
        debris.SetActive(false);
        debris.AddComponent<ParticleSystem>();
    });
}

class VisualEffectPlayerTest : public Engine::Testing::EngineTest {
protected:
    // Lives 1 s and plays at scale 3, the template's 2 times 1.5.
    std::shared_ptr<const VisualEffectDefinition> _puff =
        std::make_shared<VisualEffectDefinition>(EffectTemplate("Puff"), 1.0f, 1.5f);
    std::shared_ptr<const VisualEffectDefinition> _hit =
        std::make_shared<VisualEffectDefinition>(EffectTemplate("Hit"), 1.0f);

    // Both definitions come in through the catalog, so building a player also runs BuildLookup
    // over valid entries.
    std::unique_ptr<VisualEffectPlayer> MakePlayer(std::int32_t capacity) {
        auto catalog = std::make_shared<VisualEffectCatalog>(
            std::vector<VisualEffectCatalog::Entry>{{"cleaning.puff", _puff}, {"combat.hit", _hit}});
        return std::make_unique<VisualEffectPlayer>(_engine, _engine.Scenes().ActiveScene(), capacity, catalog);
    }

    static Quat Identity() { return Engine::IdentityRotation(); }
};

TEST_F(VisualEffectPlayerTest, CapacityTwoGivesTwoHandlesAndReusesASlotAfterTheLifetime) {
    auto player = MakePlayer(2);
    const auto first = player->Play("cleaning.puff", {1, 0, 0}, Identity());
    const auto second = player->Play("cleaning.puff", {2, 0, 0}, Identity());
    // Both slots are busy and a playing effect is not pushed out, so this play is refused.
    const auto third = player->Play("cleaning.puff", {3, 0, 0}, Identity());
    EXPECT_TRUE(first.IsValid());
    EXPECT_TRUE(second.IsValid());
    EXPECT_FALSE(third.IsValid());
    EXPECT_EQ(player->ActiveCount(), 2);
    EXPECT_EQ(player->PooledCount(), 2);

    player->Tick(0.5f);
    EXPECT_EQ(player->ActiveCount(), 2);
    // The second half second brings the remaining time to exactly zero, which already ends both
    // plays.
    player->Tick(0.5f);
    EXPECT_EQ(player->ActiveCount(), 0);

    SceneObject* firstInstance = nullptr;
    EXPECT_FALSE(player->TryGetInstance(first, firstInstance));
    const auto reused = player->Play("cleaning.puff", {4, 0, 0}, Identity());
    ASSERT_TRUE(reused.IsValid());
    // Both idle slots hold a fitting copy, and the search takes the lowest index.
    EXPECT_EQ(reused.Index, first.Index);
    EXPECT_NE(reused.Generation, first.Generation);
    // The first handle names the same slot, but its generation is one play behind.
    EXPECT_FALSE(player->Stop(first)) << "an old handle stops nothing";
    EXPECT_EQ(player->ActiveCount(), 1);
    EXPECT_TRUE(player->Stop(reused));
    EXPECT_EQ(player->ActiveCount(), 0);
    // Stopping frees the slots without removing them from the pool.
    EXPECT_EQ(player->PooledCount(), 2);
}

TEST_F(VisualEffectPlayerTest, PlayedInstanceIsPlacedScaledAndItsSystemsRunOnce) {
    auto player = MakePlayer(4);
    const Quat turned = Engine::Euler(0, 90, 0);
    // Three times a unit quaternion is the same rotation with another length, so this checks that
    // the player normalises it.
    SceneObject* instance = player->Play(_puff, {5, 0, 1}, Quat(turned.w * 3, turned.x * 3, turned.y * 3, turned.z * 3));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetScene(), _engine.Scenes().ActiveScene());
    EXPECT_EQ(instance->GetTransform().Position(), Vec3(5, 0, 1));
    EXPECT_LT(Engine::Angle(instance->GetTransform().Rotation(), turned), 0.01f);
    EXPECT_EQ(instance->GetTransform().LocalScale(), Vec3(3, 3, 3));
    // The flag brings in the inactive Debris as well. Its settings are overridden like the others,
    // but it must not be playing.
    for (auto* system : instance->GetComponentsInChildren<ParticleSystem>(true)) {
        EXPECT_FALSE(system->Loop());
        EXPECT_EQ(system->StopAction(), Engine::ParticleStopAction::None);
        EXPECT_FALSE(system->UseUnscaledTime());
        EXPECT_EQ(system->IsPlaying(), system->Object().ActiveInHierarchy()) << system->Object().Name();
    }
}

TEST_F(VisualEffectPlayerTest, ReuseRestoresTheNodesAnEffectRearrangedWhilePlaying) {
    auto player = MakePlayer(1);
    const auto handle = player->Play("cleaning.puff", {}, Identity());
    SceneObject* instance = nullptr;
    ASSERT_TRUE(player->TryGetInstance(handle, instance));
    // Undoes the saved layout in four ways: a part moved out of the tree, its position, a part
    // switched on and the root's scale.
    SceneObject* spark = instance->FindChild("Spark");
    spark->GetTransform().SetParent(nullptr, true);  // the effect throws a part away
    spark->GetTransform().SetLocalPosition({9, 9, 9});
    instance->FindChild("Debris")->SetActive(true);
    instance->GetTransform().SetLocalScale({7, 7, 7});
    ASSERT_TRUE(player->Stop(handle));
    // A stopped instance is hidden, not destroyed, so the pointer can be compared with the next
    // play's instance.
    EXPECT_FALSE(instance->ActiveSelf());

    const auto again = player->Play("cleaning.puff", {0, 2, 0}, Identity());
    SceneObject* reused = nullptr;
    ASSERT_TRUE(player->TryGetInstance(again, reused));
    EXPECT_EQ(reused, instance);
    ASSERT_NE(reused->FindChild("Spark"), nullptr);
    // The saved local position under the root, although the root itself now stands at height 2.
    EXPECT_EQ(reused->FindChild("Spark")->GetTransform().LocalPosition(), Vec3(0, 1, 0));
    EXPECT_FALSE(reused->FindChild("Debris")->ActiveSelf());
    // The 7 set during the play is gone: the scale is worked out again from the saved 2 times 1.5.
    EXPECT_EQ(reused->GetTransform().LocalScale(), Vec3(3, 3, 3));
}

TEST_F(VisualEffectPlayerTest, AFullPoolOfIdleEffectsGivesItsFirstSlotToAnotherDefinition) {
    auto player = MakePlayer(2);
    const auto a = player->Play("combat.hit", {}, Identity());
    const auto b = player->Play("combat.hit", {}, Identity());
    SceneObject* oldInstance = nullptr;
    ASSERT_TRUE(player->TryGetInstance(a, oldInstance));
    // The reference can tell later that the object is gone, which the raw pointer cannot.
    Engine::ObjectRef<SceneObject> old(oldInstance);
    player->StopAll();

    // No idle slot holds a puff and the pool is at its capacity, so the first idle slot changes
    // its definition.
    const auto puff = player->Play("cleaning.puff", {}, Identity());
    ASSERT_TRUE(puff.IsValid());
    EXPECT_EQ(puff.Index, a.Index);
    // The old copy is removed with Destroy, which is given an engine step to complete.
    _engine.Step(0.1);
    EXPECT_FALSE(old.IsAlive()) << "the idle hit instance was destroyed";
    SceneObject* instance = nullptr;
    ASSERT_TRUE(player->TryGetInstance(puff, instance));
    EXPECT_EQ(instance->Name(), "Puff");
    EXPECT_TRUE(player->Play("combat.hit", {}, Identity()).IsValid()) << "the second slot still holds a hit";
    // The hit just played runs in the slot that b names, yet b belongs to the play before it and
    // must not stop it.
    EXPECT_FALSE(player->Stop(b));
}

TEST_F(VisualEffectPlayerTest, LifetimeIsClampedAndOutsideDestructionFreesTheSlot) {
    auto player = MakePlayer(1);
    // One lifetime below the lower bound of 0.1 s and one above the upper bound of 60 s.
    auto brief = std::make_shared<VisualEffectDefinition>(EffectTemplate("Brief"), 0.01f);
    auto endless = std::make_shared<VisualEffectDefinition>(EffectTemplate("Endless"), 120.0f);
    ASSERT_NE(player->Play(brief, {}, Identity()), nullptr);
    // Past the definition's 0.01 s but short of 0.1 s, so the effect still plays; the next step
    // brings the total to 0.11 s.
    player->Tick(0.09f);
    EXPECT_EQ(player->ActiveCount(), 1);
    player->Tick(0.02f);
    EXPECT_EQ(player->ActiveCount(), 0);

    SceneObject* instance = player->Play(endless, {}, Identity());
    ASSERT_NE(instance, nullptr);
    player->Tick(59.9f);
    EXPECT_EQ(player->ActiveCount(), 1);
    // The count drops without a Tick, because ActiveCount looks at the instance as well as the
    // flag.
    instance->DestroyImmediate();
    EXPECT_EQ(player->ActiveCount(), 0);
    EXPECT_NE(player->Play(endless, {}, Identity()), nullptr) << "the destroyed instance's slot is free";
    // The new play starts with a full 60 s: 59.9 s leaves it running and the further 0.2 s ends
    // it. Without the clamp it would go on to 120 s.
    player->Tick(59.9f);
    player->Tick(0.2f);
    EXPECT_EQ(player->ActiveCount(), 0);
}

TEST_F(VisualEffectPlayerTest, RefusedPlaysGiveTheInvalidHandle) {
    // Uses a second scene, loaded beside the active one, so that it can be unloaded later while
    // the player still refers to it.
    _engine.Scenes().Register("Street", [](Engine::Scene) {});
    auto load = _engine.Scenes().LoadAdditiveAsync("Street");
    _engine.Step(0.1);
    const Engine::Scene street = load->Result();
    VisualEffectPlayer player(_engine, street, 4);
    player.Register("cleaning.puff", _puff);
    // Shows that this setup can play, so the refusals below come from the one input each of them
    // changes. Four slots are enough for the two plays that succeed.
    EXPECT_TRUE(player.Play("cleaning.puff", {}, Identity()).IsValid());

    const float nan = std::nanf("");
    EXPECT_FALSE(player.Play("cleaning.unknown", {}, Identity()).IsValid());
    EXPECT_FALSE(player.Play("cleaning.puff", {nan, 0, 0}, Identity()).IsValid());
    // A quaternion of length zero describes no rotation and cannot be normalised to one.
    EXPECT_FALSE(player.Play("cleaning.puff", {}, Quat(0, 0, 0, 0)).IsValid());
    VisualEffectPlaybackRequest request;
    // The capital letter makes the id malformed, so the request fails its own check before any
    // lookup.
    request.EffectId = "Cleaning.puff";
    EXPECT_FALSE(player.PlayLocal(request).IsValid());
    request.EffectId = "cleaning.puff";
    // A W of 2 is not unit length, yet it is accepted because the player normalises it.
    request.RotationW = 2.0f;
    EXPECT_TRUE(player.PlayLocal(request).IsValid());

    ASSERT_TRUE(_engine.Scenes().UnloadAsync(street).has_value());
    // Gives the unload a step to complete; the player then refuses by asking its scene, without
    // having been told.
    _engine.Step(0.1);
    EXPECT_FALSE(player.Play("cleaning.puff", {}, Identity()).IsValid());
    player.Dispose();
    // This overload returns the instance pointer, so a refusal shows as null. Register raises an
    // error instead.
    EXPECT_FALSE(player.Play(_puff, {}, Identity()));
    EXPECT_THROW(player.Register("cleaning.other", _puff), Foundation::ObjectDisposedError);
}

TEST_F(VisualEffectPlayerTest, RegistrationAndCatalogsCheckTheirDefinitions) {
    // Capacities outside the range are moved to the nearest bound, 100 to 64 and 0 to 1.
    VisualEffectPlayer player(_engine, _engine.Scenes().ActiveScene(), 100);
    EXPECT_EQ(player.Capacity(), 64);
    EXPECT_EQ(VisualEffectPlayer(_engine, _engine.Scenes().ActiveScene(), 0).Capacity(), 1);

    player.Register("inventory.trash-disposal", _puff);
    // Registering the same object again is accepted; the different definition below is not.
    player.Register("inventory.trash-disposal", _puff);
    try {
        player.Register("inventory.trash-disposal", _hit);
        FAIL() << "expected a conflict";
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_STREQ(error.what(), "Conflicting visual effect ID: inventory.trash-disposal");
    }
    // Keeps the default lifetime and scale, so the missing particle system is its only reason to
    // be invalid.
    auto bare = std::make_shared<VisualEffectDefinition>(
        std::make_shared<ObjectTemplate>("Bare", [](SceneObject& root) { root.CreateChild("Nothing"); }));
    auto zeroScale = std::make_shared<VisualEffectDefinition>(EffectTemplate("Flat"), 1.0f, 0.0f);
    EXPECT_FALSE(bare->IsValid(_engine));
    EXPECT_THROW(player.Register("inventory.bare", bare), Foundation::ArgumentError);
    EXPECT_THROW(player.Register("inventory.flat", zeroScale), Foundation::ArgumentError);
    EXPECT_THROW(player.Register("Inventory.upper", _puff), Foundation::ArgumentError);
    // The checks above built trial copies, one of them of a template that failed, and their
    // holders must all be gone.
    EXPECT_EQ(_engine.Scenes().PersistentScene().RootCount(), 0u) << "the template check leaves nothing behind";

    const std::string catalogError = "Visual effect catalog contains invalid or duplicate definitions.";
    // One catalog each for a repeated id, an invalid definition and a null definition; all three
    // give the same message.
    for (auto entries : {std::vector<VisualEffectCatalog::Entry>{{"a", _puff}, {"a", _puff}},
                         std::vector<VisualEffectCatalog::Entry>{{"a", bare}},
                         std::vector<VisualEffectCatalog::Entry>{{"a", nullptr}}}) {
        auto catalog = std::make_shared<VisualEffectCatalog>(entries);
        try {
            // The lookup is built inside the constructor, so its error prevents the player from
            // coming into being.
            VisualEffectPlayer refused(_engine, _engine.Scenes().ActiveScene(), 4, catalog);
            ADD_FAILURE() << "expected the catalog to be refused";
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.what(), catalogError);
        }
    }
}

// Stands in for the connection to the host: a test raises the event itself through the returned
// reference.
class FakeEffectSource final : public IClientVisualEffectSource {
public:
    Foundation::Event<const VisualEffectPlaybackRequest&>& ClientVisualEffectReceived() override { return _received; }

private:
    Foundation::Event<const VisualEffectPlaybackRequest&> _received;
};

TEST_F(VisualEffectPlayerTest, NetworkBindingPlaysReceivedRequestsAndReportsRejections) {
    auto player = MakePlayer(2);
    FakeEffectSource source;
    // Declared after the source and the player, so it is destroyed before them, as it keeps plain
    // pointers to both.
    VisualEffectNetworkBinding binding(&source, player.get());
    std::vector<std::pair<std::optional<VisualEffectPlaybackRequest>, std::string>> rejected;
    auto subscription = binding.PlaybackRejected().Subscribe(
        [&](const std::optional<VisualEffectPlaybackRequest>& request, const std::string& reason) {
            rejected.emplace_back(request, reason);
        });

    VisualEffectPlaybackRequest request;
    request.EffectId = "combat.hit";
    source.ClientVisualEffectReceived().Raise(request);
    EXPECT_EQ(player->ActiveCount(), 1);
    EXPECT_TRUE(rejected.empty());

    request.EffectId = "Combat.hit";
    source.ClientVisualEffectReceived().Raise(request);
    // A slot is still free, so the malformed id is what causes the rejection, and nothing new
    // starts playing.
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].first, request);
    EXPECT_EQ(rejected[0].second,
              "Visual effect rejected: invalid request, unknown content, inactive scene or pool capacity.");
    EXPECT_EQ(binding.LastError(), rejected[0].second);
    EXPECT_EQ(player->ActiveCount(), 1);

    binding.Dispose();
    // Dispose cuts both sides: the binding leaves the source's event, and its own subscribers are
    // dropped with the old event.
    EXPECT_FALSE(source.ClientVisualEffectReceived().HasSubscribers());
    EXPECT_FALSE(binding.PlaybackRejected().HasSubscribers());
    EXPECT_THROW(VisualEffectNetworkBinding(nullptr, player.get()), Foundation::ArgumentNullError);
    EXPECT_THROW(VisualEffectNetworkBinding(&source, nullptr), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::VisualEffects
