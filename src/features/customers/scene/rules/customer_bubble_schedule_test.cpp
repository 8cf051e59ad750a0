/*
 * Drives a CustomerBubbleSchedule against a scripted stage and checks which customer speaks, which
 * line, and when. A test feeds customer states in through Apply, where the second argument marks a
 * snapshot, then advances time with Tick; the schedule measures speakers through FakeStage and
 * calls back into it to show, hide, resume or place bubbles. FakeStage keeps the outcome per
 * speaker and logs the lines in the order they were said. An Apply by itself is followed by a Tick
 * before a test looks for a new line. The last test checks the phrase table alone, with no
 * schedule.
 */
#include "features/customers/scene/rules/customer_bubble_schedule.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/customers/scene/rules/customer_bubble_phrases.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {
namespace {

using Shared::CustomerEntityStateDto;
using Shared::CustomerFeedbackReason;

// A stage of speakers standing in plain view unless a test moves, hides or blocks them.
class FakeStage final : public ICustomerBubbleStage {
public:
    // One customer as the schedule sees it, and what the schedule did to it. The fields down to
    // Occluded are inputs a test may change between ticks; the rest are results written by the
    // stage's callbacks.
    struct Speaker {
        bool Present = true;
        float Distance = 4.0f;
        glm::vec3 Viewport{0.5f, 0.5f, 4.0f};
        glm::vec2 Screen{640.0f, 360.0f};
        glm::vec2 HalfSize{60.0f, 20.0f};
        bool Occluded = false;
        bool Showing = false;
        std::string Text;
        // Lies outside the 0 to 1 range that the fade test expects, so a bubble that was never
        // placed cannot pass for a faded one.
        float Visibility = -1.0f;
        // Counts calls of Show only, so a test can tell a line said again from a hidden bubble
        // that was resumed.
        int Shows = 0;
    };

    bool CanPresent() const override { return Present; }
    bool CameraActive() const override { return Active; }
    void Measure(std::string_view id, bool measurePoint, CustomerBubbleFrame& frame) override {
        auto& speaker = Of(id);
        frame.HasSpeaker = speaker.Present;
        frame.Distance = speaker.Distance;
        // The screen values are filled in only when asked for and when the speaker exists;
        // otherwise the frame keeps what the caller put there.
        if (measurePoint && speaker.Present) {
            frame.Viewport = speaker.Viewport;
            frame.Screen = speaker.Screen;
            frame.HalfSize = speaker.HalfSize;
        }
    }
    bool IsOccluded(std::string_view id, const CustomerBubbleFrame&) override { return Of(id).Occluded; }
    bool IsShowing(std::string_view id) const override {
        // Looks the id up without Of, which would insert a speaker and cannot be called from a
        // const method.
        const auto found = Speakers.find(std::string(id));
        return found != Speakers.end() && found->second.Showing;
    }
    void Show(std::string_view id, std::string_view text) override {
        auto& speaker = Of(id);
        speaker.Showing = true;
        speaker.Text = std::string(text);
        ++speaker.Shows;
        // Kept across speakers in the order of the calls, so a test can check who spoke first.
        // Reactions shown through ShowExternal land here too.
        Said.push_back(std::string(id) + ": " + std::string(text));
    }
    void Hide(std::string_view id) override { Of(id).Showing = false; }
    void Resume(std::string_view id) override { Of(id).Showing = true; }
    void Place(std::string_view id, const CustomerBubbleFrame&, float visibility) override {
        Of(id).Visibility = visibility;
    }
    // Drops a test's settings for this speaker along with the results; the next Of starts again
    // from the defaults.
    void Destroy(std::string_view id) override { Speakers.erase(std::string(id)); }

    // Creates a default speaker on first use, so a test can set a distance or a screen position
    // before the schedule has heard of the customer. Map references stay valid while other
    // speakers are added.
    Speaker& Of(std::string_view id) { return Speakers[std::string(id)]; }

