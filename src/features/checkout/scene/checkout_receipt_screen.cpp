/*
 * Turns a customer's scanned items and checkout stage into five strings and writes them into the
 * counter screen's labels. Present builds the whole text anew on each call through
 * ReceiptText::For, with ProductDisplayName supplying the names, and keeps the result for Shown.
 * Nothing is added up between calls, so a change of customer needs no reset.
 */
#include "features/checkout/scene/checkout_receipt_screen.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "engine/ui/text_label.hpp"
#include "features/checkout/cashier/checkout_money.hpp"
#include "features/inventory/shared/product_catalog.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client {

using Shared::CustomerCheckoutStage;

ReceiptText ReceiptText::For(const Shared::CustomerEntityStateDto* customer, const NameLookup& names) {
    std::vector<std::pair<std::string, std::string>> rows;
    if (customer != nullptr) {
        for (const auto& item : customer->Items) {
            if (!item.Scanned) {
                continue;
            }
            // Both an empty lookup and a lookup without a result fall back to the product id, so a
            // scanned item never loses its row.
            auto name = names ? names(item.ProductId) : std::nullopt;
            rows.emplace_back(name.value_or(item.ProductId), CheckoutMoney::Decimal(item.PriceCents));
        }
    }
    ReceiptText text;
    // With 8 scanned rows start is 2 and rows 2 to 7 are shown; with 6 or fewer it is 0. The
    // comparison also guards the unsigned subtraction from wrapping.
    const std::size_t start = rows.size() > VisibleRows ? rows.size() - VisibleRows : 0;
    for (std::size_t i = start; i < rows.size(); ++i) {
        // Line breaks go between rows only and into both texts together, so an amount stays on the
        // same line as its item.
        if (i > start) {
            text.Items += '\n';
            text.Amounts += '\n';
        }
        text.Items += rows[i].first;
        text.Amounts += rows[i].second;
    }
    if (rows.empty()) {
        text.Items = "等待扫码";
    }
    // Asked of the customer, not summed from the visible rows, which may be only the last part of
    // the list.
    text.Total = "¥" + CheckoutMoney::Decimal(customer != nullptr ? customer->ScannedTotalCents() : 0);
    text.Count = "已扫 " + std::to_string(rows.size()) + " 件";
    if (rows.size() > VisibleRows) {
        // The 6 is spelled out in this text, so a change of VisibleRows has to be made here too.
        text.Count += " · 显示末6件";
    }
    if (customer == nullptr) {
        text.Status = "欢迎光临";
    } else {
        switch (customer->CheckoutStage) {
            case CustomerCheckoutStage::Presenting:
            case CustomerCheckoutStage::AwaitingPayment:
                text.Status = "请付款";
                break;
            case CustomerCheckoutStage::Completed:
                text.Status = "支付成功";
                break;
            // Any stage not named above, scanning included, reads as checkout in progress.
            default:
                text.Status = "正在收银";
                break;
        }
    }
    return text;
}

std::optional<std::string> ProductDisplayName(Inventory::Shared::ProductCatalog* catalog, std::string_view productId) {
    if (catalog == nullptr) {
        return std::nullopt;
    }
    try {
        std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
        // An unbound product counts as unknown, so the caller shows its id.
        if (catalog->TryGet(productId, product) && product && product->IsBound()) {
            return product->DisplayName();
        }
    } catch (const std::exception&) {
        // A catalog that cannot load shows the ids.
    }
    return std::nullopt;
}

void CheckoutReceiptScreen::SetLabels(Engine::TextLabel* status, Engine::TextLabel* items, Engine::TextLabel* amounts,
                                      Engine::TextLabel* total, Engine::TextLabel* count) {
    _status = status;
    _items = items;
    _amounts = amounts;
    _total = total;
    _count = count;
}

void CheckoutReceiptScreen::Present(const Shared::CustomerEntityStateDto* customer,
                                    Inventory::Shared::ProductCatalog* catalog) {
    // The lambda holds the bare catalog pointer, which is fine because For uses it only during
    // this call.
    _shown = ReceiptText::For(customer, [catalog](std::string_view id) { return ProductDisplayName(catalog, id); });
    const auto write = [](const Engine::ObjectRef<Engine::Component>& label, const std::string& text) {
        // Unset or destroyed labels are skipped, and unchanged text is not set again. The cast
        // relies on SetLabels accepting nothing but TextLabel pointers.
        if (auto* target = static_cast<Engine::TextLabel*>(label.Get()); target != nullptr && target->Text() != text) {
            target->SetText(text);
        }
    };
    write(_status, _shown.Status);
    write(_items, _shown.Items);
    write(_amounts, _shown.Amounts);
    write(_total, _shown.Total);
    write(_count, _shown.Count);
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client
