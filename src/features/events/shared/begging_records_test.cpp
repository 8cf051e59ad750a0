/*
 * Pins the rules that host and clients must agree on for the begging stall: which sign texts are
 * accepted, how the preset deck deals, which snapshots are valid and how a bad save is refused.
 * The snapshot table starts from one valid snapshot and applies one edit per case. Each edited
 * snapshot also goes through the JSON writer and reader, which tests the record mappings together
 * with the validity checks.
 */
#include "features/events/shared/begging_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/events/shared/begging_signs.hpp"

namespace Quorvane::Pellowick::Features::Begging::Shared {
namespace {

namespace Json = ::Quorvane::Pellowick::Networking::Protocol::Mapping;

// "中" is one UTF-16 unit and three UTF-8 bytes.
std::string Han(std::size_t count) {
    // Because of this ratio the 49-unit case takes only 147 bytes, so it breaks the 48-unit limit
    // without reaching the 192-byte one.
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += "中";
    }
    return text;
}

TEST(BeggingSignTextTest, ValidityTable) {
    struct Case {
        const char* Name;
        std::string Text;
        bool Valid;
    };
    // The first case sits exactly on the limit: 15 + 1 + 15 + 1 + 16 = 48 units, line breaks
    // counted. The surrogate case holds the bytes that would encode U+D800, which UTF-8 forbids,
    // and the last case holds U+0085, a control character that takes two bytes.
    const std::vector<Case> cases = {
        {"48 units on 3 lines", Han(15) + "\n" + Han(15) + "\n" + Han(16), true},
        {"every preset", std::string(BeggingSignText::Lines[13]), true},
        {"emoji pair", "好运😀", true},
        {"49 units", Han(49), false},
        {"a fourth line", "a\nb\nc\nd", false},
        {"a tab", "a\tb", false},
        {"a carriage return", "a\r\nb", false},
        {"an opening angle bracket", "<b>", false},
        {"a closing angle bracket", "a>", false},
        {"a lone surrogate", "a\xED\xA0\x80", false},
        {"193 bytes", std::string(193, 'a'), false},
        {"empty", "", false},
        {"white space", " \n ", false},
        {"a control from C1", "a\xC2\x85", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BeggingSignText::Valid(c.Text), c.Valid) << c.Name;
    }
    for (const auto line : BeggingSignText::Lines) {
        EXPECT_TRUE(BeggingSignText::Valid(line)) << line;
    }
    // Default is whatever stands first in Lines, so this catches a reordering of the presets.
    EXPECT_EQ(BeggingSignText::Default, "本人创业失败\nv我50\n东山再起还你5万！");
}

TEST(BeggingSignPoolTest, DealsEachPresetOncePerDeckAndNeverRepeatsAcrossDecks) {
    BeggingSignPool zero(0);
    BeggingSignPool one(1);
    // Forty draws refill the deck at draws 17 and 33 as well as at the first, so later shuffles
    // are compared too.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(zero.Draw(""), one.Draw("")) << "seed 0 acts as seed 1";
    }
    for (const std::uint32_t seed : {1u, 7u, 12345u, 0xFFFFFFFFu}) {
        BeggingSignPool pool(seed);
        // Kept outside the deck loop so that the first draw of a deck is compared with the last
        // sign of the deck before.
        std::string previous;
        for (int deck = 0; deck < 6; ++deck) {
            std::set<std::string> seen;
            for (int i = 0; i < 16; ++i) {
                auto sign = pool.Draw(previous);
                if (i == 0) {
                    EXPECT_NE(sign, previous) << "a new deck does not begin with the sign just shown";
                }
                seen.insert(sign);
                previous = sign;
            }
            EXPECT_EQ(seen.size(), 16u) << "seed " << seed << ", deck " << deck;
        }
        // After 6 x 16 = 96 draws the deck is empty, so both objects must reshuffle here; equal
        // signs show that the copy took the generator state along.
        auto copy = pool.Copy();
        EXPECT_EQ(copy.Draw(previous), pool.Draw(previous));
    }
    BeggingSignPool pool(1);
    // From state 1: 1 ^ (1 << 13) = 8193, the right shift by 17 changes nothing, and 8193 ^ (8193
    // << 5) = 8193 ^ 262176 = 270369. A maximum of 0 returns the state unreduced.
    EXPECT_EQ(pool.Next(0), 270369u) << "xorshift32 from 1";
    EXPECT_EQ(pool.State(), 270369u);
}

