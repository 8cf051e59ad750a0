// The tablet's management pages of the running store: automatic purchasing over the store's purchasing replica,
// staff over the employee roster, licences over the licence replica and business growth over the tree, each
// through its client runtime, as the store composes them.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "engine/ui/image.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/inventory/ui/page/inventory_management_page_view.hpp"
#include "features/orders/client/auto_purchase_replica.hpp"
#include "features/orders/ui/auto_purchase_page_view.hpp"
#include "features/progression/ui/business_growth_page.hpp"
#include "features/progression/ui/license_management_page.hpp"
#include "features/staff/shared/employee_growth_rules.hpp"
#include "features/staff/ui/employee_staff_page.hpp"
#include "hud/game_coin_text.hpp"
#include "tablet/game_tablet.hpp"
#include "tablet/game_tablet_staff.hpp"
#include "session/store_day/wiring/auto_purchase/auto_purchase_wiring.hpp"
#include "session/store_day/wiring/business_growth/business_growth_wiring.hpp"
#include "session/store_day/wiring/employees/employees_wiring.hpp"
#include "session/store_day/wiring/licence/licence_wiring.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

using Features::BusinessGrowth::Client::BusinessGrowthPage;
using Features::Employees::Client::UI::EmployeeStaffPage;
using Features::Inventory::Client::UI::InventoryManagementPageView;
using Features::Licenses::Client::LicenseManagementPage;
using Features::Orders::Client::UI::AutoPurchasePageView;
using Features::StoreDay::Shared::StoreDayPhase;
using Tablet::ManagementPanelView;

// Looks the page up by component type under the panel's object. Every caller tests the result for
// null, so a template without the page simply skips that part.
template <class Page>
Page* FindPage(ManagementPanelView& panel) {
    return panel.Object().GetComponentInChildren<Page>(true);
}

// The amount of the first balance in a fresh capture of the economy replica, or 0 while it holds
// no balances. Growth and staff both read cash through here, so the two pages show the same
// figure.
std::int64_t Cash(const Session::StoreRoom::StoreRoomDevice& device) {
    const auto economy = device.Economy()->Replica()->Capture();
    return economy.Balances.empty() ? 0 : economy.Balances.front().Amount;
}

// Serves both as the project id searched for in the captured tree and as the node given to
// FocusNode, so it has to match the tree's own id. With a different id the root would never count
// as unlocked.
constexpr std::string_view RootNode = "tree.root";

// The tree's replica is ready, asks for the guided first unlock and has not unlocked its root yet.
bool NeedsRoot(const Session::StoreDay::BusinessGrowthWiring& growth) {
    // Before the replica is ready there is no state to judge by, so the answer is false and
    // nothing gets focused.
    const auto& replica = growth.Replica();
    if (replica == nullptr || !replica->IsReady()) {
        return false;
    }
    const auto state = replica->Capture();
    // A root that is missing from Projects counts as not unlocked, because none_of is true for an
    // empty list. With the tutorial required, a root entry with Completed false gives true; once
    // Completed is set, it gives false.
    return state.RootTutorialRequired &&
           std::none_of(state.Projects.begin(), state.Projects.end(),
                        [](const auto& project) { return project.Id == RootNode && project.Completed; });
}

}  // namespace

