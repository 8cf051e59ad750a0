#pragma once

// Store-day session tests: a host's server and store day session over the packaged world, configured as the
// programs configure a host before its session starts (a store-room device's authority, over a server of its own
// and a save folder, by default one removed with it), without a runtime around them. The store's log goes to
// `sink`.

#include <memory>
#include <optional>

#include "core/server/entry/authority_server_entry.hpp"
#include "engine/core/log.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/testing/store_day_room_for_tests.hpp"

namespace Quorvane::Pellowick::Session::StoreDay::Testing {

struct StoreHost {
    explicit StoreHost(DataTables::StoreBalanceData balance) : StoreHost(BalanceOnly(std::move(balance))) {}
    // The options' content; a host restoring the checkpoint in the options' save folder when they say so.
    explicit StoreHost(const StoreRoomOptions& options)
        : content(RoomContent(options)),
          device(std::make_unique<Session::StoreRoom::StoreRoomDevice>(content, HostSettings(options, folder.Path()))),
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
    static StoreRoomOptions BalanceOnly(DataTables::StoreBalanceData balance) {
        StoreRoomOptions options;
        options.Balance = std::move(balance);
        options.DaySeconds.reset();
        return options;
    }
    static Session::StoreRoom::StoreRoomSettings HostSettings(const StoreRoomOptions& options,
                                                             const std::filesystem::path& folder) {
        Session::StoreRoom::StoreRoomSettings settings;
        settings.SaveDirectory = options.SaveDirectory.empty() ? folder : options.SaveDirectory;
        settings.SlotId = SlotId;
        settings.OwnerPlayerId = HostId;
        settings.RestoreCheckpoint = options.Restore;
        settings.SaveProtection = options.SaveProtection;
        return settings;
    }
};

}  // namespace Quorvane::Pellowick::Session::StoreDay::Testing
