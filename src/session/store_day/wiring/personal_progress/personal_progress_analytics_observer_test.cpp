/*
 * Checks the analytics observer against two recording fronts, one that takes critical events and
 * one that gets plain Track calls. The facts come from one helper that derives the id from the
 * revision, so a new revision is enough to make a new key. The tests follow a fact through
 * renaming and hashing, the limited memory of keys, the summing of experience and the day count of
 * checkpoints.
 */
#include "session/store_day/wiring/personal_progress/personal_progress_analytics_observer.hpp"

#include <gtest/gtest.h>

#include "core/crypto/hashing.hpp"
#include "session/store_day/testing/recording_analytics_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Features::Personal::Shared::PersonalProgressFact;
using Testing::RecordingAnalytics;
using Testing::RecordingCriticalAnalytics;

// The actor matches the "me" the observers are built with, so a fact is accepted unless a test
// changes it. The defaults give revision 9 the source "labor" and the id "op-9".
PersonalProgressFact Fact(std::string kind, std::uint64_t revision, std::string source = "labor",
                          std::int64_t amount = 5) {
    PersonalProgressFact fact;
    fact.ActorPlayerId = "me";
    fact.Kind = std::move(kind);
    fact.Id = "op-" + std::to_string(revision);
    fact.Source = std::move(source);
    fact.ProfileRevision = revision;
    fact.Amount = amount;
    return fact;
}

// Stands for the caller's context; the tests read its fields back to show that they reach the sent
// event, or the summary in the case of experience.
const Analytics::AnalyticsFields Context{{"store_id", std::string("store-7")}, {"business_day", std::int32_t{3}}};

TEST(PersonalProgressAnalyticsTest, FactsAreRenamedAndSentCriticalOnce) {
    struct Case {
        const char* Kind;
        const char* Name;
        const char* Result;  // claw attempts only
    };
    const Case cases[] = {
        {"career_training", "career_training", ""},
        {"claw_coupon_refunded", "coupon_refunded", ""},
        {"claw_attempt_success", "claw_attempt_result", "success"},
        {"claw_attempt_missed", "claw_attempt_result", "missed"},
        {"claw_attempt_aborted", "claw_attempt_result", "aborted"},
    };
    for (const auto& c : cases) {
        // A new front and observer for each case keep the event count at one per case and let
        // every case use revision 9.
        auto front = std::make_shared<RecordingCriticalAnalytics>();
        // The fixed clock makes the event time a value that can be compared.
        PersonalProgressAnalyticsObserver observer(front, "me", [] { return std::int64_t{42}; });
        const auto fact = Fact(c.Kind, 9);
        observer.Observe(&fact, Context);
        // The same fact again, with the same key, must add no event.
        observer.Observe(&fact, Context);
        ASSERT_EQ(front->Events.size(), 1u) << c.Kind;
        const auto& event = front->Events[0];
        EXPECT_EQ(event.Name, c.Name);
        // The hash covers the fact's own kind: the event named coupon_refunded is still hashed
        // with claw_coupon_refunded.
        EXPECT_EQ(event.Id, Crypto::Sha256Hex(std::string_view("me:9:" + std::string(c.Kind) + ":op-9:labor")));
        EXPECT_EQ(event.Time, 42);
        EXPECT_EQ(event.Get<std::string>("store_id"), "store-7");
        EXPECT_EQ(event.Get<std::uint64_t>("progress_revision"), 9u);
        EXPECT_EQ(event.Get<std::int64_t>("amount"), 5);
        EXPECT_EQ(event.Get<std::string>("result"), c.Result);
        // The rarity is written in the claw attempt branch alone, so it must be present exactly
        // for the cases that have a result.
        EXPECT_EQ(event.Has("rarity"), !std::string_view(c.Result).empty());
    }
}

