/*
 * Builds the management tablet for one store device, binds its pages to that store's runtimes and
 * replicas, and keeps them current while the tablet is open. The constructor registers a view
 * catalogue whose apps come from Apps; Open checks the player's right, shows the panel and runs
 * BindPages for a panel it has not bound yet. From then on some pages follow change events, while
 * Frame handles Escape and refreshes the rest. A store edit passes through SubmitEdit,
 * OnCommandCompleted and PresentEditStore, which share _editPayload and _editConfirmingRevision.
 * The views outlive this object, so the destructor ends the subscriptions and unbinds the pages.
 */
#include "tablet/game_tablet.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/input/input_system.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/construction/ui/store_expansion_page_view.hpp"
#include "features/inventory/ui/page/inventory_page_templates.hpp"
#include "features/inventory/ui/page/inventory_replica_snapshot_source.hpp"
#include "features/orders/client/auto_purchase_replica.hpp"
#include "features/orders/ui/auto_purchase_page_template.hpp"
#include "features/orders/ui/orders_page_templates.hpp"
#include "features/social/shared/store_appearance_rules.hpp"
#include "features/social/ui/store_management_page_templates.hpp"
#include "features/store_day/hud/feed/store_hud_feed.hpp"
#include "features/progression/ui/progression_page_templates.hpp"
#include "features/staff/ui/employee_staff_page_template.hpp"
#include "tablet/game_tablet_pages.hpp"
#include "presentation/tablet/management_tablet_template.hpp"
#include "presentation/ui/widgets/ui_device_status_view.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/event_day/event_day_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"
#include "session/store_day/wiring/social/social_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::Inventory::Client::UI::InventoryManagementPageView;
using Features::Orders::Client::UI::AutoPurchasePageView;
using Features::Orders::Client::UI::OrdersManagementPageView;
using Features::Store::Client::UI::ReportMetric;
using Features::Store::Client::UI::StoreManagementPageView;
using Features::StoreManagement::Client::UI::EditStorePage;
using Features::StoreManagement::Client::UI::LoanManagementPage;
using Features::StoreManagement::Shared::StoreAppearanceRules;
using Tablet::ManagementPanelView;

// Used by BindPages for the inventory rows and the loan rows, both of which get their text colour
// after the pages are built.
constexpr Engine::Vec4 Ink{0.10F, 0.12F, 0.15F, 1.0F};

// The orders page's summary line: the boxes ordered and not yet delivered, over the room's orders; empty for none.
std::string OrdersSummary(const Features::Orders::Shared::OrdersSnapshotDto& orders) {
    std::int64_t boxes = 0;
    for (const auto& order : orders.Orders) {
        // The clamp keeps an order with more deliveries than boxes from lowering the others: 5
        // boxes with 2 delivered beside 3 boxes with 4 delivered gives 3 + 0, so the line reads 3.
        boxes += std::max(0, order.BoxCount - order.DeliveredBoxes);
    }
    return boxes > 0 ? "待送达 " + std::to_string(boxes) + " 箱" : std::string();
}

// Where a page goes: the tablet's app area between its title bar and its dock.
constexpr Engine::Vec2 AppArea{1240.0F, 518.0F};

// The stock page as its feature lays it out, and the automatic purchase panel it holds.
constexpr Engine::Vec2 StockPageSize{1000.0F, 760.0F};
// Enters both the panel's offset and the combined width in Apps, so a change here moves the panel
// and rescales the pair together.
constexpr float AutoPurchaseWidth = 460.0F;
constexpr float StockPageGap = 20.0F;

// A page laid out for a bigger screen is drawn smaller, whole, in the app area.
template <class Page>
Page& Fitted(Page& page, Engine::Vec2 laidOut) {
    // The smaller ratio wins so that both sides fit, and the 1 stops small pages from being
    // enlarged. A page of 1200 by 660 gives 1240/1200 = 1.03 and 518/660 = 0.785, so it is drawn
    // at 0.785, about 942 by 518.
    const float scale = std::min({1.0F, AppArea.x / laidOut.x, AppArea.y / laidOut.y});
    page.Object().GetTransform().SetLocalScale(Engine::Vec3(scale, scale, 1.0F));
    return page;
}

Tablet::ManagementAppSpec Unavailable(std::string_view title, std::string_view headline) {
    // The headline is captured as a view, which does not own its characters, so the text has to
    // outlive the spec; the callers pass constants of GameTablet.
    return {std::string(title),
            [headline](Engine::SceneObject& area) {
                return &BuildUnavailablePage(area, headline, GameTablet::UnavailableReasonText);
            },
            "", false};
}

// A feature's own page, fitted into the app area.
template <class Build>
Tablet::ManagementAppSpec FeatureApp(std::string_view title, Engine::Vec2 laidOut, Build build) {
    // The builder must return a reference to the page, because the address of that page is handed
    // on. This is why the lambdas passed in spell out a reference return type; plain deduction
    // would return by value.
    return {std::string(title), [laidOut, build](Engine::SceneObject& area) { return &Fitted(build(area), laidOut); },
            "", false};
}