    // Answers CanPresent for the whole stage, unlike Speaker::Present, which concerns one
    // customer.
    bool Present = true;
    bool Active = true;
    std::map<std::string, Speaker> Speakers;
    std::vector<std::string> Said;
};

// Builds the smallest state the schedule needs. The seed picks the first line and the product lets
// a test change a state while its feedback stays the same; hit fields keep their defaults until a
// test sets them.
CustomerEntityStateDto State(const std::string& id, CustomerFeedbackReason feedback, std::uint64_t seed = 0,
                             std::string product = "product.milk") {
    CustomerEntityStateDto state;
    state.EntityId = id;
    state.VisualSeed = seed;
    state.Feedback = feedback;
    state.ProductId = std::move(product);
    return state;
}

// Expected text by its place in the built-in table. The index is not checked, so it must be below
// the number of lines for that reason.
std::string Line(CustomerFeedbackReason reason, std::size_t index) {
    return std::string(CustomerBubblePhrases::Lines(reason)[index]);
}

class CustomerBubbleScheduleTest : public ::testing::Test {
protected:
    // Ticks in frames of `step` seconds for `seconds`.
    void Run(float seconds, float step = 0.1f) {
        // The slack keeps rounding in the summed `t` from adding a frame: Run(0.15f, 0.05f) ticks
        // at 0, 0.05 and 0.10, and a sum a hair under 0.15 does not start a fourth.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step) {
            schedule.Tick(step);
        }
    }

    // The stage and the provider are declared before the schedule that refers to them, so they are
    // built first and destroyed last.
    FakeStage stage;
    CustomerBubblePhraseProvider provider;
    // The callback reads `provider` at each call, so a test may set, replace or clear it after the
    // schedule exists. While it is unset the callback answers nullopt, which leaves the built-in
    // lines in use.
    CustomerBubbleSchedule schedule{stage,
                                    [this](std::string_view id, CustomerFeedbackReason reason, int hits,
                                           bool recovery) -> std::optional<std::vector<std::string>> {
                                        return provider ? provider(id, reason, hits, recovery) : std::nullopt;
                                    }};
};

TEST_F(CustomerBubbleScheduleTest, ACustomerFirstSeenInASnapshotStaysSilentUntilItsFeedbackChanges) {
    schedule.Apply(State("c1", CustomerFeedbackReason::NoCheckout), true);
    // Long enough to show that a standing reason such as NoCheckout does not start repeating from
    // a snapshot either.
    Run(30.0f);
    EXPECT_TRUE(stage.Said.empty()) << "neither the old complaint nor its repeat is replayed";

    // The feedback is the same but the product differs, and that alone counts as a change. The
    // line is number 0 because the silent snapshot did not move the rotation on.
    schedule.Apply(State("c1", CustomerFeedbackReason::NoCheckout, 0, "product.tea"), false);
    schedule.Tick(0.1f);
    ASSERT_EQ(stage.Said.size(), 1u);
    EXPECT_EQ(stage.Said[0], "c1: " + Line(CustomerFeedbackReason::NoCheckout, 0));
}

