/*
 * Pins the JSON text of the flyer records and the limits that FlyerWire puts on ids, states and
 * rules. SampleState supplies one valid state with every member set; the round trip writes and
 * rereads it, and the invariant table changes a fresh one per case. Read and Refuses wrap the same
 * TryRead call for the accepted and the refused side. Parsing and validity are separate steps: the
 * JSON tests do not ask whether a state is valid, and the wire tests build their values in code.
 */
#include "features/flyers/shared/flyer_records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "features/flyers/shared/flyer_json.hpp"
#include "features/flyers/shared/flyer_wire.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Flyers::Shared {
namespace {

FlyerState SampleState() {
    FlyerState state;
    state.Revision = 7;
    state.Day = 3;
    // Used 4 plus 23 held makes 27 outstanding, and the two offered ids stay within Used, so the
    // sample passes the state check.
    state.Used = 4;
    // The map sorts its keys, so the text shows p1 before p2, whereas the Offered vector keeps
    // ped-9 before ped-1.
    state.Held = {{"p2", 3}, {"p1", 20}};
    state.Offered = {"ped-9", "ped-1"};
    state.Actor = "p1";
    state.Target = "ped-1";
    state.Recruited = true;
    state.FromRack = true;
    state.RackRecipients = std::vector<std::string>{"ped-1"};
    return state;
}

template <class T>
std::optional<T> Read(const std::string& text, std::string* error = nullptr) {
    std::optional<T> record;
    // A failed read is recorded together with its text but does not stop the test; the caller gets
    // whatever TryRead left in the optional.
    EXPECT_TRUE(FlyerJson::TryRead(text, record, error)) << text;
    return record;
}

template <class T>
bool Refuses(const std::string& text) {
    std::optional<T> record;
    std::string error;
    const bool read = FlyerJson::TryRead(text, record, &error);
    // A refusal counts only when three signs agree: false returned, no record left behind and an
    // error text given.
    return !read && !record && !error.empty();
}

TEST(FlyerRecordsTest, WriteUsesTheListedNamesInOrderAndReadsBack) {
    const auto state = SampleState();
    const auto text = FlyerJson::Write(state);
    EXPECT_EQ(text,
              R"({"Revision":7,"Day":3,"Used":4,"Held":{"p1":20,"p2":3},"Offered":["ped-9","ped-1"],)"
              R"("Actor":"p1","Target":"ped-1","Recruited":true,"FromRack":true,"RackRecipients":["ped-1"]})");
    // An empty optional never equals a value, so this comparison also fails when nothing was read.
    EXPECT_EQ(Read<FlyerState>(text), state);

    // A default state still writes every member: empty containers as {} and [], the unset
    // recipients as null.
    const auto fresh = FlyerJson::Write(FlyerState{});
    EXPECT_EQ(fresh, R"({"Revision":0,"Day":0,"Used":0,"Held":{},"Offered":[],"Actor":"","Target":"",)"
                     R"("Recruited":false,"FromRack":false,"RackRecipients":null})");
    EXPECT_EQ(Read<FlyerState>(fresh), FlyerState{});

    const FlyerRequest give{FlyerAction::Give, 12, "ped-1"};
    EXPECT_EQ(FlyerJson::Write(give), R"({"Action":1,"Revision":12,"PedestrianId":"ped-1"})");
    EXPECT_EQ(Read<FlyerRequest>(FlyerJson::Write(give)), give);
    // An unset id is written as null, and a text that leaves the member out reads back as the same
    // record.
    const FlyerRequest take{FlyerAction::Take, 0, std::nullopt};
    EXPECT_EQ(FlyerJson::Write(take), R"({"Action":0,"Revision":0,"PedestrianId":null})");
    EXPECT_EQ(Read<FlyerRequest>(R"({"Action":0,"Revision":0})"), take);

    EXPECT_EQ(FlyerJson::Write(FlyerSave{5, 17}), R"({"Day":5,"Used":17})");
    // Members may arrive in another order, and an unknown one is skipped.
    EXPECT_EQ(Read<FlyerSave>(R"({"Used":17,"Day":5,"Extra":1})"), (FlyerSave{5, 17}));
}

TEST(FlyerRecordsTest, HeldKeysAreOrdinalAndCountsReadPerPlayer) {
    auto state = Read<FlyerState>(R"({"Revision":0,"Day":0,"Used":0,"Held":{"b":1,"B":2,"a":3},"Offered":[],)"
                                  R"("Actor":"","Target":"","Recruited":false,"FromRack":false,)"
                                  R"("RackRecipients":null})");
    ASSERT_TRUE(state);
    std::vector<std::string> keys;
    for (const auto& entry : state->Held) {
        keys.push_back(entry.first);
    }
    // Ordinal order puts B (0x42) before a (0x61) and b (0x62), so the text order b, B, a is read
    // back as B, a, b.
    EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(state->Count("B"), 2);
    EXPECT_EQ(state->Count("c"), 0);
    EXPECT_EQ(state->HeldTotal(), 6);
    // The copy owns its own map, so writing 9 there leaves the original count at 3.
    auto copy = state->Copy();
    copy.Held["a"] = 9;
    EXPECT_EQ(state->Count("a"), 3);
}

TEST(FlyerRecordsTest, RequiredMembersMissingOrNullAreRefused) {
    // The second string of each pair is raw JSON, so compose can paste it in as it stands.
    const std::vector<std::pair<std::string, std::string>> members = {
        {"Revision", "7"},        {"Day", "3"},           {"Used", "4"},          {"Held", R"({"p1":2})"},
        {"Offered", R"(["x"])"},  {"Actor", R"("p1")"},   {"Target", R"("x")"},   {"Recruited", "true"},
        {"FromRack", "false"},    {"RackRecipients", R"(["x"])"}};
    // The object with member `skip` left out, or written as null when `asNull`.
    auto compose = [&](const std::string& skip, bool asNull) {
        std::string text = "{";
        for (const auto& [name, value] : members) {
            if (name == skip && !asNull) {
                continue;
            }
            // The text starts as a lone brace, so a size above 1 means that a member precedes and
            // a comma is due. Leaving out Revision, the first member, therefore does not produce a
            // leading comma.
            text += (text.size() > 1 ? "," : "") + ("\"" + name + "\":") + (name == skip ? "null" : value);
        }
        return text + "}";
    };
    // An empty skip matches no name and yields the complete object. It has to parse first, or the
    // refusals below would prove nothing about the single member removed.
    ASSERT_TRUE(Read<FlyerState>(compose("", false)));
    for (const auto& [name, value] : members) {
        EXPECT_TRUE(Refuses<FlyerState>(compose(name, false))) << name;
        // Only this member tells the two cases apart: leaving it out is refused, while null reads
        // as an unset list.
        if (name == "RackRecipients") {
            EXPECT_EQ(Read<FlyerState>(compose(name, true))->RackRecipients, std::nullopt);
        } else {
            EXPECT_TRUE(Refuses<FlyerState>(compose(name, true))) << name;
        }
    }
    // Besides missing and null members, the list holds a revision just outside each end of the
    // unsigned 32-bit range, a fractional action, an array as the root, an empty text and one that
    // stops after its brace.
    for (const auto* text : {R"({"Revision":1})", R"({"Action":1})", R"({"Action":null,"Revision":1})",
                             R"({"Action":1,"Revision":null})", R"({"Action":1,"Revision":-1})",
                             R"({"Action":1,"Revision":4294967296})", R"({"Action":1.5,"Revision":1})",
                             R"([1,2])", "", "{"}) {
        EXPECT_TRUE(Refuses<FlyerRequest>(text)) << text;
    }
    // The last day, 2147483648, is one above the largest signed 32-bit value.
    for (const auto* text : {R"({"Day":1})", R"({"Used":1})", R"({"Day":null,"Used":1})",
                             R"({"Day":1,"Used":null})", R"({"Day":2147483648,"Used":0})"}) {
        EXPECT_TRUE(Refuses<FlyerSave>(text)) << text;
    }
}

TEST(FlyerWireTest, IdsFollowTheIdRule) {
    struct Case {
        std::optional<std::string> Value;
        bool Valid;
    };
    // Length counts UTF-16 units, not bytes or characters: 64 emoji take 256 bytes but 64 x 2 =
    // 128 units and pass, while 127 letters plus one emoji make 129 and fail. Spaces around an id
    // are accepted; only an id of nothing but white space is refused. The explicit length 3 keeps
    // the NUL and the letter after it inside the tested string.
    const std::vector<Case> cases = {
        {std::nullopt, false},
        {"", false},
        {" \t", false},
        {"\xE3\x80\x80", false},  // ideographic space only
        {"ped-1", true},
        {" ped 1 ", true},
        {std::string(128, 'a'), true},
        {std::string(129, 'a'), false},
        {[] {
             std::string text;
             for (int i = 0; i < 64; ++i) text += "\xF0\x9F\x98\x80";  // 128 UTF-16 units
             return text;
         }(),
         true},
        {std::string(127, 'a') + "\xF0\x9F\x98\x80", false},  // 129 units
        {std::string("a\0b", 3), false},
        {"a\x7F", false},
        {"a\xC2\x85", false},  // C1 control
        {"a\xFF", false},      // not UTF-8
        {"\xE4\xBC\xA0\xE5\x8D\x95", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlyerWire::Id(c.Value), c.Valid) << (c.Value ? *c.Value : "<null>");
    }
}

TEST(FlyerWireTest, StateInvariantsAtTheirEdges) {
    // Returns distinct ids, the prefix followed by 0 to count - 1, so a case built with them
    // cannot fail because of a duplicate.
    auto idsOf = [](int count, const char* prefix) {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(prefix + std::to_string(i));
        }
        return ids;
    };
    struct Case {
        const char* Name;
        std::function<void(FlyerState&)> Change;
        bool Valid;
    };
    const std::vector<Case> cases = {
        {"sample", [](FlyerState&) {}, true},
        {"day 0", [](FlyerState& s) { s.Day = 0; }, true},
        {"day -1", [](FlyerState& s) { s.Day = -1; }, false},
        {"used -1", [](FlyerState& s) { s.Used = -1; }, false},
        {"used 200 no holders",
         [](FlyerState& s) {
             // Without holders the outstanding total is Used itself, far below 280, so in this
             // case and the next the limit on Used alone decides.
             s.Held.clear();
             s.Used = 200;
         },
         true},
        {"used 201",
         [](FlyerState& s) {
             s.Held.clear();
             s.Used = 201;
         },
         false},
        {"held count 0", [](FlyerState& s) { s.Held["p2"] = 0; }, false},
        {"held count 21", [](FlyerState& s) { s.Held["p2"] = 21; }, false},
        {"held key invalid", [](FlyerState& s) { s.Held[" "] = 1; }, false},
        {"five holders",
         [](FlyerState& s) {
             // Five single flyers plus Used 4 total 9, so only the number of holders is at its
             // limit.
             s.Held = {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}};
         },
         true},
        {"six holders",
         [](FlyerState& s) {
             s.Held = {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}};
         },
         false},
        {"outstanding 280",
         [&](FlyerState& s) {
             // 4 x 20 held plus 200 used is exactly 280, and 200 offered ids are as many as Used
             // 200 covers, so several limits are met at once.
             s.Held = {{"a", 20}, {"b", 20}, {"c", 20}, {"d", 20}};
             s.Used = 200;
             s.Offered = idsOf(200, "ped-");
         },
         true},
        {"outstanding 281",
         [&](FlyerState& s) {
             // One more holder with a single flyer gives 81 + 200 = 281 while the other limits
             // still hold.
             s.Held = {{"a", 20}, {"b", 20}, {"c", 20}, {"d", 20}, {"e", 1}};
             s.Used = 200;
         },
         false},
        {"offered 201",
         [&](FlyerState& s) {
             s.Held.clear();
             s.Used = 200;
             // These 201 ids exceed both the list limit and Used; as Used itself stops at 200, no
             // valid value could cover them.
             s.Offered = idsOf(201, "ped-");
         },
         false},
        {"offered above used",
         [](FlyerState& s) {
             // Two offered ids against one used flyer break only the rule that ties these two
             // numbers together.
             s.Used = 1;
             s.Offered = {"x", "y"};
         },
         false},
        {"offered duplicate", [](FlyerState& s) { s.Offered = {"x", "x"}; }, false},
        {"offered invalid id", [](FlyerState& s) { s.Offered = {"x", ""}; }, false},
        {"rack recipients duplicate", [](FlyerState& s) { s.RackRecipients = {{"x", "x"}}; }, false},
        {"rack recipients invalid", [](FlyerState& s) { s.RackRecipients = {{"\n"}}; }, false},
        {"rack recipients empty list", [](FlyerState& s) { s.RackRecipients = std::vector<std::string>{}; }, true},
        {"actor invalid", [](FlyerState& s) { s.Actor = " "; }, false},
        {"target too long", [](FlyerState& s) { s.Target = std::string(129, 't'); }, false},
        {"actor and target empty",
         [](FlyerState& s) {
             // An empty actor or target skips the id rule, whereas the single space above is
             // checked as an id and refused.
             s.Actor.clear();
             s.Target.clear();
         },
         true},
    };
    for (const auto& c : cases) {
        // A fresh sample per case keeps one change from leaking into the next.
        auto state = SampleState();
        c.Change(state);
        EXPECT_EQ(FlyerWire::IsValid(state), c.Valid) << c.Name;
        if (c.Valid) {
            EXPECT_NO_THROW(FlyerWire::Validate(state)) << c.Name;
        } else {
            try {
                FlyerWire::Validate(state);
                // Reached only when Validate did not throw; the failure is recorded and the
                // remaining cases still run.
                ADD_FAILURE() << c.Name;
            } catch (const Foundation::ArgumentError& error) {
                EXPECT_STREQ(error.what(), "Invalid flyer state.") << c.Name;
            }
        }
    }
}

