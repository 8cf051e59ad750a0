#pragma once

// Store-day session tests: a host's server and store day session over the packaged world, configured as the
// programs configure a host before its session starts (a store-room device's authority, over a server of its own
// and a save folder removed with it), without a runtime around them. The store's log goes to `sink`.

#include <memory>
#include <optional>

#include "core/server/entry/authority_server_entry.hpp"
#include "engine/core/log.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

struct StoreHost {
    explicit StoreHost(DataTables::StoreBalanceData balance)
        : content(HostContent(std::move(balance))),
          device(std::make_unique<Session::StoreRoom::StoreRoomDevice>(content, HostSettings(folder.Path()))),
          inventory(device->Inventory()),
          economy(device->Economy()),
          session(*device->Store()) {
        session.SetLogger(std::make_shared<Engine::Logger>(sink));
        device->PrepareComposition().ConfigureAuthority(*server);
    }

    Persistence::Testing::ScratchDirectory folder;
    const Session::StoreRoom::StoreRoomContent content;
    std::unique_ptr<Pellowick::Server::Entry::AuthorityServerEntry> server =
        std::make_unique<Pellowick::Server::Entry::AuthorityServerEntry>(std::nullopt, 4, 15.0, 2048, 4194304);
    std::unique_ptr<Session::StoreRoom::StoreRoomDevice> device;
    std::shared_ptr<Session::Inventory::InventoryRuntimeSession> inventory;
    std::shared_ptr<Session::Economy::EconomyRuntimeSession> economy;
    std::shared_ptr<Engine::CapturingLogSink> sink = std::make_shared<Engine::CapturingLogSink>();
    StoreDayRuntimeSession& session;

private:
    static Session::StoreRoom::StoreRoomContent HostContent(DataTables::StoreBalanceData balance) {
        StoreRoomOptions options;
        options.Balance = std::move(balance);
        options.DaySeconds.reset();
        return RoomContent(options);
    }
    static Session::StoreRoom::StoreRoomSettings HostSettings(const std::filesystem::path& folder) {
        Session::StoreRoom::StoreRoomSettings settings;
        settings.SaveDirectory = folder;
        settings.SaveProtection = RoomSaveProtection();
        return settings;
    }
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
