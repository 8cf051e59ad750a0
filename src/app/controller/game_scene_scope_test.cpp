// The scene scope binds a scene in its order (the effect player, the development consoles with the recording
// mode, then the application's binders) and undoes it in the reverse order, once, also after a binder failed
// half-way and when the scene's objects are gone before it.

#include "app/controller/game_scene_scope.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/controller/development_console_bootstrap.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::App::Controller {
namespace {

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

    Pellowick::Runtime::BuildModes::RecordingMode recording;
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

}  // namespace
}  // namespace Quorvane::Pellowick::App::Controller