TEST_F(CustomerBubbleScheduleTest, AStandingComplaintRepeatsEveryCooldownCyclingThroughItsLinesFromTheSeed) {
    constexpr std::uint64_t Seed = 7;  // 7 mod 5: the third line first
    schedule.Apply(State("c1", CustomerFeedbackReason::Impatient, Seed), false);
    schedule.Tick(0.05f);
    ASSERT_EQ(stage.Said.size(), 1u);
    EXPECT_EQ(stage.Of("c1").Text, Line(CustomerFeedbackReason::Impatient, 2));
    float lastAt = schedule.Now();
    // Goes just past the 3.4 s of the first line, so the loop below starts with no bubble up and
    // the next Show is the first repeat.
    Run(CustomerBubbleSchedule::Duration + 0.1f);
    EXPECT_FALSE(stage.Of("c1").Showing) << "a line stays up 3.4 s";

    std::vector<std::string> lines{stage.Of("c1").Text};
    std::vector<float> gaps;
    // The limit of 800 frames, 80 s of schedule time, ends the loop if the repeats stop coming;
    // the size check after it then fails.
    for (int frames = 0; frames < 800 && lines.size() < 6; ++frames) {
        const auto before = stage.Of("c1").Shows;
        schedule.Tick(0.1f);
        // Watches the counter, not the text, so a repeat is noticed even if it brought the same
        // line again.
        if (stage.Of("c1").Shows != before) {
            lines.push_back(stage.Of("c1").Text);
            gaps.push_back(schedule.Now() - lastAt);
            lastAt = schedule.Now();
        }
    }
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Starting from 2 and wrapping at five lines, the expected order is 2, 3, 4, 0, 1, 2.
        EXPECT_EQ(lines[i], Line(CustomerFeedbackReason::Impatient, (2 + i) % 5)) << i;
    }
    for (const float gap : gaps) {
        // Gaps run from the start of one line to the start of the next. A repeat can only begin on
        // a tick, so it may be off by one 0.1 s frame, with a little more for rounding.
        EXPECT_NEAR(gap, CustomerBubbleSchedule::Cooldown, 0.11f);
    }
}

TEST_F(CustomerBubbleScheduleTest, AHitReplacesAShownComplaintAtOnceButAComplaintNeverReplacesAShownHit) {
    schedule.Apply(State("c1", CustomerFeedbackReason::OutOfStock), false);
    schedule.Tick(0.1f);
    ASSERT_EQ(stage.Of("c1").Text, Line(CustomerFeedbackReason::OutOfStock, 0));

    // A hit is told by its raised HitSequence as well as by the Attacked feedback. Attacked ranks
    // 3 against 1 for OutOfStock, which is why it may cut the complaint short.
    auto hit = State("c1", CustomerFeedbackReason::Attacked);
    hit.HitSequence = 1;
    hit.IsInterrupted = true;
    schedule.Apply(hit, false);
    schedule.Tick(0.1f);
    // One rotation counter per speaker: the second line spoken is the hit's second line.
    EXPECT_EQ(stage.Of("c1").Text, Line(CustomerFeedbackReason::Attacked, 1)) << "replaced in the next frame";
    EXPECT_EQ(schedule.Find("c1")->HitCount, 1);

    // The complaint arrives while the hit line is up and has to wait. The hit was said at about
    // 0.2 s and lasts 3.4 s, so it still stands after the first Run, at 2.2 s, and is over before
    // the second ends at 4.2 s.
    schedule.Apply(State("c1", CustomerFeedbackReason::OutOfStock, 0, "product.tea"), false);
    Run(2.0f);
    EXPECT_EQ(stage.Of("c1").Text, Line(CustomerFeedbackReason::Attacked, 1)) << "the hit line stays up";
    Run(2.0f);
    EXPECT_EQ(stage.Of("c1").Text, Line(CustomerFeedbackReason::OutOfStock, 2)) << "the complaint follows it";

    // A second hit, with the same feedback, replaces the shown hit line with the next one.
    hit.HitSequence = 2;
    schedule.Apply(hit, false);
    schedule.Tick(0.1f);
    // The shared rotation has now given index 0 to the complaint, 1 to the hit, 2 to the complaint
    // and 3 to this hit.
    EXPECT_EQ(stage.Of("c1").Text, Line(CustomerFeedbackReason::Attacked, 3));
    EXPECT_EQ(schedule.Find("c1")->HitCount, 2);
}

