#pragma once

// The project's packaged run-time settings: the build and content identity and
// the network rates that every device of one build shares. The values set by
// the constructor are the defaults a packaged settings asset overrides.
//
// The content identity takes two inputs from the content areas as text: the
// hash of the validated balance tables and the text moderation's
// compatibility tag (":textfilter2-" and 64 hexadecimal digits).

#include "core/runtime/settings/runtime_launch_options.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace Quorvane::Pellowick::Runtime {

class ProjectRuntimeSettings final {
public:
    // Versions of the chat, room-player, store-appearance and radio features.
    static constexpr const char* FeatureCompatibilityTag = ":chat1:roomplayers4:appearance2:radio1";

    ProjectRuntimeSettings() = default;

    const std::string& BuildVersion() const noexcept { return _buildVersion; }
    const std::string& AssetCatalogVersion() const noexcept { return _assetCatalogVersion; }
    std::int32_t MaxPlayers() const noexcept { return _maxPlayers; }
    // The rates are stored in single precision and widened when read.
    double ServerTickRate() const noexcept { return static_cast<double>(_serverTickRate); }
    double EphemeralSendRateHz() const noexcept { return static_cast<double>(_ephemeralSendRateHz); }
    std::int32_t MaxCatchUpTicksPerFrame() const noexcept { return _maxCatchUpTicksPerFrame; }
    double PeerLeaseSeconds() const noexcept { return static_cast<double>(_peerLeaseSeconds); }
    double HeartbeatIntervalSeconds() const noexcept { return static_cast<double>(_heartbeatIntervalSeconds); }
    const std::optional<std::string>& BalanceTableHash() const noexcept { return _balanceTableHash; }
    const std::optional<std::string>& TextModerationCompatibilityTag() const noexcept {
        return _textModerationCompatibilityTag;
    }

    // The content identity two devices compare: the catalog hash, ":", the
    // balance table hash, the feature tag, the text moderation tag and the
    // filming build tag, computed on every read. InvalidOperationError "Missing
    // balance table manifest" without the table hash, "Missing text moderation
    // compatibility tag" without the moderation tag.
    std::string AssetCatalogHash() const;

    // Writes, in this order, the build and content versions, the content
    // identity (which can raise, leaving the options half-written), the room
    // size, the catch-up limit and the four rates. ArgumentNullError (options).
    void ApplyTo(RuntimeLaunchOptions* options) const;
    void ApplyTo(RuntimeLaunchOptions& options) const { ApplyTo(&options); }

    void SetBuildVersion(std::string value) { _buildVersion = std::move(value); }
    void SetAssetCatalogVersion(std::string value) { _assetCatalogVersion = std::move(value); }
    void SetAssetCatalogHashPrefix(std::string value) { _assetCatalogHash = std::move(value); }
    void SetBalanceTableHash(std::optional<std::string> value) { _balanceTableHash = std::move(value); }
    void SetTextModerationCompatibilityTag(std::optional<std::string> value) {
        _textModerationCompatibilityTag = std::move(value);
    }
    void SetMaxPlayers(std::int32_t value) { _maxPlayers = value; }
    void SetServerTickRate(float value) { _serverTickRate = value; }
    void SetEphemeralSendRateHz(float value) { _ephemeralSendRateHz = value; }
    void SetMaxCatchUpTicksPerFrame(std::int32_t value) { _maxCatchUpTicksPerFrame = value; }
    void SetPeerLeaseSeconds(float value) { _peerLeaseSeconds = value; }
    void SetHeartbeatIntervalSeconds(float value) { _heartbeatIntervalSeconds = value; }

private:
    std::optional<std::string> _balanceTableHash;
    std::optional<std::string> _textModerationCompatibilityTag;
    std::string _buildVersion = "0.1.0";
    std::string _assetCatalogVersion = "1";
    std::string _assetCatalogHash = "development";
    std::int32_t _maxPlayers = 4;
    float _serverTickRate = 20.0f;
    float _ephemeralSendRateHz = 10.0f;
    std::int32_t _maxCatchUpTicksPerFrame = 4;
    float _peerLeaseSeconds = 15.0f;
    float _heartbeatIntervalSeconds = 2.0f;
};

}  // namespace Quorvane::Pellowick::Runtime
