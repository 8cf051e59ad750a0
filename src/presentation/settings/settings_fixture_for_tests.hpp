/*
 * Builds a working settings stack around a test engine so that tests can act through the UI and
 * check the result in the service, the audio manager or the store. A change made in the panel goes
 * through the presenter to the service, which hands the data to the output and later writes it to
 * the storage. SetUp leaves the presenter out: a test calls MakePresenter first, and the panel
 * helpers depend on it.
 */
#pragma once

// The settings as the application wires them, on a headless UI scene: a UI
// root with the tip view and the settings catalog, the audio manager bound to
// it, the engine output, the service over the engine's in-memory key-value
// store (ticked every frame) and a presenter with a launcher.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "presentation/audio/audio_manager.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "presentation/settings/engine_settings_output.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/settings/settings_presenter.hpp"
#include "presentation/settings/settings_view_templates.hpp"
#include "presentation/ui/in_game_ui_scene_binding.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Settings::Testing {

class SettingsSceneTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Engine::SceneObject& canvas = _engine.CreateObject("UI");
        _root = &Ui::UiSceneBuilders::BuildRoot(canvas);
        _input = std::make_unique<Ui::UiInputService>(&canvas);
        _audio = std::make_unique<Audio::AudioManager>(nullptr, &_engine.CreateObject("Audio"), 24);
        auto& binding = canvas.AddComponent<Ui::InGameUiSceneBinding>();
        binding.SetCatalogs(
            {std::make_shared<Ui::UiViewCatalog>(
                 "Tips", std::vector<Ui::UiViewCatalog::Entry>{{Ui::UiSceneBuilders::TipQueueViewTemplate()}}),
             SettingsViewTemplates::Catalog()});
        binding.Bind(_audio.get());
        _output = std::make_unique<EngineSettingsOutput>(_engine.Graphics(), _audio.get());
        // The callback dereferences _output, so the output is created before the service.
        _service = std::make_unique<LocalSettingsService>(
            &_storage, [this](const LocalSettingsData& data) { _output->Apply(data); }, &_engine.Log());
        // Unscaled time drives the save delays, so they do not follow the game's time scale.
        _tick = _engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation,
                                          [this] { _service->Tick(_engine.Time().UnscaledDeltaTime()); });
    }

    void TearDown() override {
        // Users go before what they use: the presenter holds a raw service pointer, the tick
        // callback dereferences the service, and the service's callback reaches the audio manager
        // through the output.
        _presenter.reset();
        _tick.Reset();
        _service.reset();
        _input.reset();
        _audio.reset();
    }

    // A second call builds the new presenter before the old one is destroyed, so a test that makes
    // several disposes of each one first.
    void MakePresenter(SettingsPresenterCallbacks callbacks = {}, bool showLauncher = true) {
        _presenter = std::make_unique<SettingsPresenter>(_root, _service.get(), showLauncher, std::move(callbacks));
    }

    SettingsPanelView& Panel() { return *_presenter->Panel(); }
    // The path is relative to the panel's object, and T must sit on the object found, not on one
    // of its children.
    template <class T>
    T& Find(const std::string& path) {
        Engine::SceneObject* object = Panel().Object().FindChild(path);
        EXPECT_NE(object, nullptr) << path;
        return *object->GetComponent<T>();
    }
    Engine::Button& PanelButton(const std::string& path) { return Find<Engine::Button>(path); }
    // "SfxVolume" becomes "Content/Page 1/SfxVolume/Slider".
    Engine::Slider& PanelSlider(const std::string& name) {
        return Find<Engine::Slider>("Content/Page " + SliderPage(name) + "/" + name + "/Slider");
    }
    Engine::TextLabel& SliderText(const std::string& name) {
        return Find<Engine::TextLabel>("Content/Page " + SliderPage(name) + "/" + name + "/Value");
    }
    // A name containing "Volume" is on page 1; one that is neither that nor FieldOfView, such as
    // "MouseSensitivity", falls to page 2.
    static std::string SliderPage(const std::string& name) {
        return name == "FieldOfView" ? "0" : name.find("Volume") != std::string::npos ? "1" : "2";
    }
    Ui::UiTipQueueView* Tips() {
        Ui::UiTipQueueView* tips = nullptr;
        _root->TryGet(tips);
        return tips;
    }
    // An empty result means either no visible tip or no tip view at all.
    std::vector<std::string> TipTexts() {
        Ui::UiTipQueueView* tips = Tips();
        return tips != nullptr ? tips->VisibleTexts() : std::vector<std::string>{};
    }
    // The cast is unchecked and relies on the test engine's store being the in-memory one.
    Engine::MemoryKeyValueStore& Store() { return static_cast<Engine::MemoryKeyValueStore&>(_engine.KeyValues()); }

    Ui::InGameUiRoot* _root = nullptr;
    std::unique_ptr<Ui::UiInputService> _input;
    std::unique_ptr<Audio::AudioManager> _audio;
    KeyValueSettingsStorage _storage{_engine.KeyValues()};
    std::unique_ptr<EngineSettingsOutput> _output;
    std::unique_ptr<LocalSettingsService> _service;
    Foundation::Subscription _tick;
    std::unique_ptr<SettingsPresenter> _presenter;
    Engine::UiTestDriver _driver{_engine};
};

}  // namespace Quorvane::Pellowick::Settings::Testing
