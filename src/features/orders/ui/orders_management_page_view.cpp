// The orders page: binding, the product list with its sorting and filter, selection, quantity and the details.
// The cart, its edits and the checkout are in orders_management_page_cart.cpp.

#include "features/orders/ui/orders_management_page_view.hpp"

#include <algorithm>

#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/orders/ui/money_text.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {
namespace {

using Inventory::Shared::ProductDefinition;

// Prices are 64-bit cents. A product that does not fit throws OverflowError instead of wrapping
// into a wrong or negative price, and the error leaves through whoever asked for the price,
// Refresh included.
std::int64_t Multiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) {
        throw Foundation::OverflowError("Order price exceeds limits.");
    }
    return product;
}

}  // namespace

// The returned pointers refer to elements of `choices`, so they hold only while that vector lives
// unchanged; DrawShelfOptions uses them up at once. An empty AllowedProducts admits any product of
// the matching storage type, and the order of `choices` is kept.
std::vector<const ShelfChoice*> ShelvesFor(const std::vector<ShelfChoice>& choices, std::string_view productId,
                                          Inventory::Shared::ShelfStorageType storageType) {
    std::vector<const ShelfChoice*> fitting;
    for (const auto& choice : choices) {
        const bool allowed =
            choice.AllowedProducts.empty() ||
            std::find(choice.AllowedProducts.begin(), choice.AllowedProducts.end(), productId) !=
                choice.AllowedProducts.end();
        if (!choice.Retired && choice.StorageType == storageType && allowed) {
            fitting.push_back(&choice);
        }
    }
    return fitting;
}

// Only stores the parts; Bind checks and wires them. The filter is also held as an ObjectRef,
// which is what Visible and Refresh test before using it.
void OrdersManagementPageView::SetParts(OrdersManagementPageParts parts) {
    _parts = std::move(parts);
    _filter = _parts.LicenseFilter;
}

void OrdersManagementPageView::SetShelfChoices(std::vector<ShelfChoice> choices) {
    _shelfChoices = std::move(choices);
    // DrawShelfOptions skips a product it has already drawn. Forgetting that product makes the
    // Refresh below draw the new choices even though the selection is unchanged.
    _shelfProductId.reset();
    Refresh();
}

bool OrdersManagementPageView::CartControlsPresent() const {
    return _parts.Checkout != nullptr && _parts.Express != nullptr && _parts.CartTemplate != nullptr;
}