TEST_F(CustomerBubbleScheduleTest, OfTwoNeighboursWithTheSameComplaintTheNearerSpeaksAndTheOtherSaysSomethingElse) {
    stage.Of("far").Distance = 6.0f;
    // 260 pixels from the other speaker's 640, while two half widths add up to 120, so the bubbles
    // do not overlap and both may speak in one frame.
    stage.Of("far").Screen = {900.0f, 360.0f};
    stage.Of("near").Distance = 3.0f;
    // The farther customer is applied first, so the order checked below comes from distance and
    // not from arrival.
    schedule.Apply(State("far", CustomerFeedbackReason::OutOfStock), false);
    schedule.Apply(State("near", CustomerFeedbackReason::OutOfStock), false);
    schedule.Tick(0.1f);
    ASSERT_EQ(stage.Said.size(), 2u);
    EXPECT_EQ(stage.Said[0], "near: " + Line(CustomerFeedbackReason::OutOfStock, 0));
    EXPECT_EQ(stage.Said[1], "far: " + Line(CustomerFeedbackReason::OutOfStock, 1)) << "no phrase twice on screen";

    // Overlapping on screen, the farther one waits until the nearer bubble is gone.
    schedule.Apply(State("near", CustomerFeedbackReason::PriceRejected), false);
    schedule.Apply(State("far", CustomerFeedbackReason::PriceRejected), false);
    // Leaves room for two lines of 3.4 s one after the other, so old bubbles do not disturb the
    // overlap check. The log is cleared only afterwards.
    Run(7.0f);
    stage.Said.clear();
    // An offset of 30 by 10 pixels is well inside the 120 by 40 at which two bubbles of this size
    // stop touching.
    stage.Of("far").Screen = stage.Of("near").Screen + glm::vec2(30.0f, 10.0f);
    schedule.Apply(State("near", CustomerFeedbackReason::BudgetInsufficient), false);
    schedule.Apply(State("far", CustomerFeedbackReason::BudgetInsufficient), false);
    schedule.Tick(0.1f);
    ASSERT_EQ(stage.Said.size(), 1u);
    // rfind with position 0 matches only at the start, so this checks who spoke and leaves the
    // choice of line open.
    EXPECT_EQ(stage.Said[0].rfind("near: ", 0), 0u);
    Run(CustomerBubbleSchedule::Duration + 0.2f);
    ASSERT_EQ(stage.Said.size(), 2u);
    EXPECT_EQ(stage.Said[1].rfind("far: ", 0), 0u);
}

TEST_F(CustomerBubbleScheduleTest, ABubbleBlockedBrieflyStaysAndOneBlockedLongerHidesUntilItIsSeenAgain) {
    schedule.Apply(State("c1", CustomerFeedbackReason::OutOfStock), false);
    schedule.Tick(0.05f);
    ASSERT_TRUE(stage.Of("c1").Showing);
    stage.Of("c1").Occluded = true;
    // Three frames make 0.15 s of blocking; the two frames of the next Run bring it to 0.25 s,
    // past the grace. The short step is needed to land on both sides of 0.2 s.
    Run(0.15f, 0.05f);
    EXPECT_TRUE(stage.Of("c1").Showing) << "within the 0.2 s grace";
    Run(0.1f, 0.05f);
    EXPECT_FALSE(stage.Of("c1").Showing);
    stage.Of("c1").Occluded = false;
    schedule.Tick(0.05f);
    EXPECT_TRUE(stage.Of("c1").Showing) << "resumed before its 3.4 s are over";
    EXPECT_EQ(stage.Of("c1").Shows, 1) << "resumed, not said again";
    // About 0.3 s of the line had gone by when it resumed, so a full Duration more runs past its
    // end. Being hidden does not lengthen a line.
    Run(CustomerBubbleSchedule::Duration);
    EXPECT_FALSE(stage.Of("c1").Showing);
}