// Revision 1 stays below the snapshot revision 3 that the tests use, and an empty owner gives a
// free stall.
BeggingState Seated(std::string stall = "stall.a", std::string owner = "p1") {
    BeggingState state;
    state.StallId = std::move(stall);
    state.Owner = std::move(owner);
    state.Revision = 1;
    return state;
}

TEST(BeggingRecordsTest, ValidityTable) {
    struct Case {
        const char* Name;
        std::function<void(BeggingSnapshot&)> Edit;
        bool Valid;
    };
    // The reaction's own stall id stays empty; the 1-cent donation case shows that a snapshot
    // accepts this.
    const auto reaction = [](BeggingOutcome outcome, std::int32_t cents, std::int32_t variant = 0) {
        return BeggingReaction{"", "walker.1", outcome, cents, variant};
    };
    const std::vector<Case> cases = {
        {"two stalls", [](BeggingSnapshot&) {}, true},
        {"four stalls", [](BeggingSnapshot& s) { s.Stalls.push_back(Seated("stall.c", "")); s.Stalls.push_back(Seated("stall.d", "")); }, true},
        {"five stalls",
         [](BeggingSnapshot& s) {
             // Two stalls are already there, so these make five. They have no owner, so the
             // one-player rule is not broken as well.
             for (const char* id : {"stall.c", "stall.d", "stall.e"}) {
                 s.Stalls.push_back(Seated(id, ""));
             }
         },
         false},
        {"a repeated stall id", [](BeggingSnapshot& s) { s.Stalls[1].StallId = "stall.a"; }, false},
        {"one player on two stalls", [](BeggingSnapshot& s) { s.Stalls[1].Owner = "p1"; }, false},
        {"a stall newer than the snapshot", [](BeggingSnapshot& s) { s.Stalls[0].Revision = 10; }, false},
        {"a free stall with a performance",
         [](BeggingSnapshot& s) { s.Stalls[1].Performances.push_back({1, "walker.1", false, 100, 50}); }, false},
        {"a seated stall with a performance",
         [](BeggingSnapshot& s) { s.Stalls[0].Performances.push_back({1, "walker.1", false, 100, 50}); }, true},
        {"two performances by one actor",
         [](BeggingSnapshot& s) {
             s.Stalls[0].Performances = {{1, "walker.1", false, 100, 50}, {2, "walker.1", true, 100, 0}};
         },
         false},
        {"sequence 0", [](BeggingSnapshot& s) { s.Stalls[0].Performances = {{0, "walker.1", false, 100, 50}}; }, false},
        {"60001 ms", [](BeggingSnapshot& s) { s.Stalls[0].Performances = {{1, "walker.1", false, 60001, 0}}; }, false},
        {"more left than the length", [](BeggingSnapshot& s) { s.Stalls[0].Performances = {{1, "w", false, 10, 11}}; }, false},
        {"donated 1 cent", [&](BeggingSnapshot& s) { s.Stalls[0].Reaction = reaction(BeggingOutcome::Donated, 1); }, true},
        {"donated 0 cents", [&](BeggingSnapshot& s) { s.Stalls[0].Reaction = reaction(BeggingOutcome::Donated, 0); }, false},
        {"mocked with 1 cent", [&](BeggingSnapshot& s) { s.Stalls[0].Reaction = reaction(BeggingOutcome::Mocked, 1); }, false},
        {"paid 10001 cents",
         [&](BeggingSnapshot& s) { s.Stalls[0].Reaction = reaction(BeggingOutcome::PaidAfterHit, 10001); }, false},
        {"variant 4", [&](BeggingSnapshot& s) { s.Stalls[0].Reaction = reaction(BeggingOutcome::Ignored, 0, 4); }, false},
        {"outcome none", [&](BeggingSnapshot& s) { s.Stalls[0].Reaction = reaction(BeggingOutcome::None, 0); }, false},
        {"negative money", [](BeggingSnapshot& s) { s.Stalls[0].ReceivedCents = -1; }, false},
        {"a bad sign", [](BeggingSnapshot& s) { s.Stalls[0].SignText = "<"; }, false},
        {"a blank owner", [](BeggingSnapshot& s) { s.Stalls[0].Owner = " "; }, false},
        {"a 129-byte stall id", [](BeggingSnapshot& s) { s.Stalls[0].StallId = std::string(129, 's'); }, false},
    };
    for (const auto& c : cases) {
        BeggingSnapshot snapshot{3, {Seated("stall.a", "p1"), Seated("stall.b", "")}};
        c.Edit(snapshot);
        EXPECT_EQ(snapshot.Valid(), c.Valid) << c.Name;
        // What the host writes, a client reads back unchanged.
        std::optional<BeggingSnapshot> read;
        // The round trip runs for the invalid cases too, so a successful TryRead says nothing
        // about validity: the reader restores the fields, and Valid has to be called separately.
        ASSERT_TRUE(Json::RecordJson::TryRead(Json::RecordJson::Write(snapshot), read)) << c.Name;
        EXPECT_EQ(read, snapshot) << c.Name;
    }
    const BeggingSnapshot snapshot{3, {Seated("stall.a"), Seated("stall.b", "")}};
    // Find returns a pointer into the snapshot's own vector, so it can dangle once Stalls is
    // changed or the snapshot is destroyed. Ids match case-sensitively.
    EXPECT_EQ(snapshot.Find("stall.b"), &snapshot.Stalls[1]);
    EXPECT_EQ(snapshot.Find("STALL.B"), nullptr);
    std::optional<BeggingState> nullOwner;
    EXPECT_FALSE(Json::RecordJson::TryRead(R"({"StallId":"s","Owner":null})", nullOwner)) << "an owner is never null";
}

