// The advert overlay over a started engine: it covers the game only while the driver presents and shows the
// frame it reads; the desktop driver pauses the engine's audio and slows its frame rate during a room advert.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/rewarded_ads/ui/ad_video_overlay.hpp"
#include "features/rewarded_ads/ui/desktop_rewarded_video.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "presentation/ui/ui_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {
namespace {

using F = Shared::IsolatedAdFlags;
using Integration::AdVideoFrame;
using Integration::IsolatedAdState;

// A request that shows until `Closed` is set; frames by token.
struct ScriptedProcess final : Integration::IIsolatedAdProcessApi, Integration::IAdVideoFrameSource {
    // Tests add flags while the video runs, and the next state read reports them.
    std::int32_t Flags = F::Started | F::Prepared | F::Loaded | F::Shown;
    // Records each token asked for, so a test can tell that the overlay read the driver's own
    // request.
    std::vector<std::int32_t> FramesRead;

    std::int32_t Start(const Integration::MediationSettings&) override { return 9; }
    // Echoes the token it was asked about and builds a new state each time, so the only thing that
    // varies between reads is Flags.
    std::optional<IsolatedAdState> ReadState(std::int32_t token) override {
        IsolatedAdState state;
        state.token = token;
        state.flags = Flags;
        state.childPid = 42;
        return state;
    }
    void Cancel(std::int32_t) override {}
    void Release(std::int32_t) override {}
    void Detach(std::int32_t) override {}
    // Always the same frame: 1200 of 3000 ms played, in pure red. The expected countdown, colour
    // and bar width below all follow from it.
    std::optional<AdVideoFrame> ReadFrame(std::int32_t token) override {
        FramesRead.push_back(token);
        return AdVideoFrame{token, 12, 1200, 3000, 0xff0000};
    }
};

class AdVideoOverlayTest : public Engine::Testing::EngineTest {
protected:
    // The root is given only the overlay's template, which is all these tests show.
    void SetUp() override {
        EngineTest::SetUp();
        _root = &Pellowick::Ui::Testing::RootWithViews(_engine, "Ads", {{AdVideoOverlayTemplate()}});
    }

    // The options read the fixture's clock through this, so they must not outlive the test. The
    // process is left for each test to supply.
    Integration::RewardedVideoOptions Options() {
        Integration::RewardedVideoOptions options;
        options.Settings = Integration::MediationSettings{1, "Pellowick", "k", 7, Integration::MediationPlacementKind::Test};
        options.Registration = {1, 100, 200};
        options.MonotonicSeconds = [this] { return _now; };
        return options;
    }
    // The clock moves 0.1 s after each tick, so the first tick still sees the time at which the
    // call began.
    void Tick(Integration::IRewardedVideo& video, int frames) {
        for (int i = 0; i < frames; ++i, _now += 0.1) {
            video.Tick();
        }
    }

