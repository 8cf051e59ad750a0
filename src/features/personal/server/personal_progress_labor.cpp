// Labour credited to careers: the augmenter's crediting of labour records (event 714), with the offline
// awards held for absent players and the daily receipts that keep a source from counting twice.

#include <algorithm>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/network_identity_rules.hpp"
#include "features/personal/server/personal_progress_authority.hpp"
#include "features/personal/server/personal_progress_transaction.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace {

using Labor::CareerActionKind;
using Multiplayer::Core::NetworkIdentityRules;
using Shared::PersonalProgressWire;

// AwardLabor also compares the profile's notice with this text, so a full store list writes it
// once and not again for each further record.
constexpr std::string_view LedgerFullNotice = "个人店铺成长记录已满，本店暂不计劳动经验";

// The kind is checked as a number because an enum can hold a value outside its named ones. Two
// loose values are let through on purpose: BusinessDay 0, which AwardLabor replaces with today,
// and an empty OutfitId, which it replaces with the outfit being worn.
bool ValidLabor(const Labor::CareerLaborRecord& r) {
    const auto kind = static_cast<std::int32_t>(r.Kind);
    return NetworkIdentityRules::IsValidStableId(r.ActorPlayerId) && kind >= 1 && kind <= 9 && r.Units >= 1 &&
           r.Units <= 10'000 && r.BusinessDay >= 0 && r.SourceId.size() <= 256 &&
           (!r.OutfitId || r.OutfitId->empty() || NetworkIdentityRules::IsValidStableId(*r.OutfitId));
}

// Throws instead of wrapping, since signed overflow is undefined and a wrapped product could pass
// for a small or negative award.
std::int32_t Multiply32(std::int32_t a, std::int32_t b) {
    std::int32_t result = 0;
    if (__builtin_mul_overflow(a, b, &result)) {
        throw Foundation::OverflowError();
    }
    return result;
}

// These kinds need a SourceId and leave a receipt, so one source pays once. Other kinds pay for
// each record, held back only by the daily limit and the career maximum.
bool Deduplicated(CareerActionKind kind) {
    return kind == CareerActionKind::OrderPack || kind == CareerActionKind::OrderDelivery ||
           kind == CareerActionKind::CatchThief || kind == CareerActionKind::Performance;
}

// The day is the resolved one, not the raw BusinessDay, so a record sent with day 0 on day 5 and
// its held copy with day 5 give the same key. Pending awards and labour receipts both use this
// key.
std::string ReceiptKey(const Labor::CareerLaborRecord& r, std::int32_t day) {
    return PersonalProgressWire::Hash(std::string(PersonalCatalog::ActionName(r.Kind)) + "|" + std::to_string(day) +
                                      "|" + r.ActorPlayerId + "|" + r.SourceId);
}

// The comparison is strict: an award of day 1 is still held on day 1 + PendingAwardDays and goes
// on the day after.
bool PendingExpired(const Shared::PendingCareerAward& award, std::int32_t today) {
    return award.Labor.BusinessDay + PersonalProgressAuthority::PendingAwardDays < today;
}

}  // namespace

// Asks of the committed state what ExpirePending would do in a transaction. Both use the same test
// and the same day, which is 1 when no clock is set or the clock gives less.
bool PersonalProgressAuthority::PendingExpires() const {
    const auto today = std::max(1, _day ? _day() : 1);
    return std::any_of(_state.Pending.begin(), _state.Pending.end(),
                       [&](const auto& award) { return PendingExpired(award, today); });
}

void PersonalProgressAuthority::ExpirePending(Transaction& tx) {
    const auto today = std::max(1, _day ? _day() : 1);
    const auto before = tx.Next.Pending.size();
    std::erase_if(tx.Next.Pending, [&](const auto& award) { return PendingExpired(award, today); });
    // Keeps a change noted earlier in the transaction and adds one only if an award was really
    // removed.
    tx.StateChanged = tx.StateChanged || tx.Next.Pending.size() != before;
}