// Tears down the old binding before checking the new one, so a missing control or service throws
// with the page already unbound. Rows, selection and filter are settled before the buttons and
// replicas are connected, and the closing Refresh draws the result.
void OrdersManagementPageView::Bind(std::shared_ptr<Inventory::Shared::ProductCatalog> catalog,
                                    IOrderRequests* client, std::shared_ptr<OrdersReplica> orders,
                                    std::shared_ptr<Economy::Client::EconomyReplica> economy,
                                    IOrderLicenseAccess* licenses) {
    // Only an exact repeat of all five services takes this path, which keeps the rows, cart,
    // quotes, selection and pending request. One different service rebuilds everything.
    if (catalog && catalog == _catalog && client == _client && orders == _orders && economy == _economy &&
        licenses == _licenses) {
        Refresh();
        return;
    }
    Unbind();
    const auto& p = _parts;
    if (p.ProductList == nullptr || p.RowParent == nullptr || !p.RowTemplate || p.PlaceOrder == nullptr ||
        p.CostText == nullptr || p.ProductIcon == nullptr || p.ProductName == nullptr || p.PropertiesText == nullptr ||
        p.ShelfOptions == nullptr || !p.ShelfOptionTemplate || p.Decrease == nullptr || p.Increase == nullptr ||
        p.QuantityText == nullptr) {
        throw Foundation::InvalidOperationError("Orders page controls are not configured.");
    }
    if (!catalog) {
        throw Foundation::ArgumentNullError("catalog");
    }
    if (client == nullptr) {
        throw Foundation::ArgumentNullError("client");
    }
    if (!orders) {
        throw Foundation::ArgumentNullError("orders");
    }
    if (!economy) {
        throw Foundation::ArgumentNullError("economy");
    }
    if (!CartControlsPresent()) {
        throw Foundation::InvalidOperationError("Shopping cart controls missing");
    }
    // The filter gets its catalogue while `catalog` is still intact, as it is moved into the
    // member further down. Subscribing after the filter's Bind means that a change raised during
    // that call does not reach a page without products or rows.
    if (auto* filter = _filter.Get()) {
        filter->Bind(catalog);
        _subscriptions.push_back(filter->Changed().Subscribe([this] { OnFilterChanged(); }));
    }
    if (licenses != nullptr) {
        _subscriptions.push_back(licenses->Changed().Subscribe([this] { OnLicensesChanged(); }));
    }
    _catalog = std::move(catalog);
    _client = client;
    _orders = std::move(orders);
    _economy = std::move(economy);
    _licenses = licenses;
    // Taken once per binding. _rows, _selectedIndex and the click handlers all use positions in
    // this list, so it must not be reordered or resized while bound.
    _products = _catalog->Products();

    _selectedIndex = 0;
    _quantity = 1;
    for (std::size_t i = 0; i < _products.size(); ++i) {
        auto& object = GetEngine().Instantiate(*p.RowTemplate, p.RowParent->GetTransform());
        auto* row = object.GetComponent<OrderProductRowView>();
        if (row == nullptr) {
            object.Destroy();
            throw Foundation::InvalidOperationError("Orders page controls are not configured.");
        }
        // Captured by value, so each row's handlers keep their own product position however
        // SortRows places the row on screen.
        const auto index = static_cast<std::int32_t>(i);
        row->Bind(_products[i], [this, index] { Select(index); });
        row->BindCart([this, index] {
            // Select also ignores clicks while a request is pending, but only after the quantity
            // would have been reset to 1 here, so the check has to come first.
            if (_pending) {
                return;
            }
            // Set before Select so that its Refresh already shows one box, whatever quantity was
            // chosen for the previous product.
            _quantity = 1;
            Select(index);
            AddSelectedToCart();
        });
        row->BindAudio(_audio);
        object.SetActive(true);
        _rows.emplace_back(row);
    }
    SortRows();
    _selectedIndex = _products.empty() ? -1 : 0;
    // Picks the first orderable product in catalogue order: with products 0 and 1 locked and 2
    // orderable, the selection is 2. If none is orderable it stays at 0, and an empty catalogue
    // leaves -1.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(_products.size()); ++i) {
        if (Orderable(i)) {
            _selectedIndex = i;
            break;
        }
    }
    // Runs after the default is chosen because it keeps a selection that passes the filter and
    // replaces one that does not.
    ApplyFilter();
    p.ProductList->SetVerticalNormalizedPosition(1.0f);

    _buttons.push_back(p.Decrease->OnClick().Subscribe([this] { StepQuantity(-1); }));
    _buttons.push_back(p.Increase->OnClick().Subscribe([this] { StepQuantity(+1); }));
    _buttons.push_back(p.PlaceOrder->OnClick().Subscribe([this] { AddSelectedToCart(); }));
    _buttons.push_back(p.Checkout->OnClick().Subscribe([this] { CheckoutCart(); }));
    _buttons.push_back(p.Express->ValueChanged().Subscribe([this](bool on) { SetExpress(on); }));
    if (p.CartPanel != nullptr) {
        p.CartPanel->SetActive(true);
    }
    if (p.CloseDetails != nullptr) {
        _buttons.push_back(p.CloseDetails->OnClick().Subscribe([this] { CloseDetailsPopup(); }));
    }
    CloseDetailsPopup();

    // Connected last, when rows and selection exist, so that a replica event redraws a fully built
    // page.
    _subscriptions.push_back(_orders->Changed().Subscribe([this] { Refresh(); }));
    _subscriptions.push_back(_economy->SnapshotApplied().Subscribe([this] { Refresh(); }));
    _subscriptions.push_back(
        _economy->CommitApplied().Subscribe([this](const Economy::Shared::EconomyCommitDto&) { Refresh(); }));
    _subscriptions.push_back(
        _client->CommandCompleted().Subscribe([this](const CommandResult& result) { OnCommandCompleted(result); }));
    Refresh();
}

