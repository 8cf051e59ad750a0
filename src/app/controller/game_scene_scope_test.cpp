// The scene scope binds a scene in its order (the effect player, the development consoles with the recording
// mode, then the application's binders) and undoes it in the reverse order, once, also after a binder failed
// half-way and when the scene's objects are gone before it. A later group (the store built into the scene) binds
// after them, ticks with the scope, is released in reverse on its own before the scope's bindings go (or with the
// scope, first), and a failing later binder undoes only its group. The scene's UI bindings (the store's, made after
// the scope bound the empty scene) are bound once, with the application audio, and their roots released after
// what their group bound later; the scene's single UI root is the one of exactly one binding. The effect player
// stays allocated (disposed) after its scope went until the scene's objects are gone: what the scene's components
// were bound with (a bin's disposal puff, stopped as the bin is disabled) is still there as the scene unloads.

#include "app/controller/game_scene_scope.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/development_console_bootstrap.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"
#include "presentation/visual_effects/game_effects.hpp"
#include "presentation/visual_effects/visual_effect_player.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

// A scene component holding an effect it played through the scene's effects and stopping it as it is disabled,
// as a trash bin does with its disposal puff; `stopped` says what the stop answered.
class PuffingBin final : public Engine::Component {
public:
    explicit PuffingBin(std::optional<bool>& stopped) : _stopped(stopped) {}
    void Puff(VisualEffects::VisualEffectPlayer& effects) {
        _effects = &effects;
        _handle = effects.Play(VisualEffects::GameEffects::TrashDisposalId, Engine::Vec3(0.0F), Engine::IdentityRotation());
    }
    const VisualEffects::VisualEffectHandle& Handle() const noexcept { return _handle; }

protected:
    void OnDisable() override {
        if (_effects != nullptr) _stopped = _effects->Stop(_handle);
    }

private:
    std::optional<bool>& _stopped;
    VisualEffects::VisualEffectPlayer* _effects = nullptr;
    VisualEffects::VisualEffectHandle _handle;
};

class GameSceneScopeTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = _engine.Scenes().ActiveScene();
        auto& holder = scene.CreateObject("[Development Console]");
        holder.SetActive(false);  // found inactive too
        console = &holder.AddComponent<DevelopmentConsoleBootstrap>();
    }

    // A binder that notes what the scope had bound when it ran and when its release ran.
    GameSceneBinder Noting(std::string name) {
        return [this, name](GameSceneScope& scope) {
            order.push_back(name + (scope.Effects() != nullptr ? " after effects" : " before effects") +
                            (console->Recording() == &recording ? ", console bound" : ", console unbound"));
            scope.AddRelease([this, name] {
                order.push_back(name + " released" + (console->Recording() == &recording ? ", console bound" : ""));
            });
        };
    }

    // A store's canvas: its UI root and the binding that initialises it with a tip queue.
    Ui::InGameUiRoot& AddUiBinding(const std::string& name) {
        auto& canvas = scene.CreateObject(name);
        auto& root = Ui::UiSceneBuilders::BuildRoot(canvas);
        auto& binding = canvas.AddComponent<Ui::InGameUiSceneBinding>();
        binding.SetRoot(&root);
        binding.SetCatalogs({std::make_shared<Ui::UiViewCatalog>(
            name, std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}})});
        return root;
    }

    // A binder binding the scene's new UI bindings, noting each root as its management actions would take it.
    GameSceneBinder BindingUi(std::vector<Ui::InGameUiRoot*>& roots) {
        return [this, &roots](GameSceneScope& scope) {
            roots = scope.BindUiBindings([this](Ui::InGameUiRoot& root) {
                order.push_back(std::string("management on ") +
                                (root.IsInitialized() ? "a bound root" : "a bare root"));
            });
        };
    }

    Pellowick::Runtime::BuildModes::RecordingMode recording;
    Ui::Testing::RecordingAudio audio;
    Engine::Scene scene;
    DevelopmentConsoleBootstrap* console = nullptr;
    std::vector<std::string> order;
};

TEST_F(GameSceneScopeTest, BindsTheConsoleBeforeTheBindersAndUndoesEverythingInReverseOnce) {
    GameSceneScope scope(_engine, scene, nullptr, {Noting("first"), Noting("second")}, &recording);
    scope.Bind();
    scope.Bind();  // once
    EXPECT_EQ(order, (std::vector<std::string>{"first after effects, console bound",
                                               "second after effects, console bound"}));
    EXPECT_EQ(console->Recording(), &recording);

    scope.Dispose();
    EXPECT_EQ(order, (std::vector<std::string>{"first after effects, console bound",
                                               "second after effects, console bound",
                                               "second released, console bound", "first released, console bound"}));
    EXPECT_EQ(console->Recording(), nullptr) << "the console goes with the scope";
    EXPECT_EQ(scope.Effects(), nullptr);
    scope.Dispose();
    EXPECT_EQ(order.size(), 4U) << "disposed once";
    EXPECT_THROW(scope.Bind(), Foundation::ObjectDisposedError);
}

