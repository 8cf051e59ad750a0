/*
 * Joins the content identity string and copies the settings into a launch record. The table hash
 * and moderation tag must be set before either is asked for, because ApplyTo builds the identity
 * too.
 */
#include "core/runtime/settings/project_runtime_settings.hpp"

#include "core/foundation/errors.hpp"
#include "core/runtime/build_modes/build_flags.hpp"

namespace Quorvane::Pellowick::Runtime {

std::string ProjectRuntimeSettings::AssetCatalogHash() const {
    // Only an unset optional is refused; an empty string counts as present.
    if (!_balanceTableHash) {
        throw Foundation::InvalidOperationError("Missing balance table manifest");
    }
    if (!_textModerationCompatibilityTag) {
        throw Foundation::InvalidOperationError("Missing text moderation compatibility tag");
    }
    // Only the catalog hash gets a separator here, as the feature tag starts with its own colon:
    // "development" + ":" + table hash + ":chat1...".
    return _assetCatalogHash + ":" + *_balanceTableHash + FeatureCompatibilityTag + *_textModerationCompatibilityTag +
           BuildModes::FilmingBuild::CompatibilityTag();
}

void ProjectRuntimeSettings::ApplyTo(RuntimeLaunchOptions* options) const {
    if (options == nullptr) {
        throw Foundation::ArgumentNullError("options");
    }
    options->BuildVersion = _buildVersion;
    options->AssetCatalogVersion = _assetCatalogVersion;
    options->AssetCatalogHash = AssetCatalogHash();
    options->MaxPlayers = _maxPlayers;
    options->MaxCatchUpTicksPerFrame = _maxCatchUpTicksPerFrame;
    options->ServerTickRate = ServerTickRate();
    options->EphemeralSendRateHz = EphemeralSendRateHz();
    options->PeerLeaseSeconds = PeerLeaseSeconds();
    options->HeartbeatIntervalSeconds = HeartbeatIntervalSeconds();
}

}  // namespace Quorvane::Pellowick::Runtime
