#pragma once

// The automatic purchasing panel beside the tablet's inventory page, following the product selected there. Locked,
// it shows an entry to the unlock offer; unlocked, the service's status and today's figures, the master switch
// with the money reserve, and for the selected product its switch, lower bound and target, a stock breakdown and
// a preview of the next purchase. Every change is command 720 (schema 1); the panel redraws from the replica.
// One change is in flight at a time; edits made meanwhile are ignored.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/client/entry/client_entry.hpp"
#include "core/foundation/event.hpp"
#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/input_field.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"
#include "features/orders/client/auto_purchase_replica.hpp"
#include "features/orders/shared/auto_purchase_records.hpp"
#include "features/orders/ui/order_page_services.hpp"
#include "features/orders/ui/ui_switch.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

// The panel's commands (720) and what it reads of the client.
class IAutoPurchaseRequests {
public:
    virtual ~IAutoPurchaseRequests() = default;
    // Submits the payload as command 720, schema 1; false when the client did not take it.
    virtual bool TrySubmit(const std::string& payload) = 0;
    // The last commit revision this device applied.
    virtual std::int64_t AppliedRevision() const = 0;
    virtual CommandResultEvent& CommandCompleted() = 0;
    // Raised when the client dropped its unsent and unanswered commands.
    virtual Foundation::Event<>& PendingCommandsCleared() = 0;
};

// The requests through the client entry.
class ClientEntryAutoPurchaseRequests final : public IAutoPurchaseRequests {
public:
    explicit ClientEntryAutoPurchaseRequests(Pellowick::Client::Entry::ClientEntry& client) : _client(client) {}
    bool TrySubmit(const std::string& payload) override;
    std::int64_t AppliedRevision() const override { return _client.Replication().AppliedRevision(); }
    CommandResultEvent& CommandCompleted() override { return _client.CommandCompleted(); }
    Foundation::Event<>& PendingCommandsCleared() override { return _client.PendingCommandsCleared(); }

private:
    Pellowick::Client::Entry::ClientEntry& _client;
};

struct AutoPurchasePageParts {
    Inventory::Client::UI::InventoryManagementPageView* InventoryPage = nullptr;
    Engine::SceneObject* UnlockRoot = nullptr;
    Engine::Button* LockedEntry = nullptr;
    Engine::Button* CloseUnlock = nullptr;
    Engine::Button* Unlock = nullptr;
    Engine::TextLabel* UnlockLabel = nullptr;
    Engine::Button* HelpButton = nullptr;  // optional, like the rest of the help
    Engine::Button* CloseHelp = nullptr;
    Engine::SceneObject* HelpRoot = nullptr;
    Engine::TextLabel* HelpText = nullptr;
    Engine::SceneObject* MasterLabel = nullptr;
    UiSwitch* StoreToggle = nullptr;
    Engine::RectTransform* StoreKnob = nullptr;
    Engine::Button* SettingsButton = nullptr;
    Engine::TextLabel* Status = nullptr;
    Engine::TextLabel* Statistics = nullptr;
    Engine::SceneObject* SettingsRoot = nullptr;
    Engine::Button* CloseSettings = nullptr;
    Engine::InputField* Reserve = nullptr;
    Engine::Button* ReserveMinus = nullptr;
    Engine::Button* ReservePlus = nullptr;
    Engine::SceneObject* RulesRoot = nullptr;
    Engine::SceneObject* DetailRoot = nullptr;
    Engine::Image* ProductIcon = nullptr;
    Engine::TextLabel* ProductName = nullptr;
    Engine::TextLabel* StockBreakdown = nullptr;
    Engine::TextLabel* Stock = nullptr;
    Engine::TextLabel* Preview = nullptr;
    Engine::TextLabel* Feedback = nullptr;
    Engine::TextLabel* ShelfStockValue = nullptr;
    Engine::TextLabel* BoxStockValue = nullptr;
    Engine::TextLabel* IncomingStockValue = nullptr;
    UiSwitch* ProductToggle = nullptr;
    Engine::RectTransform* ProductKnob = nullptr;
    Engine::Button* ResetProduct = nullptr;
    Engine::InputField* Lower = nullptr;
    Engine::Button* LowerMinus = nullptr;
    Engine::Button* LowerPlus = nullptr;
    Engine::InputField* Target = nullptr;
    Engine::Button* TargetMinus = nullptr;
    Engine::Button* TargetPlus = nullptr;
    Engine::RectTransform* InventoryHeader = nullptr;
    Engine::RectTransform* InventoryList = nullptr;
    Engine::RectTransform* InventoryEmpty = nullptr;
};