// Also runs at the start of a real Bind and on a page that was never bound, where the lists are
// empty. Subscriptions go first because their handlers capture this page and its rows. Each view
// is looked up through its reference, since its object may already be gone.
void OrdersManagementPageView::Unbind() {
    // Both quotes and the purchase check belong to one binding, so they have to be set again after
    // Bind is called with different services. The audio, tips, tip percentage, automatic predicate
    // and shelf choices are kept for the next binding.
    _marketQuote = nullptr;
    _purchaseQuote = nullptr;
    _beforePurchase = nullptr;
    _subscriptions.clear();
    _buttons.clear();
    for (auto& row : _cartRows) {
        if (auto* view = row.Get()) {
            view->Object().Destroy();
        }
    }
    _cartRows.clear();
    _cart.clear();
    _cartEditing = false;
    for (auto& row : _rows) {
        if (auto* view = row.Get()) {
            view->BindAudio(nullptr);
            view->Object().SetActive(false);
            view->Object().Destroy();
        }
    }
    _rows.clear();
    for (auto& option : _shelfViews) {
        if (auto* view = option.Get()) {
            view->Object().Destroy();
        }
    }
    _shelfViews.clear();
    _shelfProductId.reset();
    _catalog.reset();
    _client = nullptr;
    _orders.reset();
    _economy.reset();
    _licenses = nullptr;
    _products.clear();
    _pending.reset();
    // With no product on record, the Refresh of the next binding announces its selection even if
    // it is the same product as before. Unbind itself raises no event.
    _notifiedProduct.reset();
    _selectedIndex = -1;
}

void OrdersManagementPageView::OnDestroy() { Unbind(); }

void OrdersManagementPageView::SetMarketQuote(MarketQuote quote) {
    _marketQuote = std::move(quote);
    Refresh();
}

void OrdersManagementPageView::SetPurchaseQuote(PurchaseQuote quote) {
    _purchaseQuote = std::move(quote);
    Refresh();
}

void OrdersManagementPageView::SetDeliveryTipPercent(std::int32_t percent) {
    // Values outside the range are pulled in, not rejected: 130 becomes 100 and -5 becomes 0.
    _tipPercent = std::clamp(percent, 0, 100);
    Refresh();
}

// The predicate is kept, and Refresh asks it again on every redraw. Here it updates the existing
// rows directly, without a full redraw; an empty predicate clears the marks.
void OrdersManagementPageView::SetAutomaticMarkers(AutomaticPredicate predicate) {
    _automatic = std::move(predicate);
    for (std::size_t i = 0; i < _rows.size() && i < _products.size(); ++i) {
        if (auto* row = _rows[i].Get()) {
            row->SetAutomatic(_automatic ? _automatic(_products[i]->ProductId()) : false);
        }
    }
}

// The text is not remembered, so a summary sent while there is no label is lost.
void OrdersManagementPageView::SetSummary(std::string_view text) {
    if (_parts.SummaryText != nullptr) {
        _parts.SummaryText->SetText(text);
    }
}

// The pointer is kept without ownership so that rows built by a later Bind receive it too. Passing
// null detaches the present rows.
void OrdersManagementPageView::BindAudio(Audio::IAudioPlayback* audio) {
    _audio = audio;
    for (auto& row : _rows) {
        if (auto* view = row.Get()) {
            view->BindAudio(audio);
        }
    }
}

