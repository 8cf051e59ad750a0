// The orders page's shared cart: its rows and totals, the edits (252), the checkout (251) and their answers.

#include <algorithm>

#include "core/crypto/random.hpp"
#include "core/foundation/checked_math.hpp"
#include "core/foundation/errors.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "features/economy/shared/economy_records.hpp"
#include "features/orders/shared/orders_json.hpp"
#include "features/orders/ui/money_text.hpp"
#include "features/orders/ui/orders_management_page_view.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {
namespace {

using Networking::Protocol::CommandResultStatus;
using Shared::CartEditKind;
using Shared::OrdersWireContract;

// The request id inside a cart edit's or a checkout's payload, or none.
std::optional<std::string> RequestIdOf(std::uint16_t command, std::string_view payload) {
    // The command number decides which record the payload is read as. An unreadable payload or a
    // different command gives none, and OnCommandCompleted then ignores the answer.
    if (command == OrdersWireContract::EditCartCommand) {
        std::optional<Shared::EditOrderCartRequest> request;
        if (Shared::OrdersJson::TryRead(payload, request) && request) {
            return request->RequestId;
        }
    } else if (command == OrdersWireContract::CartCommand) {
        std::optional<Shared::CheckoutCartRequest> request;
        if (Shared::OrdersJson::TryRead(payload, request) && request) {
            return request->RequestId;
        }
    }
    return std::nullopt;
}

}  // namespace

// Sums the lines at market price, lets the quote adjust the sum, then adds the tip. The result is
// ordered total, goods, tip: goods of 2000 with a tip of 200 give 2200, 2000, 200. A line whose
// product is not found adds nothing.
CartTotals OrdersManagementPageView::CartTotal() const {
    std::int64_t goods = 0;
    for (const auto& line : _cart) {
        if (const auto product = FindProduct(line.ProductId)) {
            goods = Foundation::CheckedAdd(goods,
                                           MarketAmount(line.ProductId, Ordinary(*product, line.BoxCount)));
        }
    }
    if (_purchaseQuote) {
        // The quote replaces the goods sum before the tip is worked out, so the tip follows the
        // quoted amount.
        goods = _purchaseQuote(goods);
    }
    // Express is read from the switch and not from the replicated cart, so DrawCart has to set the
    // switch before it asks for totals.
    const auto express = _parts.Express != nullptr && _parts.Express->IsOn();
    const std::int64_t tip = express ? Shared::CartPrice::Tip(goods, _tipPercent) : 0;
    return {Foundation::CheckedAdd(goods, tip), goods, tip};
}

std::vector<OrderCartRow*> OrdersManagementPageView::CartRows() const {
    std::vector<OrderCartRow*> shown;
    for (const auto& row : _cartRows) {
        // DrawCart keeps spare rows hidden for reuse; those are left out here.
        if (auto* view = row.Get(); view != nullptr && view->Object().ActiveSelf()) {
            shown.push_back(view);
        }
    }
    return shown;
}

