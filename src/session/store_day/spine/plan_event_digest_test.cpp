/*
 * Checks the JSON member lookup on literal texts, then the decode counting of the digest, first
 * alone and then through the augmenter chain. The digest tests build plans from small economy
 * commits, read them through the digest and compare both record pointers and decode counts, since
 * a repeated decode would still give correct values. Reader stands in for a feature wiring, and
 * its flags choose whether it passes the plan on, extends it or fails. The chain test measures a
 * difference of the process-wide decode counter, because other digests in the same process add to
 * it too.
 */
#include "session/store_day/spine/plan_event_digest.hpp"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/economy/shared/economy_records.hpp"
#include "session/store_day/spine/plan_augmenter_chain.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {
namespace {

using Lookup = PayloadMember::Lookup;
using Plan = PlanEventDigest::Plan;
using Event = PlanEventDigest::Event;
using Features::Economy::Shared::EconomyCommitDto;
namespace RecordJson = Networking::Protocol::Mapping::RecordJson;

TEST(PlanEventDigestTest, AMemberIsFoundAsWrittenOrTheTextIsUnreadable) {
    struct Case {
        const char* Json;
        const char* Key;
        Lookup State;
        const char* Text;
    };
    // The first row puts a closing brace inside a string, so a scan that only counted braces would
    // end the value too early. A nested key is Absent at the outer level, while damage after the
    // wanted member still makes the lookup Unreadable: {"a":1,"b":} gives no answer for "a". An
    // escaped key is refused as well, since it could spell the same name as a plain one.
    const Case cases[] = {
        {R"({"a":1,"b":{"c":[1,"}",{"d":null}]},"e":"x\"y"})", "b", Lookup::Present, R"({"c":[1,"}",{"d":null}]})"},
        {R"({"a":1,"b":{"c":2},"e":"x\"y"})", "e", Lookup::Present, R"("x\"y")"},
        {R"( { "a" : -12 , "b" : true } )", "a", Lookup::Present, "-12"},
        {R"({"a":{"c":2}})", "c", Lookup::Absent, ""},
        {R"({})", "a", Lookup::Absent, ""},
        {R"({"a":1,"a":2})", "a", Lookup::Unreadable, ""},
        {R"({"\u0061":1})", "a", Lookup::Unreadable, ""},
        {R"({"a":1,"b":})", "a", Lookup::Unreadable, ""},
        {R"({"a":1} x)", "a", Lookup::Unreadable, ""},
        {R"({"a":1)", "a", Lookup::Unreadable, ""},
        {R"({"a":tru})", "a", Lookup::Unreadable, ""},
        {R"([1,2])", "a", Lookup::Unreadable, ""},
        {"", "a", Lookup::Unreadable, ""},
    };
    for (const auto& c : cases) {
        const auto member = FindMember(c.Json, c.Key);
        EXPECT_EQ(member.State, c.State) << c.Json;
        EXPECT_EQ(member.Text, c.Text) << c.Json;
    }
    // The brackets balance, so only the depth of 100 arrays inside the object can make this text
    // Unreadable.
    std::string deep(100, '[');
    deep += std::string(100, ']');
    EXPECT_EQ(FindMember(R"({"a":)" + deep + "}", "a").State, Lookup::Unreadable) << "nesting is bounded";

    const auto outer = FindMember(R"({"o":{"n":7,"s":"plain","t":"es\"c","f":false,"z":null}})", "o");
    EXPECT_EQ(FindMember(outer, "n").Integer(), 7);
    EXPECT_EQ(FindMember(outer, "s").PlainString(), "plain");
    EXPECT_EQ(FindMember(outer, "t").PlainString(), std::nullopt) << "an escaped string is read whole";
    EXPECT_EQ(FindMember(outer, "f").Boolean(), false);
    EXPECT_FALSE(FindMember(outer, "z").HasValue());
    // The missing member is Absent with empty text, and empty text is no object, so looking inside
    // it gives Unreadable and not Absent.
    EXPECT_EQ(FindMember(FindMember(outer, "missing"), "n").State, Lookup::Unreadable);

    static constexpr std::array<std::string_view, 3> Keys{"n", "f", "q"};
    std::array<PayloadMember, 3> found;
    ASSERT_TRUE(FindMembers(outer.Text, Keys, found));
    EXPECT_EQ(found[0].Text, "7");
    EXPECT_EQ(found[1].Text, "false");
    EXPECT_EQ(found[2].State, Lookup::Absent);
}