TEST(FlyerWireTest, RulesAtTheirEdges) {
    const DataTables::FlyerRuleData good{30, 10, 50, 2.0f, 3.0f};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        DataTables::FlyerRuleData Rules;
        bool Valid;
    };
    // The second and third rows sit on the lower and upper ends of the ranges, and most later rows
    // step just past one end. NaN has its own rows because it compares false with every number, so
    // a check phrased as "outside the range" would let it through.
    const std::vector<Case> cases = {
        {good, true},
        {{1, 1, 0, 0.5f, 0.5f}, true},
        {{200, 20, 100, 10.0f, 10.0f}, true},
        {{0, 10, 50, 2.0f, 3.0f}, false},
        {{201, 10, 50, 2.0f, 3.0f}, false},
        {{30, 0, 50, 2.0f, 3.0f}, false},
        {{30, 21, 50, 2.0f, 3.0f}, false},
        {{30, 10, -1, 2.0f, 3.0f}, false},
        {{30, 10, 101, 2.0f, 3.0f}, false},
        {{30, 10, 50, 0.49f, 3.0f}, false},
        {{30, 10, 50, 10.5f, 10.5f}, false},
        {{30, 10, 50, nan, 3.0f}, false},
        {{30, 10, 50, 2.0f, nan}, false},
        {{30, 10, 50, 3.0f, 2.0f}, false},  // host reach below the client's
        {{30, 10, 50, 2.0f, 10.01f}, false},
    };
    for (const auto& c : cases) {
        if (c.Valid) {
            EXPECT_NO_THROW(FlyerWire::ValidateRules(c.Rules));
        } else {
            try {
                FlyerWire::ValidateRules(c.Rules);
                ADD_FAILURE() << c.Rules.DailyLimit << " " << c.Rules.InteractionMeters;
            } catch (const Foundation::ArgumentError& error) {
                EXPECT_STREQ(error.what(), "Invalid flyer rules.");
            }
        }
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Flyers::Shared
