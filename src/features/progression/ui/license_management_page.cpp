/*
 * Runs the page on which a player picks a product licence, sees what it unlocks and buys it.
 * SetParts has to come before Bind, which makes one row per licence and subscribes to the licence
 * replica, the economy and the command results. Those events and a selection end in Refresh, which
 * redraws the page from the current state. Entry, row and selection share one index, whatever the
 * order on screen. A purchase stays pending until the replica shows the licence as owned, the
 * command is rejected, sending fails or the page is unbound.
 */
#include "features/progression/ui/license_management_page.hpp"

#include <algorithm>
#include <cstdio>

#include "core/foundation/errors.hpp"
#include "core/protocol/mapping/record_json.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/progression/client/license_list_query.hpp"
#include "features/progression/shared/money_text.hpp"
#include "presentation/ui/widgets/ui_button_feedback.hpp"

namespace Quorvane::Pellowick::Features::Licenses::Client {
namespace {

using Engine::Vec2;
using Engine::Vec4;
using Inventory::Shared::ProductCategory;
using Inventory::Shared::ShelfStorageType;

constexpr Vec4 White{1.0f, 1.0f, 1.0f, 1.0f};

// While the balance cannot be read it counts as 0, so the page still draws and a priced licence is
// treated as unaffordable. Other kinds of exception pass through.
std::int64_t PrimaryBalance(const Economy::Client::EconomyReplica& economy) {
    try {
        return economy.GetBalance(Economy::Shared::EconomyCurrencyId::Primary);
    } catch (const Foundation::InvalidOperationError&) {
        return 0;  // not mirrored yet
    }
}

}  // namespace

std::string LicenseMoney(std::int64_t cents) { return "¥" + Shared::FormatYuan(cents); }

float LicenseProductGrid::CellWidth() const {
    const auto* rect = Object().GetComponent<Engine::RectTransform>();
    const float width = rect != nullptr ? rect->Rect().Width : 0.0f;
    // Two columns share what is left after both side paddings and one gap: a width of 400 with
    // padding 10 and spacing 20 gives 180. The minimum of 1 covers a missing or very narrow
    // rectangle.
    return std::max(1.0f, (width - 2.0f * _paddingX - _spacing.x) * 0.5f);
}

// Packs the active children two to a line, in child order. Inactive ones take no cell, so it has
// to run again after cards are switched on or off, as Refresh does.
void LicenseProductGrid::ApplyLayout() {
    auto* rect = Object().GetComponent<Engine::RectTransform>();
    if (rect == nullptr) {
        return;
    }
    const float cell = CellWidth();
    std::size_t placed = 0;
    for (std::size_t i = 0; i < Object().ChildCount(); ++i) {
        auto& child = Object().Child(i);
        auto* childRect = child.GetComponent<Engine::RectTransform>();
        if (!child.ActiveSelf() || childRect == nullptr) {
            continue;
        }
        const auto column = static_cast<float>(placed % 2);
        const auto line = static_cast<float>(placed / 2);
        // With anchors and pivot at the top left, x grows to the right from the edge and y has to
        // be negative to go down. With top padding 10, height 50 and spacing 5, the second line
        // starts at -65.
        childRect->SetAnchors(Vec2(0.0f, 1.0f), Vec2(0.0f, 1.0f));
        childRect->SetPivot(Vec2(0.0f, 1.0f));
        childRect->SetSizeDelta(Vec2(cell, _cellHeight));
        childRect->SetAnchoredPosition(
            Vec2(_paddingX + column * (cell + _spacing.x), -_paddingTop - line * (_cellHeight + _spacing.y)));
        ++placed;
    }
}

void LicenseRowView::SetParts(const LicenseRowParts& parts) {
    _select = parts.Select;
    _icon = parts.Icon;
    _selection = parts.Selection;
    _name = parts.Name;
    _meta = parts.Meta;
    _price = parts.Price;
    _state = parts.State;
}

// Each part is checked on its own, so a row without, say, a marker still shows the rest.
void LicenseRowView::Render(std::shared_ptr<const Engine::Sprite> icon, std::string_view name, std::string_view meta,
                            std::string_view price, std::string_view state, bool selected, bool owned) {
    if (auto* image = _icon.Get()) {
        // The null test has to come before the move on the next line, which leaves the pointer
        // empty.
        image->Object().SetActive(icon != nullptr);
        image->SetSprite(std::move(icon));
    }
    if (auto* label = _name.Get()) {
        label->SetText(name);
    }
    if (auto* label = _meta.Get()) {
        label->SetText(meta);
    }
    if (auto* label = _price.Get()) {
        label->SetText(price);
    }
    if (auto* label = _state.Get()) {
        label->SetText(state);
        label->SetColor(owned ? LicenseManagementPage::OwnedStateColor : LicenseManagementPage::ReachedColor);
    }
    if (auto* marker = _selection.Get()) {
        marker->SetActive(selected);
    }
    if (auto* button = _select.Get(); button != nullptr && button->TargetGraphic() != nullptr) {
        button->TargetGraphic()->SetColor(selected ? SelectedTint : White);
    }
}

const std::string& LicenseRowView::StateText() const {
    // The method returns a reference, so the fallback text has to outlive the call.
    static const std::string none;
    return _state ? _state->Text() : none;
}

void LicenseProductView::SetParts(const LicenseProductParts& parts) {
    _icon = parts.Icon;
    _name = parts.Name;
    _storage = parts.Storage;
}

std::string LicenseProductView::StorageText(const Inventory::Shared::ProductDefinition& product) {
    const auto storage = product.ShelfStorageType();
    // Drinks name the furniture, not the temperature; any type other than ambient counts as the
    // cooler here.
    if (product.Category() == ProductCategory::Drinks) {
        return storage == ShelfStorageType::Ambient ? "常温货架" : "冷藏柜";
    }
    switch (storage) {
        case ShelfStorageType::Ambient:
            return "常温";
        case ShelfStorageType::Refrigerated:
            return "冷藏";
        case ShelfStorageType::Frozen:
            return "冷冻";
    }
    // Reached for a value outside the three storage types.
    return "";
}

void LicenseProductView::Render(const Inventory::Shared::ProductDefinition& product) {
    if (auto* image = _icon.Get()) {
        image->Object().SetActive(product.Icon() != nullptr);
        image->SetSprite(product.Icon());
    }
    if (auto* label = _name.Get()) {
        label->SetText(product.DisplayName());
    }
    if (auto* label = _storage.Get()) {
        label->SetText(StorageText(product));
    }
}

void LicenseManagementPage::SetParts(const LicenseManagementPageParts& parts) {
    // The whole set is kept because Bind and CardAt take the row and product templates from it;
    // the live controls are copied to members of their own.
    _parts = parts;
    _list = parts.List;
    _summary = parts.Summary;
    _emptyList = parts.EmptyList;
    _detailRoot = parts.DetailRoot;
    _title = parts.Title;
    _details = parts.Details;
    _price = parts.Price;
    _requiredLevel = parts.RequiredLevel;
    _status = parts.Status;
    _productScroll = parts.ProductScroll;
    _productContent = parts.ProductContent;
    _purchase = parts.Purchase;
    _purchaseLabel = parts.PurchaseLabel;
    _partsSet = true;
}

// Throws when a control or an argument is missing. The old binding has been removed by then, so a
// failed call leaves the page without its former licence data.
void LicenseManagementPage::Bind(std::shared_ptr<const Shared::LicenseRules> rules,
                                 std::shared_ptr<Inventory::Shared::ProductCatalog> products,
                                 std::shared_ptr<LicenseReplica> replica, ILicensePurchases* client,
                                 std::shared_ptr<Economy::Client::EconomyReplica> economy) {
    // Binding the same replica and client again keeps the rows, the selection and a pending
    // purchase. The other arguments are not looked at in that case.
    if (replica && replica == _replica && client == _client) {
        Refresh();
        return;
    }
    Unbind();
    const bool complete = _partsSet && _list && _list->Content() != nullptr && _parts.RowTemplate && _summary &&
                          _emptyList && _detailRoot && _title && _details && _price && _requiredLevel && _status &&
                          _productScroll && _productContent && _parts.ProductTemplate && _purchase && _purchaseLabel;
    if (!complete || !rules || !products || !replica || client == nullptr || !economy) {
        throw Foundation::InvalidOperationError("Missing license page controls.");
    }
    _rules = std::move(rules);
    _entries = _rules->Entries();
    _products = std::move(products);
    _replica = std::move(replica);
    _client = client;
    _economy = std::move(economy);
    _selected = 0;

    auto& content = _list->Content()->Object();
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        auto& object = GetEngine().Instantiate(*_parts.RowTemplate, content.GetTransform());
        object.SetName(_entries[i].LicenseId);
        object.SetActive(true);
        auto* row = object.GetComponent<LicenseRowView>();
        if (row == nullptr || row->Button() == nullptr) {
            throw Foundation::InvalidOperationError("Missing license page controls.");
        }
        // The captured index stays right while the page is bound, because Refresh moves the row
        // objects on screen but never reorders _entries or _rows.
        _bindings.push_back(Ui::UiButtonBinding::Bind(row->Button(), [this, i] { Select(i); }, true));
        _rows.emplace_back(row);
    }
    _bindings.push_back(Ui::UiButtonBinding::Bind(_purchase.Get(), [this] { Purchase(); }, true));
    _replicaChanged = _replica->Changed().Subscribe([this] { Refresh(); });
    _economySnapshot = _economy->SnapshotApplied().Subscribe([this] { Refresh(); });
    _economyCommit = _economy->CommitApplied().Subscribe([this](const auto&) { Refresh(); });
    _commandCompleted = _client->CommandCompleted().Subscribe(
        [this](const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
            OnCommandCompleted(notification);
        });
    // The rows are new and have no sound yet, even if BindAudio was called long before.
    ApplyAudio();
    Refresh();
}