TEST(BeggingRecordsTest, SaveValidation) {
    // Gives the message, or an empty string when Validate accepts the save; an exception of
    // another type escapes and fails the test.
    const auto error = [](const BeggingSave& save) {
        try {
            save.Validate();
            return std::string();
        } catch (const Foundation::ArgumentError& e) {
            return std::string(e.what());
        }
    };
    const auto sign = [](std::string id) { return BeggingSignSave{std::move(id), std::string(BeggingSignText::Lines[2])}; };
    EXPECT_EQ(error(BeggingSave{std::vector{sign("a"), sign("b"), sign("c"), sign("d")}}), "");
    EXPECT_EQ(error(BeggingSave{std::vector{sign("a"), sign("b"), sign("c"), sign("d"), sign("e")}}),
              "Invalid saved begging signs.");
    // A save without any list gives the same plural message as one with five signs, while a fault
    // in a single entry gives the singular one.
    EXPECT_EQ(error(BeggingSave{}), "Invalid saved begging signs.");
    EXPECT_EQ(error(BeggingSave{std::vector{sign("a"), sign("a")}}), "Invalid saved begging sign.");
    EXPECT_EQ(error(BeggingSave{std::vector{sign(" ")}}), "Invalid saved begging sign.");
    EXPECT_EQ(error(BeggingSave{std::vector{BeggingSignSave{"a", "a\tb"}}}), "Invalid saved begging sign.");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Begging::Shared
