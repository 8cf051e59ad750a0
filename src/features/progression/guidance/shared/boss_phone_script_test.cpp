/*
 * Tests the phone script along with the phone topics, rescue eligibility and phone state that
 * belong to the same feature. The cases call static functions or a local state directly, without a
 * server. Expected failures go through MessageOf, which turns a thrown error into its text so that
 * it can be compared like any other value.
 */
#include "features/progression/guidance/shared/boss_phone_script.hpp"

#include <gtest/gtest.h>

#include "core/foundation/errors.hpp"
#include "features/progression/guidance/shared/boss_phone_records.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Shared {
namespace {

// A normal return gives "(no error)", so a missing throw shows up as a text mismatch. An exception
// that is not a Foundation::Error passes through and fails the test by itself.
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Foundation::Error& error) {
        return error.Message();
    }
    return "(no error)";
}

TEST(BossPhoneScriptTest, LineDurationHasAFloorAndGrowsPerCodeUnit) {
    // Ten units come to 65 * 10 + 1,800 = 2,450 and are raised to the floor; forty come to 4,400.
    EXPECT_EQ(BossPhoneScript::LineDuration(std::string(10, 'a')), 3000);
    EXPECT_EQ(BossPhoneScript::LineDuration(std::string(40, 'a')), 4400);
    // Chinese characters count one code unit each, not their three UTF-8 bytes.
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "货";
    }
    EXPECT_EQ(BossPhoneScript::LineDuration(forty), 4400);
}

TEST(BossPhoneScriptTest, LinesFillTheDurationAndMultiplier) {
    const PhoneCall call{"rescue.3", {"rescue.first", "claw"}, 0, 0, false, false};
    const auto lines = BossPhoneScript::Lines(call, 300'000, 3, 1);
    // Three lines of "rescue.first" and two of "claw", so index 3 is the first claw line. It has
    // no placeholder and must equal the table's text.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1],
              "给你们一次乞讨时间，出去要饭，把本捞回来。接下来累计5分钟营业时间，乞讨收入变成原来的3倍。这次不收钱。");
    EXPECT_EQ(lines[3], BossPhoneScript::Topic("claw")[0]);
    const struct {
        std::int32_t Milliseconds;
        const char* Text;
    } minutes[] = {{90'000, "1.5"}, {100'000, "1.7"}, {120'000, "2"}, {300'000, "5"}};
    for (const auto& m : minutes) {
        EXPECT_EQ(BossPhoneScript::Minutes(m.Milliseconds), m.Text);
    }
    // "rescue." is only the start of known ids, so this also pins that lookup needs the full id.
    for (const char* unknown : {"rescue.", ""}) {
        EXPECT_EQ(MessageOf([&] { BossPhoneScript::Topic(unknown); }), "Unknown phone topic");
    }
}

TEST(BossPhoneTopicsTest, TitlesAndRescueCalls) {
    EXPECT_EQ(BossPhoneTopics::Title("board"), "经营黑板");
    EXPECT_EQ(BossPhoneTopics::Title("rescue.first"), "乞讨时间");
    EXPECT_EQ(BossPhoneTopics::Title("unknown"), "乞讨时间");
    EXPECT_TRUE(BossPhoneTopics::Rescue(PhoneCall{"x", {"intro", "rescue.again"}}));
    EXPECT_FALSE(BossPhoneTopics::Rescue(PhoneCall{"x", {"intro"}}));
    EXPECT_FALSE(BossPhoneTopics::Rescue(std::nullopt));
    // Ties the id list to the script: an id added to Ids without lines fails here, and the output
    // names it.
    for (const auto id : BossPhoneTopics::Ids) {
        EXPECT_NO_THROW(BossPhoneScript::Topic(id)) << id;
    }
}

TEST(RescueEligibilityTest, StrandedWhenEverythingTogetherCannotPayTheRestart) {
    EXPECT_FALSE(RescueEligibility::IsStranded(0, 0, 0, 0, 0, 0));
    // 100 is one short of 101; the next case adds that 1 and is no longer stranded.
    EXPECT_TRUE(RescueEligibility::IsStranded(100, 0, 0, 0, 0, 101));
    EXPECT_FALSE(RescueEligibility::IsStranded(100, 1, 0, 0, 0, 101));
    // INT64_MAX plus 1 and INT64_MIN minus 1 do not fit in 64 bits, so these two cases pin the
    // result at the extremes.
    EXPECT_FALSE(RescueEligibility::IsStranded(INT64_MAX, 1, 0, 0, 0, 101));
    EXPECT_FALSE(RescueEligibility::IsStranded(INT64_MIN, 0, 0, -1, 0, 101));
}

TEST(BossPhoneStateTest, ValidationRefusesBrokenStatesAndCalls) {
    BossPhoneState state;
    // Each broken state starts from a default one and changes a single field, so the refusal comes
    // from that field.
    state.RemainingMilliseconds = 1000;
    EXPECT_EQ(MessageOf([&] { state.Validate(); }), "Invalid boss phone state.");
    state = {};
    state.Introduced = {"intro", "intro"};
    EXPECT_EQ(MessageOf([&] { state.Validate(); }), "Invalid boss phone state.");
    state = {};
    state.Owner = "host";
    EXPECT_EQ(MessageOf([&] { state.Validate(); }), "Invalid boss phone state.");
    state = {};
    state.Active = PhoneCall{"intro", std::vector<std::string>(17, "intro")};
    EXPECT_EQ(MessageOf([&] { state.Validate(); }), "Invalid phone call.");
    // 129 is refused and 128 accepted with the rest of the call unchanged, which pins the highest
    // line index.
    state.Active = PhoneCall{"intro", {"intro"}, 129};
    EXPECT_EQ(MessageOf([&] { state.Validate(); }), "Invalid phone call.");
    state.Active->Line = 128;
    EXPECT_NO_THROW(state.Validate());
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Tutorial::Shared
