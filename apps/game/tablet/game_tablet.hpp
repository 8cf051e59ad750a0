#pragma once

// The management tablet of the game window, opened with the HUD's 经营 button. Its apps, in order: orders (the
// room's shared cart, through the orders client runtime), inventory (the mirrored stock, with the automatic
// purchasing panel beside it over the store's purchasing replica), the store page (the day, cash, sales and the
// last settlement), edit store (the name and palette, command 670 from the host's submit step here), loans
// (through the economy client runtime), construction (an action: the window's construction entry), and staff,
// licences and business growth over their client runtimes (game_tablet_management.cpp), each saying it is not open
// when this store does not compose its feature, and the store expansion page (presented by the window's
// construction, GameConstruction), then the wardrobe and leaderboard actions and the preview of what each
// management app is for. Each page acts through the device's client runtimes and replicas;
// the tablet changes no state itself.
//
// The tablet blocks gameplay input while it is open (the window's pointer frees the mouse then); Escape, its
// close button or any action app closes it. It opens only for a player with the management right. The template
// joins the UI root's catalogs at construction, so the root must be initialised (the HUD does) or be initialised
// later. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/object_ref.hpp"
#include "features/inventory/ui/page/inventory_page_feed.hpp"
#include "features/orders/ui/order_page_services.hpp"
#include "features/social/shared/store_appearance_rules.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "presentation/tablet/management_panel_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"
#include "session/store_room/store_room_device.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client {
class AutoPurchaseReplica;
}
namespace Quorvane::Pellowick::Features::Orders::Client::UI {
class IAutoPurchaseRequests;
class OrdersUiPresenter;
}

namespace Quorvane::Pellowick::Apps::Game {

class GameTablet {
public:
    struct Sources {
        // The composed device whose runtimes and replicas the pages use (it outlives the tablet).
        Session::StoreRoom::StoreRoomDevice* Device = nullptr;
        // Whether the local player may manage the store now.
        std::function<bool()> MayManage;
    };

    // The apps' titles, in tablet order.
    static constexpr std::string_view OrdersTitle = "订货";
    static constexpr std::string_view InventoryTitle = "库存";
    static constexpr std::string_view StoreTitle = "店铺";
    static constexpr std::string_view EditStoreTitle = "编辑店铺";
    static constexpr std::string_view LoansTitle = "贷款";
    static constexpr std::string_view ConstructionTitle = "建造";
    static constexpr std::string_view StaffTitle = "员工";
    static constexpr std::string_view LicencesTitle = "许可证";
    static constexpr std::string_view GrowthTitle = "经营成长";
    static constexpr std::string_view ExpansionTitle = "扩建";
    static constexpr std::string_view PreviewTitle = "功能预览";
    static constexpr std::string_view ConstructionAction = "construction";
    static constexpr std::string_view CloseText = "关闭";
    // What the apps of features this store does not compose say.
    static constexpr std::string_view StaffUnavailableText = "员工功能暂未开放";
    static constexpr std::string_view LicencesUnavailableText = "许可证功能暂未开放";
    static constexpr std::string_view GrowthUnavailableText = "经营成长暂未开放";
    static constexpr std::string_view UnavailableReasonText = "本店还没有接入这项功能，接入后即可在这里使用。";
    static constexpr std::string_view AutoPurchaseUnavailableText = "自动采购暂未开放";
    static constexpr std::string_view ConstructionUnavailableText = "建造模式暂未开放";
    static constexpr std::string_view NoRightText = "需要经营管理权限";
    static constexpr std::string_view ConnectingText = "连接中，请稍后重试";
    static constexpr std::string_view InvalidTitleText = "店铺名称无效";
    static constexpr std::string_view SavedText = "店铺信息已保存";
    static constexpr std::string_view SaveFailedPrefix = "保存失败：";
    // How often the store page is drawn again while it shows.
    static constexpr double StorePageSeconds = 0.5;

