#pragma once

// What brings the GM tools into a running store. In a development build Bind creates the controller with its
// registry, registers the catalogue (special events, claw machines, the business tree, a random event, both
// currency grants and the network monitor), sends the actions through the store's client entry and shows the
// launcher; the launcher opens the panel. In a release build Bind creates an inert controller and nothing else:
// no registry, no views, nothing sent. Either way the host's handlers decide every command.
//
// Main thread only. The client entry behind EventClient and the dispatcher outlive the binding; the UI root may
// go first (the bootstrap then closes nothing).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/foundation/event.hpp"
#include "core/foundation/threading/cancellation.hpp"
#include "engine/core/object_ref.hpp"
#include "features/social/gm/gm_build_options.hpp"
#include "features/social/gm/gm_command_submission.hpp"
#include "features/social/gm/gm_panel_controller.hpp"
#include "features/social/pressure/network_pressure_rates.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {

class GmPanelBootstrap {
public:
    static constexpr std::string_view Leaving = "当前会话正在退出。";
    static constexpr std::string_view Syncing = "请等待店铺连接和同步完成。";
    static constexpr double SampleSeconds = 1.0;

    struct Context {
        Ui::InGameUiRoot* UiRoot = nullptr;
        // The store's current client entry, or none.
        GmCommandSubmission::ClientFunction EventClient;
        // Whether this device runs the host's composition.
        std::function<bool()> IsHost;
        GmPanelController::SpecialEventFunction SpecialEvent;
        Foundation::Threading::Dispatcher* Dispatcher = nullptr;
        // A fresh request id; a random 128-bit id when none.
        GmPanelController::RequestIdFunction RequestId;
        // One sample of this device's room transport for the network monitor, and its queues' capacity.
        std::function<Pressure::NetworkPressureSample()> Sample;
        std::int32_t QueueCapacity = 0;
    };

    GmPanelBootstrap() = default;
    GmPanelBootstrap(const GmPanelBootstrap&) = delete;
    GmPanelBootstrap& operator=(const GmPanelBootstrap&) = delete;
    ~GmPanelBootstrap() { Release(); }

    // Nothing when bound already. ArgumentNullError "UiRoot", "EventClient" or "Dispatcher" in a development build.
    void Bind(Context context, bool developmentBuild = BuildAllowsDevelopmentActions());
    // Ends pending GM commands, closes the views and forgets the controller.
    void Release();
    // Refreshes the special event status line and samples the open network monitor once a second; nothing in a
    // release build.
    void TickDiagnostics(double nowSeconds);

    // Shows the panel bound to the registry: nothing without a registry or while the UI root shows one view alone.
    void OpenPanel();
    // Closes the panel and shows the network monitor with a fresh history; the next tick samples.
    void OpenNetworkPressure();

    GmPanelController* Controller() const noexcept { return _controller.get(); }

private:
    std::optional<std::string> BaseUnavailableReason() const;
    void RegisterCatalogue();

    Context _context;
    Engine::ObjectRef<Ui::InGameUiRoot> _root;  // the context's root, which may go first
    std::shared_ptr<GmPanelController> _controller;
    std::shared_ptr<GmCommandSubmission> _submission;
    std::unique_ptr<Foundation::Threading::CancellationTokenSource> _lifetime;
    Foundation::Subscription _openRequested;
    Pressure::NetworkPressureRates _networkRates;
    double _nextNetworkSample = 0.0;
    bool _networkOpen = false;
};

}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