// Binds each page only when both the page and its feature exist; otherwise the page stays unbound.
// The callbacks handed over keep the store pointer and a reference to the device, so both must
// outlive the bindings.
void GameTablet::BindManagement(ManagementPanelView& panel) {
    auto& device = *_sources.Device;
    auto* store = device.Store();
    BindAutoPurchase(panel);
    BindStaff(panel);
    auto* licences = store->Licences();
    if (auto* page = FindPage<LicenseManagementPage>(panel); page != nullptr && licences != nullptr) {
        page->Bind(licences->Rules(), store->Products(), licences->Replica(), licences->Client(),
                   device.Economy()->Replica());
    }
    auto* growth = store->BusinessGrowth();
    if (auto* page = FindPage<BusinessGrowthPage>(panel); page != nullptr && growth != nullptr) {
        // The context is a function rather than a value, so each call captures the day and the
        // licences anew.
        page->Bind(
            growth->Client(), growth->Replica(), growth->BusinessRules(),
            [store] {
                // What the tree checks a request against, as this device mirrors it.
                Features::BusinessGrowth::Shared::BusinessContext context;
                const auto day = store->Replica()->Capture();
                // The day is never below 1: a DayNumber of 0 becomes 1, while 3 stays 3.
                context.Day = std::max(1, static_cast<std::int32_t>(day.DayNumber));
                context.Preparing = day.Phase == StoreDayPhase::Preparation;
                // Without licences the level and the three licence lists keep the context's
                // defaults.
                if (auto* wiring = store->Licences()) {
                    const auto state = wiring->Replica()->Capture();
                    context.Level = state.Level;
                    context.OwnedLicenses = state.Owned;
                    // The owned licences fill both lists, so the same ids stand for licences and
                    // for categories.
                    context.LicensedCategories = state.Owned;
                    for (const auto& product : store->Products()->Products()) {
                        // Asks the replica about each product in the catalogue, so the list holds
                        // just what may be ordered at this moment.
                        if (wiring->Replica()->CanOrder(product->ProductId())) {
                            context.LicensedProducts.push_back(product->ProductId());
                        }
                    }
                }
                return context;
            },
            [&device] { return Cash(device); }, _sources.MayManage);
        // Its money texts carry the coin sprite, which this window shows as the yuan sign.
        GameCoinText::AttachUnder(page->Object());
        // The page index is ignored because FocusGuidedRoot checks for itself whether the growth
        // page is showing. The handler refers to the panel, and UnbindManagement drops it.
        _growthShown = panel.PageChanged().Subscribe([this, &panel](std::int32_t) { FocusGuidedRoot(panel); });
    }
}

// The panel over the store's purchasing replica; without automatic purchasing in the store, a locked replica and
// an entry that says so.
void GameTablet::BindAutoPurchase(ManagementPanelView& panel) {
    auto& inventory = panel.GetPage<InventoryManagementPageView>();
    auto* purchase = inventory.Object().GetComponentInChildren<AutoPurchasePageView>(true);
    if (purchase == nullptr) {
        return;
    }
    auto* store = _sources.Device->Store();
    auto* wiring = store->AutoPurchase();
    const auto& composition = _sources.Device->Composition();
    // The working panel needs the wiring and a composed client to send requests through. If either
    // is absent, the locked version below is bound instead.
    if (wiring != nullptr && composition != nullptr && composition->Client() != nullptr) {
        const auto& rules = store->StoreBalance().AdCoupons;
        _autoPurchase = wiring->Replica();
        _autoPurchaseRequests =
            std::make_unique<Features::Orders::Client::UI::ClientEntryAutoPurchaseRequests>(*composition->Client());
        // The unlock is a coupon benefit: the coupon panel, asked for at the click (its wiring fills it).
        auto unlock = [this, store] {
            if (const auto& open = store->Services().OpenCouponWelfare) {
                open();
            } else {
                Tip(AutoPurchaseUnavailableText);
            }
        };
        // The page receives a plain pointer to the requests object, which the tablet owns, so that
        // member has to live as long as the page uses it.
        purchase->Bind(
            store->Products(), _autoPurchase, [wiring] { return wiring->CaptureClientStock(); }, _sources.MayManage,
            _autoPurchaseRequests.get(), std::move(unlock), rules.AutoPurchaseLevel,
            rules.AutoPurchaseCost, [this](std::string_view message) { Tip(message); });
        return;
    }
    // The locked panel still gets a replica, but an empty stock function, no requests object and
    // zero for the unlock level and cost.
    _autoPurchase = Features::Orders::Client::AutoPurchaseReplica::Create();
    purchase->Bind(
        store->Products(), _autoPurchase, {}, _sources.MayManage, nullptr, [this] { Tip(AutoPurchaseUnavailableText); },
        0, 0, [this](std::string_view message) { Tip(message); });
    // Locked, the panel is its entry alone: the list beside it stays in view.
    if (auto* sheet = purchase->Object().GetComponent<Engine::Image>()) {
        sheet->SetColor(Engine::Vec4(0.0F));
    }
    if (auto* entry = purchase->Object().FindChild("LockedEntry")) {
        if (auto* button = entry->GetComponent<Engine::Button>()) {
            // The entry becomes a plain notice that can't be pressed.
            button->SetInteractable(false);
        }
        if (auto* label = entry->FindChild("Label")) {
            label->GetComponent<Engine::TextLabel>()->SetText(AutoPurchaseUnavailableText);
        }
    }
}