void OrdersManagementPageView::DrawCart() {
    const auto& p = _parts;
    if (!p.CartTemplate || p.Express == nullptr) {
        return;
    }
    const auto cart = _orders->Capture().Cart;
    // The page works on this copy: the row callbacks index into it, and CartTotal and CheckoutCart
    // read it.
    _cart = cart.Lines;
    // Set without notifying, so that a redraw does not count as the user changing the switch.
    p.Express->SetIsOnWithoutNotify(cart.Express);
    const bool idle = !_pending;
    // Dead rows go first, so that row i can be used for line i below without meeting a destroyed
    // one.
    std::erase_if(_cartRows, [](const Engine::ObjectRef<OrderCartRow>& row) { return !row.IsAlive(); });
    for (std::size_t i = 0; i < _cart.size(); ++i) {
        // Rows are created only when the cart outgrows them. With 5 rows and 3 lines, three are
        // bound again and the last two are hidden after the loop.
        if (i == _cartRows.size()) {
            auto* parent = p.CartContent != nullptr ? p.CartContent : &Object();
            auto& object = GetEngine().Instantiate(*p.CartTemplate, parent->GetTransform());
            auto* row = object.GetComponent<OrderCartRow>();
            if (row == nullptr) {
                // The new object is already in the scene, so it is destroyed before throwing and
                // does not stay behind.
                object.Destroy();
                throw Foundation::InvalidOperationError("Shopping cart controls missing");
            }
            _cartRows.emplace_back(row);
        }
        auto* row = _cartRows[i].Get();
        row->Object().SetActive(true);
        const auto& line = _cart[i];
        const auto product = FindProduct(line.ProductId);
        // The product id stands in when the product is unknown or has an empty name.
        const std::string name = product && !product->DisplayName().empty() ? product->DisplayName() : line.ProductId;
        // The callback keeps the line's index, not the line itself; ChangeCartLine checks it
        // against the cart held at the time of the click.
        row->Bind(product ? product->Icon() : nullptr, name, line.BoxCount, idle,
                  [this, i](std::int32_t delta) { ChangeCartLine(i, delta); });
        if (product) {
            const auto ordinary = Ordinary(*product, line.BoxCount);
            row->SetMarketPrice(ordinary, MarketAmount(line.ProductId, ordinary));
        }
    }
    for (std::size_t i = _cart.size(); i < _cartRows.size(); ++i) {
        _cartRows[i]->Object().SetActive(false);
    }

    const auto totals = CartTotal();
    const bool empty = _cart.empty();
    if (p.CartTotal != nullptr) {
        p.CartTotal->SetText(empty ? std::string(EmptyCartText)
                                   : "商品  ¥" + MoneyText::Fixed(totals.Goods) + "\n小费  ¥" +
                                         MoneyText::Fixed(totals.Tip));
    }
    if (p.TipLabel != nullptr) {
        p.TipLabel->SetText("加急 +" + std::to_string(_tipPercent) + "%");
    }
    const bool express = p.Express->IsOn();
    if (p.ExpressTrack != nullptr) {
        p.ExpressTrack->SetColor(express ? ExpressOnColor : ExpressOffColor);
    }
    if (p.ExpressKnob != nullptr) {
        // The knob is anchored to the right edge when on and to the left when off, then moved 25
        // units inward from that edge.
        const float x = express ? 1.0f : 0.0f;
        p.ExpressKnob->SetAnchors(Engine::Vec2(x, 0.5f), Engine::Vec2(x, 0.5f));
        p.ExpressKnob->SetAnchoredPosition(Engine::Vec2(express ? -25.0f : 25.0f, 0.0f));
    }
    // _pending covers edits and checkouts alike, and _cartEditing tells them apart. An edit
    // therefore disables the controls without showing the checking-out text.
    const bool checkingOut = _pending && !_cartEditing;
    if (p.CheckoutLabel != nullptr) {
        p.CheckoutLabel->SetText(checkingOut ? std::string(CheckingOutText) : "结算  ¥" + MoneyText::Fixed(totals.Total));
    }
    // With a compact total the amount has its own label, so this hides the detailed totals and
    // overwrites the checkout text set just above. It has to come after that block.
    if (p.CompactTotal != nullptr) {
        p.CompactTotal->SetText("¥" + MoneyText::Compact(totals.Total));
        if (p.CartTotal != nullptr) {
            p.CartTotal->Object().SetActive(false);
        }
        if (p.CheckoutLabel != nullptr) {
            p.CheckoutLabel->SetText(checkingOut ? CheckingOutText : "结算");
        }
    }
    if (p.CompactTip != nullptr) {
        p.CompactTip->Object().SetActive(express && !empty);
        p.CompactTip->SetText("+ ¥" + MoneyText::Compact(totals.Tip));
    }
    if (p.CartEmpty != nullptr) {
        p.CartEmpty->SetActive(empty);
    }
    // One request at a time: both controls stay off until the pending answer clears _pending.
    p.Checkout->SetInteractable(idle && !empty);
    p.Express->SetInteractable(idle);
}

void OrdersManagementPageView::AddSelectedToCart() {
    const auto* product = Product(_selectedIndex);
    if (_pending || !_catalog || product == nullptr) {
        return;
    }
    // Checked before the panel opens, so a product that cannot be ordered only shows its reason.
    if (_licenses != nullptr && !_licenses->CanOrder(product->ProductId())) {
        ShowTip(_licenses->OrderLockReason(product->ProductId()), Ui::UiTipKind::Warning);
        return;
    }
    if (_parts.CartPanel != nullptr) {
        _parts.CartPanel->SetActive(true);
    }
    Shared::EditOrderCartRequest request;
    request.Kind = CartEditKind::AdjustQuantity;
    request.ProductId = product->ProductId();
    request.Delta = _quantity;
    Submit(std::move(request));
}