// Returns whether tx.Next was changed, not whether experience was given: a first manual checkout,
// a new receipt or the full-store notice also yields true. That is why the early exits return
// changed rather than false.
bool PersonalProgressAuthority::AwardLabor(Transaction& tx, const Labor::CareerLaborRecord& record, bool mayDefer) {
    if (!ValidLabor(record) || !record.Natural) {
        return false;
    }
    const auto& actor = record.ActorPlayerId;
    const bool present = (IsImported(actor) || tx.Imported.contains(actor)) && Online(actor);
    bool changed = false;
    auto* p = tx.Next.Find(actor);
    // Comes before the outfit checks, so the first checkout counts even in an outfit that cannot
    // be trained. PlanTrialHint depends on this flag.
    if (p && present && record.Kind == CareerActionKind::Checkout && !p->HasManualCheckout) {
        tx.Writable(actor).HasManualCheckout = true;
        changed = true;
    }
    const auto today = std::max(1, _day ? _day() : 1);
    const auto day = record.BusinessDay >= 1 ? record.BusinessDay : today;
    std::string outfit = record.OutfitId && !record.OutfitId->empty()
                             ? *record.OutfitId
                             : (p && p->Wardrobe && p->Wardrobe->Look ? p->Wardrobe->Look->OutfitId : std::string());
    if (!_catalog->Trainable(outfit)) {
        return changed;
    }
    // An absent player's award is held only for a packed order with a source; other kinds are let
    // go. With mayDefer false this block is skipped and the record is credited directly, present
    // or not.
    if (mayDefer && !present) {
        if (record.Kind != CareerActionKind::OrderPack || record.SourceId.empty()) {
            return changed;
        }
        const auto key = ReceiptKey(record, day);
        auto& pending = tx.Next.Pending;
        // Checked before the size limit, so a repeated record cannot push out the oldest award.
        if (std::any_of(pending.begin(), pending.end(), [&](const auto& award) { return award.Key == key; })) {
            return changed;
        }
        if (pending.size() >= PersonalProgressWire::MaximumPendingAwards) {
            // A full offline ledger drops its oldest award rather than refusing the plan that carries it.
            pending.erase(pending.begin());
            ++_droppedAwards;
            if (Log) {
                Log("offline career contribution ledger full; oldest award dropped");
            }
        }
        // Outfit and day are fixed now, so a later credit goes to the work as it was done and not
        // to what the player wears on return.
        auto held = record;
        held.OutfitId = outfit;
        held.BusinessDay = day;
        pending.push_back({key, std::move(held)});
        return true;
    }
    if (!p || !p->Wardrobe->Owns(outfit)) {
        return changed;
    }
    if (Deduplicated(record.Kind)) {
        if (record.SourceId.empty()) {
            return changed;
        }
        const auto key = ReceiptKey(record, day);
        auto& receipts = tx.Next.LaborReceipts;
        // The lookup precedes the clearing below, so the first record of a new day is still
        // compared with the receipts kept from before.
        if (std::find(receipts.begin(), receipts.end(), key) != receipts.end()) {
            return changed;
        }
        if (tx.Next.ReceiptDay < today) {
            tx.Next.ReceiptDay = today;
            receipts.clear();
        }
        if (receipts.size() >= PersonalProgressWire::MaximumStoreReceipts) {
            return changed;
        }
        // The receipt stays even if a later check gives no experience, so a source used up at the
        // daily limit cannot pay afterwards.
        receipts.push_back(key);
        changed = true;
    }
    const auto max = _catalog->MaximumExperience();
    const auto current = p->Experience(outfit);
    if (current >= max) {
        return changed;
    }
    const auto* ledger = LedgerOf(*p, _storeKey);
    // A store's ledger keeps the totals of one day only, so a record older than that day has
    // nothing to be measured against.
    if (ledger && ledger->Day > day) {
        return changed;
    }
    std::int32_t earnedToday = 0;
    if (ledger && ledger->Day == day) {
        for (const auto& entry : ledger->Earned) {
            if (entry.OutfitId == outfit) {
                earnedToday = entry.Experience;
            }
        }
    }
    if (!ledger && p->Stores.size() >= PersonalProgressWire::MaximumStores) {
        if (p->Notice != LedgerFullNotice) {
            tx.Writable(actor).Notice = LedgerFullNotice;
            changed = true;
        }
        return changed;
    }
    const auto& rules = _catalog->Career();
    if (earnedToday >= rules.DailyLaborExperienceLimit) {
        return changed;
    }
    const auto perUnit = _catalog->ExperiencePerUnit(record.Kind);
    if (!perUnit) {
        throw Foundation::InvalidOperationError("Career labor action is not configured exactly once.");
    }
    const auto multiplier = _catalog->Specialty(outfit, record.Kind) ? rules.SpecialtyMultiplier : 1;
    const auto raw = Multiply32(Multiply32(record.Units, *perUnit), multiplier);
    // With 5 units at 3 each, doubled, raw is 30; if 20 remain under the daily limit and 10 to the
    // maximum, the gain is 10.
    const auto gain = std::min({raw, rules.DailyLaborExperienceLimit - earnedToday, max - current});
    if (gain < 1) {
        return changed;
    }
    auto& w = tx.Writable(actor);
    auto found = std::find_if(w.Stores.begin(), w.Stores.end(), [&](const auto& l) { return l.Key == _storeKey; });
    if (found == w.Stores.end()) {
        w.Stores.push_back({_storeKey, day, {}});
        // The iterator is taken anew because push_back may have moved the elements.
        found = std::prev(w.Stores.end());
    } else if (found->Day < day) {
        found->Day = day;
        found->Earned.clear();
    }
    auto career = std::find_if(w.Careers.begin(), w.Careers.end(), [&](const auto& c) { return c.OutfitId == outfit; });
    if (career == w.Careers.end()) {
        w.Careers.push_back({outfit, current + gain});
    } else {
        career->Experience = current + gain;
    }
    w.Statistics.LaborExperience = Foundation::CheckedAdd(w.Statistics.LaborExperience, gain);
    auto earned = std::find_if(found->Earned.begin(), found->Earned.end(), [&](const auto& e) { return e.OutfitId == outfit; });
    if (earned == found->Earned.end()) {
        found->Earned.push_back({outfit, gain});
    } else {
        earned->Experience = earnedToday + gain;
    }
    w.Notice.clear();
    return true;
}

}  // namespace Quorvane::Pellowick::Features::Personal::Server
