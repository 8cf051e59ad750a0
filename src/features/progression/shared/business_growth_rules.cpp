/*
 * Applies the table of tree nodes, challenges and welfare numbers to a BusinessGrowthState passed
 * in by the caller; progress lives in that state and not in the rules. The constructor refuses a
 * faulty table and builds the id indexes on which the lookups rest. Sales enter through
 * ObserveSale and move task counters, NodeError decides whether a node may be unlocked, and
 * StartProject completes it. Completed entries are then turned into tiers and into the numbers
 * that OperatingEffects and DiscountedPurchase give out. Validate checks a state against the
 * table, which the state's own Validate cannot do.
 */
#include "features/progression/shared/business_growth_rules.hpp"

#include <algorithm>
#include <limits>
#include <set>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared {
namespace {

// Products and sums of 64-bit cents can pass 64 bits, for instance a large price times 100, so
// they are computed in 128. The prefix keeps pedantic builds from warning about the extension.
__extension__ typedef __int128 Wide;

using DataTables::BusinessProjectData;

[[noreturn]] void Refuse(const std::string& message) { throw Foundation::ArgumentError(message, "data"); }

bool Blank(std::string_view text) { return Foundation::Text::IsNullOrWhiteSpace(text); }

// Kind 0 is a node bought with money; kinds 1 to 3 are earned through sales and cost nothing,
// which the constructor enforces.
bool IsTask(const BusinessProjectData& row) { return row.TaskKind >= 1 && row.TaskKind <= 3; }

// Compares for equality and not for ranges, so changing a welfare number in the table needs the
// same change here, or the constructor refuses the data.
bool WelfareApproved(const DataTables::BusinessWelfareData& welfare) {
    return welfare.ExperienceCost == 1 && welfare.ExperiencePercent == 150 &&
           welfare.ExperienceMilliseconds == 600'000 && welfare.TrainingCost == 1 &&
           welfare.TrainingExperience == 100 && welfare.TrainingPerDay == 3 && welfare.ProcurementCost == 1 &&
           welfare.ProcurementDiscountPercent == 10 && welfare.ProcurementProfitCapPercent == 20 &&
           welfare.PromotionCost == 1;
}

// The inventory's shelf capacity tiers above 100 %.
bool IsShelfStep(std::int32_t effect) { return effect == 0 || effect == 25 || effect == 50; }

}  // namespace