TEST_F(CustomerBubbleScheduleTest, BubblesFadeWithDistanceAndVanishAtThirteenMetres) {
    struct Case {
        float Distance;
        bool Shown;
        float Visibility;
    };
    // Full up to 7 m, then falling in a straight line to 13 m, as (13 - distance) / 6: 10 m gives
    // 3 / 6 = 0.5 and 12.4 m gives 0.6 / 6 = 0.1. At exactly 13 m the bubble is already gone.
    for (const Case c : {Case{3.0f, true, 1.0f}, Case{7.0f, true, 1.0f}, Case{10.0f, true, 0.5f},
                         Case{12.4f, true, 0.1f}, Case{13.0f, false, 0.0f}, Case{20.0f, false, 0.0f}}) {
        SCOPED_TRACE(c.Distance);
        const std::string id = "c" + std::to_string(static_cast<int>(c.Distance * 10));
        stage.Of(id).Distance = c.Distance;
        // Spreads the speakers across the screen, since bubbles from earlier cases are still up
        // and an overlap would hold the next one back. The four that show also fit within the five
        // DirtyStore lines, so none lacks an unused phrase.
        stage.Of(id).Screen = {c.Distance * 100.0f, 100.0f};
        schedule.Apply(State(id, CustomerFeedbackReason::DirtyStore), false);
        schedule.Tick(0.05f);
        EXPECT_EQ(stage.Of(id).Showing, c.Shown);
        if (c.Shown) {
            EXPECT_NEAR(stage.Of(id).Visibility, c.Visibility, 1e-4f);
        }
    }
}

TEST_F(CustomerBubbleScheduleTest, FeedbackDuringAnExternalReactionIsRecordedButNotSpoken) {
    // Shown at once, without a Tick; the text is checked on the very next line.
    schedule.ShowExternal("c1", "谢谢你的传单！");
    EXPECT_EQ(stage.Of("c1").Text, "谢谢你的传单！");
    schedule.Apply(State("c1", CustomerFeedbackReason::OutOfStock), false);
    // The complaint is not held back for later: five seconds on, it still has not been said. Only
    // a further change, Unpriced below, makes the customer speak again.
    Run(5.0f);
    EXPECT_EQ(stage.Said.size(), 1u) << "only the reaction was said";
    schedule.Apply(State("c1", CustomerFeedbackReason::OutOfStock), false);
    Run(1.0f);
    EXPECT_EQ(stage.Said.size(), 1u) << "the same feedback is no change";
    schedule.Apply(State("c1", CustomerFeedbackReason::Unpriced), false);
    schedule.Tick(0.1f);
    EXPECT_EQ(stage.Said.size(), 2u);
}

TEST_F(CustomerBubbleScheduleTest, WithoutAnActiveCameraEveryBubbleIsHiddenWhileTheClockRuns) {
    schedule.Apply(State("c1", CustomerFeedbackReason::OutOfStock), false);
    schedule.Tick(0.1f);
    ASSERT_TRUE(stage.Of("c1").Showing);
    stage.Active = false;
    // Time still counts while nothing is drawn. The line began at 0.1 s and so ends at 3.5 s: it
    // is back at 1.2 s when the camera returns, and over at 4.2 s after the last tick.
    schedule.Tick(1.0f);
    EXPECT_FALSE(stage.Of("c1").Showing);
    EXPECT_FLOAT_EQ(schedule.Now(), 1.1f);
    stage.Active = true;
    schedule.Tick(0.1f);
    EXPECT_TRUE(stage.Of("c1").Showing) << "still within its 3.4 s";
    schedule.Tick(3.0f);
    EXPECT_FALSE(stage.Of("c1").Showing);
}

