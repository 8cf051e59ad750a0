// The settings in the window, through the engine's input seam: the launcher on the HUD opens the panel (with the
// mouse freed as a player frees it), its sliders reach the camera, the look and the audio at once, the panel holds
// the player still, Escape goes back to play with the mouse captured, and what was set is saved and given to the
// next window; a store entered from the lobby changes the lobby's record, so the newest choice of either is the
// next run's; 隐私政策 shows the policy's text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/core/key_value_store.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/slider.hpp"
#include "engine/ui/ui_test_driver.hpp"
#include "features/store_day/hud/ui/store_hud_templates.hpp"
#include "platform/game_pointer.hpp"
#include "settings/game_privacy_policy.hpp"
#include "settings/game_settings.hpp"
#include "presentation/settings/local_settings_service.hpp"
#include "presentation/settings/local_settings_storage.hpp"
#include "presentation/settings/settings_view_templates.hpp"
#include "presentation/ui/ui_scene_builders.hpp"
#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Player::Client::InputSystemPlayerInputSource;
using Features::Player::Client::PlayerFeatureRoot;

class GameSettingsTest : public Engine::Testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        auto& canvas = _engine.CreateObject("UI");
        _root = &Ui::UiSceneBuilders::BuildRoot(canvas);
        _root->Initialize({std::make_shared<Ui::UiViewCatalog>(
                               "Store", std::vector<Ui::UiViewCatalog::Entry>{
                                            {Features::Store::Client::UI::StoreHudViewTemplate(true)},
                                            {Ui::UiSceneBuilders::TipQueueViewTemplate()}}),
                           Settings::SettingsViewTemplates::Catalog()});
        _root->Show<Features::Store::Client::UI::StoreHudView>();
        _audio = std::make_unique<Audio::AudioManager>(nullptr, &_engine.CreateObject("Audio"), 24);
        _root->BindAudio(_audio.get());  // as the store scene's UI binding binds it
        _camera = &_engine.CreateObject("Eye").AddComponent<Engine::Camera>();
        _look = &_engine.CreateObject("Look").AddComponent<InputSystemPlayerInputSource>();
        _players = &_engine.CreateObject("[Players]").AddComponent<PlayerFeatureRoot>();
        _pointer = std::make_unique<GamePointer>(
            _engine, canvas, [this] { return _root->IsGameplayInputBlocked(); }, nullptr);
        MakeSettings();
    }

    void TearDown() override {
        _settings.reset();
        _pointer.reset();
        _audio.reset();
    }

    void MakeSettings(std::shared_ptr<Settings::LocalSettingsService> shared = nullptr) {
        _settings = std::make_unique<GameSettings>(
            _engine, *_root, _audio.get(),
            GameSettings::Targets{[this] { return _players; }, [this] { return _camera; }, [this] { return _look; },
                                  nullptr, [this] { return _analyticsIdentity; }, nullptr, nullptr, nullptr},
            std::move(shared));
    }

    // The lobby's service over the engine's key-value store, as the lobby makes it.
    std::shared_ptr<Settings::LocalSettingsService> LobbySettings() {
        return std::make_shared<Settings::LocalSettingsService>(
            &_storage, [](const Settings::LocalSettingsData&) {}, &_engine.Log());
    }

    // The store's panel, opened, its option pressed as the player presses it.
    void PressInStorePanel(const std::string& path) {
        _settings->Presenter().Open();
        ASSERT_TRUE(_settings->PanelOpen());
        auto* object = _settings->Presenter().Panel()->Object().FindChild("Content/" + path);
        ASSERT_NE(object, nullptr) << path;
        object->GetComponent<Engine::Button>()->Press();
        _settings->Presenter().Close();
    }

    Engine::Slider& PanelSlider(const std::string& page, const std::string& name) {
        auto* object = _settings->Presenter().Panel()->Object().FindChild("Content/Page " + page + "/" + name + "/Slider");
        EXPECT_NE(object, nullptr) << name;
        return *object->GetComponent<Engine::Slider>();
    }

    Ui::InGameUiRoot* _root = nullptr;
    // The application's analytics user id the panel offers to copy (empty before a sign-in).
    std::string _analyticsIdentity;
    std::unique_ptr<Audio::AudioManager> _audio;
    Engine::Camera* _camera = nullptr;
    InputSystemPlayerInputSource* _look = nullptr;
    PlayerFeatureRoot* _players = nullptr;
    std::unique_ptr<GamePointer> _pointer;
    std::unique_ptr<GameSettings> _settings;
    Engine::UiTestDriver _driver{_engine};
    Settings::KeyValueSettingsStorage _storage{_engine.KeyValues()};
};

