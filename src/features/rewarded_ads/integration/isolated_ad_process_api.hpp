#pragma once

// The advert process as the game sees it: the settings that name the game to the advert network, the state
// record the process reports for one request, and the request-level calls (start, read, cancel, release,
// detach). Adverts never run in the game process.

#include <cstdint>
#include <optional>
#include <string>

#include "core/protocol/mapping/record_map.hpp"
#include "features/rewarded_ads/shared/rewarded_ad_wire.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {

namespace Mapping = Networking::Protocol::Mapping;

enum class MediationPlacementKind : std::int32_t { Acceptance = 0, Test = 1 };

struct MediationSettings {
    std::int64_t MediaId = 0;
    std::string MediaName;
    std::string MediaKey;
    std::int64_t RewardedSpaceId = 0;
    MediationPlacementKind PlacementKind = MediationPlacementKind::Test;

    // The build's expected media id and its production and reserved spaces.
    bool Configured(std::int64_t expectedMediaId, std::int64_t productionSpaceId, std::int64_t reservedSpaceId) const;
};

struct IsolatedAdSurfaceDiagnostics {
    std::string surface;
    std::int32_t spareUsedCount = 0;
    std::int32_t blockedCount = 0;

    friend bool operator==(const IsolatedAdSurfaceDiagnostics&, const IsolatedAdSurfaceDiagnostics&) = default;
};

struct IsolatedAdState {
    std::int32_t token = 0;
    std::int32_t flags = 0;
    std::int32_t error = 0;
    std::int32_t nativeCode = 0;
    std::int32_t childPid = 0;
    bool reusable = false;
    bool diagnostic = false;
    bool pendingRecycle = false;
    std::optional<std::string> recycleReason;
    std::optional<std::string> failReason;
    std::int32_t rounds = 0;
    std::int32_t mainPid = 0;
    std::int32_t tlsMain = -1, tlsChild = -1, pssMainKb = -1, pssChildKb = -1, threadsMain = -1, threadsChild = -1;
    std::int32_t mapsLeakCount = 0;
    std::int32_t mapsScanLines = -1;
    std::int32_t mapsSoCount = -1;
    std::optional<IsolatedAdSurfaceDiagnostics> surfaceDiagnostics;

    bool Has(std::int32_t flag) const noexcept { return (flags & flag) != 0; }
    friend bool operator==(const IsolatedAdState&, const IsolatedAdState&) = default;
};

const Mapping::RecordMap<IsolatedAdSurfaceDiagnostics>& WireMapping(Mapping::Tag<IsolatedAdSurfaceDiagnostics>);
const Mapping::RecordMap<IsolatedAdState>& WireMapping(Mapping::Tag<IsolatedAdState>);

class IIsolatedAdProcessApi {
public:
    virtual ~IIsolatedAdProcessApi() = default;
    // A token above 0, or 0 or less when refused.
    virtual std::int32_t Start(const MediationSettings& settings) = 0;
    virtual std::optional<IsolatedAdState> ReadState(std::int32_t token) = 0;
    virtual void Cancel(std::int32_t token) = 0;
    virtual void Release(std::int32_t token) = 0;
    virtual void Detach(std::int32_t token) = 0;
    // The recovery-receipt context the next Start hands to the advert process.
    std::string ReceiptContext;
};

// The feedback key of a failed round: by error, the process's fail reason and whether the round saw its
// request detached.
std::string FailureFeedbackKey(Shared::IsolatedAdError error, const std::optional<std::string>& failReason,
                               bool prepareFailed, bool detachedSeen);

}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration
