#pragma once

// The ordering page of the store management tablet: every catalogue product with its box price, filtered by
// licence group and search text; the selected product's details (pack size, unit cost, market reference price,
// box price and what is actually paid, special-event price notes, the shelves it fits on); a quantity of 1 to 8
// boxes; and the room's shared cart (add, change or remove lines, express delivery with its tip, checkout). It
// never changes state itself: every edit and the checkout are commands (252, 251), and it redraws from the
// orders and economy replicas. At most one request is pending; while it is, selection, quantity, filter, adding,
// cart edits, express and checkout are disabled or ignored. Money is cents shown divided by 100.
// The pending request ends with its answer (matched by the payload's request id), with the appearance of orders
// carrying the checkout's id, or with a refused submission. Locked rows sit after the orderable ones (sibling
// order only; row i stays product i). A filter that hides the selection moves it to the first visible orderable
// product, else the first visible one, else none.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "features/economy/client/economy_replica.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "features/inventory/ui/licenses/product_license_filter.hpp"
#include "features/orders/client/orders_replica.hpp"
#include "features/orders/ui/order_page_services.hpp"
#include "features/orders/ui/order_rows.hpp"
#include "features/orders/ui/ui_switch.hpp"
#include "presentation/tablet/management_page_view.hpp"
#include "presentation/audio/audio_services.hpp"
#include "presentation/ui/ui_tips.hpp"

namespace Quorvane::Pellowick::Features::Orders::Client::UI {

struct OrdersManagementPageParts {
    // The licence group and search filter; without one every product matches.
    Licenses::Client::ProductLicenseFilter* LicenseFilter = nullptr;
    // Required for the list and the details.
    Engine::ScrollRect* ProductList = nullptr;
    Engine::SceneObject* RowParent = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> RowTemplate;  // its root carries an OrderProductRowView
    Engine::Button* PlaceOrder = nullptr;
    Engine::TextLabel* CostText = nullptr;
    Engine::Image* ProductIcon = nullptr;
    Engine::TextLabel* ProductName = nullptr;
    Engine::RichTextLabel* PropertiesText = nullptr;
    Engine::SceneObject* ShelfOptions = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> ShelfOptionTemplate;  // its root carries an OrderShelfOptionView
    Engine::Button* Decrease = nullptr;
    Engine::Button* Increase = nullptr;
    Engine::TextLabel* QuantityText = nullptr;
    // Required for the cart.
    Engine::Button* Checkout = nullptr;
    UiSwitch* Express = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> CartTemplate;  // its root carries an OrderCartRow
    Engine::SceneObject* CartPanel = nullptr;
    Engine::SceneObject* CartContent = nullptr;
    Engine::TextLabel* CartTotal = nullptr;
    Engine::TextLabel* TipLabel = nullptr;
    Engine::TextLabel* CheckoutLabel = nullptr;
    // Optional.
    Engine::TextLabel* BalanceText = nullptr;
    Engine::TextLabel* SummaryText = nullptr;
    Engine::SceneObject* DetailsPanel = nullptr;
    Engine::Button* CloseDetails = nullptr;
    Engine::Image* ExpressTrack = nullptr;
    Engine::RectTransform* ExpressKnob = nullptr;
    Engine::TextLabel* CompactTotal = nullptr;
    Engine::TextLabel* CompactTip = nullptr;
    Engine::SceneObject* CartEmpty = nullptr;
};

// Totals of the local cart: goods after the quotes, the express tip and their sum, in cents.
struct CartTotals {
    std::int64_t Total = 0;
    std::int64_t Goods = 0;
    std::int64_t Tip = 0;
};

class OrdersManagementPageView final : public Tablet::ManagementPageView,
                                       public Audio::IAudioPlaybackReceiver {
public:
    using MarketQuote = std::function<std::int64_t(std::string_view productId, std::int64_t ordinary)>;
    using PurchaseQuote = std::function<std::int64_t(std::int64_t market)>;
    using PurchaseCheck = std::function<bool()>;
    using AutomaticPredicate = std::function<bool(std::string_view productId)>;
    using TipFunction = std::function<void(std::string_view message, Ui::UiTipKind kind)>;
    using SelectedProduct = std::optional<std::string>;

    static constexpr std::int32_t MaximumQuantity = 8;
    static constexpr std::string_view NoMatchText = "没有匹配商品";
    static constexpr std::string_view EmptyCartText = "购物车是空的";
    static constexpr std::string_view ConnectingText = "连接中，请稍后重试";
    static constexpr std::string_view NoMoneyText = "金币不足";
    static constexpr std::string_view FailurePrefix = "订货失败：";
    static constexpr std::string_view CheckingOutText = "结算中…";
    static constexpr Engine::Vec4 ExpressOnColor{77.0f / 255.0f, 181.0f / 255.0f, 83.0f / 255.0f, 1.0f};
    static constexpr Engine::Vec4 ExpressOffColor{198.0f / 255.0f, 209.0f / 255.0f, 193.0f / 255.0f, 1.0f};

    OrdersManagementPageView() = default;

    // Template
    void SetParts(OrdersManagementPageParts parts);

    // Binds and draws; the same services again only redraw. InvalidOperationError "Orders page controls are not
    // configured." or "Shopping cart controls missing" for missing required controls; ArgumentNullError naming
    // "catalog", "client", "orders" or "economy". `licenses` may be null (every product orderable).
    void Bind(std::shared_ptr<Inventory::Shared::ProductCatalog> catalog, IOrderRequests* client,
              std::shared_ptr<OrdersReplica> orders, std::shared_ptr<Economy::Client::EconomyReplica> economy,
              IOrderLicenseAccess* licenses);
    // Unwires everything and destroys the rows; also when the page is destroyed.
    void Unbind();

    void SetMarketQuote(MarketQuote quote);
    void SetPurchaseQuote(PurchaseQuote quote);
    void RefreshPurchaseQuote() { Refresh(); }
    void SetDeliveryTipPercent(std::int32_t percent);
    void SetBeforePurchase(PurchaseCheck check) { _beforePurchase = std::move(check); }
    // Marks each product row the predicate accepts as bought automatically (none: no marks).
    void SetAutomaticMarkers(AutomaticPredicate predicate);
    // The summary line (empty for none).
    void SetSummary(std::string_view text);
    // Where the page's tips go (warnings and errors).
    void SetTips(TipFunction tip) { _tip = std::move(tip); }
    void BindAudio(Audio::IAudioPlayback* audio) override;

    SelectedProduct SelectedProductId() const;
    Foundation::Event<const SelectedProduct&>& SelectedProductChanged() noexcept { return _selectedChanged; }
    // The rectangle tutorial guidance points at: the checkout with a filled cart, else the selected row's add
    // button when there is a details pop-up, else the add-to-cart button.
    Engine::RectTransform* GuidanceTarget() const;
    void Refresh();

    // The price pipeline: ordinary → market quote → purchase quote.
    std::int64_t Ordinary(const Inventory::Shared::ProductDefinition& product, std::int32_t boxes) const;
    std::int64_t MarketAmount(std::string_view productId, std::int64_t ordinary) const;
    std::int64_t FinalQuote(std::string_view productId, std::int64_t ordinary) const;
    CartTotals CartTotal() const;

    // For the store and tests.
    std::int32_t Quantity() const noexcept { return _quantity; }
    std::int32_t SelectedIndex() const noexcept { return _selectedIndex; }
    const std::optional<std::string>& PendingRequest() const noexcept { return _pending; }
    bool PendingIsCartEdit() const noexcept { return _cartEditing; }
    const std::vector<Engine::ObjectRef<OrderProductRowView>>& Rows() const noexcept { return _rows; }
    // Cart rows shown now, in line order.
    std::vector<OrderCartRow*> CartRows() const;
    // Shelf option views shown now.
    std::vector<OrderShelfOptionView*> ShelfOptionViews() const;
    void SetShelfChoices(std::vector<ShelfChoice> choices);

    // The controls' actions, as their clicks run them.
    void Select(std::int32_t index);
    void StepQuantity(std::int32_t step);
    void AddSelectedToCart();
    void ChangeCartLine(std::size_t line, std::int32_t delta);
    void SetExpress(bool express);
    void CheckoutCart();

protected:
    void OnDestroy() override;

private:
    bool Orderable(std::int32_t index) const;
    bool Visible(std::int32_t index) const;
    void SortRows();
    // Lays the shown rows out again when the row parent is a card grid.
    void FitCards();
    void ApplyFilter();
    void OnFilterChanged();
    void OnLicensesChanged();
    void CloseDetailsPopup();
    void DrawDetails(const Inventory::Shared::ProductDefinition* product);
    void DrawShelfOptions(const Inventory::Shared::ProductDefinition* product);
    void DrawCart();
    void Submit(Shared::EditOrderCartRequest request);
    void OnCommandCompleted(const CommandResult& result);
    void ShowTip(std::string_view message, Ui::UiTipKind kind);
    const Inventory::Shared::ProductDefinition* Product(std::int32_t index) const;
    std::shared_ptr<const Inventory::Shared::ProductDefinition> FindProduct(std::string_view productId) const;
    bool CartControlsPresent() const;

    OrdersManagementPageParts _parts;
    Engine::ObjectRef<Licenses::Client::ProductLicenseFilter> _filter;

    std::shared_ptr<Inventory::Shared::ProductCatalog> _catalog;
    IOrderRequests* _client = nullptr;
    std::shared_ptr<OrdersReplica> _orders;
    std::shared_ptr<Economy::Client::EconomyReplica> _economy;
    IOrderLicenseAccess* _licenses = nullptr;
    std::vector<std::shared_ptr<const Inventory::Shared::ProductDefinition>> _products;  // catalogue order

    std::vector<Engine::ObjectRef<OrderProductRowView>> _rows;
    std::int32_t _selectedIndex = -1;
    std::int32_t _quantity = 1;
    std::optional<std::string> _pending;
    bool _cartEditing = false;
    std::vector<Shared::CartLine> _cart;
    std::vector<Engine::ObjectRef<OrderCartRow>> _cartRows;
    std::vector<Engine::ObjectRef<OrderShelfOptionView>> _shelfViews;
    std::optional<std::string> _shelfProductId;
    std::vector<ShelfChoice> _shelfChoices;
    std::int32_t _tipPercent = 0;
    MarketQuote _marketQuote;
    PurchaseQuote _purchaseQuote;
    PurchaseCheck _beforePurchase;
    AutomaticPredicate _automatic;
    TipFunction _tip;
    SelectedProduct _notifiedProduct;
    Audio::IAudioPlayback* _audio = nullptr;
    Foundation::Event<const SelectedProduct&> _selectedChanged;

    std::vector<Foundation::Subscription> _subscriptions;  // replicas, client, filter, licences
    std::vector<Foundation::Subscription> _buttons;
};

// A thin forwarder of the page's summary line.
class OrdersUiPresenter final {
public:
    // ArgumentNullError naming "view".
    explicit OrdersUiPresenter(OrdersManagementPageView* view);
    void Present(std::string_view summary);

private:
    Engine::ObjectRef<OrdersManagementPageView> _view;
};

}  // namespace Quorvane::Pellowick::Features::Orders::Client::UI