// Any index outside the list gives null, including the -1 that stands for no selection; Orderable,
// Visible, Select and SelectedProductId rely on this. The pointer is borrowed from _products and
// must not be kept past Unbind.
const ProductDefinition* OrdersManagementPageView::Product(std::int32_t index) const {
    return index >= 0 && index < static_cast<std::int32_t>(_products.size()) ? _products[index].get() : nullptr;
}

// Unlike Product, this shares ownership, so the result stays valid after Unbind. It scans the list
// and returns null for an unknown id.
std::shared_ptr<const ProductDefinition> OrdersManagementPageView::FindProduct(std::string_view productId) const {
    for (const auto& product : _products) {
        if (product->ProductId() == productId) {
            return product;
        }
    }
    return nullptr;
}

OrdersManagementPageView::SelectedProduct OrdersManagementPageView::SelectedProductId() const {
    if (const auto* product = Product(_selectedIndex)) {
        return product->ProductId();
    }
    return std::nullopt;
}

// Without a licence service every listed product is orderable, but an index outside the list is
// not.
bool OrdersManagementPageView::Orderable(std::int32_t index) const {
    const auto* product = Product(index);
    return product != nullptr && (_licenses == nullptr || _licenses->CanOrder(product->ProductId()));
}

bool OrdersManagementPageView::Visible(std::int32_t index) const {
    const auto* product = Product(index);
    return product != nullptr && (!_filter || _filter->Matches(product->ProductId()));
}

// Two passes over the rows, orderable ones first, keep catalogue order within each group. With A
// and C locked among A, B, C, D, the screen shows B, D, A, C while _rows stays A, B, C, D. `place`
// advances only for live rows, so the positions have no gaps.
void OrdersManagementPageView::SortRows() {
    std::size_t place = 0;
    for (const bool orderable : {true, false}) {
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(_rows.size()); ++i) {
            auto* row = _rows[static_cast<std::size_t>(i)].Get();
            if (row != nullptr && Orderable(i) == orderable) {
                row->GetTransform().SetSiblingIndex(place++);
            }
        }
    }
    FitCards();
}

void OrdersManagementPageView::FitCards() {
    if (auto* grid = _parts.RowParent != nullptr ? _parts.RowParent->GetComponent<OrderCardGrid>() : nullptr) {
        grid->Fit();
    }
}

// Changes row visibility and the selection but draws no details, so callers follow it with
// Refresh. A visible selection is kept even when it is locked.
void OrdersManagementPageView::ApplyFilter() {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(_rows.size()); ++i) {
        if (auto* row = _rows[static_cast<std::size_t>(i)].Get()) {
            row->Object().SetActive(Visible(i));
        }
    }
    FitCards();
    if (Visible(_selectedIndex)) {
        return;
    }
    const auto count = static_cast<std::int32_t>(_products.size());
    _selectedIndex = -1;
    // Both loops stop once an index is found, so the second acts only if the first found nothing.
    // If the filter leaves 1 (locked) and 3 (orderable), 3 is selected; if 3 is locked as well, it
    // is 1; with nothing visible it stays -1.
    for (std::int32_t i = 0; i < count && _selectedIndex < 0; ++i) {
        if (Visible(i) && Orderable(i)) {
            _selectedIndex = i;
        }
    }
    for (std::int32_t i = 0; i < count && _selectedIndex < 0; ++i) {
        if (Visible(i)) {
            _selectedIndex = i;
        }
    }
}

void OrdersManagementPageView::OnFilterChanged() {
    ApplyFilter();
    if (_parts.ProductList != nullptr) {
        _parts.ProductList->SetVerticalNormalizedPosition(1.0f);
    }
    Refresh();
}

// Only the order of the rows and their lock state change. The selected index stays valid because
// sorting does not move entries in _rows.
void OrdersManagementPageView::OnLicensesChanged() {
    SortRows();
    Refresh();
}

