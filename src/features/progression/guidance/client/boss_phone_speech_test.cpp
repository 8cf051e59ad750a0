/*
 * Drives the typewriter with hand-picked clock values, so each expected count can be worked out at
 * 65 ms per character, and checks the claw notice around its opening day.
 */
#include "features/progression/guidance/client/boss_phone_speech.hpp"

#include <gtest/gtest.h>

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

TEST(SpeechTypewriterTest, ANewLineShowsWhatWasSpokenAndLocalTimeTypesOnWithAPop) {
    SpeechTypewriter typewriter;
    const std::string line = "abcdefghijklmnopqrstuvwxyz";
    const auto first = typewriter.Present("intro:0", line, 650, 10.0);
    // 650 / 65 = 10 characters, with no local time added yet.
    EXPECT_EQ(first.Visible, 10);
    EXPECT_FALSE(first.Pop.has_value()) << "no sound for a line that arrives";
    // 130 ms later the host value is unchanged, so (650 + 130) / 65 = 12 comes from extrapolation
    // alone.
    const auto later = typewriter.Present("intro:0", line, 650, 10.13);
    EXPECT_EQ(later.Visible, 12);
    EXPECT_EQ(later.Pop, 0);
    // Two more characters within 0.12 s: no second pop.
    EXPECT_FALSE(typewriter.Present("intro:0", line, 650, 10.2).Pop.has_value());
    // Never more than 250 ms ahead of the last replicated value.
    EXPECT_EQ(typewriter.Present("intro:0", line, 650, 30.0).Visible, (650 + 250) / 65);
    // Never past the end of the text.
    EXPECT_EQ(typewriter.Present("intro:0", line, 60'000, 31.0).Visible, 26);
}

TEST(SpeechTypewriterTest, PunctuationPlaysNoPop) {
    SpeechTypewriter typewriter;
    const std::string line = "好的。";
    typewriter.Present("a:1", line, 130, 1.0);
    // A full second has passed, so the 0.12 s spacing cannot be what silences the third character;
    // it is the full stop "。".
    const auto last = typewriter.Present("a:1", line, 195, 2.0);
    EXPECT_EQ(last.Visible, 3);
    EXPECT_FALSE(last.Pop.has_value());
    EXPECT_EQ(FirstCharacters(line, 2), "好的");
    // Three characters in nine bytes.
    EXPECT_EQ(CharacterCount(line), 3);
}

TEST(ClawOpeningGateTextTest, TheNoticeNamesTheOpeningDay) {
    // Day 0 is treated as day 1, still before day 2.
    EXPECT_TRUE(ClawBarrierShown(0, 2));
    EXPECT_EQ(ClawOpeningNotice(0, 2), "经营完善中\n明日开放");
    EXPECT_EQ(ClawOpeningNotice(1, 4), "经营完善中\n第4天开放");
    EXPECT_FALSE(ClawBarrierShown(3, 2));
    // The barrier is gone on the opening day itself.
    EXPECT_FALSE(ClawBarrierShown(2, 2));
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