// The steps build on each other: ids are indexed first because the parent checks and the effect
// checks look nodes up through Project and NamedEffect.
BusinessGrowthRules::BusinessGrowthRules(const DataTables::BusinessGrowthData& data) : _data(data) {
    // A disabled table is not checked, and both indexes stay empty, so Project and Challenge
    // return null for every id.
    if (!_data.Enabled) {
        return;
    }
    const auto& nodes = _data.Projects;
    std::size_t roots = 0;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        // The index holds positions in _data.Projects, and a failed emplace means that the id
        // occurred before.
        if (!_projects.emplace(nodes[i].Id, i).second) {
            Refuse("Business tree requires unique nodes and one root.");
        }
        roots += nodes[i].Route == 0 && nodes[i].ParentId.empty() ? 1 : 0;
    }
    // The node cap is also the cap on entries in a state. Since at most one entry is added per
    // known node, progress on all nodes still fits.
    if (nodes.size() > static_cast<std::size_t>(BusinessGrowthWire::MaximumProjects) || roots != 1) {
        Refuse("Business tree requires unique nodes and one root.");
    }
    for (const auto& node : nodes) {
        bool valid = !Blank(node.Id) && !Blank(node.DisplayName) && node.Route >= 0 && node.Route <= 4 &&
                     node.Tier >= 0 && node.Tier <= 4 && node.RequiredLevel >= 1 && node.RequiredLevel <= 50 &&
                     node.PriceCents >= 0 && node.Target >= 0 && node.CoverageCount >= 0 && node.CashTarget >= 0 &&
                     node.CashTarget <= node.Target && node.TaskKind >= 0 && node.TaskKind <= 3;
        // A node is either priced or a task: kind 0 must have target 0, the other kinds need price
        // 0 and a positive target. As CashTarget may not exceed Target, a priced node has no cash
        // target either.
        valid = valid && (node.TaskKind == 0 ? node.Target == 0 : node.PriceCents == 0 && node.Target > 0);
        if (!valid) {
            Refuse("Invalid business tree node.");
        }
        if (node.Route >= 1) {
            const auto* parent = Project(node.ParentId);
            bool linked = parent != nullptr;
            // Side nodes of tier 0 hang from a node of their own route with a strictly lower
            // level, tier 1 hangs from a node of route 0, and higher tiers hang from the tier just
            // below. Level or tier falls with each step towards the parent, so parents within a
            // route cannot form a loop.
            if (linked && node.Tier == 0) {
                linked = parent->Route == node.Route && parent->RequiredLevel < node.RequiredLevel;
            } else if (linked && node.Tier == 1) {
                linked = parent->Route == 0;
            } else if (linked) {
                linked = parent->Route == node.Route && parent->Tier == node.Tier - 1;
            }
            if (!linked) {
                Refuse("Invalid tree prerequisite.");
            }
        }
    }
    for (std::int32_t route = 1; route <= 4; ++route) {
        std::vector<std::int32_t> tiers;
        for (const auto& node : nodes) {
            if (node.Route == route && node.Tier > 0) {
                tiers.push_back(node.Tier);
            }
        }
        std::sort(tiers.begin(), tiers.end());
        // The sorted list must match exactly, so both a gap and a doubled tier such as 1, 2, 2, 3,
        // 4 are refused. Tier 0 nodes are left out. CompletedTier relies on this, as each tier
        // number then stands for one node of its route.
        if (tiers != std::vector<std::int32_t>{1, 2, 3, 4}) {
            Refuse("Each business route requires four tiers.");
        }
    }
    if (_data.Challenges.empty() || _data.Challenges.size() > 512) {
        Refuse("Invalid challenge templates.");
    }
    for (std::size_t i = 0; i < _data.Challenges.size(); ++i) {
        const auto& challenge = _data.Challenges[i];
        // A challenge must refer to a licence that has a stage, otherwise the table is refused.
        const bool staged = std::any_of(_data.Stages.begin(), _data.Stages.end(), [&](const auto& stage) {
            return stage.LicenseId == challenge.LicenseId;
        });
        const bool valid = !Blank(challenge.Id) && Foundation::Text::Utf16Length(challenge.Id) <= 128 &&
                           !Blank(challenge.DisplayName) && challenge.Kind >= 1 && challenge.Kind <= 3 && staged &&
                           (challenge.Kind != static_cast<std::int32_t>(BusinessChallengeKind::Category) ||
                            !challenge.CategoryId.empty()) &&
                           challenge.PriceCents >= 0 && challenge.Target >= 1 && challenge.MinimumServiceScore >= 0 &&
                           challenge.MinimumServiceScore <= 100;
        // The emplace runs just for valid rows, and its failure catches a repeated id, so both
        // faults give the same message.
        if (!valid || !_challenges.emplace(challenge.Id, i).second) {
            Refuse("Invalid challenge templates.");
        }
    }
    if (!WelfareApproved(_data.Welfare)) {
        Refuse("Welfare rules differ from the approved first release.");
    }
    // The values other features take from the named nodes.
    for (const auto& node : nodes) {
        const auto& id = node.Id;
        bool sound = true;
        // Covers routes 0 and 1, the ones whose Effect is read as a discount percentage.
        if (node.Route <= static_cast<std::int32_t>(BusinessRoute::Procurement)) {
            sound = node.Effect <= 100;
        }
        if (id == "tree.storage.3" || id == "tree.restock") {
            sound = sound && node.Effect >= 1 && node.Effect <= 3;
        } else if (id == "tree.storage.2") {
            sound = sound && node.Effect >= 1 && node.Effect <= 18;
        } else if (id == "tree.storage.1") {
            sound = sound && IsShelfStep(node.Effect);
        } else if (id == "tree.storage.4") {
            // OperatingEffects uses this node's value in place of that of "tree.storage.1", so a
            // smaller one would shrink the shelves on reaching tier 4. Example: 25 on tier 1
            // allows 25 or 50 here, but not 0.
            sound = sound && IsShelfStep(node.Effect) && node.Effect >= NamedEffect("tree.storage.1", false, 0) &&
                    node.SecondaryEffect >= 1 && node.SecondaryEffect <= 18;
        } else if (id.starts_with("tree.cart.")) {
            sound = sound && node.Effect >= 0 && node.Effect <= 6;  // the hand cart has six slots
        }
        if (!sound) {
            Refuse("Invalid business tree effect: " + id);
        }
    }
}