TEST(PlanEventDigestTest, NumbersAreWholeNumbersOnly) {
    const auto number = [](const char* text) { return FindMember(std::string(R"({"n":)") + text + "}", "n").Integer(); };
    EXPECT_EQ(number("0"), 0);
    EXPECT_EQ(number("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(number("-9223372036854775808"), INT64_MIN);
    // The first text is one above INT64_MAX and must not wrap. A lone "-" spoils the whole object,
    // while "1.0" and null are valid JSON but not whole numbers; Integer gives none either way.
    for (const char* refused : {"9223372036854775808", "1.0", "1e2", "\"1\"", "-", "null"}) {
        EXPECT_EQ(number(refused), std::nullopt) << refused;
    }
}

// The delta goes into the payload, so different deltas give events the digest can tell apart, and
// equal deltas give equal events.
Event Spend(std::int64_t delta) {
    EconomyCommitDto commit;
    commit.TransactionId = "t" + std::to_string(delta);
    commit.Delta = delta;
    return {1, 1, RecordJson::Write(commit)};
}

TEST(PlanEventDigestTest, AnEventOfTheEnteringPlanIsDecodedOnceForEveryCopyOfIt) {
    const Plan entering = Plan::Accept([] {}, {Spend(-5), Spend(7), {1, 1, "not json"}});
    PlanEventDigest events(entering);
    const Plan copy = entering;  // as a later augmenter receives it
    // Index 1 is read first, then again, then index 0. The search resumes after the last event
    // found, so the later two reads succeed only if it wraps round to the start.
    const auto* first = events.Read<EconomyCommitDto>(copy.Events()[1]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Delta, 7);
    EXPECT_EQ(events.Read<EconomyCommitDto>(entering.Events()[1]), first);
    EXPECT_EQ(events.Read<EconomyCommitDto>(copy.Events()[0])->Delta, -5);
    EXPECT_EQ(events.Read<EconomyCommitDto>(entering.Events()[2]), nullptr);
    EXPECT_EQ(events.Read<EconomyCommitDto>(copy.Events()[2]), nullptr);
    // Six reads touch three distinct events. The null result for the unreadable payload is kept
    // like a record, so its second read does not try again.
    EXPECT_EQ(events.Decodes(), 3u) << "each event once, the unreadable one too";

    const Event added = Spend(9);  // an event an earlier augmenter added
    EXPECT_EQ(events.Read<EconomyCommitDto>(added)->Delta, 9);
    EXPECT_EQ(events.Read<EconomyCommitDto>(added)->Delta, 9);
    // The added event matches nothing in the entering plan, so its two reads decode twice: 3 + 2 =
    // 5.
    EXPECT_EQ(events.Decodes(), 5u);
}

// An augmenter for the chain: reads the economy commits it is told to, appends an event when asked, raises when
// asked (as a projection).
class Reader final : public IStoreDayFeatureWiring {
public:
    StoreDayFeature Feature() const noexcept override { return StoreDayFeature::StockCosts; }
    bool AugmentsPlans() const noexcept override { return true; }
    bool IsProjection() const noexcept override { return Raises; }
    std::optional<Plan> Augment(const Plan& plan, PlanEventDigest& events) override {
        // Set before the raise below, so it records the plan size even for a failing reader.
        Seen = plan.Events().size();
        for (const auto& event : plan.Events()) {
            // The appended event has type 2 and is skipped here; reading it would add decodes to
            // the count the chain test expects.
            if (event.TypeId == 1) {
                (void)events.Read<EconomyCommitDto>(event);
            }
        }
        if (Raises) {
            throw std::runtime_error("ledger diverged");
        }
        if (!Appends) {
            return std::nullopt;
        }
        // The plan is const, so the events are copied and the new one goes last, which leaves the
        // entering events in their order for the digest's search.
        auto list = plan.Events();
        list.push_back({2, 1, "{}"});
        return Plan::Accept(plan.Commit(), std::move(list));
    }

    bool Appends = false;
    bool Raises = false;
    std::size_t Seen = 0;
};

TEST(PlanEventDigestTest, TheChainDecodesEachEventOnceAndPassesOnWhatEachAugmenterMade) {
    Reader first;
    Reader appending;
    appending.Appends = true;
    Reader raising;
    raising.Raises = true;
    Reader last;
    // The raising reader sits after the appending one, so the last reader shows whether the
    // extended plan survives the failure.
    std::vector<IStoreDayFeatureWiring*> chain{&first, &appending, &raising, &last};
    std::vector<std::string> failures;
    const Plan plan = Plan::Accept([] {}, {Spend(-5), Spend(7)});
    const auto before = PlanEventDigest::DecodesSoFar();
    const auto result = AugmentThroughChain(plan, chain, [&](IStoreDayFeatureWiring&, const std::exception& error) {
        failures.emplace_back(error.what());
    });
    // Four readers with two events each make eight reads, but one shared digest leaves two
    // decodes.
    EXPECT_EQ(PlanEventDigest::DecodesSoFar() - before, 2u) << "four readers, two events";
    EXPECT_EQ(failures, std::vector<std::string>{"ledger diverged"});
    EXPECT_EQ(last.Seen, 3u) << "the appended event goes on past the failed projection";
    ASSERT_EQ(result.Events().size(), 3u);
    EXPECT_EQ(result.Events().back().TypeId, 2);

    const auto unchanged = AugmentThroughChain(plan, std::vector<IStoreDayFeatureWiring*>{&first, &last}, {});
    EXPECT_EQ(unchanged.Events(), plan.Events());
    // The same address, not just equal events, shows that the commit was neither copied nor
    // wrapped when no reader changed the plan.
    EXPECT_EQ(&unchanged.Commit(), &plan.Commit()) << "the plan as it came";
}

}  // namespace
}  // namespace Quorvane::Pellowick::Session::StoreDay
