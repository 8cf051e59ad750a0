#pragma once

// The player's own services a store device hands its store day: the personal progress folder, the advert
// process (pellowick-ad-sandbox, a separate program the rewarded-video driver talks to over a Unix socket), and
// the analytics front. A service that is not given stays off: without a personal folder the store runs without a
// personal session on this device, without an advert program the earn button says adverts are unavailable.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "content/persistence/serialization/save_payload_protection.hpp"
#include "features/rewarded_ads/integration/rewarded_video.hpp"
#include "session/store_day/wiring/analytics/analytics_front.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::Integration {
class AdSandboxClient;
class IsolatedMediationRewardedVideo;
}  // namespace Quorvane::Pellowick::Features::RewardedAds::Integration

namespace Quorvane::Pellowick::Session::StoreDay {
class StoreDayRuntimeSession;
}

namespace Quorvane::Pellowick::Session::StoreRoom {

class StoreRoomGifts;

struct StoreRoomServiceSettings {
    // Where the personal file lives; empty: a host's <save directory>/personal/<player> (PersonalFolderOf), a
    // guest plays without personal progress.
    std::filesystem::path PersonalDirectory;
    // The advert process's program; empty or not an executable file: no adverts.
    std::filesystem::path AdSandbox;
    // The advert process's socket and receipt files; empty: <personal>/ads, or a new folder under the temporary
    // directory when that path is too long for a socket (or there is no personal folder).
    std::filesystem::path AdDirectory;
    // How long the stand-in's video plays, in milliseconds.
    std::int64_t AdVideoMilliseconds = 300;
    // Null: nothing is reported.
    std::shared_ptr<Analytics::IAnalytics> Analytics;
    // The store id the analytics events carry: the application's pseudonymous key of the store's owner and save
    // id (empty when it has none to give); none: the store's slot id.
    std::optional<std::string> AnalyticsStoreId;
    // The local gift-code service, "127.0.0.1:PORT" only (LocalGiftServiceOrigin); empty, another host or no
    // personal folder: no gifts on this device.
    std::string GiftService;
    // The client id the gift service was started with, and the key shared with it (a setting, never logged).
    std::string GiftClientId = "pellowick-local";
    std::string GiftServiceKey;
};

// The personal folder of `playerId` under a save directory: <save>/personal/<name>, where the name is the id when
// it is made of letters, digits, '-', '_' and '.' only (and is not "." or ".."), else "id-" and the id's bytes in
// hexadecimal, so no id reaches outside the folder.
std::filesystem::path PersonalFolderOf(const std::filesystem::path& saveDirectory, std::string_view playerId);

// The stand-in advert network's settings every store's adverts (and the lobby's home video) request with, and its
// registration of the game's media.
Features::RewardedAds::Integration::MediationSettings StoreRoomAdSettings();
Features::RewardedAds::Integration::MediationRegistration StoreRoomAdRegistration();

// The advert program beside the running executable (pellowick-ad-sandbox in the same folder, or in a build tree
// apps/ad-sandbox/ next to the executable's apps/ folder), empty when there is none.
std::filesystem::path AdSandboxBesideExecutable();

// The personal progress store key of a room's store: the host's save of `slotId` (what a restore checks).
std::string StoreRoomStoreKey(std::string_view owner, std::string_view slotId);

class StoreRoomServices {
public:
    // Configures the store's personal progress, rewarded adverts and analytics from `settings`; `personal` is the
    // resolved personal folder (empty: none); `protection` seals the personal file (null: the game's keys);
    // `storeKey` is the store's key in personal progress, `slotId` its save id.
    StoreRoomServices(StoreDay::StoreDayRuntimeSession& store, const StoreRoomServiceSettings& settings,
                      const std::filesystem::path& personal,
                      std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection,
                      const std::string& storeKey, std::string_view slotId);
    ~StoreRoomServices();
    StoreRoomServices(const StoreRoomServices&) = delete;
    StoreRoomServices& operator=(const StoreRoomServices&) = delete;

    // The advert process client, null without an advert program.
    Features::RewardedAds::Integration::AdSandboxClient* AdProcess() const noexcept { return _sandbox.get(); }
    // The store's rewarded-video driver over that process (whose frames a window draws), null without one.
    const Features::RewardedAds::Integration::IsolatedMediationRewardedVideo* Video() const noexcept {
        return _video.get();
    }
    const std::filesystem::path& AdDirectory() const noexcept { return _adDirectory; }
    // The account's gift records over the local gift service, null without one.
    StoreRoomGifts* Gifts() const noexcept { return _gifts.get(); }

private:
    std::shared_ptr<Features::RewardedAds::Integration::AdSandboxClient> _sandbox;
    std::shared_ptr<Features::RewardedAds::Integration::IsolatedMediationRewardedVideo> _video;
    std::filesystem::path _adDirectory;
    std::shared_ptr<StoreRoomGifts> _gifts;
    // The render interval the advert's lease slows drawing to while it shows (a headless device draws nothing).
    std::shared_ptr<std::int32_t> _renderInterval = std::make_shared<std::int32_t>(1);
};

}  // namespace Quorvane::Pellowick::Session::StoreRoom