void OrdersManagementPageView::CloseDetailsPopup() {
    if (_parts.DetailsPanel != nullptr) {
        _parts.DetailsPanel->SetActive(false);
    }
}

// Locked products can be selected, which is how the details come to show the reason for the lock.
// The quantity carries over from the previous product, and the panel opens only after Refresh has
// filled it.
void OrdersManagementPageView::Select(std::int32_t index) {
    if (_pending || Product(index) == nullptr) {
        return;
    }
    _selectedIndex = index;
    Refresh();
    if (_parts.DetailsPanel != nullptr) {
        _parts.DetailsPanel->SetActive(true);
    }
}

void OrdersManagementPageView::StepQuantity(std::int32_t step) {
    if (_pending) {
        return;
    }
    // Steps past either end have no effect: at 8 a step of +1 stays 8, and at 1 a step of -1 stays
    // 1.
    _quantity = std::clamp(_quantity + step, 1, MaximumQuantity);
    Refresh();
}

// Unit cost times units per box times boxes, in cents: 250 cents, 12 units and 3 boxes give 3000
// and then 9000, shown as 90.00. Both steps are checked for overflow.
std::int64_t OrdersManagementPageView::Ordinary(const ProductDefinition& product, std::int32_t boxes) const {
    return Multiply(Multiply(product.UnitCostCents(), product.UnitsPerBox()), boxes);
}

std::int64_t OrdersManagementPageView::MarketAmount(std::string_view productId, std::int64_t ordinary) const {
    return _marketQuote ? _marketQuote(productId, ordinary) : ordinary;
}

// The purchase quote works on the result of the market quote, and a quote that is not set passes
// the amount through. If the market quote turns 1000 into 800 and the purchase quote halves it,
// 400 is paid. The quotes see the amount for all boxes at once, so the price of three boxes need
// not be three times that of one.
std::int64_t OrdersManagementPageView::FinalQuote(std::string_view productId, std::int64_t ordinary) const {
    const auto market = MarketAmount(productId, ordinary);
    return _purchaseQuote ? _purchaseQuote(market) : market;
}

// The single redraw that the setters, clicks and replica events end in. It returns early while
// unbound, so setters may be called before Bind. The pending request is settled first because the
// state of the controls below depends on it.
void OrdersManagementPageView::Refresh() {
    if (!_catalog || !_orders || !_economy) {
        return;
    }
    const auto& p = _parts;
    if (p.BalanceText != nullptr) {
        p.BalanceText->SetText("可用资金 ¥" +
                               MoneyText::Grouped(_economy->GetBalance(Economy::Shared::EconomyCurrencyId::Primary)));
    }
    if (_pending) {
        for (const auto& order : _orders->Capture().Orders) {
            if (order.CartRequestId == *_pending) {
                _pending.reset();  // the checkout produced its orders
                _cartEditing = false;
                // Needed as more than a shortcut: _pending is empty now, and comparing the next
                // order would read an empty optional.
                break;
            }
        }
    }
    // A filter change could move the selection, so the filter's controls stay locked for as long
    // as a request is pending.
    if (auto* filter = _filter.Get()) {
        for (auto* control : filter->Object().GetComponentsInChildren<Engine::Selectable>(true)) {
            control->SetInteractable(!_pending);
        }
    }

    const auto* selected = Product(_selectedIndex);
    DrawDetails(selected);
    std::int64_t finalAmount = 0;
    if (selected != nullptr) {
        finalAmount = FinalQuote(selected->ProductId(), Ordinary(*selected, _quantity));
    }
    p.CostText->SetText("加入购物车  ·  ¥" + MoneyText::Fixed(finalAmount));
    const bool idle = !_pending;
    p.PlaceOrder->SetInteractable(selected != nullptr && idle);
    p.Decrease->SetInteractable(selected != nullptr && idle && _quantity > 1);
    p.Increase->SetInteractable(selected != nullptr && idle && _quantity < MaximumQuantity);

    for (std::size_t i = 0; i < _rows.size() && i < _products.size(); ++i) {
        auto* row = _rows[i].Get();
        if (row == nullptr) {
            continue;
        }
        const auto& product = *_products[i];
        // Rows show the price of a single box whatever the chosen quantity; the details and the
        // cost button use _quantity.
        const auto ordinary = Ordinary(product, 1);
        row->SetMarketPrice(ordinary, MarketAmount(product.ProductId(), ordinary),
                            FinalQuote(product.ProductId(), ordinary));
        row->SetLicenseLocked(_licenses != nullptr && !_licenses->CanOrder(product.ProductId()));
        row->SetState(static_cast<std::int32_t>(i) == _selectedIndex, idle);
        row->SetAutomatic(_automatic ? _automatic(product.ProductId()) : false);
    }
    DrawCart();

    // Announced after everything is drawn, and only when the product id differs, so quantity or
    // balance changes raise nothing. The new id is stored before raising, so a listener that calls
    // Refresh does not trigger the same event again.
    const auto now = SelectedProductId();
    if (now != _notifiedProduct) {
        _notifiedProduct = now;
        _selectedChanged.Raise(now);
    }
}

