/*
 * Checks the business growth state, strips it for replication, migrates old saves and ties each
 * record's fields to their JSON names. BusinessGrowthState::Validate goes through the state in
 * groups, with cart and ledger first, then receipts, projects with counters, and the challenge
 * last, so the first broken group decides the error. These checks concern the state's own
 * consistency; whether ids exist in the node table is decided in BusinessGrowthRules. The
 * WireMapping overloads build one map per record type, and the same state map serves both saves
 * and replicated payloads.
 */
#include "features/progression/shared/business_growth_records.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "core/protocol/mapping/record_map.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {
namespace {

// Names the argument "state"; the cart check throws for itself because its argument is called
// "cart".
[[noreturn]] void Refuse(const char* message) { throw Foundation::ArgumentError(message, "state"); }

// The limit counts UTF-16 units and not bytes, so 128 CJK characters, 384 bytes in UTF-8, still
// fit. Control characters are not looked at, which is why request ids go through
// IsValidBusinessText instead.
bool IsBounded(std::string_view text, std::size_t maximum = 128) {
    return !Foundation::Text::IsNullOrWhiteSpace(text) && Foundation::Text::Utf16Length(text) <= maximum;
}

// The loop relies on DecodeNext moving the offset forward. A step that yields no character is
// passed over and does not count as a control character; empty text gives false.
bool HasControl(std::string_view text) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        const auto c = Foundation::Text::DecodeNext(text, offset);
        if (c && Foundation::Text::IsControl(*c)) {
            return true;
        }
    }
    return false;
}

// An empty list passes, and order is not checked. The size test comes first so that the set holds
// at most `maximum` entries. all_of stops at the first blank or repeated id: with {"a", "a"} the
// second insert reports that nothing was added and the list is refused.
bool DistinctNonBlank(const std::vector<std::string>& ids, std::size_t maximum) {
    if (ids.size() > maximum) {
        return false;
    }
    // Views are enough here because ids outlives the set and does not change during the call.
    std::set<std::string_view> seen;
    return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
        return !Foundation::Text::IsNullOrWhiteSpace(id) && seen.insert(id).second;
    });
}

}  // namespace

bool IsValidBusinessText(std::string_view text, std::size_t maximum) {
    return IsBounded(text, maximum) && !HasControl(text);
}

// Driver has no blank check, since "" is the normal value of a parked cart; only its length and
// control characters can make it fail.
void PlayerCartState::Validate() const {
    // Both ends are included: -1'000'000 passes, -1'000'001 does not.
    const auto within = [](std::int32_t value) { return value >= -1'000'000 && value <= 1'000'000; };
    if (Foundation::Text::Utf16Length(Driver) > 128 || HasControl(Driver) || !within(Xcm) || !within(Zcm) ||
        !within(Ycm) || Yaw < 0 || Yaw > 359) {
        throw Foundation::ArgumentError("Invalid player cart.", "cart");
    }
}

BusinessGrowthState BusinessGrowthState::ReplicatedCopy() const {
    // The source keeps its ledger, as only the copy is emptied. Revision and the other members go
    // along unchanged, so the result can go through Validate like a full state.
    BusinessGrowthState copy = *this;
    copy.StockCosts = StockCostLedger{};
    return copy;
}

// The pointer leads into Projects, so adding or erasing an entry can leave it dangling; look the
// node up again after such a change. The search is linear, which is fine for the 24 projects a
// valid state may hold.
const BusinessProjectProgress* BusinessGrowthState::FindProject(std::string_view id) const {
    const auto found = std::find_if(Projects.begin(), Projects.end(),
                                    [&](const BusinessProjectProgress& project) { return project.Id == id; });
    return found == Projects.end() ? nullptr : &*found;
}

BusinessProjectProgress* BusinessGrowthState::FindProject(std::string_view id) {
    // as_const picks the const overload; without it this method would call itself endlessly.
    // Casting const away is allowed because the object is not const in this overload.
    return const_cast<BusinessProjectProgress*>(std::as_const(*this).FindProject(id));
}