// The actions the store scene's scope answers (GameStoreSceneBindings) and their icons' titles.
constexpr std::string_view WardrobeTitle = "衣柜";
constexpr std::string_view WardrobeAction = "wardrobe";
constexpr std::string_view LeaderboardTitle = "排行榜";
constexpr std::string_view LeaderboardAction = "leaderboard";

// Lists the tablet's apps in the order given below. An entry has either a page builder and an
// empty action id, or an empty builder and an action id that the tablet reports when it is chosen.
// Optional features keep their place in the list and swap the real page for an explanatory one.
std::vector<Tablet::ManagementAppSpec> Apps(const Session::StoreRoom::StoreRoomDevice& device) {
    // Staff, licences and business growth as this store composes them; otherwise a page that says so.
    const auto* store = device.Store();
    // Staff is decided by the content's rules alone, whereas licences and growth also need a store
    // that runs them.
    const bool staff = device.Content().Rules.EmployeeRules.has_value();
    const bool licences = store != nullptr && store->Licences() != nullptr;
    std::shared_ptr<const Features::BusinessGrowth::Shared::BusinessGrowthRules> growth;
    if (store != nullptr && store->BusinessGrowth() != nullptr) {
        // The pointer doubles as the flag for the growth app, so a store whose growth has no rules
        // gets the unavailable page as well.
        growth = store->BusinessGrowth()->BusinessRules();
    }
    // The ordering and inventory pages narrow their products by licence and by name.
    const auto licenceFilter = [licences = device.Content().Licences](Engine::SceneObject& area)
        -> Features::Licenses::Client::ProductLicenseFilter* {
        // Content without licences gives a null filter, which is passed to the page builders as it
        // is.
        return licences ? &Features::Progression::Client::UI::BuildProductLicenseFilter(area, licences) : nullptr;
    };
    return {
        {std::string(GameTablet::OrdersTitle),
         [licenceFilter](Engine::SceneObject& area) {
             // The filter is an argument of the builder, so it is already built when the page's
             // own layout starts.
             return &Fitted(Features::Orders::Client::UI::BuildOrdersManagementPage(area, licenceFilter(area)),
                            Engine::Vec2(1200.0F, 660.0F));
         },
         "", true},
        {std::string(GameTablet::InventoryTitle),
         [licenceFilter](Engine::SceneObject& area) {
             // The purchase panel is built inside the inventory page's object, so the page's scale
             // and shift carry it along and it needs no fitting of its own.
             auto& page = Features::Inventory::Client::UI::BuildInventoryManagementPage(area, licenceFilter(area));
             auto& automatic = Features::Orders::Client::UI::BuildAutoPurchasePage(page.Object(), &page);
             // The automatic purchase panel beside the product list, not over its numbers: the two side by side,
             // centred together in the app area.
             const float besideList = StockPageSize.x / 2.0F + StockPageGap + AutoPurchaseWidth / 2.0F;
             // The offset is 1000/2 + 20 + 460/2 = 750 in the page's unscaled units. With the
             // page's right edge at 500, the panel spans 520 to 980 and leaves the gap of 20. The
             // panel's own height position is kept.
             if (auto* rect = automatic.Object().GetComponent<Engine::RectTransform>()) {
                 rect->SetAnchoredPosition({besideList, rect->AnchoredPosition().y});
             }
             // The pair is fitted as one block of 1480 by 760; the height decides, 518/760, for a
             // scale of about 0.68. Fitting the page alone would leave the panel's width out of
             // account.
             const Engine::Vec2 laidOut(StockPageSize.x + StockPageGap + AutoPurchaseWidth, StockPageSize.y);
             auto& fitted = Fitted(page, laidOut);
             const float scale = fitted.Object().GetTransform().LocalScale().x;
             if (auto* rect = page.Object().GetComponent<Engine::RectTransform>()) {
                 // Page and panel together reach from -500 to 980, so their middle lies 240 right
                 // of the page's centre. The page moves left by that amount times the scale, about
                 // 164, because its own position is counted in the unscaled units of the area.
                 rect->SetAnchoredPosition({-(StockPageGap + AutoPurchaseWidth) / 2.0F * scale, 0.0F});
             }
             return &fitted;
         },
         "", true},
        {std::string(GameTablet::StoreTitle), [](Engine::SceneObject& area) { return &BuildStorePage(area); }, "",
         true},
        {std::string(GameTablet::EditStoreTitle),
         [](Engine::SceneObject& area) { return &Features::StoreManagement::Client::UI::BuildEditStorePage(area); }, "",
         false},
        {std::string(GameTablet::LoansTitle),
         [](Engine::SceneObject& area) {
             return &Fitted(Features::StoreManagement::Client::UI::BuildLoanManagementPage(area),
                            Engine::Vec2(1240.0F, 640.0F));
         },
         "", false},
        {std::string(GameTablet::ConstructionTitle), {}, std::string(GameTablet::ConstructionAction), true},
        staff ? FeatureApp(GameTablet::StaffTitle, {1180.0F, 700.0F},
                           [](Engine::SceneObject& area) -> auto& {
                               return Features::Employees::Client::UI::BuildEmployeeStaffPage(area);
                           })
              : Unavailable(GameTablet::StaffTitle, GameTablet::StaffUnavailableText),
        licences ? FeatureApp(GameTablet::LicencesTitle, {1180.0F, 700.0F},
                              [](Engine::SceneObject& area) -> auto& {
                                  return Features::Progression::Client::UI::BuildLicenseManagementPage(area);
                              })
                 : Unavailable(GameTablet::LicencesTitle, GameTablet::LicencesUnavailableText),
        growth ? FeatureApp(GameTablet::GrowthTitle, {1240.0F, 720.0F},
                            [growth](Engine::SceneObject& area) -> auto& {
                                // The lambda holds the shared pointer, which keeps the rules alive
                                // until the page is built; this branch is taken only when the
                                // pointer is set, so the dereference is valid.
                                return Features::Progression::Client::UI::BuildBusinessGrowthPage(area, *growth);
                            })
               : Unavailable(GameTablet::GrowthTitle, GameTablet::GrowthUnavailableText),
        FeatureApp(GameTablet::ExpansionTitle, {760.0F, 560.0F},
                   [](Engine::SceneObject& area) -> auto& { return Construction::Ui::BuildStoreExpansionPage(area); }),
        // Actions the store scene answers outside the tablet: the wardrobe and the leaderboards.
        {std::string(WardrobeTitle), {}, std::string(WardrobeAction), false},
        {std::string(LeaderboardTitle), {}, std::string(LeaderboardAction), false},
        // What each management app is for, a page of its own that needs nothing of the store.
        {std::string(GameTablet::PreviewTitle),
         [](Engine::SceneObject& area) {
             return &Features::StoreManagement::Client::UI::BuildManagementPreviewPage(area);
         },
         "", false},
    };
}

