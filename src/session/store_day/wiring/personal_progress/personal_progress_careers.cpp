// Career training with an advert coupon: the career block the wardrobe panel shows for an outfit, the training
// request journalled as a personal operation, and its tip once the saved profile holds the host's receipt.

#include <algorithm>
#include <cctype>
#include <limits>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "features/rewarded_ads/client/rewarded_ad_replica.hpp"
#include "features/rewarded_ads/shared/ad_coupon_rules.hpp"
#include "session/store_day/spine/store_day_context.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

namespace Personal = Features::Personal;
using Personal::Shared::PersonalProgressWire;

// Works out everything the panel shows from one copy of the local profile. Without a profile the
// experience counts as 0; without a career for the outfit, or without rules, the result is a
// default state.
PersonalProgressWiring::CareerDisplayState PersonalProgressWiring::CareerDisplay(const std::string& outfitId) {
    CareerDisplayState state;
    const auto local = LocalProgress();
    const auto experience = local ? local->Experience(outfitId) : 0;
    state.Career = ResolveCareer(outfitId, experience);
    if (!state.Career || !_careerRules) {
        return {};
    }
    state.TrainingExperience = _careerRules->CouponExperienceFor(outfitId, experience);
    // The day comes from the coupon replica's ServerUtc, and from AdUtcNow only when there is no
    // such replica.
    const auto* ads = _session.Services().CouponReplica;
    const auto today =
        Features::RewardedAds::Shared::AdCouponRules::DateAt(ads != nullptr ? ads->ServerUtc() : AdUtcNow());
    state.BlockReason = CareerBlockReason(local ? &*local : nullptr, outfitId, state.TrainingExperience, today,
                                          _careerRules->CouponDailyExchangeLimit(), PersonalBusy());
    // An outfit with GrantedMaxTier can be untrainable although the reason is empty, so callers
    // have to test CanTrain and not the reason alone.
    state.CanTrain = state.BlockReason.empty() && !state.Career->GrantedMaxTier;
    return state;
}

// Returns the first reason that applies, so the order of the checks decides what the player reads.
// An empty string means nothing blocks.
std::string PersonalProgressWiring::CareerBlockReason(const Profile* local, const std::string& outfitId,
                                                      std::int32_t trainingExperience, std::int32_t today,
                                                      std::int32_t dailyLimit, bool busy) {
    const auto owned = [&] {
        if (local == nullptr || !local->Wardrobe) {
            return false;
        }
        const auto& list = local->Wardrobe->Owned;
        return std::find(list.begin(), list.end(), outfitId) != list.end();
    };
    // Also catches a null profile, which is why the checks below may use the pointer.
    if (!owned()) {
        return "获得服装后可培养";
    }
    if (trainingExperience < 1) {
        return "已满星";
    }
    // The count belongs to BoostDate. With a limit of 3, three trainings dated yesterday do not
    // block today, while three dated today do.
    if (local->BoostDate >= today && local->BoostsToday >= dailyLimit) {
        return "今日培养已达 " + std::to_string(dailyLimit) + " 次";
    }
    if (!local->Coupons || local->Coupons->Balance < 1) {
        return "广告券不足";
    }
    // Comes last, so a passing sync does not hide a reason that waiting will not remove.
    return busy ? "个人进度同步中" : "";
}

// Returns false with nothing staged when progress is busy, no profile is there or the display
// forbids training; otherwise the result is that of StagePersonalIntent.
bool PersonalProgressWiring::TrainCareer(const std::string& outfitId) {
    const auto local = LocalProgress();
    if (PersonalBusy() || !local) {
        return false;
    }
    const auto display = CareerDisplay(outfitId);
    if (!display.CanTrain) {
        return false;
    }
    // Adding one to the largest sequence would wrap round to zero, so this stops before a request
    // is built.
    if (local->OperationSequence == std::numeric_limits<std::uint64_t>::max()) {
        throw Foundation::OverflowError();
    }
    Personal::Shared::PersonalProgressRequest request;
    request.SessionId = _sessionId;
    request.RequestId = Crypto::NewGuidHex();
    std::transform(request.RequestId.begin(), request.RequestId.end(), request.RequestId.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    request.OutfitId = outfitId;
    request.ExpectedRevision = local->Revision;
    request.OperationSequence = local->OperationSequence + 1;
    // The amount the player was shown. AnnounceConfirmed reads it back from the journalled payload
    // for its tip.
    request.ExpectedExperience = display.TrainingExperience;
    // A refused intent stays journalled: the resend brings it.
    return StagePersonalIntent(PersonalProgressWire::Train, request.RequestId, request.OperationSequence,
                               Networking::Protocol::Mapping::RecordJson::Write(request));
}

// Called by SavePersonalProgress once the journal no longer holds the operation; operations other
// than training are passed over in silence.
void PersonalProgressWiring::AnnounceConfirmed(const Personal::Storage::PendingPersonalOperation& operation) {
    if (operation.CommandTypeId != TrainingCommand) {
        return;
    }
    Personal::Shared::PersonalProgressRequest request;
    if (!Networking::Protocol::Mapping::RecordJson::TryReadObject(operation.Payload, request)) {
        return;  // a payload this device wrote itself; nothing to announce when it does not read
    }
    Tip(std::string(TrainedPrefix) + std::to_string(request.ExpectedExperience) + " XP", Ui::UiTipKind::Success);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