void OrdersManagementPageView::DrawDetails(const ProductDefinition* product) {
    const auto& p = _parts;
    // Comes before the null check because it also has to hide the shelf options when nothing is
    // selected.
    DrawShelfOptions(product);
    if (product == nullptr) {
        p.ProductName->SetText(NoMatchText);
        p.ProductIcon->Object().SetActive(false);
        p.PropertiesText->SetText("");
        p.QuantityText->SetText("—");
        return;
    }
    p.ProductName->SetText(product->DisplayName());
    p.ProductIcon->SetSprite(product->Icon());
    p.ProductIcon->Object().SetActive(product->Icon() != nullptr);
    const auto& id = product->ProductId();
    const auto ordinary = Ordinary(*product, _quantity);
    const auto market = MarketAmount(id, ordinary);
    // The unit cost goes through the market quote alone, while the paid amount at the end goes
    // through both quotes.
    std::string text = "包装规格    " + std::to_string(product->UnitsPerBox()) + " 件 / 箱\n单件进价    ¥" +
                       MoneyText::Fixed(MarketAmount(id, product->UnitCostCents())) + "\n市场参考价  ¥" +
                       MoneyText::Fixed(product->MarketPriceCents()) + "\n日常箱价  ¥" +
                       MoneyText::Fixed(ordinary) + "  ·  实付  ¥" + MoneyText::Fixed(FinalQuote(id, ordinary));
    // The note appears only when the market quote changes the amount. For an ordinary 9000 and a
    // market amount of 7200 it uses the promotion wording and shows 72.00; a higher amount gets
    // the short-supply wording.
    if (market != ordinary) {
        const bool lower = market < ordinary;
        text += std::string("\n<color=") + (lower ? "#24804B" : "#B54C46") + ">" + (lower ? "供应商大促" : "供货紧张") +
                " · 本日采购价  ¥" + MoneyText::Fixed(market) + "</color>";
    }
    if (_licenses != nullptr && !_licenses->CanOrder(id)) {
        text = "<color=#9B4036><b>未解锁</b> · " + _licenses->OrderLockReason(id) + "</color>\n" + text;
    }
    p.PropertiesText->SetText(text);
    p.QuantityText->SetText(std::to_string(_quantity) + " 箱  /  " +
                            std::to_string(std::int64_t{_quantity} * product->UnitsPerBox()) + " 件");
}

