/*
 * Drives the settings panel with simulated clicks, drags and key taps, then checks what it shows
 * and what reached the service, engine, audio manager and store. Both suite names are aliases of
 * one fixture, so the tests share its setup but no state. Delays are tested by stepping the engine
 * to just short of the limit and then across it. Some tests call the panel's presenting methods
 * directly, to put it in a state without going through the presenter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/input_action.hpp"
#include "core/foundation/threading/task.hpp"
#include "presentation/settings/local_settings_json.hpp"
#include "presentation/settings/settings_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Settings {
namespace {

using Engine::Vec2;
using Testing::SettingsSceneTest;

using SettingsEndToEndTest = SettingsSceneTest;

// Follows one value all the way: launcher, panel, slider, service, audio manager, label, stored
// text, and back into a second service.
TEST_F(SettingsEndToEndTest, TheLauncherOpensThePanelAndAVolumeChangeIsAppliedShownAndSaved) {
    MakePresenter();
    ASSERT_NE(_presenter->Launcher(), nullptr);
    EXPECT_TRUE(_driver.Click(*_presenter->Launcher()->Object().FindChild("Open")->GetComponent<Engine::Button>()));
    ASSERT_NE(_presenter->Panel(), nullptr);
    EXPECT_TRUE(Panel().IsOpen());
    EXPECT_TRUE(_root->IsGameplayInputBlocked());
    EXPECT_EQ(Find<Engine::TextLabel>("Content/Close/Label").Text(), "继续游戏");

    EXPECT_TRUE(_driver.Click(PanelButton("Content/Tab 1")));
    EXPECT_EQ(Panel().SelectedTab(), 1);
    // Taken after the tab click, so the difference later counts just the saves caused by the drag.
    const int savesBefore = Store().SaveCount();

    // Minus one means no change seen yet. The watcher records the first frame in which the volume
    // differs from 1 and leaves the number alone after that.
    int changedInFrame = -1;
    auto watch = _engine.Frame().Subscribe(Engine::FrameSlot::Kernel, [&] {
        if (changedInFrame < 0 && _audio->MasterVolume() != 1.0f) {
            changedInFrame = static_cast<int>(_engine.Time().FrameCount());
        }
    });
    const auto frame = _engine.Time().FrameCount();
    EXPECT_TRUE(_driver.Drag(PanelSlider("MasterVolume"), Vec2(0.1f, 0.5f), Vec2(0.4f, 0.5f)));
    EXPECT_EQ(changedInFrame, frame + 1);  // already in the frame of the drag
    EXPECT_EQ(_audio->MasterVolume(), 0.4f);
    EXPECT_EQ(SliderText("MasterVolume").Text(), "40%");
    EXPECT_EQ(_service->Current().MasterVolume, 0.4f);

    // The save waits for half a second of quiet: 0.49 s must not write, and the next 0.01 s must.
    _engine.Step(0.49);
    EXPECT_EQ(Store().SaveCount(), savesBefore);
    _engine.Step(0.01);
    EXPECT_EQ(Store().SaveCount(), savesBefore + 1);
    ASSERT_EQ(Store().SavedValues().size(), 1u);
    const std::string saved = std::get<std::string>(Store().SavedValues().at("Pellowick.DeviceSettings.v1"));
    // The whole text is compared, so field order, number format (0.4, without float noise) and the
    // defaults of the untouched settings are all fixed here. Adding a setting changes this string.
    EXPECT_EQ(saved,
              R"({"version":1,"mobilePowerProfile":1,"fieldOfView":68,"quality":1,"displayDistance":1,"frameRate":30,)"
              R"("joystickType":0,"masterVolume":0.4,"musicVolume":1,"sfxVolume":1,"touchSensitivity":1,)"
              R"("mouseSensitivity":1,"invertY":false,"lobbyMotion":true})");

    // A fresh service over the same store shows that the text reads back to exactly the same
    // float.
    KeyValueSettingsStorage sameStore(_engine.KeyValues());
    LocalSettingsService again(&sameStore, [](const LocalSettingsData&) {});
    EXPECT_EQ(again.Current().MasterVolume, 0.4f);
}

// Separates two things that follow a failed save: the log gets a warning for each failed attempt,
// while the player sees the tip for the same error once.
TEST_F(SettingsEndToEndTest, AStoreThatRefusesToSaveIsReportedOnceAndRetriedFiveSecondsLater) {
    MakePresenter();
    _presenter->Open();
    // The fault stays in place until it is cleared with nullopt, so the retry fails as well.
    Store().InjectSaveFault("storage is read-only");
    _driver.Click(PanelButton("Content/Tab 1"));
    _driver.Drag(PanelSlider("SfxVolume"), Vec2(0.5f), Vec2(0.8f, 0.5f));
    // Reaches the ordinary save delay, which makes the first failing attempt.
    _engine.Step(0.5);
    ASSERT_TRUE(_service->SaveError().has_value());
    EXPECT_EQ(TipTexts(), (std::vector<std::string>{"设置暂未保存，请稍后重试"}));
    EXPECT_EQ(_logSink->Count(Engine::LogLevel::Warning), 1u);

    // The retry is due 5 s after the failure: at 4.99 s there is still one warning, at 5.00 s
    // there are two.
    _engine.Step(4.99);
    EXPECT_EQ(_logSink->Count(Engine::LogLevel::Warning), 1u);
    _engine.Step(0.01);
    EXPECT_EQ(_logSink->Count(Engine::LogLevel::Warning), 2u);  // retried and failed again
    EXPECT_TRUE(_logSink->Contains("[Settings] Could not save preferences: IoError"));
    EXPECT_EQ(Tips()->VisibleCount() + Tips()->PendingCount(),
              0);  // the first tip is gone; the same error is not shown again

    // With the fault gone, the next retry must clear both the error and the dirty flag without a
    // new change from the player.
    Store().InjectSaveFault(std::nullopt);
    _engine.Step(5.0);
    EXPECT_FALSE(_service->SaveError().has_value());
    EXPECT_FALSE(_service->IsDirty());
    EXPECT_FLOAT_EQ(_service->Current().SfxVolume, 0.8f);
}

// One key has two meanings depending on the panel's state, and the press that closes the panel
// must not reach the game as well.
TEST_F(SettingsEndToEndTest, EscapeFirstCancelsAPendingConfirmationThenClosesAndSaves) {
    MakePresenter();
    // The game's own Escape action, enabled whenever gameplay input is given back.
    Engine::InputAction gameCancel(_engine.Input(), "Cancel");
    gameCancel.AddBinding(Engine::Key::Escape);
    int gameCancels = 0;
    auto onCancel = gameCancel.Performed().Subscribe([&](Engine::InputAction&) { ++gameCancels; });
    // Copies what a game does: its own Escape action is off while the panel blocks gameplay input
    // and comes back on when the panel closes, which happens while the key is still going down.
    auto onBlocking = _root->GameplayInputBlockingChanged().Subscribe([&](bool blocked) {
        if (blocked) {
            gameCancel.Disable();
        } else {
            gameCancel.Enable();
        }
    });

    _presenter->Open();
    _driver.Click(PanelButton("Content/Tab 2"));
    _driver.Click(PanelButton("Content/Page 2/InvertY"));  // a change waiting to be saved
    EXPECT_TRUE(_service->Current().InvertY);
    EXPECT_EQ(Find<Engine::TextLabel>("Content/Page 2/InvertY Value").Text(), "开启");
    // The InvertY change has not been written yet, so a later increase by one proves that closing
    // did it.
    const int saves = Store().SaveCount();

    _driver.Click(PanelButton("Content/Reset"));
    EXPECT_EQ(Panel().Pending(), SettingsPanelView::PendingAction::Reset);
    EXPECT_EQ(Find<Engine::TextLabel>("Confirmation/Title").Text(), "恢复默认设置？");
    EXPECT_EQ(Find<Engine::TextLabel>("Confirmation/Confirm/Label").Text(), "恢复默认");
    EXPECT_FALSE(_driver.Click(PanelButton("Content/Page 2/InvertY")));  // the content behind takes no touches

    // First press: the question goes away, the panel stays open, and nothing is reset or saved.
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_EQ(Panel().Pending(), SettingsPanelView::PendingAction::None);
    EXPECT_TRUE(Panel().IsOpen());
    EXPECT_TRUE(_service->Current().InvertY);  // nothing was reset
    EXPECT_EQ(Store().SaveCount(), saves);

    // Second press: the panel closes and writes the waiting change without the half-second delay.
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_FALSE(Panel().IsOpen());
    EXPECT_EQ(Store().SaveCount(), saves + 1);  // closing saved at once
    EXPECT_FALSE(_root->IsGameplayInputBlocked());
    EXPECT_TRUE(gameCancel.IsEnabled());
    EXPECT_EQ(gameCancels, 0);  // the press that closed the panel does not also cancel in the game
    EXPECT_FALSE(gameCancel.WasPressedThisFrame());
    // A new press does reach the game, so the zero above came from skipping one press and not from
    // a dead action.
    _driver.TapKey(Engine::Key::Escape);
    EXPECT_EQ(gameCancels, 1);
}

using SettingsPanelTest = SettingsSceneTest;

// The values are chosen at rounding edges and away from the defaults, so that a wrong rounding
// rule or a wrong button index shows up.
TEST_F(SettingsPanelTest, PresentsValuesOptionsAndToggles) {
    _service->Set(SettingKey::FrameRate, 60.0f);
    // As a float this is slightly below 0.505, so times 100 it is just under 50.5 and shows as
    // 50%.
    _service->Set(SettingKey::MusicVolume, 0.505f);
    _service->Set(SettingKey::TouchSensitivity, 1.0f);
    // As a float this is slightly above 2.345, so two places give 2.35.
    _service->Set(SettingKey::MouseSensitivity, 2.345f);
    // Exactly half: rounding away from zero gives 73, where rounding to even would give 72.
    _service->Set(SettingKey::FieldOfView, 72.5f);
    _service->Set(SettingKey::LobbyMotion, 0.0f);
    MakePresenter({}, false);
    _presenter->Open();
    EXPECT_EQ(_presenter->Launcher(), nullptr);
    EXPECT_EQ(Find<Engine::TextLabel>("Content/Close/Label").Text(), "完成");
    // Pages 1 and 2 are not selected yet; labels and sliders can be looked up and read on an
    // inactive page, while clicks need the tab opened first.
    EXPECT_EQ(SliderText("MusicVolume").Text(), "50%");
    EXPECT_EQ(SliderText("TouchSensitivity").Text(), "1.00×");
    EXPECT_EQ(SliderText("MouseSensitivity").Text(), "2.35×");
    EXPECT_EQ(SliderText("FieldOfView").Text(), "73°");
    EXPECT_FLOAT_EQ(PanelSlider("MusicVolume").Value(), 0.505f);
    EXPECT_TRUE(PanelSlider("MusicVolume").Interactable());
    auto color = [&](const std::string& path) { return PanelButton(path).TargetGraphic()->Color(); };
    // 60 frames per second belongs to the middle button, index 1.
    EXPECT_EQ(color("Content/Page 0/FrameRate/FrameRate 1"), SettingsPanelView::Green());
    EXPECT_EQ(color("Content/Page 0/FrameRate/FrameRate 0"), SettingsPanelView::White());
    EXPECT_EQ(Find<Engine::TextLabel>("Content/Page 0/FrameRate/FrameRate 0/Label").Color(), SettingsPanelView::Ink());
    EXPECT_EQ(Find<Engine::TextLabel>("Content/Page 2/LobbyMotion Value").Text(), "关闭");
    EXPECT_EQ(color("Content/Page 2/LobbyMotion"), SettingsPanelView::ToggleOff());
    // The reference is kept because the click below moves this same knob: off is 25 units in from
    // the left edge, on is 25 units in from the right.
    auto& knob = Find<Engine::RectTransform>("Content/Page 2/LobbyMotion/Knob");
    EXPECT_EQ(knob.AnchorMin(), Vec2(0.0f, 0.5f));
    EXPECT_EQ(knob.AnchoredPosition(), Vec2(25.0f, 0.0f));
    EXPECT_EQ(color("Content/Tab 0"), SettingsPanelView::Soft());
    EXPECT_EQ(color("Content/Tab 1"), SettingsPanelView::White());

    // Option buttons and toggles ask for their value.
    _driver.Click(PanelButton("Content/Page 0/Quality/Quality 2"));
    EXPECT_EQ(_service->Current().Quality, 2);
    EXPECT_EQ(_engine.Graphics().QualityLevel(), 2);
    // The third button stands for 90, which must arrive as the rate and not as the index 2.
    _driver.Click(PanelButton("Content/Page 0/FrameRate/FrameRate 2"));
    EXPECT_EQ(_engine.Graphics().TargetFrameRate(), 90);
    EXPECT_EQ(color("Content/Page 0/FrameRate/FrameRate 2"), SettingsPanelView::Green());
    _driver.Click(PanelButton("Content/Tab 2"));
    _driver.Click(PanelButton("Content/Page 2/LobbyMotion"));
    EXPECT_TRUE(_service->Current().LobbyMotion);
    EXPECT_EQ(knob.AnchorMin(), Vec2(1.0f, 0.5f));
    EXPECT_EQ(knob.AnchoredPosition(), Vec2(-25.0f, 0.0f));
}

// Locked volume sliders say why (no volume control on the root, or no device playing); with both they move and the
// note goes.
TEST_F(SettingsPanelTest, WithoutVolumeControlTheVolumeSlidersAreInertAndSayWhy) {
    // Can play sounds but offers no volume control, which is the first reason for locking the
    // sliders.
    struct PlaybackOnly : Audio::IAudioPlayback {
        bool PlayLocal(const Audio::AudioPlaybackRequest&) override { return true; }
        bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>&, float) override { return true; }
    } playback;
    bool device = false;
    struct Case {
        const char* Name;
        bool VolumeControl;
        bool AskDevice;  // the AudioOutput callback is set
    };
    // Each case breaks one condition: the first has no volume control and asks no device, the
    // second has the volume control but its callback answers false.
    for (const Case& c : {Case{"playback only", false, false}, Case{"no device plays", true, true}}) {
        SCOPED_TRACE(c.Name);
        _root->BindAudio(c.VolumeControl ? static_cast<Audio::IAudioPlayback*>(_audio.get()) : &playback);
        device = false;
        SettingsPresenterCallbacks callbacks;
        // The variable is captured by reference, so setting it later changes the answer of a
        // presenter that already exists.
        if (c.AskDevice) callbacks.AudioOutput = [&device] { return device; };
        MakePresenter(std::move(callbacks));
        _presenter->Open();
        _driver.Click(PanelButton("Content/Tab 1"));
        EXPECT_FALSE(PanelSlider("MasterVolume").Interactable());
        // A slider that is not a volume stays usable, so the lock is not applied to the whole
        // panel.
        EXPECT_TRUE(PanelSlider("FieldOfView").Interactable());
        auto& note = Find<Engine::TextLabel>("Content/Page 1/VolumeLocked");
        EXPECT_TRUE(note.Object().ActiveInHierarchy());
        EXPECT_EQ(note.Text(), SettingsPanelView::VolumeLockedText);
        // A drag across a locked slider must not produce a change request; the volume keeps its
        // default of 1.
        _driver.Drag(PanelSlider("MasterVolume"), Vec2(0.9f, 0.5f), Vec2(0.1f, 0.5f));
        EXPECT_EQ(_service->Current().MasterVolume, 1.0f);
        _root->BindAudio(_audio.get());
        device = true;
        // The panel does not notice the new binding or device in this test until it is presented
        // again.
        _presenter->Refresh();
        EXPECT_TRUE(PanelSlider("MasterVolume").Interactable());
        EXPECT_FALSE(note.Object().ActiveInHierarchy());
        _presenter->Close();
        // The next round makes another presenter on the same root, and the old one would otherwise
        // still be alive while that one is built.
        _presenter->Dispose();
    }
    _root->BindAudio(nullptr);
}

// Covers the actions that leave the session: one whose task stays open until the test ends it, and
// one whose task has already failed when it is returned.
TEST_F(SettingsPanelTest, SessionActionsConfirmCloseTheSessionAndReportFailures) {
    Foundation::Threading::TaskCompletionSource<void> leaving;
    int logouts = 0;
    bool canLogout = true;
    SettingsPresenterCallbacks callbacks;
    // The test holds the completion source, so it can look at the state while the action is still
    // running.
    callbacks.ReturnHome = [&] { return leaving.GetTask(); };
    callbacks.Logout = [&]() -> Foundation::Threading::Task<void> {
        ++logouts;
        return Foundation::Threading::Task<void>::FromError(
            std::make_exception_ptr(Foundation::InvalidOperationError("offline")));
    };
    callbacks.CanLogout = [&] { return canLogout; };
    callbacks.AnalyticsIdentity = [] { return std::string("pwk-analytics-42"); };
    MakePresenter(std::move(callbacks));
    _presenter->Open();
    EXPECT_TRUE(PanelButton("Content/Logout").Object().ActiveSelf());
    EXPECT_FALSE(PanelButton("Content/Privacy").Object().ActiveSelf());

    // Logout becoming unavailable cancels its confirmation; confirming then does nothing.
    _driver.Click(PanelButton("Content/Logout"));
    EXPECT_EQ(Panel().Pending(), SettingsPanelView::PendingAction::Logout);
    canLogout = false;
    // Withdrawing the action must also close its open question. The direct Logout call afterwards
    // shows that the presenter asks CanLogout again by itself.
    Panel().SetLogoutAvailable(_presenter->CanLogout());
    EXPECT_EQ(Panel().Pending(), SettingsPanelView::PendingAction::None);
    _presenter->Logout();
    EXPECT_EQ(logouts, 0);

    _driver.Click(PanelButton("Content/CopyAnalyticsId"));
    EXPECT_EQ(_engine.Device().ClipboardText(), "pwk-analytics-42");
    EXPECT_EQ(TipTexts(), (std::vector<std::string>{"统计标识已复制"}));
    EXPECT_EQ(Tips()->VisibleRows().front()->Object().GetComponent<Ui::UiTipRowStyle>()->Kind(),
              Ui::UiTipKind::Success);

    _driver.Click(PanelButton("Content/ReturnHome"));
    EXPECT_EQ(Find<Engine::TextLabel>("Confirmation/Title").Text(), "返回大厅？");
    _driver.Click(PanelButton("Confirmation/Confirm"));
    // Confirming closes the panel at once; the action then runs on without it.
    EXPECT_FALSE(Panel().IsOpen());
    EXPECT_TRUE(_presenter->IsSessionActionRunning());
    _presenter->Open();  // refused while leaving
    EXPECT_FALSE(Panel().IsOpen());
    leaving.TrySetException(std::make_exception_ptr(Foundation::TimeoutError()));
    _driver.Frame();  // the action resumes on the main-thread queue
    EXPECT_FALSE(_presenter->IsSessionActionRunning());
    // The log line is made of the action's label and the error's type name.
    EXPECT_TRUE(_logSink->Contains("[Settings] 返回大厅 failed: TimeoutError"));
    // Once the failed action has ended, the panel can be opened again.
    _presenter->Open();
    EXPECT_TRUE(Panel().IsOpen());

    canLogout = true;
    _presenter->Open();
    Panel().SetLogoutAvailable(_presenter->CanLogout());
    _driver.Click(PanelButton("Content/Logout"));
    _driver.Click(PanelButton("Confirmation/Confirm"));
    EXPECT_EQ(logouts, 1);
    EXPECT_TRUE(_logSink->Contains("[Settings] 退出登录 failed: InvalidOperationError"));
    // This task had failed before it was returned, so no extra frame is needed for the action to
    // end.
    EXPECT_FALSE(_presenter->IsSessionActionRunning());
}

// Uses two items of category 1, one that can be claimed and one that cannot, and one item whose
// category is out of range.
TEST_F(SettingsPanelTest, GiftsAreListedFoldedAndClaimedAfterConfirmation) {
    MakePresenter();
    _presenter->Open();
    std::vector<std::string> claims;
    auto onClaim = Panel().GiftClaimRequested().Subscribe([&](const std::string& id) { claims.push_back(id); });
    // Makes the gift tab visible first; without it, selecting the fourth tab would fall back to
    // the first.
    Panel().PresentGift(true, false, "");
    // Category 7 is clamped to 2, so the groups hold 0, 2 and 1 items: the empty note shows, and
    // the fold labels read 2 and 1.
    Panel().PresentGiftList({{"a", "礼包A", "", "领取礼包A？", 1, true},
                             {"b", "礼包B", "", "领取礼包B？", 1, false},
                             {"c", "礼包C", "", "领取礼包C？", 7, true}},
                            true);
    _driver.Click(PanelButton("Content/Tab 3"));
    EXPECT_EQ(Panel().SelectedTab(), 3);
    const std::string list = "Content/Page 3/GiftList/Content/";
    EXPECT_TRUE(Panel().Object().FindChild(list + "Empty")->ActiveSelf());  // nothing in the main list
    EXPECT_EQ(Find<Engine::TextLabel>(list + "Fold 1/Label").Text(), "已到账  2   展开 +");
    EXPECT_EQ(Find<Engine::TextLabel>(list + "Fold 2/Label").Text(), "需要处理  1   展开 +");
    EXPECT_FALSE(Panel().Object().FindChild(list + "Group 1")->ActiveSelf());
    _driver.Click(PanelButton(list + "Fold 1"));
    EXPECT_EQ(Find<Engine::TextLabel>(list + "Fold 1/Label").Text(), "已到账  2   收起 \xE2\x88\x92");
    ASSERT_TRUE(Panel().Object().FindChild(list + "Group 1")->ActiveSelf());

    auto* group = Panel().Object().FindChild(list + "Group 1");
    ASSERT_EQ(group->ChildCount(), 2u);
    // Rows follow the order of the items, so "a" is child 0 and "b" is child 1; "b" cannot be
    // claimed and has no visible button.
    auto* rowB = group->Child(1).GetComponent<GiftRewardRowView>();
    EXPECT_EQ(rowB->ItemId(), "b");
    EXPECT_FALSE(rowB->ClaimButton()->Object().ActiveSelf());
    auto* rowA = group->Child(0).GetComponent<GiftRewardRowView>();
    _driver.Frame();  // lay out the list
    EXPECT_TRUE(_driver.Click(*rowA->ClaimButton()));
    EXPECT_EQ(Panel().Pending(), SettingsPanelView::PendingAction::Gift);
    EXPECT_EQ(Find<Engine::TextLabel>("Confirmation/Title").Text(), "领取礼包A？");
    EXPECT_EQ(Find<Engine::TextLabel>("Confirmation/Confirm/Label").Text(), "领取");
    _driver.Click(PanelButton("Confirmation/Confirm"));
    // The claim is raised by the confirmation, once, with the id of the row that was clicked.
    EXPECT_EQ(claims, (std::vector<std::string>{"a"}));

    // Without a gift tab and without room actions the fourth tab falls back to the first.
    Panel().PresentGift(false, false, "");
    Panel().SelectTab(3);
    EXPECT_EQ(Panel().SelectedTab(), 0);
    EXPECT_FALSE(PanelButton("Content/Tab 3").Object().ActiveSelf());
}

TEST_F(SettingsPanelTest, ASaveErrorWithoutATipViewGoesToTheStatusLine) {
    MakePresenter();
    _presenter->Open();
    std::optional<std::string> error = std::string("设置暂未保存，请稍后重试");
    _root->Release();  // no tip view any more (and the panel is closed)
    // Just the settings catalog is given this time, so no tip view can be created and the error
    // has to use the status line.
    _root->Initialize({SettingsViewTemplates::Catalog()});
    _presenter->Open();
    Panel().Present(_service->Current(), error, true);
    EXPECT_EQ(Find<Engine::TextLabel>("Content/Status").Text(), "设置暂未保存，请稍后重试");
    // Each Present clears the status line first and writes an error only when it differs from the
    // last one, which leaves the line empty here.
    Panel().Present(_service->Current(), error, true);  // the same error again: not repeated
    EXPECT_EQ(Find<Engine::TextLabel>("Content/Status").Text(), "");
}

TEST_F(SettingsPanelTest, TheSceneBindingTellsWhenTheApplicationIsPaused) {
    auto& binding = _engine.CreateObject("Settings").AddComponent<SettingsSceneBinding>();
    binding.SetRoot(_root);
    binding.SetShowLauncher(true);
    int suspensions = 0;
    auto onSuspended = binding.Suspended().Subscribe([&] { ++suspensions; });
    _engine.App().NotifyPause(true);
    _engine.App().NotifyPause(false);
    _engine.App().NotifyPause(true);
    // Pause, resume, pause: the resume in between does not count.
    EXPECT_EQ(suspensions, 2);
    EXPECT_THROW(SettingsPresenter(_root, nullptr, false, {}), Foundation::ArgumentNullError);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Settings
