#pragma once

// Store-day session tests: a guest's personal file with a coupon balance, as a player arrives with coupons earned in
// earlier sessions.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

// Writes the personal file a player arrives with into `root` / `playerId` (the guest's personal folder of a room
// made with PersonalFolders `root`, before the guest's session imports it): `coupons` coupons and, besides the
// outfits every player owns, the `owned` ones, sealed with `protection` (the room's SaveProtection).
inline void GivePersonalFile(StoreDevice& guest, const std::filesystem::path& root, const std::string& playerId,
                             const std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection>& protection,
                             std::int64_t coupons, const std::vector<std::string>& owned = {}) {
    auto& session = *guest.Store;
    auto store = std::make_shared<PersonalProgressWiring::Store>(
        root / playerId / "PersonalProgress", playerId, session.Wardrobe().Rules(),
        std::make_shared<const DataTables::CareerProgressRuleData>(session.StoreBalance().CareerProgress),
        [](const std::filesystem::path&) {}, playerId, protection);
    auto snapshot = store->Capture();
    snapshot.Profile.Coupons->Balance = coupons;
    auto& wardrobe = snapshot.Profile.Wardrobe->Owned;
    wardrobe.insert(wardrobe.end(), owned.begin(), owned.end());
    Features::Personal::Storage::PersonalProgressContents contents;
    contents.Snapshot = snapshot;
    store->Write(contents);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