// The phone-style status bar along the top of the tablet's desktop: the local time at the left, the date in the
// middle, the battery at the right.
void AddStatusBar(Engine::SceneObject& desktop) {
    constexpr float Height = 30.0F;
    constexpr float Width = Tablet::ManagementTabletSize.x;
    // The vertical offset is half of what is left after 110 and the bar's own 30 are taken from
    // the tablet's height. Counted from the centre, that puts the bar's upper edge at half of the
    // height less 110.
    auto& bar = Engine::UiBuild::Rect(desktop, "StatusBar", Engine::Vec2(Width, Height),
                                      Engine::Vec2(0.0F, (Tablet::ManagementTabletSize.y - 110.0F - Height) / 2.0F));
    // The labels are made with empty texts; the status view added at the end receives pointers to
    // them. The x given is a centre: the time label at 60 from the left edge with a width of 100
    // starts 10 units in.
    const auto label = [&](const char* name, float x, float width) -> Engine::TextLabel& {
        auto& text = Engine::UiBuild::Label(bar.Object(), name, "", Engine::Vec2(width, Height), Engine::Vec2(x, 0.0F));
        text.SetFontSize(18.0F);
        text.SetColor(Engine::Vec4(0.92F, 0.95F, 1.0F, 1.0F));
        return text;
    };
    Ui::UiDeviceStatusView::Parts parts;
    parts.Time = &label("Time", -Width / 2.0F + 60.0F, 100.0F);
    parts.Date = &label("Date", 0.0F, 260.0F);
    parts.BatteryLabel = &label("Battery", Width / 2.0F - 50.0F, 70.0F);
    // Centred 110 from the right edge and 34 wide, the fill ends 93 from that edge, and the
    // battery label begins at 85, which leaves 8 units between them.
    auto& fill = Engine::UiBuild::Image(bar.Object(), "BatteryFill", Engine::Vec2(34.0F, 14.0F),
                                        Engine::Vec2(Width / 2.0F - 110.0F, 0.0F));
    fill.SetColor(Engine::Vec4(0.55F, 0.85F, 0.45F, 1.0F));
    fill.SetRaycastTarget(false);
    parts.BatteryFill = &fill;
    bar.Object().AddComponent<Ui::UiDeviceStatusView>().SetParts(parts);
}

