/*
 * Turns the rules table and the latest progress into the page's texts and decides when a purchase
 * may be requested. The constructor works out floor areas and required levels once per row;
 * Present then stores each snapshot, and SelectStage moves the selection. State derives everything
 * anew from those fields, and RequestPurchase relies on it, so the button and the request follow
 * the same conditions. A step number doubles as the index into the rows, areas and levels, with
 * the base room at index 0.
 */
#include "features/construction/ui/store_expansion_page_model.hpp"

#include <algorithm>
#include <cctype>

namespace Quorvane::Pellowick::Construction::Ui {
namespace {

std::string TwoDigits(std::int32_t number) {
    std::string text = std::to_string(number);
    return text.size() < 2 ? "0" + text : text;
}

// "0.##" of a whole and a fraction in hundredths.
std::string Decimal(std::string whole, std::int64_t hundredths) {
    if (hundredths == 0) {
        return whole;
    }
    // Padding comes first so that 5 gives ".05" and 50 gives ".5". Zero has already returned, so
    // at most one trailing 0 has to go.
    std::string fraction = TwoDigits(static_cast<std::int32_t>(hundredths));
    if (fraction.back() == '0') {
        fraction.pop_back();
    }
    return whole + "." + fraction;
}

// Quarter square metres as "0.##".
std::string SquareMetres(std::int64_t quarters) { return Decimal(std::to_string(quarters / 4), (quarters % 4) * 25); }

// Cells of 0.5 m as metres, "0.#".
std::string Metres(std::int64_t cells) { return cells % 2 == 0 ? std::to_string(cells / 2) : std::to_string(cells / 2) + ".5"; }

// Both bounds are inclusive, hence the + 1: -21 to -11 is 11 cells. Widening before the
// subtraction keeps extreme bounds from overflowing 32 bits.
std::int64_t Width(const Shared::StoreExpansionData& row) { return std::int64_t{row.MaxX} - row.MinX + 1; }
std::int64_t Depth(const Shared::StoreExpansionData& row) { return std::int64_t{row.MaxZ} - row.MinZ + 1; }

}  // namespace

std::string StoreExpansionPageModel::GroupedYuan(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating as unsigned gives INT64_MIN its true magnitude, which a signed negation could not
    // hold.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(cents) : static_cast<std::uint64_t>(cents);
    std::string whole = std::to_string(magnitude / 100);
    // Commas go in from the right, so positions still to be visited do not shift: 1234567 becomes
    // 1234,567 and then 1,234,567.
    for (std::size_t at = whole.size(); at > 3; at -= 3) {
        whole.insert(at - 3, ",");
    }
    return (negative ? "-" : "") + Decimal(whole, static_cast<std::int64_t>(magnitude % 100));
}

std::string StoreExpansionPageModel::LocationWord(const Shared::StoreExpansionData& row,
                                                  const Shared::StoreExpansionData& base) {
    // X is tested before Z, so a row that lies both left of and behind the base counts as left.
    // Front is what remains, which includes a row overlapping the base.
    if (row.MaxX < base.MinX) {
        return "左侧";
    }
    if (base.MaxX < row.MinX) {
        return "右侧";
    }
    if (base.MaxZ < row.MinZ) {
        return "后方";
    }
    return "前方";
}

StoreExpansionPageModel::StoreExpansionPageModel(const Shared::StoreExpansionRules& rules,
                                                 RequiredLevel requiredLevel, std::optional<std::int64_t> dailyRentCents)
    : _rules(&rules), _rent(dailyRentCents) {
    std::int64_t total = 0;
    for (const auto& row : rules.Rows()) {
        // Each entry includes all rows before it. A base of 20 by 10 cells stores 200, and a
        // following wing of 11 by 10 stores 310, which is 77.5 m².
        total += Width(row) * Depth(row);
        _quarterMetres.push_back(total);
        // Level 0 stands for unknown, and the base room is not looked up.
        _levels.push_back(row.Number == 0 || !requiredLevel ? 0 : requiredLevel(row.Number));
    }
}

std::string StoreExpansionPageModel::Present(const std::optional<Shared::StoreExpansionProgress>& progress,
                                             bool ready, bool pending, const std::string& error,
                                             const std::string& purchaseBlockReason, std::int32_t currentLevel) {
    std::string tip;
    const bool blank = std::all_of(error.begin(), error.end(), [](unsigned char c) { return std::isspace(c); });
    if (!blank && error != _lastError) {
        tip = error;
    }
    // Blank errors are remembered too, so the same message gives a tip again once it has been
    // cleared in between.
    _lastError = error;
    // This replaces the flag RequestPurchase set, so the caller must report a purchase in flight
    // for the page to stay pending.
    _pending = pending;
    _currentLevel = currentLevel;
    _hasProgress = progress.has_value();
    _ready = _hasProgress && ready;
    _purchased = progress ? progress->PurchasedCount : 0;
    _opened = progress ? progress->OpenedCount : 0;
    _blockReason = purchaseBlockReason;
    if (_ready && _initialSelection) {
        // With everything bought the last step is selected: 2 of 2 purchased gives min(3, 2) = 2.
        // The outer max keeps the selection at 1 when the table has no steps to buy.
        _selected = std::max(1, std::min(_purchased + 1, _rules->Count()));
        _initialSelection = false;
    }
    return tip;
}

void StoreExpansionPageModel::SelectStage(std::int32_t number) {
    if (number < 1 || number > _rules->Count()) {
        return;
    }
    _selected = number;
    // A choice made before the first ready snapshot also cancels the automatic jump.
    _initialSelection = false;
}

// A step that is purchased but not opened yet keeps the page busy, even when no request is
// pending.
bool StoreExpansionPageModel::Busy() const noexcept { return !_ready || _pending || _opened < _purchased; }

std::optional<std::int32_t> StoreExpansionPageModel::RequestPurchase(std::string& warning) {
    if (!State().PurchaseInteractable || _pending || _selected != _purchased + 1) {
        return std::nullopt;
    }
    // Checked only after the button conditions, so a blocked step can still be pressed and the
    // press returns the reason as a warning.
    if (!_blockReason.empty()) {
        warning = _blockReason;
        return std::nullopt;
    }
    // Set at once, so a second press before the next Present finds the page busy and requests
    // nothing.
    _pending = true;
    return _selected;
}

StoreExpansionPageState StoreExpansionPageModel::State() const {
    StoreExpansionPageState state;
    const auto& rows = _rules->Rows();
    const std::int32_t s = _selected;
    // With only a base room there is nothing to select, and the state stays empty, without cards.
    if (s < 1 || s >= static_cast<std::int32_t>(rows.size())) {
        return state;
    }
    const auto& row = rows[static_cast<std::size_t>(s)];
    const bool next = _hasProgress && s == _purchased + 1;
    const bool bought = _hasProgress && s <= _purchased;
    const bool busy = Busy();
    if (!_ready) {
        state.Status = "同步中";
    } else if (bought) {
        state.Status = "已扩建";
    } else if (next) {
        // The block reason may be empty here; the status is then filled in as available further
        // down.
        state.Status = _pending ? "提交中" : _opened < _purchased ? "正在同步扩建" : _blockReason;
    } else {
        state.Status = "需先完成扩建 " + TwoDigits(s - 1);
    }
    state.StatusBlocked = next && !busy && !state.Status.empty() && state.Status == _blockReason;
    if (state.Status.empty()) {
        state.Status = "可扩建";
    }
    state.Title = "扩建 " + TwoDigits(s);
    state.Location = LocationWord(row, rows.front()) + "营业区";
    const std::size_t at = static_cast<std::size_t>(s);
    state.Dimensions = Metres(Width(row)) + " × " + Metres(Depth(row)) + " 米  ·  +" +
                       SquareMetres(_quarterMetres[at] - _quarterMetres[at - 1]) + "㎡";
    state.Area = SquareMetres(_quarterMetres[at - 1]) + " → " + SquareMetres(_quarterMetres[at]) + "㎡";
    const std::int32_t level = _levels[at];
    state.RequiredLevel = level < 1 ? "同步中" : "Lv." + std::to_string(level);
    // A level of 0 on either side means unknown and does not mark the requirement as blocked. The
    // flag has no effect on PurchaseInteractable.
    state.RequiredLevelBlocked = !bought && _currentLevel > 0 && _currentLevel < level;
    state.Rent = _rent ? "+¥" + GroupedYuan(*_rent) : "同步中";
    state.Price = "¥" + GroupedYuan(row.PriceCents);
    // The first match wins: a bought step keeps its label while another purchase is in flight, and
    // the busy label is left to the next step.
    state.PurchaseLabel = bought ? "已扩建" : !_ready ? "同步中" : !next ? "未开放" : busy ? "处理中" : "扩建";
    state.PurchaseInteractable = next && !bought && !busy;
    state.ProgressLabel =
        _hasProgress ? "已扩建 " + std::to_string(_opened) + " / " + std::to_string(_rules->Count()) : "同步中";
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::int32_t number = rows[i].Number;
        StoreExpansionCardState card;
        card.Number = number;
        card.Title = "扩建 " + TwoDigits(number);
        card.Price = "¥" + GroupedYuan(rows[i].PriceCents);
        card.Condition = (_levels[i] >= 1 ? "Lv." + std::to_string(_levels[i]) : std::string("等级待同步")) + " · " +
                         LocationWord(rows[i], rows.front());
        const bool cardBought = _hasProgress && number <= _purchased;
        const bool cardNext = _hasProgress && number == _purchased + 1;
        card.Status = !_ready ? "同步中" : cardBought ? "已扩建" : cardNext ? "下一阶段" : "需先完成 " + TwoDigits(number - 1);
        card.Selected = number == s;
        // Stricter than the purchase button: a block reason clears this flag but leaves the button
        // pressable.
        card.CanPurchase = _ready && !busy && cardNext && _blockReason.empty();
        state.Cards.push_back(std::move(card));
    }
    return state;
}

}  // namespace Quorvane::Pellowick::Construction::Ui
