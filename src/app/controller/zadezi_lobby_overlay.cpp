/*
 * Turns one lobby snapshot into overlay data and keeps no state of its own. Entering a room and
 * recovering one are separate paths with their own texts, but both take their percentage from the
 * same helper, so equal byte counts read the same in either. An entry state without a case of its
 * own yields the closed overlay.
 */
#include "app/controller/zadezi_lobby_overlay.hpp"

#include <algorithm>

namespace Quorvane::Pellowick::App::Controller {

using App::Runtime::ZadEziLobbyFlowState;

std::int32_t ZadEziLobbyOverlay::SynchronizationPercent(std::int64_t received, std::int64_t total) noexcept {
    // Guards the division below: with no total known yet, progress reads as 0.
    if (total < 1) return 0;
    // Both counts fit in 32 bits; their product with 100 does not.
    const std::int64_t percent = std::clamp<std::int64_t>(received, 0, total) * 100 / total;
    // A complete transfer still reads 99: 400 of 400 bytes gives 100 and is cut to 99.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(percent, 0, 99));
}

ZadEziLobbyOverlay ZadEziLobbyOverlay::ForEntry(const App::Runtime::ZadEziLobbySnapshot& snapshot, bool singlePlayer) {
    const auto shown = [](std::string text, bool cancellable) {
        return ZadEziLobbyOverlay{Kind::Shown, std::move(text), cancellable};
    };
    switch (snapshot.FlowState()) {
        case ZadEziLobbyFlowState::LoggingIn:
        case ZadEziLobbyFlowState::Connecting:
        case ZadEziLobbyFlowState::EnteringRoom:
        case ZadEziLobbyFlowState::ConnectingAuthority:
            return shown(singlePlayer ? EnteringText : PreparingText, true);
        case ZadEziLobbyFlowState::Synchronizing: {
            const std::int64_t received = snapshot.SnapshotReceivedBytes();
            const std::int64_t total = snapshot.SnapshotTotalBytes();
            // The number appears only while bytes are outstanding: 50 of 200 shows 25%, but 200 of
            // 200, or a room catching up, shows the bare text.
            if (total >= 1 && received < total && !snapshot.IsCatchingUp()) {
                return shown(std::string(SynchronizingText) + " " +
                                 std::to_string(SynchronizationPercent(received, total)) + "%",
                             true);
            }
            return shown(SynchronizingText, true);
        }
        case ZadEziLobbyFlowState::InRoom:
            return singlePlayer ? shown(EnteringText, true) : ZadEziLobbyOverlay{};
        case ZadEziLobbyFlowState::StartingGameplay:
        case ZadEziLobbyFlowState::Gameplay:
            // Once gameplay is starting, the overlay no longer offers the cancel button.
            return shown(EnteringText, false);
        case ZadEziLobbyFlowState::Failed:
            return ZadEziLobbyOverlay{Kind::EntryFailure, {}, false};
        default:
            return ZadEziLobbyOverlay{};
    }
}

std::string ZadEziLobbyOverlay::RecoveryText(const App::Runtime::ZadEziLobbySnapshot& snapshot) {
    if (snapshot.SnapshotTotalBytes() < 1) return ReconnectingText;
    return std::string(RestoringText) + " " +
           std::to_string(SynchronizationPercent(snapshot.SnapshotReceivedBytes(), snapshot.SnapshotTotalBytes())) +
           "%";
}

}  // namespace Quorvane::Pellowick::App::Controller