void GameTablet::BindStaff(ManagementPanelView& panel) {
    auto& device = *_sources.Device;
    auto* store = device.Store();
    auto* page = FindPage<EmployeeStaffPage>(panel);
    const auto& rows = device.Content().Rules.EmployeeRules;
    auto& employees = store->Employees();
    // Without the page, the employee rules or a staff client, the page stays unbound and neither
    // command subscription is made.
    if (page == nullptr || !rows || employees.Client() == nullptr) {
        return;
    }
    Features::Employees::Client::UI::EmployeeStaffPageInputs inputs;
    inputs.Replica = employees.Replica();
    auto* client = employees.Client();
    inputs.Submit = [client](const Features::Employees::Shared::EmployeeRequest& request) {
        return client->Submit(request);
    };
    inputs.Rules = *rows;
    inputs.Growth = std::make_shared<const Features::Employees::Shared::EmployeeGrowthRules>(
        *rows, store->StoreBalance().EmployeeGrowth);
    // These functions ask the replica at every call, so a new level or slot count shows without
    // binding again. Without licences all three stay unset.
    if (auto* licences = store->Licences()) {
        const auto replica = licences->Replica();
        inputs.AvailableSlots = [replica] { return replica->EmployeeSlotsPerRole(); };
        inputs.ProgressReady = [replica] { return replica->IsReady(); };
        inputs.StoreLevel = [replica] { return replica->Level(); };
    }
    inputs.Balance = [&device] { return Cash(device); };
    // Dismissing and training both follow the right to sell buildings, not MayManage, which the
    // growth and purchasing pages use.
    inputs.CanDismiss = [store] { return store->CanLocalSellBuildings(); };
    inputs.CanTrain = [store] { return store->CanLocalSellBuildings(); };
    inputs.Tip = [this](std::string_view text, Features::Employees::Client::UI::StaffTipKind) { Tip(text); };
    AddCouponInputs(*store, inputs, [this](std::string_view text) { Tip(text); });
    // Taken before the inputs are moved into the page, since inputs.Growth can't be relied on
    // afterwards. The page and the extra training thus share one set of growth rules.
    auto growth = inputs.Growth;
    page->Bind(std::move(inputs));
    BindExtraTraining(*store, *page, std::move(growth), [this](std::string_view text) { Tip(text); });
    if (const auto& composition = device.Composition(); composition != nullptr && composition->Client() != nullptr) {
        // Subscribed after Bind, so a result can't reach the page before its inputs are set. The
        // handlers hold a plain page pointer, and UnbindManagement releases them.
        _staffResults = composition->Client()->CommandCompleted().Subscribe(
            [page](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
                page->OnCommandCompleted(notification);
            });
        _staffCleared =
            composition->Client()->PendingCommandsCleared().Subscribe([page] { page->OnPendingCommandsCleared(); });
    }
}

// Runs on each page change, so the root is focused again whenever the growth page is shown until
// it is unlocked.
void GameTablet::FocusGuidedRoot(ManagementPanelView& panel) {
    auto* growth = _sources.Device->Store()->BusinessGrowth();
    auto* page = FindPage<BusinessGrowthPage>(panel);
    // The null checks come first because NeedsRoot takes the wiring by reference.
    if (growth != nullptr && page != nullptr && page->Object().ActiveInHierarchy() && NeedsRoot(*growth)) {
        page->FocusNode(RootNode);
    }
}

void GameTablet::UnbindManagement(ManagementPanelView& panel) {
    // The subscriptions go before the pages are unbound, so no page change or command result
    // arrives at a page that has already let go of its inputs.
    _growthShown = {};
    _staffResults = {};
    _staffCleared = {};
    if (auto* page = FindPage<EmployeeStaffPage>(panel)) {
        page->Unbind();
    }
    if (auto* page = FindPage<LicenseManagementPage>(panel)) {
        page->Unbind();
    }
    if (auto* page = FindPage<BusinessGrowthPage>(panel)) {
        page->Unbind();
    }
}

// Does nothing while there is no panel. Pages are refreshed without asking whether their feature
// is composed, so each page's refresh must also cope with never having been bound.
void GameTablet::RefreshManagement() {
    auto* panel = _panel.Get();
    if (panel == nullptr) {
        return;
    }
    if (auto* page = FindPage<EmployeeStaffPage>(*panel)) {
        page->Refresh();
    }
    if (auto* page = FindPage<LicenseManagementPage>(*panel)) {
        page->Refresh();
    }
    if (auto* page = FindPage<BusinessGrowthPage>(*panel)) {
        page->RefreshContext();
    }
    if (auto* purchase = FindPage<AutoPurchasePageView>(*panel)) {
        purchase->Refresh();
    }
}

}  // namespace Quorvane::Pellowick::Apps::Game