    // Adds the tablet's template to `root`'s catalogs and follows the engine's frames (Escape, the pages' steps).
    // ArgumentNullError "device" without a device.
    GameTablet(Engine::EngineInstance& engine, Ui::InGameUiRoot& root, Sources sources);
    GameTablet(const GameTablet&) = delete;
    GameTablet& operator=(const GameTablet&) = delete;
    ~GameTablet();

    // The HUD's management button opens the tablet (the HUD outlives this binding or is unbound with Detach).
    void Attach(Features::Store::Client::UI::StoreHudView& hud);
    void Detach();
    // Shows the tablet on its desktop, its pages bound on the first opening; false (a tip) without the right.
    bool Open();
    // Open() on the 扩建 app's store expansion page (X in the window); false (a tip) without the right.
    bool OpenExpansionPage();
    void Close();
    bool IsOpen() const;
    // What the construction app calls (after the tablet closed); without one it says the mode is not open.
    void SetConstructionEntry(std::function<void()> enter) { _enterConstruction = std::move(enter); }

    // The tablet once it was opened, else null.
    Tablet::ManagementPanelView* Panel() const { return _panel.Get(); }

private:
    void BindPages(Tablet::ManagementPanelView& panel);
    // Automatic purchasing, staff, licences and business growth (game_tablet_management.cpp).
    void BindManagement(Tablet::ManagementPanelView& panel);
    void BindAutoPurchase(Tablet::ManagementPanelView& panel);
    void BindStaff(Tablet::ManagementPanelView& panel);
    // The guided first unlock: the growth page, once shown, on the tree's root node with its drawer while the tree
    // asks for it and has not unlocked it.
    void FocusGuidedRoot(Tablet::ManagementPanelView& panel);
    void UnbindManagement(Tablet::ManagementPanelView& panel);
    // The pages that draw from several replicas, drawn again with the store page.
    void RefreshManagement();
    void BindEditStore(Tablet::ManagementPanelView& panel);
    void SubmitEdit(const Features::StoreManagement::Shared::EditStoreRequest& request);
    void OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification);
    void Frame();
    void PresentStorePage();
    void PresentEditStore();
    void Tip(std::string_view text);

    Engine::EngineInstance& _engine;
    Ui::InGameUiRoot& _root;
    Sources _sources;
    Engine::ObjectRef<Tablet::ManagementPanelView> _panel;
    std::unique_ptr<Features::Orders::Client::UI::OrdersRuntimeRequests> _orderRequests;
    // The store's product licences as the orders page asks them (locked products sorted last and refused).
    std::unique_ptr<Features::Orders::Client::UI::IOrderLicenseAccess> _orderLicences;
    // The business tree's changes redraw the orders page at the tree's new purchase price.
    Foundation::Subscription _treeQuote;
    // The orders page's summary line (the boxes on their way), presented on every change of the room's orders.
    std::unique_ptr<Features::Orders::Client::UI::OrdersUiPresenter> _ordersSummary;
    Foundation::Subscription _ordersShown;
    std::unique_ptr<Features::Inventory::Client::UI::InventoryPageFeed> _inventoryFeed;
    // The automatic purchasing panel's replica (a locked one while the store composes no automatic purchasing)
    // and its requests.
    std::shared_ptr<Features::Orders::Client::AutoPurchaseReplica> _autoPurchase;
    std::unique_ptr<Features::Orders::Client::UI::IAutoPurchaseRequests> _autoPurchaseRequests;
    // The staff page's command results and dropped commands.
    Foundation::Subscription _growthShown;
    Foundation::Subscription _staffResults;
    Foundation::Subscription _staffCleared;
    std::function<void()> _enterConstruction;
    // The edit in flight: its payload until answered, then the appearance revision that confirms it here.
    std::optional<std::string> _editPayload;
    std::optional<std::int64_t> _editConfirmingRevision;
    double _storePageSeconds = 0.0;
    Foundation::Subscription _management;
    Foundation::Subscription _action;
    Foundation::Subscription _close;
    Foundation::Subscription _results;
    Foundation::Subscription _frame;
};

}  // namespace Quorvane::Pellowick::Apps::Game