void BusinessGrowthState::Validate() const {
    // Both throw errors of their own before the rest is looked at, so a state with a bad cart and
    // bad receipts reports the cart.
    PlayerCart.Validate();
    StockCosts.Validate();

    if (NodeReceipts.size() > static_cast<std::size_t>(BusinessGrowthWire::MaximumProjects)) {
        Refuse("Invalid business request receipts.");
    }
    // Owns its strings, because each key is a temporary joined from two fields and a view of it
    // would dangle.
    std::set<std::string> requests;
    for (const auto& receipt : NodeReceipts) {
        // A request id has to be unique per actor, not overall: "host" and "guest" may both hold
        // "request-1". The id is checked for control characters before the key is built, so the
        // last line break in a key is the separator and two different pairs cannot give the same
        // key.
        if (!IsBounded(receipt.Actor) || !IsValidBusinessText(receipt.RequestId) || !IsBounded(receipt.NodeId) ||
            receipt.Price < 0 || !requests.insert(receipt.Actor + "\n" + receipt.RequestId).second) {
            Refuse("Invalid business request receipts.");
        }
    }

    // Failures are gathered into one flag and reported once after all of the fields below. After
    // the first failure the && chains skip their remaining checks, although the loop still runs to
    // its end.
    bool valid = Projects.size() <= static_cast<std::size_t>(BusinessGrowthWire::MaximumProjects);
    std::set<std::string_view> projectIds;
    for (const auto& project : Projects) {
        valid = valid && IsBounded(project.Id) && project.PaidCents >= 0 && project.Progress >= 0 &&
                project.CashTransactions >= 0 && project.CoverageTarget >= 0 && project.CoverageTarget <= 256 &&
                DistinctNonBlank(project.Products, static_cast<std::size_t>(BusinessGrowthWire::MaximumProducts)) &&
                projectIds.insert(project.Id).second;
    }
    // An empty id means that no project is active. Otherwise the entry must exist and be
    // unfinished, so completing the active project without clearing this field makes the state
    // invalid.
    if (!ActiveProject.empty()) {
        const auto* active = FindProject(ActiveProject);
        valid = valid && active != nullptr && !active->Completed;
    }
    // Honor has to equal SuccessfulChallenges, which BusinessGrowthRules::ObserveSale keeps so by
    // writing both together; 2 against 1 is refused. DailyInvestmentCents needs exactly six
    // entries because BusinessInvestment indexes it with 0 to 5. The two allowance counters are
    // integers but may hold just 0 or 1.
    valid = valid && Honor >= 0 && Honor == SuccessfulChallenges && BestChallengeProgress >= 0 && AllowanceDay >= 0 &&
            (ProcurementPurchases == 0 || ProcurementPurchases == 1) &&
            (PromotedReservations == 0 || PromotedReservations == 1) &&
            DistinctNonBlank(TrainedEmployees, static_cast<std::size_t>(BusinessGrowthWire::MaximumEmployees)) &&
            ExperienceMilliseconds >= 0 && ExperienceMilliseconds <= BusinessGrowthWire::MaximumExperienceMilliseconds &&
            ProcurementRemainingCents >= 0 && TotalProcurementSavedCents >= 0 && TotalProjectInvestmentCents >= 0 &&
            TotalChallengeInvestmentCents >= 0 && TotalPermanentSavedCents >= 0 && DailyCouponSavedCents >= 0 &&
            DailyPermanentSavedCents >= 0 && DailyInvestmentCents.size() == 6 &&
            std::all_of(DailyInvestmentCents.begin(), DailyInvestmentCents.end(),
                        [](std::int64_t cents) { return cents >= 0; }) &&
            SaleDay >= 0 && LastRetailSequence >= 0 && LastCarSequence >= 0;
    if (!valid) {
        Refuse("Invalid business growth state.");
    }

    if (Challenge) {
        const auto& challenge = *Challenge;
        // FinishedDay is non-zero exactly when one of the two flags is set, so a completed
        // challenge with day 0 is refused, and so is an open one with day 2. It is not held to
        // LastDay, since BusinessGrowthRules::AdvanceDay stores the day on which it notices the
        // expiry, which can be later.
        const bool finished = challenge.Completed || challenge.Failed;
        if (!IsBounded(challenge.Id) || challenge.StartDay < 1 || challenge.LastDay < challenge.StartDay ||
            challenge.Progress < 0 || challenge.PaidCents < 0 || challenge.FinishedDay < 0 ||
            (challenge.Completed && challenge.Failed) || (challenge.FinishedDay != 0) != finished) {
            Refuse("Invalid business challenge state.");
        }
    }
}