TEST_F(GameSceneScopeTest, AFailingBinderUndoesWhatWasBoundBeforeItAndIsRaisedAgain) {
    const GameSceneBinder failing = [](GameSceneScope&) { throw std::runtime_error("no store"); };
    GameSceneScope scope(_engine, scene, nullptr, {Noting("first"), failing, Noting("never")}, &recording);
    EXPECT_THROW(scope.Bind(), std::runtime_error);
    EXPECT_TRUE(scope.IsDisposed());
    EXPECT_EQ(order, (std::vector<std::string>{"first after effects, console bound", "first released, console bound"}));
    EXPECT_EQ(console->Recording(), nullptr);
}

TEST_F(GameSceneScopeTest, TheConsoleIsBoundOnlyWithARecordingModeAndItsObjectMayGoFirst) {
    {
        GameSceneScope scope(_engine, scene, nullptr, {}, nullptr);
        scope.Bind();
        EXPECT_EQ(console->Recording(), nullptr) << "no recording mode, no console";
    }
    GameSceneScope scope(_engine, scene, nullptr, {}, &recording);
    scope.Bind();
    ASSERT_EQ(console->Recording(), &recording);
    console->Object().DestroyImmediate();
    EXPECT_NO_THROW(scope.Dispose());
}

TEST_F(GameSceneScopeTest, ALaterGroupBindsAfterTheScopesOwnAndIsReleasedInReverseBeforeThem) {
    GameSceneScope scope(_engine, scene, nullptr, {Noting("own")}, &recording);
    EXPECT_THROW((void)scope.BindLater({Noting("early")}), Foundation::InvalidOperationError) << "not bound yet";
    scope.Bind();
    std::vector<float> ticks;
    const GameSceneBinder ticking = [&ticks](GameSceneScope& bound) {
        bound.AddTick([&ticks](float delta) { ticks.push_back(delta); });
    };
    GameSceneGroup store = scope.BindLater({Noting("checkout"), ticking, Noting("settings")});
    EXPECT_TRUE(store.IsBound());
    scope.Tick(0.5f);
    EXPECT_EQ(ticks, std::vector<float>{0.5f}) << "the group ticks with the scope";

    // The store goes before the scene: its group is released alone, in reverse, once.
    store.Release();
    store.Release();
    EXPECT_FALSE(store.IsBound());
    scope.Tick(0.25f);
    EXPECT_EQ(ticks.size(), 1U) << "a released group ticks no more";
    EXPECT_EQ(order, (std::vector<std::string>{"own after effects, console bound",
                                               "checkout after effects, console bound",
                                               "settings after effects, console bound",
                                               "settings released, console bound",
                                               "checkout released, console bound"}));
    EXPECT_EQ(console->Recording(), &recording) << "the scope's own bindings stay";

    // A second store in the same scene; this time the scene goes first and takes the group with it, first.
    order.clear();
    GameSceneGroup next = scope.BindLater({Noting("again")});
    scope.Dispose();
    EXPECT_EQ(order, (std::vector<std::string>{"again after effects, console bound", "again released, console bound",
                                               "own released, console bound"}));
    EXPECT_FALSE(next.IsBound());
    EXPECT_NO_THROW(next.Release()) << "the handle outlives its scope";
    EXPECT_EQ(order.size(), 3U);
    EXPECT_THROW((void)scope.BindLater({Noting("late")}), Foundation::ObjectDisposedError);
}

TEST_F(GameSceneScopeTest, AFailingLaterBinderUndoesItsGroupOnlyAndIsRaisedAgain) {
    GameSceneScope scope(_engine, scene, nullptr, {Noting("own")}, &recording);
    scope.Bind();
    const GameSceneBinder failing = [](GameSceneScope&) { throw std::runtime_error("no player root"); };
    EXPECT_THROW((void)scope.BindLater({Noting("checkout"), failing, Noting("never")}), std::runtime_error);
    EXPECT_EQ(order, (std::vector<std::string>{"own after effects, console bound",
                                               "checkout after effects, console bound",
                                               "checkout released, console bound"}));
    EXPECT_FALSE(scope.IsDisposed());
    // What binds next registers with the scope again, not with the failed group.
    scope.AddRelease([this] { order.push_back("own again released"); });
    GameSceneGroup store = scope.BindLater({Noting("retry")});
    order.clear();
    scope.Dispose();
    EXPECT_EQ(order, (std::vector<std::string>{"retry released, console bound", "own again released",
                                               "own released, console bound"}));
}