TEST_F(GameSettingsTest, TheLauncherOpensThePanelWhoseSettingsReachTheWindowAndEscapeGoesBackToPlay) {
    _driver.Frame();
    ASSERT_TRUE(_pointer->Captured());
    EXPECT_FLOAT_EQ(_camera->FieldOfView(), 68.0f) << "the stored (default) field of view, applied at once";
    auto* launcher = _settings->Presenter().Launcher();
    ASSERT_NE(launcher, nullptr);
    auto& open = *launcher->Object().GetComponentInChildren<Engine::Button>(false);

    // Captured, a click where the launcher is belongs to the world; freed with Escape, it opens the panel.
    _driver.Click(open, Engine::MousePointerId);
    EXPECT_FALSE(_settings->PanelOpen());
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_TRUE(_driver.Click(open, Engine::MousePointerId)) << "the launcher is in front, not under the HUD";
    ASSERT_TRUE(_settings->PanelOpen());
    _driver.Frame();
    EXPECT_TRUE(_players->IsInteractionInputBlocked()) << "the player stands still under the panel";
    EXPECT_FALSE(_pointer->Captured());

    // Each slider reaches the running window.
    PanelSlider("0", "FieldOfView").SetValue(80.0f);
    PanelSlider("1", "MasterVolume").SetValue(0.5f);
    PanelSlider("2", "MouseSensitivity").SetValue(2.0f);
    _driver.Frame();
    EXPECT_FLOAT_EQ(_camera->FieldOfView(), 80.0f);
    EXPECT_FLOAT_EQ(_audio->MasterVolume(), 0.5f);
    EXPECT_FLOAT_EQ(_look->ApplyLookPreferences({1.0f, 0.0f}, {0.0f, 0.0f}).x, 2.0f);

    // Escape closes the panel and goes back to play: the mouse is the world's again, the player walks.
    _driver.TapKey(Engine::Key::Escape);
    _driver.Frame();
    EXPECT_FALSE(_settings->PanelOpen());
    EXPECT_TRUE(_pointer->Captured());
    EXPECT_FALSE(_pointer->Freed());
    EXPECT_FALSE(_players->IsInteractionInputBlocked());

    // Saved on closing: the next window's camera opens at 80 degrees.
    _settings.reset();
    _camera = &_engine.CreateObject("NextEye").AddComponent<Engine::Camera>();
    MakeSettings();
    _driver.Frame();
    EXPECT_FLOAT_EQ(_camera->FieldOfView(), 80.0f);
}