// The caller decides whether a save is a legacy one; nothing here looks at a schema number or
// validates the result. Running it on its own result changes nothing more.
BusinessGrowthSave BusinessGrowthSave::MigrateLegacy(const BusinessGrowthSave& save) {
    if (!save.State) {
        return save;
    }
    // Work happens on a copy, so the save passed in stays as it was.
    BusinessGrowthState state = save.State->Copy();
    state.ActiveProject.clear();
    // Projects must be trimmed before receipts, because the receipt filter looks nodes up in the
    // trimmed list. The other way round, a receipt for a completed "project.old" would be kept
    // although its project is then dropped.
    std::erase_if(state.Projects, [](const BusinessProjectProgress& project) { return !project.Id.starts_with("tree."); });
    // A receipt falls away if its node is gone or unfinished. TotalProjectInvestmentCents is left
    // alone, so it may exceed what the kept projects add up to.
    std::erase_if(state.NodeReceipts, [&](const BusinessNodeReceipt& receipt) {
        const auto* project = state.FindProject(receipt.NodeId);
        return project == nullptr || !project->Completed;
    });
    state.RootTutorialRequired = false;
    return BusinessGrowthSave{std::move(state)};
}

// The unnamed tag parameter only selects the overload. The static map is built on the first call,
// which C++ makes thread-safe, and lives until the program ends, so the returned reference stays
// valid.
const Mapping::RecordMap<PlayerCartState>& WireMapping(Mapping::Tag<PlayerCartState>) {
    using T = PlayerCartState;
    // The quoted names are the format: renaming a field leaves the JSON alone, while changing a
    // string makes existing payloads lose that member on reading.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Generation>("Generation")
                                .Add<&T::Driver>("Driver")
                                .Add<&T::Xcm>("Xcm")
                                .Add<&T::Zcm>("Zcm")
                                .Add<&T::Ycm>("Ycm")
                                .Add<&T::Yaw>("Yaw");
    return map;
}

const Mapping::RecordMap<BusinessProjectProgress>& WireMapping(Mapping::Tag<BusinessProjectProgress>) {
    using T = BusinessProjectProgress;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::PaidCents>("PaidCents")
                                .Add<&T::Progress>("Progress")
                                .Add<&T::CoverageTarget>("CoverageTarget")
                                .Add<&T::CashTransactions>("CashTransactions")
                                .Add<&T::Products>("Products")
                                .Add<&T::Completed>("Completed");
    return map;
}

const Mapping::RecordMap<BusinessChallengeProgress>& WireMapping(Mapping::Tag<BusinessChallengeProgress>) {
    using T = BusinessChallengeProgress;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Id>("Id")
                                .Add<&T::StartDay>("StartDay")
                                .Add<&T::LastDay>("LastDay")
                                .Add<&T::Progress>("Progress")
                                .Add<&T::FinishedDay>("FinishedDay")
                                .Add<&T::Completed>("Completed")
                                .Add<&T::Failed>("Failed")
                                .Add<&T::PaidCents>("PaidCents");
    return map;
}

const Mapping::RecordMap<BusinessNodeReceipt>& WireMapping(Mapping::Tag<BusinessNodeReceipt>) {
    using T = BusinessNodeReceipt;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Actor>("Actor")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::NodeId>("NodeId")
                                .Add<&T::Price>("Price")
                                .Add<&T::QuotedRevision>("QuotedRevision");
    return map;
}

