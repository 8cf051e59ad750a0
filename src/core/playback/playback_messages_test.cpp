/*
 * Runs one table of accepted, rejected and error combinations against both dispatch result types,
 * and checks that a message keeps its own copy of the request.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/playback/audio_playback_message.hpp"
#include "core/playback/visual_effect_playback_message.hpp"

namespace Quorvane::Pellowick::Audio {
namespace {

template <class Result>
void ExpectAllAcceptedRule() {
    struct Case {
        std::vector<std::string> Accepted;
        std::vector<std::string> Rejected;
        std::string Error;
        bool AllAccepted;
    };
    const std::vector<Case> cases{
        {{"guest1"}, {}, "", true},
        {{}, {}, "", false},  // nobody accepted
        {{"guest1"}, {"guest2"}, "Partial", false},
        {{"guest1"}, {}, "No ready clients.", false},  // an error is never all accepted
        {{"guest1"}, {"guest2"}, "", false},           // a rejected target without an error
    };
    for (const auto& c : cases) {
        // Aggregate initialisation fills members by position, so both result types must keep the
        // order event id, accepted, rejected, error.
        const Result result{"e", c.Accepted, c.Rejected, c.Error};
        EXPECT_EQ(result.AllAccepted(), c.AllAccepted)
            << c.Accepted.size() << "/" << c.Rejected.size() << " " << c.Error;
    }
}

TEST(DispatchResults, AreAllAcceptedOnlyWithAcceptedTargetsNoRejectionAndNoError) {
    ExpectAllAcceptedRule<AudioDispatchResult>();
    ExpectAllAcceptedRule<VisualEffects::VisualEffectDispatchResult>();
}

TEST(PlaybackMessages, CarryAnIndependentCopyOfTheRequest) {
    auto request = AudioPlaybackRequest::Sfx2D("orders.placed", 0.7f);
    const AudioPlaybackMessage message{std::string(32, 'a'), 3, request};
    // Changed after the message was built; a message that referred to the request would now show
    // 0.1.
    request.Volume = 0.1f;
    EXPECT_FLOAT_EQ(message.Request.Volume, 0.7f);
    // Event ids also satisfy the sound id rule: 32 characters is under the limit of 64, and
    // lower-case hexadecimal digits are all allowed.
    EXPECT_TRUE(AudioPlaybackRequest::ValidId(message.EventId));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Audio
