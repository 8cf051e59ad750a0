/*
 * Gives UI tests a scene they can drive and observe. UiRootTest's SetUp builds the canvas, root
 * and input service but leaves the root without catalogs; a test calls Initialize before it opens
 * views. Results are then read from the recorded audio requests, from each view's Clicks and
 * Journal, and from _blockingChanges.
 */
#pragma once

// A UI scene for tests: a started engine, a UI root on a screen canvas with its
// five layers and an event system, a small catalog of views, an audio service
// that records what it is asked to play, and a driver. RootWithViews gives any
// engine a root over one catalog of a feature's views.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/audio/audio_services.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_build.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Ui::Testing {

class RecordingAudio : public Audio::IAudioPlayback {
public:
    // Reports success, so callers go on as if the sound had played; requests are kept in call
    // order.
    bool PlayLocal(const Audio::AudioPlaybackRequest& request) override {
        Requests.push_back(request);
        return true;
    }
    // Accepted but not recorded, so Requests shows PlayLocal calls alone.
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return true; }
    std::vector<Audio::AudioPlaybackRequest> Requests;
};

// Views of the test catalog; each has a button "Action" that counts its clicks.
class CountingView : public UiView {
public:
    int Clicks = 0;
    std::vector<std::string> Journal;

protected:
    // The button has to exist before this runs, which is why CountingTemplate adds it while
    // building the view. A view without "Action" still writes its journal but counts no clicks.
    void OnInitialized() override {
        if (auto* action = Object().FindChild("Action")) {
            BindButton(action->GetComponent<Engine::Button>(), [this] { ++Clicks; });
        }
        Journal.push_back("initialized");
    }
    void OnOpened() override { Journal.push_back("opened"); }
    // IsOpen is read inside the hook, so the entry shows whether the view still counted as open at
    // that moment.
    void OnClosing() override { Journal.push_back(IsOpen() ? "closing" : "closing-not-open"); }
};

class HudView : public CountingView {};
class AllowedHudView : public CountingView {
public:
    bool AllowDuringFullScreen() const override { return true; }
};
// The empty subclasses exist for their type: each one gives its template a distinct view type with
// the same counting behaviour.
class GameplayControlsView : public CountingView {};
class PanelA : public CountingView {};
class PanelB : public CountingView {};
class ModalView : public CountingView {};
class ClearModalView : public CountingView {
public:
    bool OccludesFullScreen() const override { return false; }
};
class ToastBlockingView : public CountingView {};
// Not in TestCatalog, so a test that opens it has to pass its own catalog.
class FullScreenView : public CountingView {};

template <class T>
std::shared_ptr<const UiViewTemplate> CountingTemplate(std::string name, UiLayer layer, bool blocks = false) {
    // The build function can run long after this call returns, so it holds `blocks` by value.
    return UiViewTemplate::Create<T>(name, layer, [blocks](Engine::SceneObject& root, T& view) {
        UiSceneBuilders::PrepareView(root, view);
        view.SetBlocksGameplayInput(blocks);
        Engine::UiBuild::Button(root, "Action", "", Engine::Vec2(200.0f, 80.0f));
    });
}

inline std::shared_ptr<const UiViewCatalog> TestCatalog() {
    // Two entries share the exclusive Panel layer, so a test can open one over the other. Both
    // panels and ToastBlocking block gameplay input; the other counting views leave it free.
    return std::make_shared<UiViewCatalog>(
        "Test", std::vector<UiViewCatalog::Entry>{
                    {CountingTemplate<HudView>("Hud", UiLayer::Hud)},
                    {CountingTemplate<AllowedHudView>("AllowedHud", UiLayer::Hud)},
                    {CountingTemplate<GameplayControlsView>("Controls", UiLayer::GameplayControls)},
                    {CountingTemplate<PanelA>("PanelA", UiLayer::Panel, true)},
                    {CountingTemplate<PanelB>("PanelB", UiLayer::Panel, true)},
                    {CountingTemplate<ModalView>("Modal", UiLayer::Modal)},
                    {CountingTemplate<ClearModalView>("ClearModal", UiLayer::Modal)},
                    {CountingTemplate<ToastBlockingView>("ToastBlocking", UiLayer::Toast, true)},
                    {UiSceneBuilders::TipQueueViewTemplate()},
                });
}

// A UI root on a new screen canvas "UI" of `engine`, initialised with the one catalog `name` of `entries`.
inline InGameUiRoot& RootWithViews(Engine::EngineInstance& engine, std::string name,
                                   std::vector<UiViewCatalog::Entry> entries) {
    // The root is initialised directly, without the scene binding, so no audio is bound here.
    auto& root = UiSceneBuilders::BuildRoot(engine.CreateObject("UI"));
    root.Initialize({std::make_shared<UiViewCatalog>(std::move(name), std::move(entries))});
    return root;
}

class UiRootTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        _canvasObject = &_engine.CreateObject("UI");
        _root = &UiSceneBuilders::BuildRoot(*_canvasObject);
        _input = std::make_unique<UiInputService>(_canvasObject);
        // Subscribed before any catalog is loaded, so changes raised during Initialize are
        // recorded too.
        _blocking = _root->GameplayInputBlockingChanged().Subscribe(
            [this](bool blocked) { _blockingChanges.push_back(blocked); });
    }

    void TearDown() override { _input.reset(); }

    void Initialize(InGameUiRoot::CatalogList catalogs = {TestCatalog()}) {
        // No root is set on the binding; Bind finds the one BuildRoot put on this same object.
        // Each call adds another binding, so one call per test is the normal use.
        auto& binding = _canvasObject->AddComponent<InGameUiSceneBinding>();
        binding.SetCatalogs(std::move(catalogs));
        binding.Bind(&_audio);
    }

    Engine::SceneObject* _canvasObject = nullptr;
    InGameUiRoot* _root = nullptr;
    RecordingAudio _audio;
    std::unique_ptr<UiInputService> _input;
    Foundation::Subscription _blocking;
    std::vector<bool> _blockingChanges;
    Engine::UiTestDriver _driver{_engine};
};

}  // namespace Quorvane::Pellowick::Ui::Testing