// Also runs on a page that was never bound, since Bind starts with it and OnDestroy ends with it.
// The subscriptions go first, so that no event can call Refresh while rows and data are being
// taken apart.
void LicenseManagementPage::Unbind() {
    _replicaChanged.Reset();
    _economySnapshot.Reset();
    _economyCommit.Reset();
    _commandCompleted.Reset();
    if (auto* purchase = _purchase.Get()) {
        // The purchase button belongs to the page and outlives the binding, so it is switched off,
        // while rows and cards are destroyed.
        purchase->SetInteractable(false);
    }
    for (auto& binding : _bindings) {
        binding->Dispose();
    }
    _bindings.clear();
    for (auto& row : _rows) {
        if (auto* view = row.Get()) {
            if (auto* button = view->Button()) {
                Ui::UiButtonFeedback::Ensure(*button).BindAudio(nullptr);
            }
            view->Object().SetActive(false);
            view->Object().Destroy();
        }
    }
    for (auto& card : _productViews) {
        if (auto* view = card.Get()) {
            view->Object().SetActive(false);
            view->Object().Destroy();
        }
    }
    _rows.clear();
    _productViews.clear();
    _entries.clear();
    _rules.reset();
    _products.reset();
    _replica.reset();
    _client = nullptr;
    _economy.reset();
    // Forgetting the request keeps a late result from being taken for one of the next binding.
    _pendingRequest.reset();
    _pendingLicense.reset();
}

void LicenseManagementPage::OnDestroy() { Unbind(); }

void LicenseManagementPage::BindAudio(Audio::IAudioPlayback* audio) {
    // The base call comes first because ApplyAudio passes on BoundAudio().
    ManagementTabletPage::BindAudio(audio);
    ApplyAudio();
}

// Called from both Bind and BindAudio, so the two may come in either order.
void LicenseManagementPage::ApplyAudio() {
    for (auto& row : _rows) {
        if (auto* view = row.Get(); view != nullptr && view->Button() != nullptr) {
            Ui::UiButtonFeedback::Ensure(*view->Button()).BindAudio(BoundAudio());
        }
    }
    if (auto* purchase = _purchase.Get()) {
        Ui::UiButtonFeedback::Ensure(*purchase).BindAudio(BoundAudio());
    }
}

// In the order of the licence entries, not of the screen. A pointer is null if its row no longer
// exists.
std::vector<LicenseRowView*> LicenseManagementPage::Rows() const {
    std::vector<LicenseRowView*> rows;
    for (const auto& row : _rows) {
        rows.push_back(row.Get());
    }
    return rows;
}

// Includes hidden cards that are kept for reuse, so the size can exceed the product count of the
// selected licence.
std::vector<LicenseProductView*> LicenseManagementPage::ProductCards() const {
    std::vector<LicenseProductView*> cards;
    for (const auto& card : _productViews) {
        cards.push_back(card.Get());
    }
    return cards;
}

// An index out of range is ignored. The scroll position of the product list is reset because the
// new licence shows other products.
void LicenseManagementPage::Select(std::size_t row) {
    if (row >= _entries.size()) {
        return;
    }
    _selected = row;
    if (auto* scroll = _productScroll.Get()) {
        scroll->SetVerticalNormalizedPosition(1.0f);
    }
    Refresh();
}

// Cards are reused between licences and made on demand. A slot whose card is gone gets a new one
// in place; otherwise the card is appended, so callers must ask for indices in rising order from
// 0, as Refresh does.
LicenseProductView* LicenseManagementPage::CardAt(std::size_t index) {
    if (index < _productViews.size() && _productViews[index]) {
        return _productViews[index].Get();
    }
    auto& object = GetEngine().Instantiate(*_parts.ProductTemplate, _productContent->Object().GetTransform());
    auto* card = object.GetComponent<LicenseProductView>();
    if (card == nullptr) {
        throw Foundation::InvalidOperationError("Missing license page controls.");
    }
    if (index < _productViews.size()) {
        _productViews[index] = card;
    } else {
        _productViews.emplace_back(card);
    }
    return card;
}