// Null stands for an unknown id; callers have to test it, since a state may name nodes that the
// table does not hold.
const BusinessProjectData* BusinessGrowthRules::Project(std::string_view id) const {
    const auto found = _projects.find(id);
    return found == _projects.end() ? nullptr : &_data.Projects[found->second];
}

const DataTables::BusinessChallengeData* BusinessGrowthRules::Challenge(std::string_view id) const {
    const auto found = _challenges.find(id);
    return found == _challenges.end() ? nullptr : &_data.Challenges[found->second];
}

// Among the stages whose licence is owned, the highest service fee wins, then the higher reference
// profit. The >= lets the later row win a full tie, so table order matters there. Without an owned
// stage the result is empty.
std::optional<DataTables::BusinessStageData> BusinessGrowthRules::Stage(
    const std::vector<std::string>& ownedLicenses) const {
    const DataTables::BusinessStageData* best = nullptr;
    for (const auto& stage : _data.Stages) {
        if (std::find(ownedLicenses.begin(), ownedLicenses.end(), stage.LicenseId) == ownedLicenses.end()) {
            continue;
        }
        if (best == nullptr || stage.PromotionServiceFeeCents > best->PromotionServiceFeeCents ||
            (stage.PromotionServiceFeeCents == best->PromotionServiceFeeCents &&
             stage.ReferenceProfitCents >= best->ReferenceProfitCents)) {
            best = &stage;
        }
    }
    return best != nullptr ? std::optional(*best) : std::nullopt;
}

// An entry alone is not enough, since ObserveSale creates one as soon as a task starts to count.
bool BusinessGrowthRules::Unlocked(const BusinessGrowthState& state, std::string_view id) const {
    const auto* project = state.FindProject(id);
    return project != nullptr && project->Completed;
}

bool BusinessGrowthRules::Prerequisite(const BusinessGrowthState& state, const BusinessProjectData& row) const {
    // Looking at the direct parent is enough, because NodeError required that node's own parent
    // when it was unlocked.
    return row.ParentId.empty() || Unlocked(state, row.ParentId);
}

// Gives the highest completed tier and not the number of completed nodes; 0 means none. Completed
// side nodes have tier 0 and do not raise it, and ids missing from the table are skipped.
std::int32_t BusinessGrowthRules::CompletedTier(const BusinessGrowthState& state, BusinessRoute route) const {
    std::int32_t tier = 0;
    for (const auto& project : state.Projects) {
        const auto* row = Project(project.Id);
        if (project.Completed && row != nullptr && row->Route == static_cast<std::int32_t>(route)) {
            tier = std::max(tier, row->Tier);
        }
    }
    return tier;
}

std::int32_t BusinessGrowthRules::NamedEffect(std::string_view id, bool secondary, std::int32_t fallback) const {
    const auto* row = Project(id);
    // The fallback applies to a missing node, not to a value of 0 in an existing one.
    return row == nullptr ? fallback : secondary ? row->SecondaryEffect : row->Effect;
}