// A field added to BusinessGrowthState has to be added here too, or it is left out of the JSON and
// reads back as its default. The ledger is listed because saves carry it; leaving it out of
// replicated payloads is the work of ReplicatedCopy and not of this map.
const Mapping::RecordMap<BusinessGrowthState>& WireMapping(Mapping::Tag<BusinessGrowthState>) {
    using T = BusinessGrowthState;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::PlayerCart>("PlayerCart")
                                .Add<&T::StockCosts>("StockCosts")
                                .Add<&T::ClockRevision>("ClockRevision")
                                .Add<&T::ExperienceGeneration>("ExperienceGeneration")
                                .Add<&T::ExperienceClockMigrated>("ExperienceClockMigrated")
                                .Add<&T::RootTutorialRequired>("RootTutorialRequired")
                                .Add<&T::ActiveProject>("ActiveProject")
                                .Add<&T::Projects>("Projects")
                                .Add<&T::NodeReceipts>("NodeReceipts")
                                .Add<&T::Challenge>("Challenge")
                                .Add<&T::Honor>("Honor")
                                .Add<&T::SuccessfulChallenges>("SuccessfulChallenges")
                                .Add<&T::BestChallengeProgress>("BestChallengeProgress")
                                .Add<&T::AllowanceDay>("AllowanceDay")
                                .Add<&T::ProcurementPurchases>("ProcurementPurchases")
                                .Add<&T::PromotedReservations>("PromotedReservations")
                                .Add<&T::TrainedEmployees>("TrainedEmployees")
                                .Add<&T::ExperienceMilliseconds>("ExperienceMilliseconds")
                                .Add<&T::ProcurementRemainingCents>("ProcurementRemainingCents")
                                .Add<&T::TotalProcurementSavedCents>("TotalProcurementSavedCents")
                                .Add<&T::TotalProjectInvestmentCents>("TotalProjectInvestmentCents")
                                .Add<&T::TotalChallengeInvestmentCents>("TotalChallengeInvestmentCents")
                                .Add<&T::TotalPermanentSavedCents>("TotalPermanentSavedCents")
                                .Add<&T::DailyCouponSavedCents>("DailyCouponSavedCents")
                                .Add<&T::DailyPermanentSavedCents>("DailyPermanentSavedCents")
                                .Add<&T::DailyInvestmentCents>("DailyInvestmentCents")
                                .Add<&T::SaleDay>("SaleDay")
                                .Add<&T::LastRetailSequence>("LastRetailSequence")
                                .Add<&T::LastCarSequence>("LastCarSequence");
    return map;
}

const Mapping::RecordMap<BusinessGrowthSave>& WireMapping(Mapping::Tag<BusinessGrowthSave>) {
    using T = BusinessGrowthSave;
    // State is optional, so a save without one is a legal value, which MigrateLegacy hands back
    // untouched.
    static const auto map = Mapping::RecordMap<T>().Add<&T::State>("State");
    return map;
}

const Mapping::RecordMap<BusinessClockChange>& WireMapping(Mapping::Tag<BusinessClockChange>) {
    using T = BusinessClockChange;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Revision>("Revision")
                                .Add<&T::Generation>("Generation")
                                .Add<&T::RemainingMilliseconds>("RemainingMilliseconds");
    return map;
}

const Mapping::RecordMap<BusinessClockInterval>& WireMapping(Mapping::Tag<BusinessClockInterval>) {
    using T = BusinessClockInterval;
    static const auto map =
        Mapping::RecordMap<T>().Add<&T::Generation>("Generation").Add<&T::Milliseconds>("Milliseconds");
    return map;
}

const Mapping::RecordMap<BusinessGrowthRequest>& WireMapping(Mapping::Tag<BusinessGrowthRequest>) {
    using T = BusinessGrowthRequest;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::Action>("Action")
                                .Add<&T::Id>("Id")
                                .Add<&T::ExpectedRevision>("ExpectedRevision")
                                .Add<&T::ExpectedPriceCents>("ExpectedPriceCents")
                                .Add<&T::CartYaw>("CartYaw");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