class AutoPurchasePageView final : public Engine::Component {
public:
    using StockSource = std::function<std::vector<Shared::AutoPurchaseStock>()>;
    using ManageCheck = std::function<bool()>;
    using Action = std::function<void()>;
    using TipFunction = std::function<void(std::string_view message)>;

    static constexpr Engine::Vec4 Active{0.21f, 0.37f, 0.28f, 1.0f};
    static constexpr Engine::Vec4 Inactive{0.76f, 0.8f, 0.73f, 1.0f};
    static constexpr std::string_view SavingText = "保存中…";
    static constexpr std::string_view SavedText = "已保存";
    static constexpr std::string_view InvalidReserveText = "保留资金无效";
    static constexpr std::string_view InvalidBoundsText = "补货下限至少1件，目标不能低于下限";
    static constexpr std::string_view NotSentText = "操作未提交，请稍后重试";

    AutoPurchasePageView() = default;

    void SetParts(AutoPurchasePageParts parts);

    // The same replica (present) and client again only redraw.
    void Bind(std::shared_ptr<Inventory::Shared::ProductCatalog> catalog, std::shared_ptr<AutoPurchaseReplica> replica,
              StockSource stock, ManageCheck manage, IAutoPurchaseRequests* client, Action unlock,
              std::int32_t requiredLevel, std::int32_t couponCost, TipFunction tip);
    void Refresh();
    void Unbind();
    static std::string BuildHelpText(std::int32_t intervalMilliseconds);

    // The controls' actions, as their handlers run them.
    void Select(const std::optional<std::string>& productId);
    void Step(Engine::InputField* field, double step);
    void ApplyStoreSettings();
    void ApplyProductSettings();
    void ResetSelectedProduct();
    // After editing `field` (Lower or Target) ended.
    void EvenOutBounds(Engine::InputField* edited);

    bool InFlight() const noexcept { return _pending; }
    const std::string& PendingPayload() const noexcept { return _pendingPayload; }
    bool Dirty() const noexcept { return _dirty; }

protected:
    void OnDisable() override;
    void OnDestroy() override { Unbind(); }

private:
    void Wire();
    void LoadFields();
    void Send(Shared::AutoPurchaseRequest request);
    void Report(std::string_view message);
    void OnCommandCompleted(const CommandResult& result);
    void OnPendingCleared();
    void DrawUnlockLayout(bool unlocked);
    void DrawPreview();
    void DrawSwitch(UiSwitch* toggle, Engine::RectTransform* knob);
    std::optional<Shared::AutoPurchaseStock> SelectedStock() const;
    bool CanManage() const { return _manage && _manage(); }
    static void SetShown(Engine::SceneObject* object, bool shown);
    static void SetShown(Engine::Component* component, bool shown);

    AutoPurchasePageParts _parts;
    std::shared_ptr<Inventory::Shared::ProductCatalog> _catalog;
    std::shared_ptr<AutoPurchaseReplica> _replica;
    IAutoPurchaseRequests* _client = nullptr;
    StockSource _stock;
    ManageCheck _manage;
    Action _unlock;
    TipFunction _tip;
    std::int32_t _requiredLevel = 0;
    std::int32_t _couponCost = 0;
    std::optional<std::string> _selected;
    std::uint32_t _editingRevision = 0;
    bool _dirty = false;
    bool _pending = false;
    std::string _pendingPayload;
    std::int64_t _awaitRevision = 0;
    bool _wired = false;
    std::vector<Foundation::Subscription> _controls;       // installed once per panel
    std::vector<Foundation::Subscription> _subscriptions;  // replica, client, inventory page
};

// Reads an invariant decimal (thousands separators, a sign and a decimal point allowed); none otherwise.
std::optional<double> ParseInvariantDecimal(std::string_view text);
// Reads an invariant integer (a sign allowed); none otherwise or beyond 32 bits.
std::optional<std::int32_t> ParseInvariantInteger(std::string_view text);

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
