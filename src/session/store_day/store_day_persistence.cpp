// The session's save sections, its checkpoint connection, the restore of a saved store and the proof of an
// imported one.

#include <set>

#include "core/foundation/errors.hpp"
#include "features/inventory/server/inventory_authority_runtime.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/player/avatar/local_player_avatar.hpp"
#include "features/player/root/player_feature_root.hpp"
#include "presentation/runtime_bridge/game_runtime_behaviour.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_day/spine/store_day_scene_context.hpp"
#include "session/store_day/store_day_runtime_session.hpp"
#include "session/store_day/wiring/personal_progress/personal_progress_wiring.hpp"
#include "session/store_day/wiring/tutorial/tutorial_wiring.hpp"

namespace Quorvane::Pellowick::Session::StoreDay {

using Foundation::ArgumentNullError;
using Foundation::InvalidOperationError;

namespace {

// A restored section no running feature owns, written back as it was stored.
class KeptSectionSource final : public Persistence::Sections::ISaveSectionSource {
public:
    // Owns its copy of the section, so the stored bytes outlive the checkpoint they were read
    // from.
    explicit KeptSectionSource(Persistence::Documents::SaveSection section) : _section(std::move(section)) {}
    std::uint16_t TypeId() const override { return _section.TypeId; }
    std::uint16_t SchemaVersion() const override { return _section.SchemaVersion; }
    // Returns the payload unparsed at each capture, and SchemaVersion repeats the stored number,
    // so a feature that runs again later finds its section exactly as it left it.
    std::string CapturePayload() override { return _section.Payload; }

private:
    Persistence::Documents::SaveSection _section;
};

// Outside a running room no player has a position.
class ImportPositions final : public Features::Inventory::Server::IInventoryPlayerPositionSource {
public:
    // The outputs are zeroed even though the answer is false, so a caller that reads them anyway
    // gets defined values.
    bool TryGetPlayerPosition(std::string_view, float& x, float& y, float& z) const override {
        x = y = z = 0.0f;
        return false;
    }
};

}  // namespace

// ---- save sections and the checkpoint -----------------------------------------------------------------------------

void StoreDayRuntimeSession::RegisterSave(Persistence::Sections::SaveSectionRegistry* registry) {
    if (registry == nullptr) {
        throw ArgumentNullError("registry");
    }
    // The wirings register sources that capture from these authorities, so ConfigureAuthority has
    // to run before this.
    if (_authority == nullptr || _ordersAuthority == nullptr || _customerEntityAuthority == nullptr) {
        throw InvalidOperationError("Configure all store-day authorities before registering persistence.");
    }
    // Collects the type ids the running wirings claim. A wiring that is switched off claims
    // nothing here, so its restored section falls to the loop below.
    std::set<std::uint16_t> owned;
    ForEachRunning(StoreDayFeatureOrders::Saves(), [&](Wiring& w) {
        w.RegisterSave(*registry);
        for (const auto typeId : w.SaveSectionTypeIds()) {
            owned.insert(typeId);
        }
    });
    // The list is filled at the end of RestoreBeforeActivation. Registering before the restore
    // would find it empty and the unowned sections would drop out of the next save.
    for (const auto& section : _restoredOptionalSections) {
        // Skipping owned ids keeps one source per type id: a feature that runs writes its current
        // state, not the restored copy.
        if (!owned.contains(section.TypeId)) {
            registry->Register(std::make_shared<KeptSectionSource>(section));
        }
    }
}

void StoreDayRuntimeSession::ConfigureStoreCheckpoint(StoreCheckpointModule& module) {
    // Borrowed, not owned; Dispose sets it back to null.
    _checkpoint = &module;
    // Reads the member at call time instead of capturing the module, so a request after the
    // pointer is cleared does nothing.
    _requestAdCheckpoint = [this] {
        if (_checkpoint != nullptr) {
            _checkpoint->RequestCheckpoint();
        }
    };
    _checkpointFailed = module.SaveFailed().Subscribe([this](std::exception_ptr error) { ReportCheckpointFailure(error); });
    // The first two callbacks raise and lower the capture flag on the server's commands; the third
    // tells the module whether a capture may be attempted at all.
    module.ConfigureCaptureDrain(
        [this] {
            if (_server != nullptr) {
                _server->Commands().SetPersistenceCaptureRequested(true);
            }
        },
        [this] {
            if (_server != nullptr) {
                _server->Commands().SetPersistenceCaptureRequested(false);
            }
        },
        [this] { return CapturePreconditionsHold(); });
    // While a capture is requested the customers start no new simulation. Without this pause
    // HasPendingSimulation could stay true and CanCaptureCheckpoint might not come true.
    _customers->PauseNewSimulation = [this] {
        return _server != nullptr && _server->Commands().PersistenceCaptureRequested();
    };
    // A restore can fail before the module is connected, when DisableSavingAfterFailedRestore has
    // nothing to act on. Calling it again here covers that order of events.
    if (_restoreFailed) {
        DisableSavingAfterFailedRestore();
    }
}

// The conditions for capturing at all; CanCaptureCheckpoint adds those that depend on the moment.
// The server is tested first because the later terms use it.
bool StoreDayRuntimeSession::CapturePreconditionsHold() const {
    return _server != nullptr && !_disposed && !_restoreFailed && _server->SessionActive() &&
           !_server->Commands().IsFaulted();
}

// True only between commands and with no customer simulation outstanding, so a save holds no
// half-applied step.
bool StoreDayRuntimeSession::CanCaptureCheckpoint() const {
    return CapturePreconditionsHold() && _server->Commands().IsAtPersistenceBoundary() &&
           !_customers->HasPendingSimulation();
}

void StoreDayRuntimeSession::DisableSavingAfterFailedRestore() {
    // The second condition keeps a repeated call from disabling and warning again.
    if (_checkpoint != nullptr && !_checkpoint->IsSavingDisabled()) {
        (void)_checkpoint->DisableSavingAndDrainAsync();
        LogWarning("Saving is disabled: the store could not be restored.");
    }
}

// ---- restore ------------------------------------------------------------------------------------------------------

std::uint32_t StoreDayRuntimeSession::MigrateTutorial(const StoreCheckpointState& checkpoint) {
    return TutorialWiring::MigrateMilestones(checkpoint);
}

// Also run from RestoreBeforeActivation. The tutorial migration is carried out for its checks
// alone, and its result is dropped.
void StoreDayRuntimeSession::ValidateSavedState(const StoreCheckpointState* checkpoint) {
    if (checkpoint == nullptr) {
        throw ArgumentNullError("checkpoint");
    }
    (void)MigrateTutorial(*checkpoint);
    if (_ordersAuthority == nullptr) {
        throw InvalidOperationError("Configure store authorities before validating a restored session.");
    }
    ForEachRunning(StoreDayFeatureOrders::Validations(), [&](Wiring& w) { w.ValidateSavedState(*checkpoint); });
}

// A restore writes into the authorities directly, so it needs a server with revision 0 and no
// active session; otherwise saved state would mix with state already committed.
void StoreDayRuntimeSession::CheckRestorable() const {
    if (_server == nullptr || _server->SessionActive() || _server->Commands().Revision() != 0 ||
        !_server->Commands().IsAtCheckpointBoundary() || _authority == nullptr ||
        _customerEntityAuthority == nullptr) {
        throw InvalidOperationError("Store restoration requires an inactive, unused authority.");
    }
}

// A null checkpoint is a caller's mistake and throws before the try block, so it does not count as
// a failed restore or switch saving off.
void StoreDayRuntimeSession::RestoreBeforeActivation(const StoreCheckpointState* checkpoint) {
    if (checkpoint == nullptr) {
        throw ArgumentNullError("checkpoint");
    }
    try {
        CheckRestorable();
        // The whole checkpoint is validated before the first wiring restores, so a section that is
        // refused throws while the wirings still hold their fresh state.
        ValidateSavedState(checkpoint);
        ForEachRunning(StoreDayFeatureOrders::Restores(), [&](Wiring& w) { w.RestoreBeforeActivation(*checkpoint); });
    } catch (...) {
        // CapturePreconditionsHold reads this flag, so a partly restored store cannot be captured
        // over the stored one.
        _restoreFailed = true;
        DisableSavingAfterFailedRestore();
        throw;
    }
    // Reached on success only. RegisterSave later picks out the sections no running wiring claims.
    _restoredOptionalSections = checkpoint->OptionalSections;
}

// Proves an import by performing the real restore in a throwaway session and server. This
// session's own state is left alone, and a checkpoint that fails makes the call throw.
void StoreDayRuntimeSession::ValidateImportedState(const StoreCheckpointState* checkpoint,
                                                   const std::string& storeKey) {
    if (checkpoint == nullptr) {
        throw ArgumentNullError("checkpoint");
    }
    // The inventory session below needs a world to start from, so the saved inventory is first
    // loaded into a staging authority and captured again.
    auto staged = Features::Inventory::Server::InventoryAuthorityRuntime::FromSave(checkpoint->Inventory,
                                                                                  std::make_shared<ImportPositions>());
    const auto world = staged->Capture();

    auto server = std::make_unique<Server>(std::nullopt, 4, 15.0, 2048, 4194304);
    auto inventory = std::make_shared<InventorySession>(world);
    auto economy = std::make_shared<EconomySession>(checkpoint->Economy);
    // Built from this session's own balance, products and rules, so the import is judged by the
    // same feature switches it would run under.
    auto session = std::make_unique<StoreDayRuntimeSession>(_balance, _products, inventory, _storeBalance, _rules);
    // An empty key falls back to the career store key of the running session.
    session->PersonalProgress().ConfigureCareerStoreKey(storeKey.empty() ? PersonalProgress().CareerStoreKey()
                                                                          : storeKey);
    std::exception_ptr failure;
    try {
        inventory->ConfigureAuthority(*server);
        economy->ConfigureAuthority(*server);
        // Must come before ConfigureAuthority: until it has run, EconomyAuthority answers null.
        session->ConfigureEconomy(economy);
        session->ConfigureAuthority(server.get());
        session->RestoreBeforeActivation(checkpoint);
    } catch (...) {
        // Held back so that the teardown below runs on success and failure alike, then rethrown
        // unchanged.
        failure = std::current_exception();
    }
    // The session is taken down before the economy, inventory and server, because it shares the
    // first two and keeps a raw pointer to the third.
    session->Customers()->Dispose();
    session->Dispose();
    session.reset();
    economy->Dispose();
    inventory->Dispose();
    server->Dispose();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

// ---- sounds -------------------------------------------------------------------------------------------------------

void StoreDayRuntimeSession::HandleAuthorityAudio(const Networking::Protocol::CommitMessage& commit) {
    const auto audio = _router ? _router->ServerAudio() : nullptr;
    if (!audio) {
        return;
    }
    for (const auto& event : commit.Events) {
        // Other features' events in the same commit are passed over, as are order events that
        // cannot be decoded.
        if (!event || event->TypeId != Features::Orders::Shared::OrdersWireContract::CommitEvent) {
            continue;
        }
        std::optional<Features::Orders::Shared::OrderCommitDto> decoded;
        if (!event->Payload || !Features::Orders::Shared::OrdersJson::TryRead(*event->Payload, decoded) || !decoded ||
            !decoded->Order) {
            continue;
        }
        const auto& order = *decoded->Order;
        Audio::AudioDispatchResult result;
        // A cart places several orders whose request ids end in a part number. Of "a.0", "a.1" and
        // "a.2" only "a.0" counts, so the cart sounds once; an order without a cart always counts.
        const bool firstPart = order.CartRequestId.empty() || order.RequestId.ends_with(".0");
        // Nothing delivered yet means the order was just placed, which only the player who placed
        // it hears. An order with some boxes delivered but not completed is silent.
        if (order.DeliveredBoxes == 0 && firstPart) {
            result = audio->ToClient(order.ActorPlayerId,
                                     Audio::AudioPlaybackRequest::Sfx2D(std::string(OrdersPlacedSound), 0.7f));
        } else if (order.Completed()) {
            result = audio->Broadcast(Audio::AudioPlaybackRequest::Sfx2D(std::string(OrdersDeliveredSound), 0.7f));
        } else {
            continue;
        }
        // A refused sound is logged and the loop goes on to the next event.
        if (!result.AllAccepted()) {
            LogWarning("Order audio admission: " + result.Error);
        }
    }
}

void StoreDayRuntimeSession::ReportCheckpointFailure(std::exception_ptr error) {
    // Stays in place for a null pointer and for exceptions that do not derive from std::exception.
    std::string reason = "unknown error";
    try {
        if (error) {
            std::rethrow_exception(error);
        }
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
    }
    if (_logger) {
        _logger->Error("Store", "Checkpoint failed: " + reason);
    }
    // A failure can arrive on another thread. It is logged from there, but the stored text and the
    // interface are touched on the main thread only.
    if (!_mainThread.IsMainThread()) {
        return;
    }
    _checkpointFailure = std::string(CheckpointFailedTip) + reason;
    if (_scene) {
        if (auto* ui = _scene->GameplayScene().FindLastComponent<Ui::InGameUiRoot>()) {
            ui->Notify(_checkpointFailure, Ui::UiTipKind::Error);
        }
    }
}

void StoreDayRuntimeSession::PlayWorldFeedback(std::string_view soundId, float x, float y, float z, float volume) {
    if (!_client || !_client->IsReady() || !_scene) {
        return;
    }
    // The bound scene's local player hears it, through the scene's UI root's audio (else the application's).
    const auto scene = _scene->GameplayScene();
    const auto* players = scene.FindLastComponent<Features::Player::Client::PlayerFeatureRoot>();
    const auto* local = players != nullptr ? players->LocalPlayer() : nullptr;
    if (local == nullptr) {
        return;
    }
    Audio::IAudioPlayback* audio = nullptr;
    if (const auto* ui = scene.FindLastComponent<Ui::InGameUiRoot>()) {
        audio = ui->AudioPlayback();
    }
    if (audio == nullptr) {
        if (const auto* bridge = Runtime::GameRuntimeBehaviour::Instance(_scene->EngineInstance())) {
            audio = bridge->AudioPlayback();
        }
    }
    if (audio == nullptr) {
        return;
    }
    // Measured from the local player to the source. Comparing squares saves the root, and a source
    // exactly at the limit still plays: with a limit of 12, a distance of 12 gives 144 > 144,
    // which is false.
    const Engine::Vec3 offset = local->GetTransform().Position() - Engine::Vec3{x, y, z};
    if (glm::dot(offset, offset) > WorldFeedbackMeters * WorldFeedbackMeters) {
        return;
    }
    (void)audio->PlayLocal(
        Audio::AudioPlaybackRequest::Sfx3D(std::string(soundId), x, y, z, volume, 1.0f, WorldFeedbackMeters));
}

}  // namespace Quorvane::Pellowick::Session::StoreDay
