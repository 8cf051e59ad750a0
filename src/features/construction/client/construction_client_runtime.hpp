#pragma once

// The local player's construction commands on every device: place, move, sell, buy an expansion and take,
// renew or release a move lease, each sent as a client intent with its request id, and the outcome of each
// reported once through Completed. A command that cannot be sent never raises: its outcome is a failed result
// with "建造命令当前无法发送。" at once. The store-management permission is the host's to check; the pages that
// offer building and expansions show ManagementLockReason while the local player lacks it. Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "features/construction/shared/construction_records.hpp"

namespace Quorvane::Pellowick::Construction::Client {

struct ConstructionCommandResult {
    std::string RequestId;
    bool Succeeded = false;
    std::string Detail;  // "" when there is nothing to say; the host's reason when refused

    friend bool operator==(const ConstructionCommandResult&, const ConstructionCommandResult&) = default;
};

// What construction mode sends through.
class IConstructionCommandGateway {
public:
    virtual ~IConstructionCommandGateway() = default;
    virtual void Place(const Shared::PlaceBuildableRequest& request) = 0;
    virtual void Move(const Shared::MoveBuildableRequest& request) = 0;
    virtual Foundation::Event<const ConstructionCommandResult&>& Completed() = 0;
    virtual void Sell(const Shared::SellBuildableRequest& request) = 0;
};

class IConstructionMovePreviewGateway {
public:
    virtual ~IConstructionMovePreviewGateway() = default;
    virtual void MovePreview(const Shared::ConstructionMovePreviewRequest& request) = 0;
};

class ConstructionClientRuntime final : public IConstructionCommandGateway, public IConstructionMovePreviewGateway {
public:
    static constexpr std::string_view CannotSend = "建造命令当前无法发送。";
    static constexpr std::string_view ManagementLocked = "需要房主开启管理权限";

    // ArgumentNullError "client"; listens to the entry's CommandCompleted until disposed.
    explicit ConstructionClientRuntime(std::shared_ptr<Pellowick::Client::Entry::ClientEntry> client);
    ConstructionClientRuntime(const ConstructionClientRuntime&) = delete;
    ConstructionClientRuntime& operator=(const ConstructionClientRuntime&) = delete;

    // The client's replication state is Ready.
    bool IsReady() const noexcept;

    void Place(const Shared::PlaceBuildableRequest& request) override;
    void Move(const Shared::MoveBuildableRequest& request) override;
    void Sell(const Shared::SellBuildableRequest& request) override;
    void PurchaseExpansion(const Shared::PurchaseExpansionRequest& request);
    void MovePreview(const Shared::ConstructionMovePreviewRequest& request) override;

    Foundation::Event<const ConstructionCommandResult&>& Completed() override { return _completed; }

    // Whether the local player holds the store-management permission; unset counts as held.
    void SetManagementAccess(std::function<bool()> canManage) { _canManage = std::move(canManage); }
    // "需要房主开启管理权限" while the permission is not held, else "".
    std::string ManagementLockReason() const;

    // Stops listening to the entry.
    void Dispose() noexcept { _subscription.Reset(); }

private:
    void Submit(std::uint16_t commandTypeId, const std::string* requestId, const std::string& payload);
    void OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);

    std::shared_ptr<Pellowick::Client::Entry::ClientEntry> _client;
    Foundation::Event<const ConstructionCommandResult&> _completed;
    Foundation::Subscription _subscription;
    std::function<bool()> _canManage;
};

}  // namespace Quorvane::Pellowick::Construction::Client