    Pellowick::Ui::InGameUiRoot* _root = nullptr;
    double _now = 0.0;
};

// Covers an exact second, a part second, the last millisecond and time past the end: 1200 of 3000
// leaves 1800 ms, shown as 2, while 3500 of 3000 shows 0 and not a negative number.
TEST_F(AdVideoOverlayTest, CountdownRoundsUp) {
    const struct {
        std::int64_t elapsed, duration;
        const char* text;
    } cases[] = {{0, 3000, "广告剩余 3 秒"}, {1200, 3000, "广告剩余 2 秒"}, {2999, 3000, "广告剩余 1 秒"}, {3500, 3000, "广告剩余 0 秒"}};
    for (const auto& c : cases) {
        EXPECT_EQ(AdVideoOverlayView::CountdownText({1, 0, c.elapsed, c.duration, 0}), c.text);
    }
}

TEST_F(AdVideoOverlayTest, CoversTheGameOnlyWhileTheAdvertPresents) {
    auto process = std::make_shared<ScriptedProcess>();
    auto options = Options();
    options.ProcessApi = process;
    Integration::IsolatedMediationRewardedVideo video(std::move(options));
    auto& view = _root->Show<AdVideoOverlayView>();
    AdVideoOverlay overlay(view, video, *process);
    // Show opened the view, and this first update closes it again because nothing is presenting
    // yet.
    overlay.Update();
    EXPECT_FALSE(view.IsOpen());

    ASSERT_TRUE(video.Show({}, [](bool, const std::string&) {}));
    // A few ticks let the driver read the scripted state and reach presenting before the overlay
    // is updated.
    Tick(video, 3);
    ASSERT_TRUE(video.IsPresenting());
    overlay.Update();
    EXPECT_TRUE(view.IsOpen());
    EXPECT_EQ(process->FramesRead.back(), video.NativeToken());
    EXPECT_EQ(view.Parts().Countdown->Text(), "广告剩余 2 秒");
    EXPECT_EQ(view.Parts().Picture->Color(), Engine::Vec4(1.0f, 0.0f, 0.0f, 1.0f));
    // 1200 / 3000 is 0.4 of the 640-wide bar, so 256.
    EXPECT_FLOAT_EQ(view.Parts().Fill->Object().GetComponent<Engine::RectTransform>()->SizeDelta().x, 640.0f * 0.4f);

    // The flags are added to those already set, as the advert was shown before it closed.
    process->Flags |= F::Closed | F::Verified | F::Terminal;
    Tick(video, 2);
    overlay.Update();
    EXPECT_FALSE(view.IsOpen());
}

// Each case checks the values during the advert and after it, because a driver that slowed the
// engine without restoring it would leave the game silent and slow.
TEST_F(AdVideoOverlayTest, TheDesktopDriverPausesAudioAndSlowsTheFrameRateDuringARoomAdvert) {
    const struct {
        // Targets of 60, 30 and -1 all become 10 during the advert, and each must come back
        // exactly, -1 included.
        std::int32_t target;
        std::int32_t during;
    } cases[] = {{60, 10}, {-1, 10}, {30, 10}};
    for (const auto& c : cases) {
        _engine.Graphics().SetTargetFrameRate(c.target);
        // Resets the pause so that a case doesn't depend on the one before it.
        _engine.Audio().SetGlobalPause(false);
        auto process = std::make_shared<ScriptedProcess>();
        auto options = Options();
        // The slowed rate and paused audio are tested with a multiplayer room present, so the
        // option is set before the driver is built.
        options.HasMultiplayerRoom = true;
        auto video = RewardedVideoFactory::CreateDesktop(_engine, process, nullptr, std::move(options));
        ASSERT_TRUE(video->Show({}, [](bool, const std::string&) {}));
        Tick(*video, 3);
        ASSERT_TRUE(video->IsPresenting());
        EXPECT_TRUE(_engine.Audio().GlobalPause());
        EXPECT_EQ(_engine.Graphics().TargetFrameRate(), c.during) << c.target;
        process->Flags |= F::Closed | F::Verified | F::Terminal;
        Tick(*video, 2);
        EXPECT_FALSE(video->Busy());
        EXPECT_FALSE(_engine.Audio().GlobalPause());
        EXPECT_EQ(_engine.Graphics().TargetFrameRate(), c.target);
    }
}

// A target set by someone else while the interval is active wins: reading then gives 1 in place of
// the written 6, and writing 1 leaves 90 alone without bringing back the earlier 60.
TEST_F(AdVideoOverlayTest, AFrameRateChangedDuringTheAdvertIsKept) {
    _engine.Graphics().SetTargetFrameRate(60);
    GraphicsFrameInterval interval(_engine.Graphics(), 60.0);
    interval.Write(6);
    EXPECT_EQ(interval.Read(), 6);
    _engine.Graphics().SetTargetFrameRate(90);  // the player's settings
    EXPECT_EQ(interval.Read(), 1);
    interval.Write(1);
    EXPECT_EQ(_engine.Graphics().TargetFrameRate(), 90);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
