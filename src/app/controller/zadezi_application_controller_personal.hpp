#pragma once

// The controller's personal progress of the signed-in player: the personal account (made once per account and
// player: the game's own, else the room composition's personal file in the account's folder with the account's
// gift-code service), bound to the room composition in every runtime generation so the room's store and the
// controller share one file; the clean-up of the account's older save generations; the lobby's personal save
// status line; the personal save question (one at a time, answered by the lobby view); and the gate before a
// store's gameplay. The controller owns it and its public personal operations delegate here. Internal to the
// controller. Main thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/controller/zadezi_personal_account.hpp"
#include "app/runtime/zadezi_lobby_snapshot.hpp"
#include "core/foundation/threading/task.hpp"

namespace Quorvane::Pellowick::App::Runtime {
class ZadEziRuntimeHandle;
}

namespace Quorvane::Pellowick::Persistence::Storage {
class SaveGenerationTransition;
}  // namespace Quorvane::Pellowick::Persistence::Storage

namespace Quorvane::Pellowick::App::Controller {

class ZadEziApplicationController;

class ZadEziControllerPersonal final {
public:
    explicit ZadEziControllerPersonal(ZadEziApplicationController& controller);
    ZadEziControllerPersonal(const ZadEziControllerPersonal&) = delete;
    ZadEziControllerPersonal& operator=(const ZadEziControllerPersonal&) = delete;
    ~ZadEziControllerPersonal();

    // The account's personal progress folder: "PersonalProgress" beside its wardrobe.
    std::filesystem::path Directory(const std::string& owner) const;
    // Prepares the personal progress of the snapshot's account and player (made once per account and player) and
    // binds it to the room composition, unless already bound for them in this runtime generation. A failure to
    // make it is logged and leaves none.
    void BeginPreparation(const App::Runtime::ZadEziLobbySnapshot& snapshot);
    // Creates the clean-up of `owner`'s older save generations (the personal cloud's deletion when it has one) and
    // removes the retired local files now (a failure is logged and left to the cloud runs).
    void BeginGenerationCleanup(const std::string& owner, const std::filesystem::path& directory);
    // One cloud run of the clean-up; a failure is logged and left to the next run a minute later.
    Foundation::Threading::Task<void> RunGenerationCleanupAsync();
    // Every frame: the gift tick, the personal service's own cloud tick (with a network), a cloud run of the
    // generation clean-up at most once a minute while it is not complete, and the lobby's personal save status.
    void TickCloud();
    // Ends the home coupons, withdraws a waiting question, releases the personal store from the room composition
    // and disposes and forgets the personal account and its clean-up.
    void Dispose();

    // The personal save question: Ask begins one (its answer's task; the caller shows the dialog), Answer answers
    // the waiting one (none backs out; nothing without one), EndQuestion forgets it once its asker resumed.
    Foundation::Threading::Task<std::optional<bool>> Ask();
    void Answer(std::optional<bool> answer);
    void EndQuestion() { _answer.reset(); }

    // Whether a step begun for `handle` in `generation` still applies: not disposed or closing, the same
    // generation and the same room.
    bool ContextCurrent(const App::Runtime::ZadEziRuntimeHandle* handle, std::int32_t generation) const;
    // Before a store's gameplay: prepares the account's personal progress for the lobby's snapshot and waits for
    // it; a progress that is not ready or in conflict asks the personal save question and settles the answer,
    // again until it is ready. True at once when the store keeps no personal progress; false when the player
    // backs out, the progress is disposed or the room changed. A failed settlement is logged and tipped, and
    // asked again.
    Foundation::Threading::Task<bool> PrepareGameplayAsync(const App::Runtime::ZadEziRuntimeHandle* handle,
                                                           std::int32_t generation);

    // The room's references were cleared: the account counts as bound in no generation and out of any room.
    void LeaveRoom();
    // A departure that kept the room: the account (when there is one) counts as bound in `generation`.
    void KeepBound(std::int32_t generation) {
        if (_account) _generation = generation;
    }

    const std::shared_ptr<IZadEziPersonalAccount>& Account() const noexcept { return _account; }
    // The running or last preparation of the account (a completed task when none runs).
    const Foundation::Threading::Task<void>& Preparation() const noexcept { return _prepare; }

private:
    // The room composition's personal file of the snapshot's account and player as the personal account; none
    // when the composition keeps no personal progress or the data folder is not known.
    std::shared_ptr<IZadEziPersonalAccount> CreateParticipantAccount(const App::Runtime::ZadEziLobbySnapshot& snapshot);
    // The account's gift-code service over `personal`: available with the platform's gift transport and the
    // installation's gift-code key; otherwise unavailable, with the reason (naming the setting) in the log.
    std::shared_ptr<Features::Personal::Sync::AccountGiftService> CreateAccountGifts(
        Features::Personal::Sync::PersonalProgressService& personal);
    // Hands the personal account to the room composition and prepares it for this runtime generation.
    void Bind();

    ZadEziApplicationController& _controller;
    std::shared_ptr<IZadEziPersonalAccount> _account;
    // The account's open id and player id it was made for.
    std::string _owner, _player;
    Foundation::Threading::Task<void> _prepare = Foundation::Threading::CompletedTask();
    // The personal save question waiting for its answer, while one does.
    std::optional<Foundation::Threading::TaskCompletionSource<std::optional<bool>>> _answer;
    // The runtime generation the account was bound in; -1: none.
    std::int32_t _generation = -1;
    // The personal save status line last shown in the lobby.
    std::string _status;
    // The clean-up of the account's older save generations, its latest cloud run and the real time before which
    // no new run starts.
    std::shared_ptr<Persistence::Storage::SaveGenerationTransition> _cleanup;
    Foundation::Threading::Task<void> _cleanupTask = Foundation::Threading::CompletedTask();
    double _cleanupRetry = 0;
};

}  // namespace Quorvane::Pellowick::App::Controller