std::int32_t BusinessGrowthRules::Effect(const BusinessGrowthState& state, BusinessRoute route) const {
    // Discounts do not add up: completed nodes with 3, 5 and 10 give 10 and not 18. Nodes of route
    // 0 count as well, so the root can carry a discount.
    if (route == BusinessRoute::Procurement) {
        std::int32_t best = 0;
        for (const auto& project : state.Projects) {
            const auto* row = Project(project.Id);
            if (project.Completed && row != nullptr && row->Route <= 1) {
                best = std::max(best, row->Effect);
            }
        }
        return best;
    }
    if (route == BusinessRoute::Promotion) {
        switch (CompletedTier(state, route)) {
            case 4:
                return NamedEffect("tree.customers.4", false, 0);
            case 3:
                return NamedEffect("tree.customers.3", false, 0);
            // Tier 2 keeps the customer number of tier 1, because the Effect of "tree.customers.2"
            // is a purchase percentage, which OperatingEffects reads separately.
            case 2:
            case 1:
                return NamedEffect("tree.customers.1", false, 0);
            default:
                return 0;
        }
    }
    // The service and storage routes have no single number; their nodes are read one by one in
    // OperatingEffects.
    return 0;
}

// Computed afresh from the completed entries on each call, so nothing has to be updated when a
// node is unlocked. A disabled tree yields the default effects.
BusinessOperatingEffects BusinessGrowthRules::OperatingEffects(const BusinessGrowthState& state) const {
    BusinessOperatingEffects effects;
    if (!Enabled()) {
        return effects;
    }
    const auto storage = CompletedTier(state, BusinessRoute::Storage);
    const auto service = CompletedTier(state, BusinessRoute::Service);
    const auto promotion = CompletedTier(state, BusinessRoute::Promotion);
    effects.ProcurementDiscountPercent = Effect(state, BusinessRoute::Procurement);
    effects.CardAmountAssistant = service >= 1;
    effects.CashChangeAssistant = service >= 2;
    // One tier 3 node supplies both values, slots in Effect and milliseconds in SecondaryEffect. 8
    // and 700 apply below that tier and also if the node is missing from the table.
    effects.CheckoutSlots = service >= 3 ? NamedEffect("tree.checkout.3", false, 8) : 8;
    effects.PlaceMilliseconds = service >= 3 ? NamedEffect("tree.checkout.3", true, 700) : 700;
    effects.ContinuousCheckout = service >= 4;
    for (const auto& project : state.Projects) {
        if (project.Completed && project.Id.starts_with("tree.cart.") && Project(project.Id) != nullptr) {
            // Carts do not add up either; the largest completed one counts, and never less than
            // the default capacity.
            effects.PlayerCartCapacity = std::max(effects.PlayerCartCapacity, Project(project.Id)->Effect);
        }
    }
    effects.StockroomExpanded = Unlocked(state, "tree.yard");
    // The side node takes precedence over storage tier 3, even where its number is the smaller
    // one.
    if (Unlocked(state, "tree.restock")) {
        effects.RestockBoxLimit = NamedEffect("tree.restock", false, 1);
    } else if (storage >= 3) {
        effects.RestockBoxLimit = NamedEffect("tree.storage.3", false, 1);
    }
    effects.BulkFlyers = Unlocked(state, "tree.flyers");
    effects.RestockCart = storage >= 3;
    // Tier 4 brings both values in one node. Below it they come from two: shelves from tier 1,
    // rack slots from tier 2, with 9 slots until then. The shelf value is an addition to 100, so
    // an Effect of 25 on tier 1 gives 125 percent for tiers 1 to 3.
    if (storage == 4) {
        effects.ShelfCapacityPercent = 100 + NamedEffect("tree.storage.4", false, 0);
        effects.RackSlots = NamedEffect("tree.storage.4", true, 9);
    } else if (storage >= 1) {
        effects.ShelfCapacityPercent = 100 + NamedEffect("tree.storage.1", false, 0);
        effects.RackSlots = storage >= 2 ? NamedEffect("tree.storage.2", false, 9) : 9;
    }
    effects.AdditionalCustomers = Effect(state, BusinessRoute::Promotion);
    // Tier 4 keeps its customers in Effect and the percentage in SecondaryEffect, while tier 2 has
    // the percentage in Effect. Tier 3 goes on using the value of tier 2.
    if (promotion == 4) {
        effects.AssociatedPurchasePercent = NamedEffect("tree.customers.4", true, 0);
    } else if (promotion >= 2) {
        effects.AssociatedPurchasePercent = NamedEffect("tree.customers.2", false, 0);
    }
    return effects;
}