void OrdersManagementPageView::ChangeCartLine(std::size_t line, std::int32_t delta) {
    // The index may come from a row bound to an earlier, longer cart.
    if (_pending || line >= _cart.size()) {
        return;
    }
    const auto& cartLine = _cart[line];
    Shared::EditOrderCartRequest request;
    // Taking away at least the whole count removes the line. With 3 boxes, -1 adjusts and -3
    // removes; with 1 box, the minus button's -1 removes as well.
    request.Kind = delta <= -cartLine.BoxCount ? CartEditKind::RemoveProduct : CartEditKind::AdjustQuantity;
    request.ProductId = cartLine.ProductId;
    request.Delta = delta;
    Submit(std::move(request));
}

void OrdersManagementPageView::SetExpress(bool express) {
    Shared::EditOrderCartRequest request;
    request.Kind = CartEditKind::SetExpress;
    request.Express = express;
    Submit(std::move(request));
}

void OrdersManagementPageView::Submit(Shared::EditOrderCartRequest request) {
    if (_pending || _client == nullptr || !_orders) {
        Refresh();  // also puts the express switch back to the replicated value
        return;
    }
    request.RequestId = Crypto::NewRandomHexId128();
    request.ExpectedCartRevision = _orders->Capture().Cart.Revision;
    // Set before sending, because OnCommandCompleted drops answers while nothing is pending. If
    // the client does not take the edit, both fields are put back so the page does not stay
    // locked.
    _pending = request.RequestId;
    _cartEditing = true;
    if (!_client->TryEditCart(request)) {
        _pending.reset();
        _cartEditing = false;
        ShowTip(ConnectingText, Ui::UiTipKind::Warning);
    }
    Refresh();
}

void OrdersManagementPageView::CheckoutCart() {
    if (_pending || _cart.empty() || _client == nullptr || !_orders || !_economy) {
        return;
    }
    // This callback can stop the purchase; when none is set, checkout goes on.
    if (_beforePurchase && !_beforePurchase()) {
        return;
    }
    if (_licenses != nullptr) {
        // The first line that may not be ordered stops the whole checkout, and only its reason is
        // shown.
        for (const auto& line : _cart) {
            if (!_licenses->CanOrder(line.ProductId)) {
                ShowTip(_licenses->OrderLockReason(line.ProductId), Ui::UiTipKind::Warning);
                return;
            }
        }
    }
    const auto totals = CartTotal();
    // The total includes the tip, and a balance exactly equal to it is enough.
    if (totals.Total > _economy->GetBalance(Economy::Shared::EconomyCurrencyId::Primary)) {
        ShowTip(NoMoneyText, Ui::UiTipKind::Warning);
        return;
    }
    Shared::CheckoutCartRequest request;
    request.RequestId = Crypto::NewRandomHexId128();
    request.ExpectedCartRevision = _orders->Capture().Cart.Revision;
    // The same total that was just compared with the balance is sent along as the expected price.
    request.ExpectedTotalCents = totals.Total;
    request.Express = _parts.Express->IsOn();
    request.Lines = _cart;
    _pending = request.RequestId;
    _cartEditing = false;
    // Redrawn before sending, since _pending set with _cartEditing false is what DrawCart shows as
    // checking out. If the client does not take the request, _pending is cleared and the page is
    // drawn again.
    Refresh();
    if (!_client->TryCheckout(request)) {
        _pending.reset();
        ShowTip(ConnectingText, Ui::UiTipKind::Warning);
        Refresh();
    }
}

void OrdersManagementPageView::OnCommandCompleted(const CommandResult& result) {
    if (!_pending) {
        return;
    }
    const auto id = RequestIdOf(result.Command.CommandTypeId, result.Command.Payload);
    // The event carries the answers to other commands too, so only the one with this page's
    // pending id is handled.
    if (!id || *id != *_pending) {
        return;
    }
    // Cleared before Refresh, so that the redraw enables the controls again.
    _pending.reset();
    _cartEditing = false;
    // Only a rejection shows a message and plays a sound; any other status just ends the wait.
    if (result.Result.Status == CommandResultStatus::Rejected) {
        ShowTip(std::string(FailurePrefix) + result.Result.Reason, Ui::UiTipKind::Error);
        if (_audio != nullptr) {
            _audio->PlayLocal(Audio::AudioPlaybackRequest::Sfx2D("ui.error", 0.7f));
        }
    }
    Refresh();
}

void OrdersManagementPageView::ShowTip(std::string_view message, Ui::UiTipKind kind) {
    // Without a tip callback the message is dropped.
    if (_tip) {
        _tip(message, kind);
    }
}

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
