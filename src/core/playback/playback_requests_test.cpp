/*
 * Checks the id rule and the validation of sound and visual-effect requests. Both validation
 * tables work the same way: each case gets a fresh valid request, applies one change and compares
 * IsValid with the expected result, so a refusal can be traced to that change. The case name is
 * printed on a mismatch, as the loop carries on through the remaining cases.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "core/playback/audio_playback_request.hpp"
#include "core/playback/visual_effect_playback_request.hpp"

namespace Quorvane::Pellowick::Audio {
namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(PlaybackIds, FollowTheIdRule) {
    EXPECT_TRUE(AudioPlaybackRequest::ValidId("orders.delivered"));
    EXPECT_TRUE(AudioPlaybackRequest::ValidId("a-b_c.9"));
    // These two lengths sit on either side of the 64-character limit.
    EXPECT_TRUE(AudioPlaybackRequest::ValidId(std::string(64, 'x')));
    EXPECT_FALSE(AudioPlaybackRequest::ValidId(std::string(65, 'x')));
    EXPECT_FALSE(AudioPlaybackRequest::ValidId(""));
    EXPECT_FALSE(AudioPlaybackRequest::ValidId("Ui.click"));
    EXPECT_FALSE(AudioPlaybackRequest::ValidId("ui click"));
    EXPECT_FALSE(AudioPlaybackRequest::ValidId("ui/click"));
    // Goes through the other request type to show that it refuses upper case in the same way.
    EXPECT_FALSE(VisualEffects::VisualEffectPlaybackRequest::ValidId("Cleaning.puff"));
    EXPECT_TRUE(VisualEffects::VisualEffectPlaybackRequest::ValidId("cleaning.litter-cleaned"));
}

struct AudioCase {
    const char* Name;
    std::function<void(AudioPlaybackRequest&)> Change;
    bool Valid;
};

TEST(AudioPlaybackRequest, ValidationTable) {
    // Many cases sit at or just past a limit. 4 is the first value after StopMusic. The default
    // MaxDistance is 25, so a MinDistance of 25 passes and 26 fails. The 3D loop case keeps its id
    // and changes the operation along with Loop, since only Music may loop.
    const AudioCase cases[] = {
        {"defaults with an id", [](auto&) {}, true},
        {"sfx2d without id", [](auto& r) { r.SoundId.clear(); }, false},
        {"stop music without id", [](auto& r) { r = AudioPlaybackRequest::StopMusic(); }, true},
        {"undefined operation", [](auto& r) { r.Operation = static_cast<AudioOperation>(4); }, false},
        {"music loop", [](auto& r) { r = AudioPlaybackRequest::Music("music.store", true, 0.6f); }, true},
        {"sfx3d loop", [](auto& r) { r.Operation = AudioOperation::Sfx3D; r.Loop = true; }, false},
        {"volume 0", [](auto& r) { r.Volume = 0.0f; }, true},
        {"volume 1.01", [](auto& r) { r.Volume = 1.01f; }, false},
        {"volume NaN", [](auto& r) { r.Volume = NaN; }, false},
        {"x 100000", [](auto& r) { r.X = 100'000.0f; }, true},
        {"z -100001", [](auto& r) { r.Z = -100'001.0f; }, false},
        {"y NaN", [](auto& r) { r.Y = NaN; }, false},
        {"min 0.005", [](auto& r) { r.MinDistance = 0.005f; }, false},
        {"min equals max", [](auto& r) { r.MinDistance = 25.0f; }, true},
        {"min above max", [](auto& r) { r.MinDistance = 26.0f; }, false},
        {"max 10001", [](auto& r) { r.MaxDistance = 10'001.0f; }, false},
        {"max infinite", [](auto& r) { r.MaxDistance = std::numeric_limits<float>::infinity(); }, false},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so no change carries over to the next.
        auto request = AudioPlaybackRequest::Sfx2D("ui.click", 0.45f);
        c.Change(request);
        EXPECT_EQ(request.IsValid(), c.Valid) << c.Name;
    }
}

TEST(AudioPlaybackRequest, FactoriesSetTheirFields) {
    // Volume and both distances differ from their defaults of 1, 1 and 25, so an argument the
    // factory dropped would show up below.
    const auto request = AudioPlaybackRequest::Sfx3D("combat.impact", 1, 2, 3, 0.5f, 2, 30);
    EXPECT_EQ(request.Operation, AudioOperation::Sfx3D);
    EXPECT_EQ(request.SoundId, "combat.impact");
    EXPECT_EQ(request.X, 1.0f);
    EXPECT_EQ(request.Z, 3.0f);
    EXPECT_EQ(request.Volume, 0.5f);
    EXPECT_EQ(request.MinDistance, 2.0f);
    EXPECT_EQ(request.MaxDistance, 30.0f);
    EXPECT_FALSE(request.Loop);
    EXPECT_TRUE(request.IsValid());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Audio

namespace Quorvane::Pellowick::VisualEffects {
namespace {

TEST(VisualEffectPlaybackRequest, ValidationTable) {
    struct Case {
        const char* Name;
        std::function<void(VisualEffectPlaybackRequest&)> Change;
        bool Valid;
    };
    // The rotation cases turn on the squared length. W = 0 gives 0, below the minimum of 0.000001;
    // W = 2 gives 4 and passes, as no unit length is required. 1e20 is finite, but its square,
    // 1e40, overflows float to infinity. A NaN component makes the whole sum NaN.
    const Case cases[] = {
        {"identity", [](auto&) {}, true},
        {"zero rotation", [](auto& r) { r.RotationW = 0.0f; }, false},
        {"unnormalised rotation", [](auto& r) { r.RotationW = 2.0f; }, true},
        {"rotation overflowing", [](auto& r) { r.RotationX = 1e20f; }, false},
        {"rotation NaN", [](auto& r) { r.RotationY = std::nanf(""); }, false},
        {"no id", [](auto& r) { r.EffectId.clear(); }, false},
        {"upper-case id", [](auto& r) { r.EffectId = "Inventory.trash"; }, false},
        {"position out of range", [](auto& r) { r.X = 100'001.0f; }, false},
    };
    for (const auto& c : cases) {
        VisualEffectPlaybackRequest request;
        // The default pose is already valid, at the origin with the identity rotation, so an id is
        // all the request needs to pass.
        request.EffectId = "inventory.trash-disposal";
        c.Change(request);
        EXPECT_EQ(request.IsValid(), c.Valid) << c.Name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::VisualEffects