// An empty result means that the node can be unlocked now. The order of the checks decides which
// reason is shown: an unlocked node says so before its parent or the level is considered. The null
// test comes first because the later checks read the row.
std::optional<std::string> BusinessGrowthRules::NodeError(const BusinessGrowthState& state,
                                                          const BusinessContext& context,
                                                          const BusinessProjectData* row) const {
    if (!Enabled() || row == nullptr) {
        return std::string(TreeClosed);
    }
    if (Unlocked(state, row->Id)) {
        return std::string(AlreadyUnlocked);
    }
    if (!Prerequisite(state, *row)) {
        return std::string(ParentLocked);
    }
    if (!row->Implemented) {
        return std::string(InProduction);
    }
    if (context.Level < row->RequiredLevel) {
        return "Lv." + std::to_string(row->RequiredLevel) + "解锁";
    }
    if (IsTask(*row)) {
        const auto* progress = state.FindProject(row->Id);
        // A task without an entry has seen no counted sale and is incomplete. Otherwise three
        // counts must be reached: progress, distinct products and cash sales; a count whose target
        // is 0 is met from the start.
        if (progress == nullptr || progress->Progress < row->Target ||
            progress->Products.size() < static_cast<std::size_t>(row->CoverageCount) ||
            progress->CashTransactions < row->CashTarget) {
            return std::string(TaskIncomplete);
        }
    }
    return std::nullopt;
}

// On refusal the state is unchanged and price is 0. On success price tells the caller what the
// node costs; no money is taken and no receipt is written here. Validate later expects a receipt's
// Price to match the PaidCents stored here.
std::optional<std::string> BusinessGrowthRules::StartProject(BusinessGrowthState& state,
                                                             const BusinessContext& context, std::string_view id,
                                                             std::int64_t& price) const {
    price = 0;
    const auto* row = Project(id);
    if (auto error = NodeError(state, context, row)) {
        return error;
    }
    auto* progress = state.FindProject(id);
    // Tasks normally have an entry from ObserveSale, while a priced node gets its first one here.
    // The pointer is taken after push_back, which may move the vector.
    if (progress == nullptr) {
        state.Projects.push_back(BusinessProjectProgress{std::string(id), 0, 0, 0, 0, {}, false});
        progress = &state.Projects.back();
    }
    // Summed before the node is marked, so if CheckedAdd throws, the node stays locked and the
    // total keeps its value.
    const std::int64_t total = Foundation::CheckedAdd(state.TotalProjectInvestmentCents, row->PriceCents);
    progress->Completed = true;
    progress->PaidCents = row->PriceCents;
    price = row->PriceCents;
    state.TotalProjectInvestmentCents = total;
    return std::nullopt;
}

// No challenge can be offered, whatever the row or the context.
bool BusinessGrowthRules::ChallengeAvailable(const DataTables::BusinessChallengeData&, const BusinessContext&) const {
    return false;
}

// Refuses each start without touching the state. A challenge already in the state still counts
// sales in ObserveSale and runs out in AdvanceDay.
std::optional<std::string> BusinessGrowthRules::StartChallenge(BusinessGrowthState&, const BusinessContext&,
                                                               std::string_view, std::int64_t& price) const {
    price = 0;
    return std::string(ChallengesClosed);
}

