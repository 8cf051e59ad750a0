#include "session/store_room/store_room_import.hpp"

#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "content/persistence/game/game_save_protection.hpp"
#include "content/persistence/serialization/persistence_json_codec.hpp"
#include "content/persistence/storage/atomic_local_save_store.hpp"
#include "content/persistence/storage/save_repository.hpp"
#include "core/foundation/errors.hpp"
#include "features/inventory/session/inventory_runtime_session.hpp"
#include "features/personal/shared/wire.hpp"
#include "session/store_day/checkpoint/store_checkpoint_state.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_room/store_room_device.hpp"
#include "session/store_room/store_room_services.hpp"
#include "session/store_scene/store_scene_racks.hpp"

namespace Quorvane::Pellowick::Session::StoreRoom {
namespace {

// The downloaded copy as a save file of its own: every slot reads those bytes, no backup, nothing written.
class ImportedCheckpointStore final : public Persistence::Storage::ILocalSaveStore {
public:
    explicit ImportedCheckpointStore(std::vector<std::uint8_t> bytes) : _bytes(std::move(bytes)) {}

    void Write(std::string_view, std::span<const std::uint8_t>) override {
        throw Foundation::InvalidOperationError("Read-only staging.");
    }
    Persistence::Storage::SaveFileRead TryReadPrimary(std::string_view) override {
        return {Persistence::Storage::SaveFileReadStatus::Read, _bytes};
    }
    Persistence::Storage::SaveFileRead TryReadBackup(std::string_view) override { return {}; }

private:
    std::vector<std::uint8_t> _bytes;
};

}  // namespace

void ValidateImportedStore(const StoreRoomContent& content, const Persistence::Documents::SaveDocument& document,
                           std::shared_ptr<const Persistence::Serialization::ISavePayloadProtection> protection) {
    if (!protection) protection = Game::Persistence::GameSaveProtection::OnFirstUse();
    auto codec = std::make_shared<const Persistence::Serialization::PersistenceJsonCodec>(64, std::move(protection));
    const Persistence::Storage::SaveRepository repository(
        std::make_shared<ImportedCheckpointStore>(codec->Encode(document)), codec);
    auto checkpoint =
        StoreDay::StoreCheckpointState::Load(&repository, codec, document.SaveId, document.OwnerPlayerId, true);
    if (!checkpoint) throw Foundation::InvalidOperationError("Store checkpoint could not be loaded.");
    checkpoint->ValidateLayoutLinks(content.Buildables.get(), StoreScene::StoreSceneStaffArea::SlotIds());

    // A store day built as the host's inventory contributor builds it, which proves the copy on a throwaway host
    // whose personal progress is the store a room's host restores (the store's own key, which a section saved under
    // the key earlier versions shared also passes).
    auto inventory = std::make_shared<Session::Inventory::InventoryRuntimeSession>(content.World);
    StoreDay::StoreDayRuntimeSession storeDay(content.Customers, content.Products, inventory, content.Balance,
                                              content.Rules);
    const auto storeKey =
        Features::Personal::Shared::PersonalProgressWire::AccountStoreKey(document.OwnerPlayerId, document.SaveId);
    std::exception_ptr failure;
    try {
        storeDay.ValidateImportedState(&*checkpoint, storeKey);
    } catch (...) {
        failure = std::current_exception();
    }
    storeDay.Dispose();
    inventory->Dispose();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace Quorvane::Pellowick::Session::StoreRoom