TEST_F(GameSceneScopeTest, TheStoresUiBindingIsBoundOnceByItsGroupAndItsRootReleasedAfterTheGroupsLaterBindings) {
    GameSceneScope scope(_engine, scene, &audio, {}, &recording);
    scope.Bind();  // the scene is still empty
    EXPECT_EQ(scope.SingleUiRoot(), nullptr);
    auto& root = AddUiBinding("[UI]");  // the store built into it
    EXPECT_EQ(scope.SingleUiRoot(), &root);

    std::vector<Ui::InGameUiRoot*> roots;
    const GameSceneBinder settings = [this, &root](GameSceneScope& bound) {
        bound.AddRelease([this, &root] {
            order.push_back(std::string("settings released") + (root.IsInitialized() ? " over the bound root" : ""));
        });
    };
    GameSceneGroup store = scope.BindLater({BindingUi(roots), settings});
    EXPECT_EQ(roots, std::vector<Ui::InGameUiRoot*>{&root});
    EXPECT_TRUE(root.IsInitialized());
    EXPECT_EQ(root.AudioPlayback(), &audio) << "bound with the application audio";
    EXPECT_TRUE(root.Notify("ready")) << "initialised with the binding's catalogs";

    std::vector<Ui::InGameUiRoot*> again;
    GameSceneGroup twice = scope.BindLater({BindingUi(again)});
    EXPECT_TRUE(again.empty()) << "a binding is bound once";

    store.Release();
    EXPECT_EQ(order, (std::vector<std::string>{"management on a bound root", "settings released over the bound root"}));
    EXPECT_FALSE(root.IsInitialized()) << "the root goes after what its group bound later";
    EXPECT_EQ(root.AudioPlayback(), nullptr);

    // Released, the binding is bound again by the next store's group, and the scope takes it with it.
    GameSceneGroup next = scope.BindLater({BindingUi(again)});
    EXPECT_EQ(again, std::vector<Ui::InGameUiRoot*>{&root});
    EXPECT_TRUE(root.IsInitialized());
    scope.Dispose();
    EXPECT_FALSE(root.IsInitialized());
}

TEST_F(GameSceneScopeTest, UiBindingsAreBoundWithTheScopeAndASecondLeavesNoSingleRoot) {
    auto& first = AddUiBinding("[UI]");
    GameSceneScope scope(_engine, scene, &audio, {}, &recording);
    scope.Bind();
    EXPECT_TRUE(first.IsInitialized());
    EXPECT_EQ(scope.SingleUiRoot(), &first);
    auto& second = AddUiBinding("[UI 2]");
    EXPECT_EQ(scope.SingleUiRoot(), nullptr) << "two bindings: no single root";
    std::vector<Ui::InGameUiRoot*> roots;
    GameSceneGroup group = scope.BindLater({BindingUi(roots)});
    EXPECT_EQ(roots, std::vector<Ui::InGameUiRoot*>{&second}) << "only the new one";

    // A binding without a root fails its group; the scene's objects may go before the scope.
    scene.CreateObject("[Bare]").AddComponent<Ui::InGameUiSceneBinding>();
    EXPECT_THROW((void)scope.BindLater({BindingUi(roots)}), Foundation::InvalidOperationError);
    first.Object().DestroyImmediate();
    EXPECT_NO_THROW(scope.Dispose());
    EXPECT_FALSE(second.IsInitialized());
}

TEST_F(GameSceneScopeTest, TheEffectPlayerStaysUntilTheScenesObjectsAreGoneAfterTheScopeWent) {
    // A store scene beside the first, as a room's gameplay scene: the application lets go of its scope as the
    // scene starts unloading, and the scene's bin stops its puff only as the unload disables it.
    _engine.Scenes().Register("Store", [](Engine::Scene) {});
    auto loading = _engine.Scenes().LoadAdditiveAsync("Store");
    ASSERT_TRUE(loading.has_value());
    StepFrames(1);
    ASSERT_TRUE(loading->IsCompletedSuccessfully());
    const Engine::Scene store = loading->Result();
    auto scope = std::make_unique<GameSceneScope>(_engine, store, nullptr, std::vector<GameSceneBinder>{});
    scope->Bind();
    scope->Effects()->Register(std::string(VisualEffects::GameEffects::TrashDisposalId),
                               VisualEffects::GameEffects::Create().TrashDisposal);
    std::optional<bool> stopped;
    auto& bin = store.CreateObject("Bin").AddComponent<PuffingBin>(stopped);
    bin.Puff(*scope->Effects());
    const VisualEffects::VisualEffectHandle puff = bin.Handle();
    ASSERT_TRUE(puff.IsValid());
    StepFrames(1);

    scope.reset();
    // The handle's owner is the player's own identity: gone means the bin holds freed memory.
    ASSERT_FALSE(puff.Owner.expired()) << "the effect player was freed while its scene's bin still holds it";
    auto unloading = _engine.Scenes().UnloadAsync(store);
    ASSERT_TRUE(unloading.has_value());
    StepFrames(2);
    ASSERT_TRUE(unloading->IsCompletedSuccessfully());
    // The disposed player refused the stop (its instances went with the scope), then went with the scene.
    EXPECT_EQ(stopped, std::optional<bool>(false));
    EXPECT_TRUE(puff.Owner.expired());
}

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
