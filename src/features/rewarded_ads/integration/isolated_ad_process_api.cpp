/*
 * Decides whether the mediation settings fit the build, turns a failed round into the key of its
 * feedback text, and maps the state record and its surface diagnostics to wire fields. The
 * settings check and the key choice are pure functions of their arguments and members, so they can
 * be called at any time.
 */
#include "features/rewarded_ads/integration/isolated_ad_process_api.hpp"

#include <algorithm>
#include <cctype>

#include "features/rewarded_ads/shared/ad_feedback.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

using Shared::AdFeedbackText;
using Shared::IsolatedAdError;

// With production space 100 and reserved space 200, space 100 passes only as Acceptance, 200
// passes as neither kind, and 7 passes only as Test. A media key made of blanks counts as missing.
bool MediationSettings::Configured(std::int64_t expectedMediaId, std::int64_t productionSpaceId,
                                   std::int64_t reservedSpaceId) const {
    // The unsigned char parameter matters: std::isspace has undefined behaviour for negative
    // values, which a plain char can hold for non-ASCII bytes.
    const bool key = std::any_of(MediaKey.begin(), MediaKey.end(), [](unsigned char c) { return !std::isspace(c); });
    if (MediaId != expectedMediaId || MediaName != "Pellowick" || !key || RewardedSpaceId <= 0) {
        return false;
    }
    switch (PlacementKind) {
        case MediationPlacementKind::Acceptance: return RewardedSpaceId == productionSpaceId;
        case MediationPlacementKind::Test: return RewardedSpaceId != productionSpaceId && RewardedSpaceId != reservedSpaceId;
    }
    // Reached only when PlacementKind holds a number outside the enum, for example after a cast.
    return false;
}

// The order of the checks sets the priority. ReceiptMissing with the reason "page_overflow" still
// gives ReceiptMissing, but InitTimeout with that reason gives Gated instead of TimedOut.
std::string FailureFeedbackKey(IsolatedAdError error, const std::optional<std::string>& failReason, bool prepareFailed,
                               bool detachedSeen) {
    switch (error) {
        case IsolatedAdError::ReceiptMissing: return AdFeedbackText::ReceiptMissing;
        case IsolatedAdError::RewardRejected: return AdFeedbackText::RewardRejected;
        case IsolatedAdError::ChildRecycleDeferred: return AdFeedbackText::RecycleDeferred;
        default: break;
    }
    // An absent fail reason compares unequal to the text, so no separate check for a value is
    // needed.
    if (failReason == "page_overflow" || prepareFailed) {
        return AdFeedbackText::Gated;
    }
    switch (error) {
        case IsolatedAdError::BindTimeout:
        case IsolatedAdError::InitTimeout:
        case IsolatedAdError::LoadTimeout:
        case IsolatedAdError::TotalTimeout: return AdFeedbackText::TimedOut;
        case IsolatedAdError::BinderDied:
        case IsolatedAdError::BindingDied: return AdFeedbackText::Interrupted;
        // detachedSeen matters for this error alone; it tells waiting for an earlier advert from
        // plain recovery.
        case IsolatedAdError::Recovering: return detachedSeen ? AdFeedbackText::PreviousAdPending : AdFeedbackText::Recovering;
        // Load and show failures end up here, as does an error value this switch does not know.
        default: return AdFeedbackText::Unavailable;
    }
}

const Mapping::RecordMap<IsolatedAdSurfaceDiagnostics>& WireMapping(Mapping::Tag<IsolatedAdSurfaceDiagnostics>) {
    using T = IsolatedAdSurfaceDiagnostics;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::surface>("surface")
                                .Add<&T::spareUsedCount>("spareUsedCount")
                                .Add<&T::blockedCount>("blockedCount");
    return map;
}

const Mapping::RecordMap<IsolatedAdState>& WireMapping(Mapping::Tag<IsolatedAdState>) {
    using T = IsolatedAdState;
    // surfaceDiagnostics is a nested optional record and relies on the mapping above. A field
    // added to the state has to be added here too, or it will not travel.
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::token>("token")
                                .Add<&T::flags>("flags")
                                .Add<&T::error>("error")
                                .Add<&T::nativeCode>("nativeCode")
                                .Add<&T::childPid>("childPid")
                                .Add<&T::reusable>("reusable")
                                .Add<&T::diagnostic>("diagnostic")
                                .Add<&T::pendingRecycle>("pendingRecycle")
                                .Add<&T::recycleReason>("recycleReason")
                                .Add<&T::failReason>("failReason")
                                .Add<&T::rounds>("rounds")
                                .Add<&T::mainPid>("mainPid")
                                .Add<&T::tlsMain>("tlsMain")
                                .Add<&T::tlsChild>("tlsChild")
                                .Add<&T::pssMainKb>("pssMainKb")
                                .Add<&T::pssChildKb>("pssChildKb")
                                .Add<&T::threadsMain>("threadsMain")
                                .Add<&T::threadsChild>("threadsChild")
                                .Add<&T::mapsLeakCount>("mapsLeakCount")
                                .Add<&T::mapsScanLines>("mapsScanLines")
                                .Add<&T::mapsSoCount>("mapsSoCount")
                                .Add<&T::surfaceDiagnostics>("surfaceDiagnostics");
    return map;
}

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