TEST_F(CustomerBubbleScheduleTest, ThemedLinesComeFromTheProviderAndRecoveryLinesFollowAHit) {
    // Answers recoveries first, then OutOfStock. Any other reason gets nullopt, so the Attacked
    // line below comes from the built-in phrases.
    provider = [](std::string_view, CustomerFeedbackReason reason, int hits,
                  bool recovery) -> std::optional<std::vector<std::string>> {
        if (recovery) {
            return std::vector<std::string>{"南瓜头不疼了。 " + std::to_string(hits)};
        }
        if (reason == CustomerFeedbackReason::OutOfStock) {
            return std::vector<std::string>{"南瓜没货了！"};
        }
        return std::nullopt;
    };
    schedule.Apply(State("c1", CustomerFeedbackReason::OutOfStock), false);
    schedule.Tick(0.1f);
    EXPECT_EQ(stage.Of("c1").Text, "南瓜没货了！");
    EXPECT_TRUE(schedule.Find("c1")->DisplayThemed);
    // Takes down the themed line well before its 3.4 s are over, and the complaint is not said
    // again in built-in words on the next tick.
    schedule.InvalidateThemed(std::nullopt);
    schedule.Tick(0.1f);
    EXPECT_FALSE(stage.Of("c1").Showing) << "the theme changed: its line goes";

    auto hit = State("c1", CustomerFeedbackReason::Attacked);
    hit.HitSequence = 4;
    hit.IsInterrupted = true;
    schedule.Apply(hit, false);
    // Lets the hit line run out, so that the recovery line has no shown bubble to wait for.
    Run(4.0f);
    auto up = hit;
    // Recovery is the interruption ending: feedback and HitSequence stay those of the hit, and
    // this flag alone differs.
    up.IsInterrupted = false;
    schedule.Apply(up, false);
    schedule.Tick(0.1f);
    // The number is the count of hits the schedule has seen, 1, not the HitSequence of 4 that the
    // state carried.
    EXPECT_EQ(stage.Of("c1").Text, "南瓜头不疼了。 1");

    // Without provider lines a recovery says nothing.
    provider = nullptr;
    hit.HitSequence = 5;
    schedule.Apply(hit, false);
    Run(4.0f);
    // Taken after the hit has been spoken, so the comparison below covers the recovery alone.
    const auto said = stage.Said.size();
    // Keeps the sequence equal to the hit just applied; a different number could be taken for
    // another hit.
    up.HitSequence = 5;
    schedule.Apply(up, false);
    Run(1.0f);
    EXPECT_EQ(stage.Said.size(), said);
}

TEST(CustomerBubblePhrasesTest, ReasonsRankAndRepeatAsTheirTableSays) {
    struct Case {
        CustomerFeedbackReason Reason;
        int Priority;
        bool Standing;
        std::size_t Lines;
    };
    // Priority decides who may interrupt, standing reasons repeat, and Lines is the length of the
    // rotation. The last case passes a bare number and expects middle priority, no repeats and no
    // lines, where None gets priority 0.
    for (const Case c :
         {Case{CustomerFeedbackReason::None, 0, false, 0}, Case{CustomerFeedbackReason::OutOfStock, 1, false, 5},
          Case{CustomerFeedbackReason::Impatient, 1, true, 5},
          Case{CustomerFeedbackReason::UnstaffedCheckout, 1, true, 5},
          Case{CustomerFeedbackReason::NoCheckout, 1, true, 5},
          Case{CustomerFeedbackReason::PurchaseCompleted, 0, false, 5},
          Case{CustomerFeedbackReason::EmptyHanded, 0, false, 5}, Case{CustomerFeedbackReason::Attacked, 3, false, 9},
          Case{CustomerFeedbackReason::DirtyStore, 2, false, 5}, Case{CustomerFeedbackReason::ThiefCaught, 3, false, 5},
          Case{CustomerFeedbackReason::ThiefFleeing, 2, false, 5},
          Case{static_cast<CustomerFeedbackReason>(15), 1, false, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.Reason));
        EXPECT_EQ(CustomerBubblePhrases::Priority(c.Reason), c.Priority);
        EXPECT_EQ(CustomerBubblePhrases::IsStanding(c.Reason), c.Standing);
        EXPECT_EQ(CustomerBubblePhrases::Lines(c.Reason).size(), c.Lines);
    }
    // A tag at the end goes together with the space before it; in the next case a tag in the
    // middle closes up without leaving a gap.
    EXPECT_EQ(CustomerBubblePhrases::WithoutIcons("想买的商品没货了。 <sprite=3>"), "想买的商品没货了。");
    EXPECT_EQ(CustomerBubblePhrases::WithoutIcons("啊！<sprite=0>好爽！"), "啊！好爽！");
    // Pins the total, so adding or removing a text has to be matched here.
    EXPECT_EQ(CustomerBubblePhrases::FontTexts().size(), 74u);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Customers::Client
