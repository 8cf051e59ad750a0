// The development trailer store's pieces: the products it shows, the level it stands at, and the refusal of a
// prepared save.

#include "core/foundation/errors.hpp"
#include "session/store_day/store_day_runtime_session.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

std::int32_t StoreDayRuntimeSession::TrailerRequiredLevel() const noexcept {
    if (!_rules.LicenceRules || !_rules.Progression) {
        return 0;  // no licences: no store level to reach
    }
    return static_cast<std::int32_t>(_rules.Progression->Levels.size());
}

void StoreDayRuntimeSession::PrepareTrailerProgress(const StoreCheckpointState&) const {
    // A released game never writes a preset save over the player's store.
    throw Foundation::InvalidOperationError("正式版本不支持预设存档。");
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
