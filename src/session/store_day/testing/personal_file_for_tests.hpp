#pragma once

// Store-day session tests: the devices of a store room given personal files of their own, the guest's with a
// coupon balance, as a player arrives with coupons earned in earlier sessions.

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "session/store_day/testing/store_day_room_for_tests.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/wardrobe/wardrobe_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

// Points each of `devices`' personal progress at `root` / its name, and gives `guest` a personal file under
// `root` / `playerId` / "PersonalProgress" holding `coupons` coupons and, besides the outfits every player owns, the
// `owned` ones.
inline void GivePersonalFiles(std::initializer_list<StoreDevice*> devices, StoreDevice& guest,
                              const std::filesystem::path& root, const std::string& playerId,
                              const std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection>& protection,
                              std::int64_t coupons, const std::vector<std::string>& owned = {}) {
    for (auto* device : devices) {
        device->Store->PersonalProgress().ConfigurePersonalDirectory(root / device->Name, protection);
    }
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
    session.PersonalProgress().ConfigurePersonalStore(store);
}

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
