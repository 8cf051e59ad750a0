// The wardrobe projection: the personal profiles stay the single truth of every player's wardrobe.

#include <algorithm>

#include "core/foundation/checked_math.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/personal/server/personal_progress_transaction.hpp"
#include "features/personal/shared/wardrobe_wire.hpp"

namespace Quorvane::Pellowick::Features::Personal::Server {

namespace {

namespace RecordJson = Networking::Protocol::Mapping::RecordJson;
using Shared::PersonalProgressWire;

// Throws on an unreadable payload, so callers never go on with a half-read snapshot.
Shared::WardrobeSnapshot ReadWardrobe(std::string_view payload) {
    Shared::WardrobeSnapshot snapshot;
    if (!RecordJson::TryReadObject(payload, snapshot)) {
        throw Foundation::ArgumentError("Invalid wardrobe state", "payload");
    }
    return snapshot;
}

// Works on its own copy, so the caller's revision is untouched. Comparing the written records
// shows whether two profiles differ in anything but their revision.
template <typename Profile>
std::string ApartFromRevision(Profile profile) {
    profile.Revision = 0;
    return RecordJson::Write(profile);
}

// The coupon profiles of a rewarded-ad state event; its other members are not read here.
struct CouponProjection {
    std::vector<Shared::AdCouponProfile> Profiles;
};

const Networking::Protocol::Mapping::RecordMap<CouponProjection>& WireMapping(
    Networking::Protocol::Mapping::Tag<CouponProjection>) {
    static const auto map =
        Networking::Protocol::Mapping::RecordMap<CouponProjection>().Add<&CouponProjection::Profiles>("Profiles");
    return map;
}

}  // namespace

// True only if the plan has at least one wardrobe event, none of its wardrobe events names a
// profile, and it has no labour, operation or rewarded-ad event. A store count alone gives true; a
// plan with no wardrobe event gives false.
bool PersonalProgressAuthority::ProjectsNoProfile(const AuthorityCommandPlan& plan) {
    bool wardrobe = false;
    for (const auto& event : plan.Events()) {
        if (event.TypeId == PersonalProgressWire::LaborSignal || event.TypeId == PersonalProgressWire::OperationSignal ||
            event.TypeId == RewardedAdEvent) {
            return false;
        }
        if (event.TypeId == Shared::WardrobeWire::Event) {
            if (!ReadWardrobe(event.Payload ? std::string_view(*event.Payload) : std::string_view()).Profiles.empty()) {
                return false;
            }
            wardrobe = true;
        }
    }
    return wardrobe;
}

// Incoming wardrobes are measured against the revision of the whole profile: at profile revision
// 5, a wardrobe of revision 5 is passed over, and one of revision 6 is taken if its contents
// differ.
void PersonalProgressAuthority::AbsorbWardrobe(Transaction& tx, std::string_view payload) {
    const auto snapshot = ReadWardrobe(payload);
    for (const auto& wardrobe : snapshot.Profiles) {
        const auto* profile = tx.Next.Find(wardrobe.PlayerId);
        if (!profile || profile->Revision >= wardrobe.Revision ||
            ApartFromRevision(*profile->Wardrobe) == ApartFromRevision(wardrobe)) {
            continue;
        }
        auto& w = tx.Writable(wardrobe.PlayerId);
        // Must run while w still holds the old wardrobe. A changed LastRewardId marks a new prize;
        // without that test every later wardrobe still carrying the same prize would pay its
        // experience again.
        if (wardrobe.LastRewardId != w.Wardrobe->LastRewardId && wardrobe.LastDuplicateExperience > 0 &&
            wardrobe.LastRewardOutfitId) {
            const auto& outfit = *wardrobe.LastRewardOutfitId;
            const auto current = w.Experience(outfit);
            // Capped at the career's maximum, so that a duplicate never makes the profile invalid.
            const auto gain = std::min(wardrobe.LastDuplicateExperience,
                                       std::max(0, _catalog->MaximumExperience() - current));
            if (gain > 0 && _catalog->Trainable(outfit)) {
                auto career = std::find_if(w.Careers.begin(), w.Careers.end(),
                                           [&](const auto& c) { return c.OutfitId == outfit; });
                if (career == w.Careers.end()) {
                    w.Careers.push_back({outfit, current + gain});
                } else {
                    career->Experience = current + gain;
                }
                // Counts what was really added: a duplicate worth 40 with 20 left to the maximum
                // adds 20.
                w.Statistics.DuplicateExperience = Foundation::CheckedAdd(w.Statistics.DuplicateExperience, gain);
            }
        }
        w.Wardrobe = wardrobe;
        // The stored wardrobe takes the profile's revision in place of the incoming one, so both
        // keep one count.
        w.Wardrobe->Revision = w.Revision;
        tx.StateChanged = true;
    }
}

// Follows the same rule as AbsorbWardrobe, newer and different, but also passes over profiles that
// hold no coupons yet.
void PersonalProgressAuthority::AbsorbCoupons(Transaction& tx, std::string_view payload) {
    CouponProjection projection;
    if (!RecordJson::TryReadObject(payload, projection)) {
        throw Foundation::ArgumentError("Invalid rewarded ad state", "payload");
    }
    for (const auto& coupons : projection.Profiles) {
        const auto* profile = tx.Next.Find(coupons.PlayerId);
        if (!profile || !profile->Coupons || profile->Revision >= static_cast<std::uint64_t>(coupons.Revision) ||
            ApartFromRevision(*profile->Coupons) == ApartFromRevision(coupons)) {
            continue;
        }
        auto& w = tx.Writable(coupons.PlayerId);
        // The event carries only its last claw result, so a changed sequence adds one fact however
        // far it has moved.
        if (coupons.ClawEventSequence != w.Coupons->ClawEventSequence) {
            Shared::PersonalProgressFact fact;
            fact.ActorPlayerId = coupons.PlayerId;
            fact.Kind = coupons.LastClawEvent;
            fact.Id = coupons.LastClawEventId;
            fact.Source = coupons.LastClawSource;
            fact.Amount = coupons.LastClawAmount;
            fact.Date = coupons.LastClawDate;
            fact.Stage = coupons.LastClawStage;
            // The prize details come from the wardrobe, not the coupons. A wardrobe carrying the
            // new prize must therefore be absorbed first, or the fact would name the previous
            // prize.
            if (coupons.LastClawEvent == "claw_attempt_success") {
                fact.OutfitId = w.Wardrobe->LastRewardOutfitId;
                const auto* row = fact.OutfitId ? _catalog->Find(*fact.OutfitId) : nullptr;
                // An outfit that is missing or not in the catalog is reported with rarity 0.
                fact.Rarity = row ? row->Rarity : 0;
                fact.DuplicateExperience = w.Wardrobe->LastDuplicateExperience;
                fact.DuplicateCashCents = w.Wardrobe->LastDuplicateCashCents;
            }
            tx.Facts.push_back(std::move(fact));
        }
        w.Coupons = coupons;
        w.Coupons->Revision = static_cast<decltype(w.Coupons->Revision)>(w.Revision);
        tx.StateChanged = true;
    }
}

// Needs the state as it stands after absorption, or the event would publish outdated copies.
// Personal copies can be larger than those they replace, so a size measured before this step no
// longer holds.
void PersonalProgressAuthority::RewriteWardrobe(std::vector<Networking::Protocol::DomainEventRecord>& events,
                                                const Shared::PersonalProgressState& state) const {
    for (auto& event : events) {
        if (event.TypeId != Shared::WardrobeWire::Event) {
            continue;
        }
        auto snapshot = ReadWardrobe(event.Payload.value_or(std::string()));
        for (auto& wardrobe : snapshot.Profiles) {
            // Players without a personal profile keep the wardrobe the event brought.
            if (const auto* profile = state.Find(wardrobe.PlayerId)) {
                wardrobe = *profile->Wardrobe;
            }
        }
        // Runs after the profiles are replaced and copies from them, so look and wardrobe agree:
        // an old event showing the nurse outfit leaves with the chef outfit of the personal copy.
        for (auto& look : snapshot.Looks) {
            if (const auto* profile = snapshot.Profile(look.PlayerId)) {
                look = *profile->Look;
            }
        }
        // Checked after rewriting, because this mix of personal and incoming entries did not exist
        // before.
        Shared::ValidateWardrobe(snapshot);
        event.Payload = RecordJson::Write(snapshot);
    }
}

}  // namespace Quorvane::Pellowick::Features::Personal::Server
