#include "online/rooms/platform/online_platform.hpp"

#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

#include <cmath>
#include <utility>

namespace Quorvane::Pellowick::Networking::Platform {

OnlinePlatformConfiguration::OnlinePlatformConfiguration(std::string productKey, std::uint32_t applicationId)
    : _productKey(std::move(productKey)), _applicationId(applicationId) {
    if (Foundation::Text::IsNullOrWhiteSpace(_productKey)) {
        throw Foundation::ArgumentError("Product key is required.", "productKey");
    }
    if (applicationId == 0) {
        throw Foundation::ArgumentOutOfRangeError("applicationId", applicationId,
                                                  "A platform application id cannot be 0.");
    }
}

bool OnlineRuntimeProfile::Finite(double value) noexcept { return std::isfinite(value); }

OnlineRuntimeProfile::OnlineRuntimeProfile(Transport::TransportLimits transportLimits, double ephemeralSendRateHz,
                                           double playerPoseSampleRateHz, double commitBatchIntervalSeconds)
    : _transportLimits(std::move(transportLimits)),
      _ephemeralSendRateHz(ephemeralSendRateHz),
      _playerPoseSampleRateHz(playerPoseSampleRateHz),
      _commitBatchIntervalSeconds(commitBatchIntervalSeconds) {
    const auto check = [](const char* name, double value, double low, double high) {
        if (!Finite(value) || value < low || value > high) {
            throw Foundation::ArgumentOutOfRangeError(name, value, "The rate lies outside its range.");
        }
    };
    check("ephemeralSendRateHz", ephemeralSendRateHz, 4.0, 60.0);
    check("playerPoseSampleRateHz", playerPoseSampleRateHz, 0.0, 60.0);
    check("commitBatchIntervalSeconds", commitBatchIntervalSeconds, 0.0, 1.0);
}

OnlineRuntimeOptions::OnlineRuntimeOptions(std::string clientId, std::string clientToken, OnlineServiceRegion region,
                                           bool enableSdkLog, std::int32_t screenOrientation, bool requireFriends,
                                           bool loadFriendList, bool enableAnalytics)
    : OnlineRuntimeOptions(ZadEzi::ZadEziRuntimeOptions(std::move(clientId), std::move(clientToken),
                                                        static_cast<ZadEzi::ZadEziRuntimeRegion>(region), enableSdkLog,
                                                        screenOrientation, requireFriends, loadFriendList,
                                                        enableAnalytics)) {}

OnlineRuntimeOptions::OnlineRuntimeOptions(const ZadEzi::ZadEziRuntimeOptions& options) : _options(options) {
    std::string reason;
    if (!_options.TryValidate(reason)) {
        throw Foundation::ArgumentError(reason, "options");
    }
}

OnlineRuntimeOptions OnlineRuntimeOptions::ForSteam(const OnlinePlatformConfiguration& configuration) {
    return OnlineRuntimeOptions(ZadEzi::ZadEziRuntimeOptions::ForSteam(configuration.ApplicationId()));
}

}  // namespace Quorvane::Pellowick::Networking::Platform