void LicenseManagementPage::Refresh() {
    if (!_replica || _entries.empty()) {
        return;
    }
    // Success is read from the replica, not from the command result. Clearing the request here,
    // before the texts are set, lets the same pass already show the licence as owned.
    if (_pendingLicense && _replica->OwnsLicense(*_pendingLicense)) {
        _pendingRequest.reset();
        _pendingLicense.reset();
        ShowTip("已解锁商品", Ui::UiTipKind::Success);
    }
    const std::int64_t balance = PrimaryBalance(*_economy);
    const auto owned = [this](std::string_view id) { return _replica->OwnsLicense(id); };
    const auto productName = [this](std::string_view id) {
        std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
        // A product missing from the catalogue goes by its id.
        return _products->TryGet(id, product) ? product->DisplayName() : std::string(id);
    };
    // Holds indices into _entries, in the order in which the rows are to appear.
    const auto visible = LicenseListQuery::Select(_entries, owned, _replica->Level(), balance, _replica->IsReady(),
                                                  LicenseListQuery::Filter::All, "", productName, false);
    std::size_t ownedCount = 0;
    for (const auto& entry : _entries) {
        ownedCount += owned(entry.LicenseId) ? 1 : 0;
    }
    _summary->SetText("已解锁 " + std::to_string(ownedCount) + " / " + std::to_string(_entries.size()) + "  ·  当前 " +
                      std::to_string(visible.size()) + " 项");

    for (std::size_t i = 0; i < _rows.size(); ++i) {
        if (auto* row = _rows[i].Get()) {
            row->Object().SetActive(std::find(visible.begin(), visible.end(), i) != visible.end());
        }
    }
    // Going upwards, each move takes a row from further down, so the places already filled stay as
    // they are.
    for (std::size_t i = 0; i < visible.size(); ++i) {
        if (auto* row = _rows[visible[i]].Get()) {
            row->GetTransform().SetSiblingIndex(i);  // the rows are the content's only children
        }
    }
    // If the selected licence is no longer listed, the first visible one takes its place. With
    // nothing visible the old index is kept and the method returns before using it.
    if (!visible.empty() && std::find(visible.begin(), visible.end(), _selected) == visible.end()) {
        _selected = visible.front();
        if (auto* scroll = _productScroll.Get()) {
            scroll->SetVerticalNormalizedPosition(1.0f);
        }
    }
    _emptyList->SetText("暂无商品许可");
    _emptyList->Object().SetActive(visible.empty());
    _detailRoot->SetActive(!visible.empty());

    for (const auto index : visible) {
        const auto& entry = _entries[index];
        const bool isOwned = owned(entry.LicenseId);
        std::shared_ptr<const Inventory::Shared::ProductDefinition> first;
        if (!entry.ProductIds.empty()) {
            // An unknown first product just leaves the row without an icon, whereas the detail
            // cards below throw for one.
            _products->TryGet(entry.ProductIds.front(), first);
        }
        std::string state;
        // The first reason that applies wins, in the same order as the checks in Purchase. At
        // level 2 with no money, a licence for level 5 shows 等级未达, not 资金不足.
        if (!_replica->IsReady()) {
            state = "同步中";
        } else if (isOwned) {
            state = "已解锁";
        } else if (_replica->Level() < entry.RequiredLevel) {
            state = "等级未达";
        } else if (balance < entry.PriceCents) {
            state = "资金不足";
        } else {
            state = "可购买";
        }
        _rows[index]->Render(first ? first->Icon() : nullptr, entry.DisplayName,
                             "Lv. " + std::to_string(entry.RequiredLevel) + "  ·  " +
                                 std::to_string(entry.ProductIds.size()) + "种商品",
                             isOwned ? "已拥有" : LicenseMoney(entry.PriceCents), state, index == _selected, isOwned);
    }
    if (visible.empty()) {
        // The details are hidden, but the button has to be blocked separately.
        _purchase->SetInteractable(false);
        return;
    }

    const auto& selected = _entries[_selected];
    const bool isOwned = owned(selected.LicenseId);
    _title->SetText(selected.DisplayName);
    for (std::size_t i = 0; i < selected.ProductIds.size(); ++i) {
        std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
        if (!_products->TryGet(selected.ProductIds[i], product)) {
            throw Foundation::InvalidOperationError("Unknown licensed product.");
        }
        auto* card = CardAt(i);
        card->Object().SetActive(true);
        card->Render(*product);
    }
    // Cards left over from a longer list are hidden, not destroyed: going from 7 products to 5
    // hides cards 5 and 6.
    for (std::size_t i = selected.ProductIds.size(); i < _productViews.size(); ++i) {
        if (auto* card = _productViews[i].Get()) {
            card->Object().SetActive(false);
        }
    }
    // After the loops, because the layout skips inactive cards.
    _productContent->ApplyLayout();
    _details->SetText("解锁后可采购以下 " + std::to_string(selected.ProductIds.size()) + " 种商品");
    _price->SetText(isOwned ? "已解锁" : LicenseMoney(selected.PriceCents));
    _requiredLevel->SetText("需要 Lv. " + std::to_string(selected.RequiredLevel));
    // Owning the licence counts as reached, even before the replica is ready.
    const bool reached = isOwned || (_replica->IsReady() && _replica->Level() >= selected.RequiredLevel);
    _requiredLevel->SetColor(reached ? ReachedColor : UnreachedColor);
    // A pending request comes first here, while the button label puts ownership first. With one
    // licence pending and an owned one selected, the status reads 确认中… and the button 已解锁.
    _status->SetText(_pendingRequest ? "确认中…" : isOwned ? "已获得本组商品的采购资格" : "一次解锁，全店共享");
    // The button stays active when level or money is lacking, so that a press can explain the
    // reason. A pending request blocks it for all licences, one purchase at a time.
    _purchase->SetInteractable(!_pendingRequest && !isOwned);
    _purchaseLabel->SetText(isOwned ? "已解锁" : _pendingRequest ? "确认中…" : "购买许可");
}