// The ledger gets each call, while the allowances are reset just when the day is later than the
// one stored. Repeating a day, or passing an earlier one, does not hand out a second allowance.
void BusinessGrowthRules::AdvanceDay(BusinessGrowthState& state, std::int32_t day, bool settled) const {
    state.StockCosts.AdvanceDay(day);
    if (state.AllowanceDay < day) {
        state.ProcurementPurchases = 0;
        state.PromotedReservations = 0;
        state.AllowanceDay = day;
        state.TrainedEmployees.clear();
        state.DailyInvestmentCents.assign(6, 0);
        state.DailyCouponSavedCents = 0;
        state.DailyPermanentSavedCents = 0;
    }
    // With LastDay 5, day 5 fails the challenge just when it is settled, so sales of that day can
    // still complete it; day 6 fails it either way. Finished challenges keep their result.
    if (state.Challenge && !state.Challenge->Completed && !state.Challenge->Failed &&
        (day > state.Challenge->LastDay || (settled && day == state.Challenge->LastDay))) {
        state.Challenge->FinishedDay = day;
        state.Challenge->Failed = true;
    }
}

// Returns true if the sale was counted and false if it is old or repeated, in which case nothing
// changes. Malformed input throws before the state is touched.
bool BusinessGrowthRules::ObserveSale(BusinessGrowthState& state, std::int32_t day, std::int64_t sequence,
                                      const std::vector<BusinessSaleLine>& lines, std::int32_t serviceScore, bool car,
                                      bool cash) const {
    // An empty list of lines passes, since all_of is true for it; such a sale has 0 units but
    // still counts as one sale.
    const bool wellFormed =
        day >= 1 && sequence >= 1 && serviceScore >= 0 && serviceScore <= 100 &&
        std::all_of(lines.begin(), lines.end(),
                    [](const BusinessSaleLine& line) { return !Blank(line.ProductId) && line.Quantity >= 1; });
    if (!wellFormed) {
        throw Foundation::ArgumentError("Invalid authoritative business result.", "sale");
    }
    // Retail sequences restart each day, car sequences do not. After number 40 on day 1, retail
    // number 3 is accepted on day 2, but car number 3 is refused on any day. A sale from before
    // SaleDay is refused for both kinds.
    if (day < state.SaleDay || (car && state.LastCarSequence >= sequence) ||
        (!car && day == state.SaleDay && state.LastRetailSequence >= sequence)) {
        return false;
    }
    // Has to come before the sequence is stored, or the reset would wipe the number of the first
    // retail sale of the day.
    if (state.SaleDay < day) {
        state.SaleDay = day;
        state.LastRetailSequence = 0;
    }
    (car ? state.LastCarSequence : state.LastRetailSequence) = sequence;

    // Summed in 64 bits, as several 32-bit quantities together can exceed 32 bits.
    std::int64_t units = 0;
    for (const auto& line : lines) {
        units += line.Quantity;
    }
    for (const auto& row : _data.Projects) {
        // One sale counts for every open task at once. A task whose parent is locked collects
        // nothing, so earlier sales are not credited later.
        if (!IsTask(row) || !Prerequisite(state, row) || Unlocked(state, row.Id)) {
            continue;
        }
        auto* progress = state.FindProject(row.Id);
        // The entry is created even if this sale adds nothing to it. The pointer is fetched again
        // after push_back and used within this pass alone.
        if (progress == nullptr) {
            state.Projects.push_back(BusinessProjectProgress{row.Id, 0, 0, 0, 0, {}, false});
            progress = &state.Projects.back();
        }
        std::int64_t gain = 0;
        // Kind 1 counts units, car sales included. Kind 2 counts each sale that is not a car sale,
        // and kind 3 counts such a sale if it reaches the node's service score.
        if (row.TaskKind == 1) {
            gain = units;
        } else if (row.TaskKind == 2) {
            gain = car ? 0 : 1;
        } else {
            gain = !car && serviceScore >= row.MinimumServiceScore ? 1 : 0;
        }
        // Capped at the target: 8 plus 5 with target 10 gives 10. The outer max keeps a stored
        // value that is already above the target, so 12 stays 12 and does not fall to 10.
        progress->Progress = static_cast<std::int32_t>(std::max<std::int64_t>(
            progress->Progress, std::min<std::int64_t>(row.Target, static_cast<std::int64_t>(progress->Progress) + gain)));
        if (row.CoverageCount >= 1 && progress->Products.size() < static_cast<std::size_t>(row.CoverageCount)) {
            // The set removes repeats and sorts by UTF-16 order, and the list is then cut to
            // CoverageCount. With "c" stored, a sale of "a" and "b" and a count of 2, the result
            // is "a" and "b". NodeError looks at the number of products, which does not fall. A
            // full list is not touched again.
            std::set<std::string, Foundation::Text::Utf16OrdinalLess> products(progress->Products.begin(),
                                                                                progress->Products.end());
            for (const auto& line : lines) {
                products.insert(line.ProductId);
            }
            progress->Products.assign(products.begin(), products.end());
            progress->Products.resize(std::min(progress->Products.size(), static_cast<std::size_t>(row.CoverageCount)));
        }
        if (!car && cash) {
            // Stops at CashTarget, so a target of 0 keeps the counter at 0, and max keeps a higher
            // stored count.
            progress->CashTransactions = std::max(progress->CashTransactions,
                                                  std::min(row.CashTarget, progress->CashTransactions + 1));
        }
    }
    // Both end days count. A challenge that is finished or outside its days ignores the sale, as
    // does one whose id is not in the table.
    if (state.Challenge && !state.Challenge->Completed && !state.Challenge->Failed &&
        state.Challenge->StartDay <= day && day <= state.Challenge->LastDay) {
        auto& challenge = *state.Challenge;
        const auto* template_ = Challenge(challenge.Id);
        if (template_ != nullptr) {
            std::int64_t gain = 0;
            switch (static_cast<BusinessChallengeKind>(template_->Kind)) {
                case BusinessChallengeKind::Category:
                    // Adds the quantities of matching lines, and car sales count here too. The
                    // service kind leaves car sales out, and the car kind counts nothing else.
                    for (const auto& line : lines) {
                        gain += line.CategoryId == template_->CategoryId ? line.Quantity : 0;
                    }
                    break;
                case BusinessChallengeKind::Service:
                    gain = !car && serviceScore >= template_->MinimumServiceScore ? 1 : 0;
                    break;
                case BusinessChallengeKind::Car:
                    gain = car ? 1 : 0;
                    break;
            }
            // The cap makes a completed challenge end exactly on its target, which Validate
            // demands.
            challenge.Progress = static_cast<std::int32_t>(
                std::min<std::int64_t>(template_->Target, static_cast<std::int64_t>(challenge.Progress) + gain));
            state.BestChallengeProgress = std::max(state.BestChallengeProgress, challenge.Progress);
            if (challenge.Progress >= template_->Target) {
                // Tested before the increment, because overflow of a signed integer is undefined
                // behaviour in C++.
                if (state.SuccessfulChallenges == std::numeric_limits<std::int32_t>::max()) {
                    throw Foundation::OverflowError();
                }
                challenge.Completed = true;
                challenge.FinishedDay = day;
                state.SuccessfulChallenges += 1;
                // Written together with the counter, since BusinessGrowthState::Validate refuses a
                // state where the two differ.
                state.Honor = state.SuccessfulChallenges;
            }
        }
    }
    return true;
}

