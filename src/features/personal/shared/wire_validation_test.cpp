// Profile validation: each rule refuses with its own message, in order; the limits pass at their bounds.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "features/personal/shared/test_profiles.hpp"
#include "features/personal/shared/wardrobe_wire.hpp"
#include "features/personal/shared/wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Shared {
namespace {

using Testing::HashOf;
using Testing::NewProfile;

// An empty result means that the profile passed. Only ArgumentError is turned into text; an
// exception outside that type leaves the helper and fails the test.
std::string ValidationMessage(const PersonalProgressProfile& profile) {
    try {
        PersonalProgressWire::Validate(profile);
    } catch (const Foundation::ArgumentError& error) {
        return error.what();
    }
    return "";
}

// A case that needs more than one change makes the extra ones so that no other rule is broken
// first. Where several rules share a message, the text cannot show which of them refused.
TEST(PersonalProfileValidation, EachBrokenRuleNamesItself) {
    const struct {
        const char* Name;
        std::function<void(PersonalProgressProfile&)> Break;
        const char* Message;
    } cases[] = {
        {"format 2", [](auto& p) { p.Format = 2; }, "Invalid personal progress profile."},
        {"no player", [](auto& p) { p.PlayerId.clear(); }, "Invalid personal progress profile."},
        {"revision above 2^63-1", [](auto& p) {
             // The value is 2^63, one above the largest accepted revision. Both revisions are set
             // because a wardrobe revision that differs from the profile's is refused with the
             // same message, which would hide the rule meant here.
             p.Revision = p.Wardrobe->Revision = 0x8000'0000'0000'0000ull;
         }, "Invalid personal progress profile."},
        {"no wardrobe", [](auto& p) { p.Wardrobe.reset(); }, "Invalid personal progress profile."},
        {"coupons of another player", [](auto& p) { p.Coupons->PlayerId = "other"; }, "Invalid personal progress profile."},
        {"wardrobe revision differs", [](auto& p) { p.Wardrobe->Revision = 1; }, "Invalid personal progress profile."},
        {"boosts above 100", [](auto& p) { p.BoostsToday = 101; }, "Invalid personal progress profile."},
        {"negative boost date", [](auto& p) { p.BoostDate = -1; }, "Invalid personal progress profile."},
        {"notice of 129", [](auto& p) { p.Notice = std::string(129, 'n'); }, "Invalid personal progress profile."},
        {"negative statistic", [](auto& p) { p.Statistics.TrainingCoupons = -1; }, "Invalid personal progress profile."},
        {"trial hint without checkout", [](auto& p) { p.TrialHintShown = true; }, "Invalid personal progress profile."},
        {"policy 2", [](auto& p) { p.RecoveryPolicy = 2; }, "Invalid personal session."},
        {"policy 0 with a session", [](auto& p) { p.SessionId = "s"; }, "Invalid personal session."},
        {"policy 1 with a blank session", [](auto& p) {
             // Under policy 1 an empty session passes, as the next test shows, but one consisting
             // of a space does not.
             p.RecoveryPolicy = 1;
             p.SessionId = " ";
         }, "Invalid personal session."},
        {"branch with a space", [](auto& p) { p.Branch = "a b"; }, "Invalid personal lineage."},
        {"branch of 65", [](auto& p) { p.Branch = std::string(65, 'b'); }, "Invalid personal lineage."},
        {"repeated ancestor", [](auto& p) { p.Ancestors = {HashOf("a"), HashOf("a")}; }, "Invalid personal lineage."},
        {"gift receipt not hexadecimal", [](auto& p) { p.GiftReceipts = {"gift"}; }, "礼包领取记录无效"},
        {"unowned look", [](auto& p) { p.Wardrobe->Look->OutfitId = "outfit-chef"; }, "Invalid personal wardrobe profile"},
        {"coupon balance above the limit", [](auto& p) { p.Coupons->Balance = 1'000'001; }, "Invalid personal coupon profile"},
        {"career twice", [](auto& p) { p.Careers = {{"outfit-chef", 1}, {"outfit-chef", 2}}; }, "Invalid career experience."},
        {"career above a million", [](auto& p) { p.Careers = {{"outfit-chef", 1'000'001}}; }, "Invalid career experience."},
        {"ledger key of 63", [](auto& p) { p.Stores = {{std::string(63, 'a'), 1, {}}}; }, "Invalid personal labor ledger."},
        {"ledger day 0", [](auto& p) { p.Stores = {{HashOf("s"), 0, {}}}; }, "Invalid personal labor ledger."},
        {"ledger with a bad entry", [](auto& p) { p.Stores = {{HashOf("s"), 1, {{"", 1}}}}; }, "Invalid career experience."},
        {"ledger twice", [](auto& p) { p.Stores = {{HashOf("s"), 1, {}}, {HashOf("s"), 2, {}}}; },
         "Duplicate personal store ledger."},
        {"receipt beyond the sequence", [](auto& p) { p.Receipts = {{1, "r", HashOf("f")}}; },
         "Invalid personal operation receipt."},
        {"receipt sequence twice", [](auto& p) {
             // The sequence is raised to 2 so that both receipts lie within it. Otherwise the rule
             // for a receipt beyond the sequence could refuse first, with a different message.
             p.OperationSequence = 2;
             p.Receipts = {{1, "r", HashOf("f")}, {1, "q", HashOf("g")}};
         }, "Duplicate personal operation sequence."},
    };
    // The unchanged profile has to pass, or a refusal below could come from the starting profile
    // instead of the change. ASSERT stops the test here in that case.
    ASSERT_EQ(ValidationMessage(NewProfile()), "");
    for (const auto& c : cases) {
        // A new profile for each case keeps one broken rule from leaking into the next.
        auto profile = NewProfile();
        c.Break(profile);
        EXPECT_EQ(ValidationMessage(profile), c.Message) << c.Name;
    }
}

// The values sit right at the edge of the refusals above: 100 boosts where 101 fails, and a notice
// of 128 where 129 fails. The branch shows that letters outside ASCII are accepted, although a
// space is not.
TEST(PersonalProfileValidation, BoundsAndEitherCaseKeysPass) {
    auto profile = NewProfile();
    std::string upperKey = HashOf("store");
    for (auto& c : upperKey) {
        // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
        // char. Digits in the hash stay as they are.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    profile.Stores = {{upperKey, 1, {}}};
    profile.RecoveryPolicy = 1;  // a policy-1 profile without a session passes
    // The hint is refused without the checkout flag, so the two are set together.
    profile.HasManualCheckout = profile.TrialHintShown = true;
    profile.BoostsToday = 100;
    profile.Notice = std::string(128, 'n');
    profile.Branch = "分支-7";
    EXPECT_EQ(ValidationMessage(profile), "");
}

TEST(PersonalProfileValidation, TheJsonBudgetIsSixtyFourKilobytes) {
    auto profile = NewProfile();
    // 64 ledgers of 32 long ids lie far beyond the budget; the size rule is the last one checked.
    for (int store = 0; store < 64; ++store) {
        CareerStoreLedger ledger{HashOf(std::to_string(store)), 1, {}};
        for (int career = 0; career < 32; ++career) {
            // Each id has 41 or 42 characters, 1,334 per ledger, so the ids of all 64 ledgers
            // alone take 85,376 bytes. The running number keeps them distinct within a ledger,
            // where a repeated career would be refused first.
            ledger.Earned.push_back({std::string(40, 'c') + std::to_string(career), 1});
        }
        profile.Stores.push_back(std::move(ledger));
    }
    EXPECT_EQ(ValidationMessage(profile), "Personal progress exceeds import budget.");

    // Trim until the JSON is exactly 65,536 bytes: that passes, one byte more does not.
    while (ProfileJson(profile).size() > 65'536) {
        // Entries go one at a time from the back, and a ledger left empty goes with its last
        // entry. The last ledger therefore still has an entry for the final step to lengthen.
        profile.Stores.back().Earned.pop_back();
        if (profile.Stores.back().Earned.empty()) {
            profile.Stores.pop_back();
        }
    }
    // The notice fills the gap, one byte per letter. This works only while the gap is at most 128,
    // the longest notice that passes; the assertion below confirms that the total is exact.
    profile.Notice.assign(65'536 - ProfileJson(profile).size(), 'n');
    ASSERT_EQ(ProfileJson(profile).size(), 65'536u);
    EXPECT_EQ(ValidationMessage(profile), "");
    // One more ASCII letter in an id makes 65,537 bytes without breaking the notice rule.
    profile.Stores.back().Earned.back().OutfitId.push_back('x');
    EXPECT_EQ(ValidationMessage(profile), "Personal progress exceeds import budget.");
}

// Same convention as ValidationMessage: empty text means that the snapshot was accepted.
std::string WardrobeMessage(const WardrobeSnapshot& snapshot) {
    try {
        ValidateWardrobe(snapshot);
    } catch (const Foundation::ArgumentError& error) {
        return error.what();
    }
    return "";
}

// Repeats are refused in the snapshot's own lists and inside each profile. The message tells the
// two levels apart: "wardrobe state" for the former, "personal wardrobe profile" for the latter.
TEST(PersonalProfileValidation, TheWardrobeStateRefusesAnyIdOrPlayerListedTwice) {
    WardrobeSnapshot valid;
    valid.Owned = {DefaultOutfit, NoHeadwear, "outfit-chef"};
    valid.Looks = {{.PlayerId = "guest", .OutfitId = "outfit-chef"}};
    // A new profile already owns NoHeadwear, so a single push in the case below is enough to
    // create a repeat.
    valid.Profiles = {PersonalWardrobeProfile::New("host")};
    valid.Profiles[0].RewardReceipts = {"receipt-1", "receipt-2"};
    const struct {
        const char* Name;
        std::function<void(WardrobeSnapshot&)> Change;
        const char* Message;
    } cases[] = {
        {"distinct everywhere", [](auto&) {}, ""},
        {"a partial event removing two players", [](auto& s) {
             s.Partial = true;
             s.Removed = {"gone", "left"};
         }, ""},
        {"a store item twice", [](auto& s) { s.Owned.push_back(DefaultOutfit); }, "Invalid wardrobe state"},
        {"a store item twice, far apart", [](auto& s) {
             // A hundred distinct items separate the two copies of outfit-chef, so comparing
             // neighbours would not find the repeat.
             for (int i = 0; i < 100; ++i) {
                 s.Owned.push_back("item-" + std::to_string(i));
             }
             s.Owned.push_back("outfit-chef");
         }, "Invalid wardrobe state"},
        {"a removed player twice", [](auto& s) {
             s.Partial = true;
             // The set-up matches the accepted partial event above, which leaves the second "gone"
             // as the only difference.
             s.Removed = {"gone", "left", "gone"};
         }, "Invalid wardrobe state"},
        {"two looks of one player", [](auto& s) { s.Looks.push_back({.PlayerId = "guest"}); }, "Invalid wardrobe state"},
        {"two profiles of one player", [](auto& s) { s.Profiles.push_back(PersonalWardrobeProfile::New("host")); },
         "Invalid wardrobe state"},
        {"a profile owning an item twice", [](auto& s) { s.Profiles[0].Owned.push_back(NoHeadwear); },
         "Invalid personal wardrobe profile"},
        {"a profile keeping a receipt twice", [](auto& s) { s.Profiles[0].RewardReceipts.push_back("receipt-1"); },
         "Invalid personal wardrobe profile"},
    };
    for (const auto& c : cases) {
        auto snapshot = valid;
        c.Change(snapshot);
        EXPECT_EQ(WardrobeMessage(snapshot), c.Message) << c.Name;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Shared