std::string LicenseManagementPage::NewRequestId() {
    // Two numbers of 16 hex digits and the closing zero. The padding keeps the length fixed: 255
    // becomes 00000000000000ff.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(_random()),
                  static_cast<unsigned long long>(_random()));
    return text;
}

void LicenseManagementPage::Purchase() {
    // Repeats the button's own conditions, so a second call during a pending purchase sends
    // nothing.
    if (_client == nullptr || !_replica || _entries.empty() || !_purchase->Interactable() || _pendingRequest) {
        return;
    }
    const auto& selected = _entries[_selected];
    if (!_replica->IsReady()) {
        ShowTip("正在同步店铺等级", Ui::UiTipKind::Warning);
        return;
    }
    if (_replica->OwnsLicense(selected.LicenseId)) {
        return;
    }
    if (_replica->Level() < selected.RequiredLevel) {
        ShowTip("店铺达到 Lv. " + std::to_string(selected.RequiredLevel) + " 后可购买", Ui::UiTipKind::Warning);
        return;
    }
    if (PrimaryBalance(*_economy) < selected.PriceCents) {
        ShowTip("金币不足", Ui::UiTipKind::Warning);
        return;
    }
    // Recorded before Buy, so that a result arriving during the call can already be matched, and
    // shown by Refresh at once.
    _pendingRequest = NewRequestId();
    _pendingLicense = selected.LicenseId;
    Refresh();
    // Nothing was sent, so no result will end the wait; the request is withdrawn and the button
    // released.
    if (!_client->Buy(*_pendingRequest, selected.LicenseId)) {
        _pendingRequest.reset();
        _pendingLicense.reset();
        ShowTip("连接中，请稍后重试", Ui::UiTipKind::Warning);
        Refresh();
    }
}

void LicenseManagementPage::OnCommandCompleted(
    const Pellowick::Client::Entry::ClientCommandResultNotification& notification) {
    if (notification.Command.CommandTypeId != Shared::LicenseWire::Command || !_pendingRequest) {
        return;
    }
    Shared::BuyLicenseRequest request;
    // Results of other requests are ignored, as is a payload that cannot be read.
    if (!Networking::Protocol::Mapping::RecordJson::TryReadObject(notification.Command.Payload, request) ||
        request.RequestId != *_pendingRequest) {
        return;
    }
    // Only a rejection ends the wait here. Any other status leaves the request pending until
    // Refresh sees the licence as owned. If the ownership arrives first, the request is already
    // cleared and this method returns early.
    if (notification.Result.Status == Networking::Protocol::CommandResultStatus::Rejected) {
        _pendingRequest.reset();
        _pendingLicense.reset();
        ShowTip("购买失败：" + notification.Result.Reason, Ui::UiTipKind::Error);
    }
    Refresh();
}

}  // namespace Quorvane::Pellowick::Features::Licenses::Client