// The lobby lives as long as the window; each store it leads into has a panel of its own over the lobby's record.
// Whichever of them changed last, and whichever closed last, the next run starts with the newest choice of each.
TEST_F(GameSettingsTest, ALobbyAndItsStoreKeepOneRecordSoTheNextRunHasTheNewestChoices) {
    _settings.reset();
    auto lobby = LobbySettings();
    _driver.Frame();

    // The store's panel chooses 60 frames a second; the lobby changes the volume afterwards.
    MakeSettings(lobby);
    PressInStorePanel("Page 0/FrameRate/FrameRate 1");
    EXPECT_EQ(_engine.Graphics().TargetFrameRate(), 60) << "applied to the window at once";
    EXPECT_EQ(lobby->Current().FrameRate, 60) << "the lobby sees the store's choice";
    _settings.reset();
    lobby->Set(Settings::SettingKey::MasterVolume, 0.4f);
    lobby->Dispose();
    {
        Settings::LocalSettingsService next(&_storage, [](const Settings::LocalSettingsData&) {});
        EXPECT_EQ(next.Current().FrameRate, 60);
        EXPECT_FLOAT_EQ(next.Current().MasterVolume, 0.4f);
        next.Dispose();
    }

    // The other order: the lobby chooses 90, the store entered next opens with it and changes the view angle, and
    // the store is left after the lobby saved.
    lobby = LobbySettings();
    lobby->Set(Settings::SettingKey::FrameRate, 90.0f);
    lobby->Save();
    MakeSettings(lobby);
    _driver.Frame();
    EXPECT_EQ(_engine.Graphics().TargetFrameRate(), 90);
    _settings->Presenter().Open();
    PanelSlider("0", "FieldOfView").SetValue(75.0f);
    _settings->Presenter().Close();
    _driver.Frame();
    EXPECT_FLOAT_EQ(_camera->FieldOfView(), 75.0f);
    _settings.reset();
    lobby->Dispose();
    Settings::LocalSettingsService next(&_storage, [](const Settings::LocalSettingsData&) {});
    EXPECT_EQ(next.Current().FrameRate, 90);
    EXPECT_FLOAT_EQ(next.Current().FieldOfView, 75.0f);
    next.Dispose();
}

// However the window lets go of the store's settings (it quits: the close button, a signal, 返回大厅 on a store of
// its own; or it drops them: the frame limit, leaving the room), what the panel set a moment ago, still waiting for
// its half-second, reaches the saved store, from a service of the window's own and from the lobby's alike.
TEST_F(GameSettingsTest, WhatThePanelSetIsSavedOnEveryWayOut) {
    auto& store = static_cast<Engine::MemoryKeyValueStore&>(_engine.KeyValues());
    struct Road {
        const char* Name;
        bool Shared;
        bool Quits;
        float FieldOfView;
    };
    // Quitting ends the engine: it comes last.
    for (const Road& road : {Road{"dropped", false, false, 80.0f}, Road{"dropped, the lobby's service", true, false, 62.0f},
                             Road{"quits", false, true, 71.0f}}) {
        SCOPED_TRACE(road.Name);
        _settings.reset();
        auto lobby = road.Shared ? LobbySettings() : nullptr;
        MakeSettings(lobby);
        _driver.Frame();
        _settings->Presenter().Open();
        PanelSlider("0", "FieldOfView").SetValue(road.FieldOfView);
        PanelSlider("1", "MusicVolume").SetValue(0.25f);
        _settings->Presenter().Panel()->Object().FindChild("Content/Page 0/FrameRate/FrameRate 2")
            ->GetComponent<Engine::Button>()->Press();
        ASSERT_TRUE(_settings->Service().IsDirty()) << "nothing saved yet";
        if (road.Quits) {
            _engine.App().Quit();
        } else {
            _settings.reset();
        }
        Engine::MemoryKeyValueStore next;
        next.SetString(Settings::KeyValueSettingsStorage::Key,
                       std::get<std::string>(store.SavedValues().at(std::string(Settings::KeyValueSettingsStorage::Key))));
        Settings::KeyValueSettingsStorage nextStorage(next);
        Settings::LocalSettingsService read(&nextStorage, [](const Settings::LocalSettingsData&) {});
        EXPECT_FLOAT_EQ(read.Current().FieldOfView, road.FieldOfView);
        EXPECT_FLOAT_EQ(read.Current().MusicVolume, 0.25f);
        EXPECT_EQ(read.Current().FrameRate, 90);
        if (lobby) lobby->Dispose();
    }
}