// Applies the tree discount first and the coupon to what remains. With 999 cents, 10 percent each
// and 50 cents of coupon left: 900 after the discount, a coupon of 90 cut to 50, and 850 to pay.
// The state is const, so the caller has to subtract couponSaving from ProcurementRemainingCents.
std::int64_t BusinessGrowthRules::DiscountedPurchase(const BusinessGrowthState& state, std::int64_t baseCents,
                                                     std::int64_t& couponSaving) const {
    if (baseCents < 0) {
        throw Foundation::ArgumentOutOfRangeError("baseCents", baseCents, "A purchase cannot cost less than 0.");
    }
    // Without the clamp, a percentage above 100 would make the price negative.
    const auto percent = std::clamp(Effect(state, BusinessRoute::Procurement), 0, 100);
    const Wide scaled = static_cast<Wide>(baseCents) * (100 - percent);
    // Adding 99 rounds up: 999 times 90 is 89910, and 90009 / 100 gives 900. A price of 1 cent at
    // 10 percent therefore stays 1 and does not become free. The coupon below rounds down instead.
    const auto permanent = static_cast<std::int64_t>((scaled + 99) / 100);
    const auto coupon = static_cast<std::int64_t>(static_cast<Wide>(permanent) *
                                                  _data.Welfare.ProcurementDiscountPercent / 100);
    couponSaving = std::max<std::int64_t>(0, std::min(state.ProcurementRemainingCents, coupon));
    return permanent - couponSaving;
}