TEST(PersonalProgressAnalyticsTest, IgnoresOtherActorsAndForgetsKeysPastTheLast256) {
    auto front = std::make_shared<RecordingAnalytics>();
    PersonalProgressAnalyticsObserver observer(front, "me");
    // Shares revision, kind, id and source with the fact sent first below, so that one going out
    // also shows that an ignored fact leaves no key behind.
    auto other = Fact("career_training", 1);
    other.ActorPlayerId = "you";
    observer.Observe(&other, Context);
    observer.Observe(nullptr, Context);
    EXPECT_TRUE(front->Events.empty());

    const auto first = Fact("career_training", 1);
    observer.Observe(&first, Context);
    // Revision 1 and these 255 more fill the memory to exactly 256 keys, with nothing pushed out
    // yet.
    for (std::uint64_t r = 2; r <= 256; ++r) {
        const auto fact = Fact("career_training", r);
        observer.Observe(&fact, Context);
    }
    observer.Observe(&first, Context);  // still remembered
    EXPECT_EQ(front->Events.size(), 256u);
    EXPECT_FALSE(front->Events.back().Id.has_value());  // an ordinary front takes Track
    // The 257th key pushes out revision 1. This fact and the repeat of the first one then bring
    // the count from 256 to 258.
    const auto newer = Fact("career_training", 257);
    observer.Observe(&newer, Context);
    observer.Observe(&first, Context);  // forgotten: sent again
    EXPECT_EQ(front->Events.size(), 258u);
}

TEST(PersonalProgressAnalyticsTest, CareerExperienceIsSummedAndKeptUntilAccepted) {
    auto front = std::make_shared<RecordingAnalytics>();
    PersonalProgressAnalyticsObserver observer(front, "me");
    // "restock" and "checkout" both fall under "labor", which makes 10 + 5 = 15, while "duplicate"
    // keeps its own 7.
    const auto a = Fact("career_experience", 1, "restock", 10);
    const auto b = Fact("career_experience", 2, "duplicate", 7);
    const auto c = Fact("career_experience", 3, "checkout", 5);
    observer.Observe(&a, Context);
    observer.Observe(&b, Context);
    // The recorder still lists the two refused attempts, but the observer must keep both sums.
    front->Accept = false;
    observer.Flush();
    EXPECT_EQ(front->Events.size(), 2u);
    observer.Observe(&c, Context);
    front->Accept = true;
    // Removes the refused attempts, so that what follows counts the accepted flush alone.
    front->Events.clear();
    observer.Flush();
    ASSERT_EQ(front->Names(), (std::vector<std::string>{"career_experience_summary", "career_experience_summary"}));
    // The sums sit in a std::map, so they go out in alphabetical order of source.
    EXPECT_EQ(front->Events[0].Get<std::string>("source"), "duplicate");
    EXPECT_EQ(front->Events[0].Get<std::int64_t>("experience"), 7);
    EXPECT_EQ(front->Events[1].Get<std::string>("source"), "labor");
    EXPECT_EQ(front->Events[1].Get<std::int64_t>("experience"), 15);
    EXPECT_EQ(front->Events[1].Get<std::int32_t>("business_day"), 3);
    // Both entries were accepted and erased, so another flush has nothing to send.
    observer.Flush();
    EXPECT_EQ(front->Events.size(), 2u);
}

TEST(PersonalProgressAnalyticsTest, CheckpointCountsDaysSinceTheFirstVideo) {
    struct Case {
        std::int32_t FirstVideo;
        std::int32_t Date;
        std::optional<std::int32_t> Days;
    };
    // In the cases without a day count, 20240230 names a day that does not exist, and 0 and
    // 2024031 do not have eight digits.
    const Case cases[] = {
        {20240228, 20240301, 2},  // a leap day between
        {20240301, 20240228, 0},  // never negative
        {20240230, 20240301, std::nullopt},
        {0, 20240301, std::nullopt},
        {2024031, 20240301, std::nullopt},
    };
    for (const auto& c : cases) {
        auto front = std::make_shared<RecordingAnalytics>();
        PersonalProgressAnalyticsObserver observer(front, "me");
        auto fact = Fact("ad_progress_checkpoint", 1);
        fact.Date = c.Date;
        // The day count is worked out only for a fact that carries a checkpoint.
        fact.Checkpoint.emplace();
        fact.Checkpoint->FirstVideoDate = c.FirstVideo;
        // Shows that the other checkpoint fields are sent even when the first video date cannot be
        // read.
        fact.Checkpoint->Balance = 33;
        observer.Observe(&fact, Context);
        ASSERT_EQ(front->Events.size(), 1u);
        const auto& event = front->Events[0];
        EXPECT_EQ(event.Get<std::int64_t>("coupon_balance"), 33);
        EXPECT_EQ(event.Has("calendar_days_since_first_video"), c.Days.has_value()) << c.FirstVideo;
        if (c.Days) {
            EXPECT_EQ(event.Get<std::int32_t>("calendar_days_since_first_video"), *c.Days);
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