// The lobby's panel has no audio of its own: the application's audio follows the lobby's record, the volumes an
// earlier run kept from the lobby's start on, and each change after.
TEST_F(GameSettingsTest, TheApplicationsAudioFollowsTheLobbysVolumes) {
    _settings.reset();
    _storage.Write(R"({"version":1,"mobilePowerProfile":1,"masterVolume":0.3,"musicVolume":0.4,"sfxVolume":0.5})");
    auto lobby = LobbySettings();
    const auto follow = GameSettings::FollowVolumes(
        _engine, [&lobby] { return lobby.get(); }, [this] { return _audio.get(); });
    _driver.Frame();
    EXPECT_FLOAT_EQ(_audio->MasterVolume(), 0.3f);
    EXPECT_FLOAT_EQ(_audio->MusicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(_audio->SfxVolume(), 0.5f);
    lobby->Set(Settings::SettingKey::MusicVolume, 0.2f);
    _driver.Frame();
    EXPECT_FLOAT_EQ(_audio->MusicVolume(), 0.2f);
    lobby->Dispose();
}

// The engine's store lives in the folder of the profile the window plays: the one --pwk-profile-dir= names, else the
// named profile's own, else (a store started without a profile) the profiles' folder. Two profiles never share it.
TEST(GameSettingsFolder, IsTheProfilesOwn) {
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> kept = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
    setenv("XDG_DATA_HOME", "/data", 1);
    struct Case {
        std::optional<std::string> Profile;
        const char* ProfileDirectory;
        const char* Folder;  // empty: none
    };
    for (const Case& c : {Case{"host", "", "/data/pellowick/profiles/host"},
                          Case{"second", "", "/data/pellowick/profiles/second"},
                          Case{"player", "", "/data/pellowick/profiles/player"},
                          Case{std::nullopt, "", "/data/pellowick"},
                          Case{"host", "/elsewhere/p", "/elsewhere/p"},
                          Case{std::nullopt, "/elsewhere/p", "/elsewhere/p"},
                          Case{"../host", "", ""}}) {
        std::string error;
        EXPECT_EQ(GameSettings::DeviceFolder(c.Profile, c.ProfileDirectory, error), std::filesystem::path(c.Folder))
            << c.Profile.value_or("(none)") << " " << c.ProfileDirectory;
        EXPECT_EQ(error.empty(), *c.Folder != '\0') << error;
    }
    if (kept) {
        setenv("XDG_DATA_HOME", kept->c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

// 复制统计标识 is offered once the application has an analytics user id, and puts it on the clipboard.
TEST_F(GameSettingsTest, TheStorePanelCopiesTheAnalyticsIdentity) {
    const auto copyButton = [this]() -> Engine::Button* {
        auto* object = _settings->Presenter().Panel()->Object().FindChild("Content/CopyAnalyticsId");
        return object != nullptr ? object->GetComponent<Engine::Button>() : nullptr;
    };
    _settings->Presenter().Open();
    ASSERT_NE(copyButton(), nullptr);
    EXPECT_FALSE(copyButton()->Object().ActiveInHierarchy()) << "no identity yet";
    _settings->Presenter().Close();

    _analyticsIdentity = "analytics-user-42";
    _engine.Device().SetClipboardText("");
    _settings->Presenter().Open();
    ASSERT_TRUE(copyButton()->Object().ActiveInHierarchy());
    copyButton()->Press();
    EXPECT_EQ(_engine.Device().ClipboardText(), "analytics-user-42");
    _settings->Presenter().Close();
}

TEST_F(GameSettingsTest, ThePrivacyPolicyButtonShowsThePolicysText) {
    _settings->Presenter().Open();
    auto* object = _settings->Presenter().Panel()->Object().FindChild("Content/Privacy");
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->ActiveInHierarchy()) << "the panel offers the policy";
    object->GetComponent<Engine::Button>()->Press();
    Ui::UiTipQueueView* tips = nullptr;
    ASSERT_TRUE(_root->TryGet(tips));
    EXPECT_TRUE(tips->Holds(GamePrivacyPolicyText));
    // Pressed again while it shows: still one tip.
    object->GetComponent<Engine::Button>()->Press();
    StepFrames(1);
    EXPECT_EQ(tips->PendingCount() + tips->VisibleCount(), 1);
    _settings->Presenter().Close();
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