// Option views are pooled: the first ones are reused, new ones are created only when the pool runs
// out, and the surplus is hidden. With three views and two fitting shelves, two are refilled and
// the third is hidden.
void OrdersManagementPageView::DrawShelfOptions(const ProductDefinition* product) {
    auto* container = _parts.ShelfOptions;
    container->SetActive(product != nullptr);
    if (product == nullptr) {
        for (auto& view : _shelfViews) {
            if (auto* option = view.Get()) {
                option->Object().SetActive(false);
            }
        }
        // The views were just hidden, so selecting the same product again must not hit the early
        // return below.
        _shelfProductId.reset();
        return;
    }
    // Refresh runs on every replica event, and the shelves depend only on the product and the
    // choices, so an unchanged product needs no work.
    if (_shelfProductId == product->ProductId()) {
        return;
    }
    std::size_t shown = 0;
    for (const auto* choice : ShelvesFor(_shelfChoices, product->ProductId(), product->ShelfStorageType())) {
        // Drops views whose objects are gone. Erasing moves the next view into the same position,
        // so the loop tests that position again until it holds a live view or the pool ends.
        while (shown < _shelfViews.size() && !_shelfViews[shown].IsAlive()) {
            _shelfViews.erase(_shelfViews.begin() + static_cast<std::ptrdiff_t>(shown));
        }
        if (shown == _shelfViews.size()) {
            auto& object = GetEngine().Instantiate(*_parts.ShelfOptionTemplate, container->GetTransform());
            auto* view = object.GetComponent<OrderShelfOptionView>();
            if (view == nullptr) {
                object.Destroy();
                throw Foundation::InvalidOperationError("Orders page controls are not configured.");
            }
            _shelfViews.emplace_back(view);
        }
        auto* view = _shelfViews[shown++].Get();
        view->Present(choice->DisplayName, choice->Icon);
        view->Object().SetActive(true);
    }
    for (std::size_t i = shown; i < _shelfViews.size(); ++i) {
        if (auto* view = _shelfViews[i].Get()) {
            view->Object().SetActive(false);
        }
    }
    // Recorded only after all options are drawn, so an exception above does not mark this product
    // as done.
    _shelfProductId = product->ProductId();
}

std::vector<OrderShelfOptionView*> OrdersManagementPageView::ShelfOptionViews() const {
    std::vector<OrderShelfOptionView*> shown;
    for (const auto& view : _shelfViews) {
        // Hidden views remain in the pool, so being alive is not enough. The view's own active
        // flag is tested, not the state of its container.
        if (auto* option = view.Get(); option != nullptr && option->Object().ActiveSelf()) {
            shown.push_back(option);
        }
    }
    return shown;
}

Engine::RectTransform* OrdersManagementPageView::GuidanceTarget() const {
    if (!_cart.empty() && _parts.Checkout != nullptr) {
        return _parts.Checkout->Object().GetComponent<Engine::RectTransform>();
    }
    if (_parts.DetailsPanel != nullptr && !_rows.empty()) {
        // With no selection, -1 is clamped to the first row. The check for empty rows above is
        // required, because std::clamp needs an upper bound no smaller than 0. A row whose object
        // is gone falls through to the add-to-cart button.
        const auto index =
            static_cast<std::size_t>(std::clamp(_selectedIndex, 0, static_cast<std::int32_t>(_rows.size()) - 1));
        if (auto* row = _rows[index].Get()) {
            return row->AddTarget();
        }
    }
    return _parts.PlaceOrder != nullptr ? _parts.PlaceOrder->Object().GetComponent<Engine::RectTransform>() : nullptr;
}

// Null is rejected only here. The view is held as an object reference, so once the page is
// destroyed Present does nothing.
OrdersUiPresenter::OrdersUiPresenter(OrdersManagementPageView* view) : _view(view) {
    if (view == nullptr) {
        throw Foundation::ArgumentNullError("view");
    }
}

void OrdersUiPresenter::Present(std::string_view summary) {
    if (_view) {
        _view->SetSummary(summary);
    }
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