// The tablet's layout with a close button at the right end of its dock and a status bar over its desktop.
std::shared_ptr<const Ui::UiViewCatalog> TabletCatalog(const Session::StoreRoom::StoreRoomDevice& device) {
    // The layout callback keeps a reference to the device, not a copy, so the device has to live
    // as long as the template may still build a view.
    auto view = Ui::UiViewTemplate::Create<ManagementPanelView>(
        "ManagementTablet", Ui::UiLayer::Panel, [&device](Engine::SceneObject& root, ManagementPanelView& panel) {
            // Has to come first, since the desktop and the dock looked up below belong to this
            // layout. A child that is not found merely leaves out its addition.
            Tablet::BuildManagementTablet(root, panel, Apps(device));
            if (auto* desktop = root.FindChild("Tablet/Desktop")) AddStatusBar(*desktop);
            if (auto* dock = root.FindChild("Tablet/Dock")) {
                // BindPages finds this button again by the path Tablet/Dock/Close, so the name
                // here and that path have to change together.
                auto& close =
                    Engine::UiBuild::Button(*dock, "Close", GameTablet::CloseText, Engine::Vec2(160.0F, 80.0F),
                                            Engine::Vec2(Tablet::ManagementTabletSize.x / 2.0F - 110.0F, 0.0F));
                if (auto* image = close.Object().GetComponent<Engine::Image>()) {
                    image->SetColor(Engine::Vec4(0.62F, 0.24F, 0.22F, 1.0F));
                }
            }
        });
    return std::make_shared<Ui::UiViewCatalog>("Tablet", std::vector<Ui::UiViewCatalog::Entry>{{view}});
}

// The orders page's licence questions answered by this device's licence mirror.
class LicenceOrderAccess final : public Features::Orders::Client::UI::IOrderLicenseAccess {
public:
    // The methods use the replica without a null check, so it must be set; BindPages creates this
    // object only after testing that.
    explicit LicenceOrderAccess(std::shared_ptr<Features::Licenses::Client::LicenseReplica> replica)
        : _replica(std::move(replica)) {}
    bool CanOrder(std::string_view productId) const override { return _replica->CanOrder(productId); }
    std::string OrderLockReason(std::string_view productId) const override {
        return _replica->OrderLockReason(productId);
    }
    // Hands out the replica's own event, so a subscriber hears licence changes directly and
    // nothing has to be forwarded here.
    Foundation::Event<>& Changed() override { return _replica->Changed(); }

private:
    std::shared_ptr<Features::Licenses::Client::LicenseReplica> _replica;
};

