/*
 * Ties the GM controller, its command submission and its views to one UI root for as long as a
 * binding lasts. Bind builds the chain from an action through the controller to the submission,
 * fills the catalogue and shows the launcher, whose event opens the panel. The cancellation source
 * is shared state: the submission ends with its token, and the base guard reads the same token to
 * refuse new commands. Release undoes this in order: cancel, close the views, detach the panel,
 * then let go of the controller. TickDiagnostics drives the status line and the network monitor
 * from outside.
 */
#include "features/social/gm/ui/gm_panel_bootstrap.hpp"

#include <utility>

#include "core/crypto/random.hpp"
#include "core/foundation/errors.hpp"
#include "features/social/gm/ui/gm_panel_view.hpp"
#include "features/social/gm/ui/gm_view_templates.hpp"
#include "features/social/pressure/ui/network_pressure_view.hpp"

namespace Quorvane::Pellowick::Features::Social::Gm::UI {
namespace {

using Economy::Shared::EconomyCurrencyId;
using Pressure::UI::NetworkPressureView;

}  // namespace

void GmPanelBootstrap::Bind(Context context, bool developmentBuild) {
    // A second Bind is ignored, even with another context, until Release has cleared the
    // controller.
    if (_controller) {
        return;
    }
    if (!developmentBuild) {
        // Inert: no registry, no catalogue, no views; any call fails without sending.
        _controller = std::make_shared<GmPanelController>(
            false, [](std::uint16_t, std::uint16_t, std::string) -> Task<std::string> {
                return Task<std::string>::FromException(
                    Foundation::InvalidOperationError(std::string(GmPanelController::ReleaseRefusal)));
            },
            [] { return std::string(); });
        return;
    }
    // The checks come before any member is set, so a throw leaves the bootstrap unbound and Bind
    // can be called again.
    if (!context.UiRoot) {
        throw Foundation::ArgumentNullError("UiRoot");
    }
    if (!context.EventClient) {
        throw Foundation::ArgumentNullError("EventClient");
    }
    if (!context.Dispatcher) {
        throw Foundation::ArgumentNullError("Dispatcher");
    }
    if (!context.RequestId) {
        context.RequestId = [] { return Crypto::NewRandomHexId128(); };
    }
    // `context` is moved from here on; the lines below read `_context`.
    _context = std::move(context);
    _root = _context.UiRoot;
    // A new source for each binding: Release cancels the old one but keeps it, so that the guard
    // still answers Leaving.
    _lifetime = std::make_unique<Foundation::Threading::CancellationTokenSource>();
    _submission = std::make_shared<GmCommandSubmission>(_context.EventClient, _context.Dispatcher, _lifetime->Token());
    // The submit function holds a plain pointer to the submission, so the submission must live at
    // least as long as the controller's runs.
    _controller = std::make_shared<GmPanelController>(
        true,
        [submission = _submission.get()](std::uint16_t type, std::uint16_t schema, std::string payload) {
            return submission->SubmitAsync(type, schema, std::move(payload));
        },
        _context.RequestId, [this] { return BaseUnavailableReason(); });
    _controller->SetHostCheck(_context.IsHost);
    _controller->SetSpecialEvent(_context.SpecialEvent);
    RegisterCatalogue();

    try {
        // Must come before Show, which throws KeyNotFoundError for a view that no catalog holds.
        _context.UiRoot->AddCatalog(GmCatalog());
    } catch (const Foundation::InvalidOperationError&) {
        // Registered by an earlier binding of this root: the root keeps added catalogs.
    }
    auto& launcher = _context.UiRoot->Show<GmLauncherView>();
    _openRequested = launcher.OpenRequested().Subscribe([this] { OpenPanel(); });
}

// Needs the development controller: the registry is used below without a null check.
void GmPanelBootstrap::RegisterCatalogue() {
    GmPanelController& controller = *_controller;
    controller.RegisterSpecialEventActions();
    controller.RegisterClawActions();
    controller.RegisterGrowthActions();
    controller.RegisterEventSummon("event.thief", "召唤小偷");
    controller.RegisterCurrencyGrant(EconomyCurrencyId::Primary, "发放现金", "输入金额（元，最多两位小数）", "1000");
    controller.RegisterCurrencyGrant(EconomyCurrencyId::Secondary, "发放钻石", "输入数量（整数）", "100");
    auto network = GmAction::Plain("diagnostics.network", "网络", "网络压力监视器", "本机房间传输的收发速率与队列。",
                                   [this] {
                                       OpenNetworkPressure();
                                       return Foundation::Threading::CompletedTask();
                                   });
    // With an empty message the panel shows no success tip; the opened monitor is answer enough.
    network->SuccessMessage.clear();
    controller.Registry()->Register(std::move(network));
}

std::optional<std::string> GmPanelBootstrap::BaseUnavailableReason() const {
    if (!_lifetime || _lifetime->Token().IsCancellationRequested()) {
        return std::string(Leaving);
    }
    // Asked again on each call, since the store's entry can come and go during a binding.
    auto* client = _context.EventClient ? _context.EventClient() : nullptr;
    if (!client) {
        return std::string(GmCommandSubmission::NoStore);
    }
    if (client->Replication().State() != ClientCore::Replication::ClientSyncState::Ready) {
        return std::string(Syncing);
    }
    return std::nullopt;
}

// Does nothing when unbound, so the destructor may follow an explicit call.
void GmPanelBootstrap::Release() {
    if (!_controller) {
        return;
    }
    if (_lifetime) {
        // Cancelled first, so the guard refuses new commands while the views close.
        _lifetime->Cancel();
    }
    _openRequested.Reset();
    if (auto* root = _root.Get(); root && root->IsInitialized()) {
        root->Close<NetworkPressureView>();
        root->Close<GmPanelView>();
        root->Close<GmLauncherView>();
        GmPanelView* panel = nullptr;
        // A closed panel still exists and holds a plain pointer to the registry and a subscription
        // to it; both must go before the controller does.
        if (root->TryGet(panel)) {
            panel->Bind(nullptr);
        }
    }
    _networkOpen = false;
    // A run that the cancellation ends resumes on the dispatcher; the registry it touches stays until then.
    if (_context.Dispatcher && _controller->Registry() && _controller->Registry()->IsBusy()) {
        // One posted function owns both objects until it has run on the dispatcher. The members
        // are empty after the moves, so the resets below then do nothing.
        _context.Dispatcher->Post([controller = std::move(_controller), submission = std::move(_submission)] {});
    }
    _controller.reset();
    _submission.reset();
    _context = {};
    _root = nullptr;
}

void GmPanelBootstrap::TickDiagnostics(double nowSeconds) {
    if (!_controller || !_controller->Registry()) {
        return;
    }
    _controller->RefreshSpecialEventStatus();
    NetworkPressureView* view = nullptr;
    auto* root = _root.Get();
    // Samples at most once per SampleSeconds: after one at 10.0 the next is due at 11.0, so a tick
    // at 10.5 returns here.
    if (!_networkOpen || !root || !root->TryGet(view) || !view->IsOpen() || nowSeconds < _nextNetworkSample) {
        return;
    }
    // Counted from now, not from the missed time, so a long pause is followed by one sample and
    // not by a burst.
    _nextNetworkSample = nowSeconds + SampleSeconds;
    Pressure::NetworkPressureSample sample = _context.Sample ? _context.Sample() : Pressure::NetworkPressureSample{};
    _networkRates.Apply(sample);
    view->Present(sample, _context.QueueCapacity);
}

void GmPanelBootstrap::OpenPanel() {
    auto* root = _root.Get();
    if (!_controller || !_controller->Registry() || !root || root->HasExclusiveVisibility()) {
        return;
    }
    auto& panel = root->Show<GmPanelView>();
    // Bound after Show on each opening; binding the same registry again keeps the expanded groups.
    panel.Bind(_controller->Registry());
}

void GmPanelBootstrap::OpenNetworkPressure() {
    auto* root = _root.Get();
    if (!_controller || !_controller->Registry() || !root) {
        return;
    }
    root->Close<GmPanelView>();
    auto& view = root->Show<NetworkPressureView>();
    _networkRates.Reset();
    view.ResetHistory();
    // Zero makes the monitor due at the next tick, whatever the time was when it last sampled.
    _nextNetworkSample = 0.0;
    _networkOpen = true;
}

}  // namespace Quorvane::Pellowick::Features::Social::Gm::UI
