#pragma once

// What the store expansion page shows, without an engine: one card per purchasable step, the selected step's
// title, location, size, added area, required level, daily rent, price and status, the purchase button's label
// and whether it may be pressed. Steps are the expansion table's row numbers (0 is the base room). Money and
// areas are exact decimals.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/construction/shared/store_expansion_rules.hpp"

namespace Quorvane::Pellowick::Construction::Ui {

struct StoreExpansionCardState {
    std::int32_t Number = 0;
    std::string Title;      // "扩建 01"
    std::string Price;      // "¥1,200"
    std::string Condition;  // "Lv.3 · 左侧" or "等级待同步 · 左侧"
    std::string Status;     // "同步中", "已扩建", "下一阶段", "需先完成 01"
    bool Selected = false;
    bool CanPurchase = false;
};

struct StoreExpansionPageState {
    std::string Title;
    std::string Location;
    std::string Dimensions;
    std::string Area;
    std::string RequiredLevel;
    bool RequiredLevelBlocked = false;
    std::string Rent;
    std::string Price;
    std::string Status;
    bool StatusBlocked = false;
    std::string ProgressLabel;
    std::string PurchaseLabel;
    bool PurchaseInteractable = false;
    std::vector<StoreExpansionCardState> Cards;
};

class StoreExpansionPageModel {
public:
    using RequiredLevel = std::function<std::int32_t(std::int32_t number)>;

    // Cards for rows 1..Count; the selection starts at 1 and jumps to the next step on the first ready present.
    StoreExpansionPageModel(const Shared::StoreExpansionRules& rules, RequiredLevel requiredLevel,
                            std::optional<std::int64_t> dailyRentCents);

    // The error to show as a tip ("" for none: blank or the one shown last).
    std::string Present(const std::optional<Shared::StoreExpansionProgress>& progress, bool ready, bool pending,
                        const std::string& error, const std::string& purchaseBlockReason, std::int32_t currentLevel);
    // Ignored below 1 or above Count.
    void SelectStage(std::int32_t number);
    // The purchase button: the step to request (pending from then on), or none. `warning` gets a block reason.
    std::optional<std::int32_t> RequestPurchase(std::string& warning);

    std::int32_t SelectedNumber() const noexcept { return _selected; }
    StoreExpansionPageState State() const;

    // "左侧", "右侧", "后方" or "前方" of a row against the base row.
    static std::string LocationWord(const Shared::StoreExpansionData& row, const Shared::StoreExpansionData& base);
    // "#,##0.##" of cents as yuan.
    static std::string GroupedYuan(std::int64_t cents);

private:
    bool Busy() const noexcept;

    const Shared::StoreExpansionRules* _rules;
    std::vector<std::int32_t> _levels;
    std::vector<std::int64_t> _quarterMetres;  // running floor area per row, in 0.25 m² units
    std::optional<std::int64_t> _rent;
    bool _ready = false;
    bool _pending = false;
    bool _hasProgress = false;
    std::int32_t _purchased = 0;
    std::int32_t _opened = 0;
    std::int32_t _currentLevel = 0;
    std::string _lastError;
    std::string _blockReason;
    std::int32_t _selected = 1;
    bool _initialSelection = true;
};

}  // namespace Quorvane::Pellowick::Construction::Ui