// The shelves the construction sells, as the orders page lists where a product fits: each buildable whose first
// shelf binding names a shelf of the shelf table, in catalogue order (retired ones kept, the page skips them).
std::vector<Features::Orders::Client::UI::ShelfChoice> ShelfChoices(const Session::StoreRoom::StoreRoomContent& content) {
    std::vector<Features::Orders::Client::UI::ShelfChoice> choices;
    // Both tables are needed: the buildables supply the name and the retired mark, the shelves
    // supply the storage type and the allowed products.
    if (!content.Buildables || !content.Shelves) {
        return choices;
    }
    try {
        for (const auto& buildable : content.Buildables->Definitions()) {
            if (buildable == nullptr || !buildable->IsBound()) {
                continue;
            }
            for (const auto& binding : buildable->FeatureBindings()) {
                const Features::Inventory::Shared::ShelfDefinition* shelf = nullptr;
                // A shelf binding whose id the shelf table does not know is passed over, and the
                // buildable's next binding is tried.
                if (binding.FeatureType == Construction::Shared::BuildableFeatureType::InventoryShelf &&
                    content.Shelves->TryGet(binding.DefinitionId, shelf) && shelf != nullptr) {
                    choices.push_back({buildable->DisplayName(), nullptr, buildable->Data().Retired,
                                       shelf->StorageType, shelf->AllowedProductIds});
                    // Stops at the first match, so a buildable with two shelf bindings still
                    // appears once in the list.
                    break;
                }
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pellowick-game: the orders page lists no shelves: %s\n", error.what());
        // An exception can arrive after some entries were added; clearing them means the page gets
        // the whole list or none, not a part that looks complete.
        choices.clear();
    }
    return choices;
}

// The loan offers of the store's balance, as the loan page lists them.
std::vector<Features::Economy::Shared::EconomyLoanOfferDto> LoanOffers(
    const Session::StoreRoom::StoreRoomDevice& device) {
    std::vector<Features::Economy::Shared::EconomyLoanOfferDto> offers;
    const auto* store = device.Store();
    if (store == nullptr) {
        return offers;
    }
    for (const auto& offer : store->StoreBalance().LoanOffers) {
        // The fields are filled by position, and three of them are amounts in cents, so a swapped
        // pair would still compile and show wrong figures on the loan page.
        offers.push_back({offer.OfferId, offer.PrincipalCents, offer.TotalRepaymentCents, offer.DailyRepaymentCents});
    }
    return offers;
}

}  // namespace

GameTablet::GameTablet(Engine::EngineInstance& engine, Ui::InGameUiRoot& root, Sources sources)
    : _engine(engine), _root(root), _sources(std::move(sources)) {
    // Checked before the catalogue and the frame callback are registered, so a failed construction
    // leaves nothing behind in the root or the engine.
    if (_sources.Device == nullptr) {
        throw Foundation::ArgumentNullError("device");
    }
    // The root has to know the catalogue before Open can ask it to show the panel.
    _root.AddCatalog(TabletCatalog(*_sources.Device));
    _frame = _engine.Frame().Subscribe(Engine::FrameSlot::ApplicationPresentation, [this] { Frame(); });
}

GameTablet::~GameTablet() {
    // Stopped first so that no Frame runs against members that are being taken down; the
    // subscriptions dropped next have callbacks that use this object too.
    _frame = {};
    Detach();
    _results = {};
    _action = {};
    _close = {};
    // The pages let go of the runtimes and replicas they were bound to; the views stay with the root.
    if (auto* store = _sources.Device != nullptr ? _sources.Device->Store() : nullptr) {
        // This callback sits in the store and refers to the orders page, so it would outlast the
        // binding if it were not emptied here.
        store->SpecialEvents().RefreshPurchaseQuote = {};
    }
    _treeQuote = {};
    // Ended before the presenter is released, because its callback calls Present on
    // _ordersSummary.
    _ordersShown = {};
    _ordersSummary.reset();
    if (auto* panel = _panel.Get()) {
        for (auto* orders : panel->Object().GetComponentsInChildren<OrdersManagementPageView>(true)) {
            // Both quote callbacks hold a plain pointer to the store, so the page has to give them
            // up before the store may go.
            orders->SetMarketQuote({});
            orders->SetPurchaseQuote({});
            orders->Unbind();
        }
        for (auto* purchase : panel->Object().GetComponentsInChildren<AutoPurchasePageView>(true)) {
            purchase->Unbind();
        }
        for (auto* edit : panel->Object().GetComponentsInChildren<EditStorePage>(true)) {
            edit->Unbind();
        }
        for (auto* loans : panel->Object().GetComponentsInChildren<LoanManagementPage>(true)) {
            loans->Unbind();
        }
        UnbindManagement(*panel);
    }
    _inventoryFeed.reset();
    // Released after the pages were unbound, since the orders page was bound to plain pointers to
    // the requests and the licence access.
    _orderRequests.reset();
    _orderLicences.reset();
}

void GameTablet::Attach(Features::Store::Client::UI::StoreHudView& hud) {
    // The handle is replaced, so attaching a second HUD ends the first one's subscription and one
    // HUD at a time opens the tablet.
    _management = hud.ManagementRequested().Subscribe([this] { Open(); });
}

void GameTablet::Detach() { _management = {}; }

bool GameTablet::Open() {
    // An unset source counts as no right, so the tablet stays shut unless someone grants access.
    if (!_sources.MayManage || !_sources.MayManage()) {
        Tip(NoRightText);
        return false;
    }
    auto& panel = _root.Show<ManagementPanelView>();
    // Reopening the same panel keeps its bindings and subscriptions. A panel object not seen
    // before is bound from the start; binding on each opening would repeat all that work.
    if (_panel.Get() != &panel) {
        _panel = &panel;
        BindPages(panel);
    }
    // Starts the timer at its limit, so the next Frame refreshes the store page at once and does
    // not wait out an interval with old figures.
    _storePageSeconds = StorePageSeconds;
    return true;
}

// The result tells whether the tablet opened, not whether the page was found; a panel without that
// page stays on whatever Open showed.
bool GameTablet::OpenExpansionPage() {
    if (!Open()) {
        return false;
    }
    auto* panel = _panel.Get();
    if (panel != nullptr && panel->IndexOf<Construction::Ui::StoreExpansionPageView>() >= 0) {
        panel->ShowPage<Construction::Ui::StoreExpansionPageView>();
    }
    return true;
}

void GameTablet::Close() {
    if (IsOpen()) {
        _root.Close<ManagementPanelView>();
    }
}

// Asks the panel itself and keeps no flag of its own, so a panel closed by other means is noticed
// as well.
bool GameTablet::IsOpen() const {
    const auto* panel = _panel.Get();
    return panel != nullptr && panel->IsOpen();
}

// Runs from Open once for a new panel and expects the device to have its store by then. Objects
// the pages point to are created before the Bind that receives them, and the handles kept here are
// what the destructor later ends.
void GameTablet::BindPages(ManagementPanelView& panel) {
    auto& device = *_sources.Device;
    auto* store = device.Store();
    const auto products = store->Products();
    // Orders: the room's shared cart and the checkout through the orders client runtime.
    if (auto* client = store->OrdersClient()) {
        // Without an orders client this whole block is skipped, and the orders page stays unbound
        // while the other pages are still set up.
        _orderRequests = std::make_unique<Features::Orders::Client::UI::OrdersRuntimeRequests>(*client);
        auto& orders = panel.GetPage<OrdersManagementPageView>();
        // The licences decide what may be ordered once the store runs them; without them every product may.
        if (auto* licences = store->Licences(); licences != nullptr && licences->Replica()) {
            _orderLicences = std::make_unique<LicenceOrderAccess>(licences->Replica());
        }
        // The requests and the licence access go in as plain pointers; this object owns both. A
        // null licence access is a valid argument and stands for a store without licences.
        orders.Bind(products, _orderRequests.get(), store->Orders(), device.Economy()->Replica(),
                    _orderLicences.get());
        orders.SetDeliveryTipPercent(store->StoreBalance().DeliveryTipPercent);
        orders.SetShelfChoices(ShelfChoices(device.Content()));
        // The prices the host charges: the special event's market price, then the business tree's discount on the
        // whole cart, both from this device's replicas; an event's change of prices redraws the page.
        orders.SetMarketQuote([store](std::string_view productId, std::int64_t amount) {
            return store->SpecialEvents().ClientMarketQuote(productId, amount);
        });
        orders.SetPurchaseQuote([store](std::int64_t amount) {
            const auto* growth = store->BusinessGrowth();
            // Without business growth the amount comes back unchanged, so a cart of 1000 cents is
            // quoted as 1000.
            return growth != nullptr ? growth->ClientPurchaseQuote(amount) : amount;
        });
        // The event wiring calls this when its prices change; it holds a reference to the page,
        // which is why the destructor empties it.
        store->SpecialEvents().RefreshPurchaseQuote = [&orders] { orders.RefreshPurchaseQuote(); };
        // The summary line follows the room's orders.
        _ordersSummary = std::make_unique<Features::Orders::Client::UI::OrdersUiPresenter>(&orders);
        auto* replica = store->Orders().get();
        _ordersShown = replica->Changed().Subscribe(
            [this, replica] { _ordersSummary->Present(OrdersSummary(replica->Capture())); });
        // The event reports later changes only, so the line is filled once by hand for orders that
        // already exist.
        _ordersSummary->Present(OrdersSummary(replica->Capture()));
        if (const auto* growth = store->BusinessGrowth(); growth != nullptr && growth->Replica()) {
            // A change in the tree can alter the discount, so the quote is asked for again even
            // though the cart is the same.
            _treeQuote = growth->Replica()->Changed().Subscribe([&orders] { orders.RefreshPurchaseQuote(); });
        }
    }
    // Inventory: the mirrored stock, drawn again on every change.
    _inventoryFeed = std::make_unique<Features::Inventory::Client::UI::InventoryPageFeed>(
        &panel.GetPage<InventoryManagementPageView>(), products,
        std::make_shared<Features::Inventory::Client::UI::InventoryReplicaSnapshotSource>(
            device.Inventory()->Replica()));
    // The inventory rows' texts in dark ink on their light rows.
    for (auto* row : panel.GetPage<InventoryManagementPageView>().Rows()) {
        for (auto* label : row->Object().GetComponentsInChildren<Engine::TextLabel>(true)) {
            // The label named Status is left out and keeps the colour it was built with.
            if (label->Object().Name() != "Status") {
                label->SetColor(Ink);
            }
        }
    }
    BindManagement(panel);
    BindEditStore(panel);
    auto& loans = panel.GetPage<LoanManagementPage>();
    // The offers are read from the store's balance once, at binding, and are not listed again
    // afterwards.
    loans.Bind(device.Economy()->Client(), LoanOffers(device), _sources.MayManage);
    // The offer rows are made while the page is hidden: their texts get the dark ink here.
    for (auto* row : loans.Rows()) {
        for (auto* label : row->Object().GetComponentsInChildren<Engine::TextLabel>(true)) {
            label->SetColor(Ink);
        }
    }
    // An action app: the tablet closes and the action runs (construction here; the store scene answers the
    // others).
    _action = panel.ActionRequested().Subscribe([this](std::string_view action) {
        // Closes before acting, so construction starts without the tablet on top of it.
        Close();
        if (action != ConstructionAction) {
            return;
        }
        // The entry into construction is optional; without it the player gets a message in place
        // of a silent close.
        if (_enterConstruction) {
            _enterConstruction();
        } else {
            Tip(ConstructionUnavailableText);
        }
    });
    if (auto* close = panel.Object().FindChild("Tablet/Dock/Close")) {
        if (auto* button = close->GetComponent<Engine::Button>()) {
            _close = button->OnClick().Subscribe([this] { Close(); });
        }
    }
    // Without a composition or its client there are no command results to hear, and the rest of
    // the tablet works without the subscription.
    if (const auto& client = device.Composition() ? device.Composition()->Client() : nullptr) {
        _results = client->CommandCompleted().Subscribe(
            [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                OnCommandCompleted(notification);
            });
    }
}

void GameTablet::BindEditStore(ManagementPanelView& panel) {
    auto* store = _sources.Device->Store();
    // The lambda below keeps its own copy of this handle. Without an appearance replica the page
    // is given a default state, so its callback has something to return in either case.
    const auto appearance = store->Social().Appearance();
    panel.GetPage<EditStorePage>().Bind(
        [appearance] {
            return appearance ? appearance->Capture() : Features::StoreManagement::Shared::StoreAppearanceState{};
        },
        [this](const Features::StoreManagement::Shared::EditStoreRequest& request) { SubmitEdit(request); });
}

// The host's submit step of the edit store page: checked here first, then command 670.
void GameTablet::SubmitEdit(const Features::StoreManagement::Shared::EditStoreRequest& request) {
    auto* store = _sources.Device->Store();
    const auto* composition = _sources.Device->Composition().get();
    // One edit at a time: the first value is set while a result is awaited, the second while the
    // accepted revision has yet to reach this device. A repeated press in either phase is dropped
    // without a message.
    if (_editPayload || _editConfirmingRevision) {
        return;
    }
    if (composition == nullptr || store->Client() == nullptr || !store->Client()->IsReady()) {
        Tip(ConnectingText);
        return;
    }
    if (!_sources.MayManage || !_sources.MayManage()) {
        Tip(NoRightText);
        return;
    }
    // TryTitle returns the title in the form to be sent, or nothing when it is not acceptable; the
    // text as typed is not submitted.
    auto title = StoreAppearanceRules::TryTitle(request.Title);
    if (!title) {
        Tip(InvalidTitleText);
        return;
    }
    auto checked = request;
    checked.Title = std::move(*title);
    auto payload = Networking::Protocol::Mapping::RecordJson::Write(checked);
    // The intent gets a copy of the payload, because the original is still needed for matching the
    // result.
    if (!composition->Client()->TrySubmitIntent(Pellowick::Client::Entry::ClientIntent{
            StoreAppearanceRules::Command, StoreAppearanceRules::Schema, payload})) {
        Tip(ConnectingText);
        return;
    }
    // Set only after the submission was accepted, so a failed attempt leaves the page free for
    // another try.
    _editPayload = std::move(payload);
    PresentEditStore();
}

void GameTablet::OnCommandCompleted(const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    // A result belongs to this edit when both the command type and the exact payload agree;
    // results of other commands pass by without touching the state.
    if (!_editPayload || notification.Command.CommandTypeId != StoreAppearanceRules::Command ||
        notification.Command.Payload != *_editPayload) {
        return;
    }
    Features::StoreManagement::Shared::EditStoreRequest sent;
    // The expected revision is read back from the payload that was sent, so it has to happen
    // before the reset on the next line.
    const bool read = Networking::Protocol::Mapping::RecordJson::TryReadObject(*_editPayload, sent);
    _editPayload.reset();
    if (notification.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
        Tip(std::string(SaveFailedPrefix) + notification.Result.Reason);
    } else if (read) {
        // Confirmed once this device has applied the revision the edit made.
        _editConfirmingRevision = sent.ExpectedRevision + 1;
    }
    // Shows the new state right away: free again after a rejection, still busy while the revision
    // is awaited.
    PresentEditStore();
}

void GameTablet::Frame() {
    if (!IsOpen()) {
        return;
    }
    for (const auto& key : _engine.Input().FrameKeyEvents()) {
        // Reacts to the press and ignores the release. The return matters, as the pages need no
        // refresh once the tablet is closed.
        if (key.Key == Engine::Key::Escape && key.Down) {
            Close();
            return;
        }
    }
    auto* panel = _panel.Get();
    // Unscaled time keeps the pages running when game time is slowed or stopped, and the clamp
    // keeps a negative step from turning the timers back.
    const double delta = std::max(0.0, _engine.Time().UnscaledDeltaTime());
    panel->GetPage<LoanManagementPage>().Advance(delta);
    PresentEditStore();
    _storePageSeconds += delta;
    if (_storePageSeconds >= StorePageSeconds) {
        // Set to zero and not reduced by the interval, so one very long frame causes a single
        // refresh and no run of catch-up refreshes.
        _storePageSeconds = 0.0;
        PresentStorePage();
        RefreshManagement();
    }
}

// Called after a submission, after its result and on each Frame of an open tablet. The frame calls
// are what notice the awaited revision, as there is no subscription to the appearance replica
// here.
void GameTablet::PresentEditStore() {
    auto* panel = _panel.Get();
    if (panel == nullptr) {
        return;
    }
    auto& page = panel->GetPage<EditStorePage>();
    if (_editConfirmingRevision) {
        const auto& appearance = _sources.Device->Store()->Social().Appearance();
        // At least, not equal: if 8 is awaited and another edit has already brought the replica to
        // 9, this edit counts as applied too.
        if (appearance && appearance->Capture().Revision >= *_editConfirmingRevision) {
            _editConfirmingRevision.reset();
            // The draft is dropped only now that the replica holds the saved values; earlier, the
            // page would fall back to the old title for a moment.
            page.ResetDraft();
            Tip(SavedText);
        }
    }
    auto* client = _sources.Device->Store()->Client();
    // The last argument covers both phases of an edit, so the page stays busy without a gap from
    // the submission to the confirmed revision.
    page.PresentAvailability(client != nullptr && client->IsReady(), _sources.MayManage && _sources.MayManage(),
                             _editPayload.has_value() || _editConfirmingRevision.has_value());
}

void GameTablet::PresentStorePage() {
    auto* panel = _panel.Get();
    auto* store = _sources.Device->Store();
    // Before the store's replica exists there is nothing to report, and the page keeps what it
    // shows until a later refresh.
    if (panel == nullptr || store == nullptr || store->Client() == nullptr || !store->Client()->Replica()) {
        return;
    }
    using Features::Store::Client::FormatMoney;
    auto& page = panel->GetPage<StoreManagementPageView>();
    const auto day = store->Client()->Replica()->Capture();
    const auto cash =
        _sources.Device->Economy()->Replica()->GetBalance(Features::Economy::Shared::EconomyCurrencyId::Primary);
    // Stays at its default when there is no customer replica, so the line of today's sales is
    // still written.
    Features::Customers::Shared::CustomerSalesSummaryDto sales;
    if (store->CustomerReplica()) {
        sales = store->CustomerReplica()->CaptureSales();
    }
    const auto inside = store->CustomerReplica() ? store->CustomerReplica()->ActiveCount() : 0;
    const auto stock = _sources.Device->Inventory()->Replica()->Capture();
    // Present once a day has been settled. The report below describes that last settled day, while
    // the summary lines describe the present state; the two can belong to different days.
    const auto& settled = day.LastSettlement;
    const std::string status =
        settled ? "第 " + std::to_string(settled->DayNumber) + " 天已结算" : std::string("今日尚未结算");
    page.BeginReport(status, settled.has_value());
    const bool boxes = !stock.Boxes.empty();
    page.Present(
        Features::Store::Client::FormatDay(day.DayNumber) + " · " +
            std::string(Features::Store::Client::StoreStatusText(day.Phase, day.AdmissionsPaused)) + " · " + status,
        "资金 " + FormatMoney(cash),
        "今日售出 " + std::to_string(sales.Units) + " 件 · 收入 " + FormatMoney(sales.GrossRevenueCents),
        "店内顾客 " + std::to_string(inside) + " 人",
        "货架 " + std::to_string(stock.Shelves.size()) + " 个 · 货箱 " + std::to_string(stock.Boxes.size()) + " 个",
        boxes ? "把货箱搬到货架前按E上架。" : "货品不足时，在「订货」下单，货物送到卸货区。");
    const auto metric = [&page, &settled](ReportMetric which, std::int64_t cents) {
        // Without a settlement a dash is shown, so a missing figure is not mistaken for a zero.
        // The last argument marks negative amounts.
        page.SetMetric(which, settled ? FormatMoney(cents) : "—", settled && cents < 0);
    };
    metric(ReportMetric::Revenue, settled ? settled->RevenueCents : 0);
    std::int64_t profit = 0;
    if (settled) {
        try {
            // The calculation may throw; the message is logged, profit stays 0, and the remaining
            // figures are still filled in.
            profit = settled->OperatingProfitCents();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "pellowick-game: the settlement's profit cannot be shown: %s\n", error.what());
        }
    }
    metric(ReportMetric::Profit, profit);
    // Costs are stored as positive amounts and negated for display: a rent of 5000 cents is shown
    // as -5000 cents and marked, while a cost of 0 stays unmarked.
    metric(ReportMetric::SoldCost, settled ? -settled->SoldCostCents : 0);
    metric(ReportMetric::Rent, settled ? -settled->RentCents : 0);
    metric(ReportMetric::Electricity, settled ? -settled->ElectricityCents : 0);
    metric(ReportMetric::Wages, settled ? -settled->WagesCents : 0);
    metric(ReportMetric::Balance, settled ? settled->ClosingBalanceCents : 0);
    // A head count and not money, so it goes to the page directly and carries no negative mark.
    page.SetMetric(ReportMetric::Entered, settled ? std::to_string(settled->EnteredCustomers) + " 人" : "—", false);
    page.PresentGrowth(settled ? std::to_string(settled->ServiceScore) : "—",
                       settled ? std::to_string(settled->ReputationScore) : "—",
                       settled ? std::to_string(settled->BaseExperience) : "—",
                       settled ? std::to_string(settled->BonusExperience + settled->ExtraExperience) : "—");
}

// When the root does not take the notice, the text goes to standard output. A string_view need not
// end in a null character, so its length is passed to printf along with the pointer.
void GameTablet::Tip(std::string_view text) {
    if (!_root.Notify(text, Ui::UiTipKind::Warning)) {
        std::printf("pellowick-game: %.*s\n", static_cast<int>(text.size()), text.data());
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