void BusinessGrowthRules::Validate(const BusinessGrowthState& state) const {
    // Runs first, so the checks below can rely on unique project ids and on amounts that are not
    // negative.
    state.Validate();
    std::set<std::string_view> receiptNodes;
    for (const auto& receipt : state.NodeReceipts) {
        const auto* progress = state.FindProject(receipt.NodeId);
        // A receipt must name a known, completed node and carry the amount stored for it. It is
        // compared with the state and not with the table, so a later price change does not break
        // old receipts.
        if (Project(receipt.NodeId) == nullptr || progress == nullptr || !progress->Completed ||
            progress->PaidCents != receipt.Price) {
            throw Foundation::ArgumentError("Business receipt does not match its historical payment.", "state");
        }
        // The state's own check makes requests unique; this one allows a single receipt per node.
        if (!receiptNodes.insert(receipt.NodeId).second) {
            throw Foundation::ArgumentError("Business historical investment is inconsistent.", "state");
        }
    }
    Wide paid = 0;
    for (const auto& project : state.Projects) {
        paid += project.PaidCents;
    }
    // Just the upper side is tested: the total may be larger than the sum, because MigrateLegacy
    // drops projects but leaves the total. The 128-bit sum cannot overflow.
    if (paid > state.TotalProjectInvestmentCents) {
        throw Foundation::ArgumentError("Business historical investment is inconsistent.", "state");
    }
    for (const auto& project : state.Projects) {
        const auto* row = Project(project.Id);
        // An unfinished entry must have paid nothing, and even an entry in progress needs its
        // parent completed, which matches how ObserveSale creates entries.
        if (row == nullptr || (!project.Completed && project.PaidCents != 0) || !Prerequisite(state, *row)) {
            throw Foundation::ArgumentError("Project progress has no valid node or prerequisite.", "state");
        }
    }
    if (state.Challenge) {
        const auto* template_ = Challenge(state.Challenge->Id);
        // PaidCents is compared with the current table price, so changing a challenge's price
        // makes states that hold it invalid, finished or not.
        if (template_ == nullptr || state.Challenge->PaidCents != template_->PriceCents ||
            state.Challenge->Progress > template_->Target ||
            (state.Challenge->Completed && state.Challenge->Progress != template_->Target)) {
            throw Foundation::ArgumentError("Unknown or invalid saved challenge.", "state");
        }
    }
    // Negative allowances become 0 before the cast; converted directly, -1 would turn into a huge
    // unsigned limit.
    if (state.TrainedEmployees.size() > static_cast<std::size_t>(std::max(0, _data.Welfare.TrainingPerDay))) {
        throw Foundation::ArgumentError("Shared training allowance exceeded.", "state");
    }
}

}  // namespace Quorvane::Pellowick::Features::BusinessGrowth::Shared
