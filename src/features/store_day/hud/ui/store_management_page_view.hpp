/*
 * Declares a page that shows store figures as text, the metric keys that address its report list,
 * and a presenter that forwards to the page and the HUD. Labels arrive as raw pointers in
 * StoreManagementPageParts and are kept as object references that are resolved at each write.
 * Fixed labels have their own setters, while figures in the report list are reached through a
 * ReportMetric.
 */
#pragma once

// The store page of the management tablet and a thin presenter over the store
// HUD and that page. Every missing text is skipped.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/text_label.hpp"
#include "features/store_day/hud/ui/store_hud_view.hpp"
#include "presentation/tablet/management_page_view.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

// Key that SetMetric compares with the metric of each field. Values run from 0 to 31 without gaps,
// so the next free one is 32.
enum class ReportMetric : std::int32_t {
    Revenue = 0,
    Profit = 1,
    Transactions = 2,
    RetailRevenue = 3,
    CarRevenue = 4,
    SoldCost = 5,
    ChangeLoss = 6,
    StockLoss = 7,
    Rent = 8,
    Electricity = 9,
    Wages = 10,
    Balance = 11,
    Entered = 12,
    Active = 13,
    CarOrders = 14,
    Service = 15,
    Reputation = 16,
    BaseExperience = 17,
    ExtraExperience = 18,
    ServiceExperience = 19,
    Level = 20,
    AutoBoxes = 21,
    AutoCost = 22,
    PermanentSaving = 23,
    CouponSaving = 24,
    SoldSaving = 25,
    LicenseInvestment = 26,
    ExpansionInvestment = 27,
    EmployeeInvestment = 28,
    EquipmentInvestment = 29,
    ProjectInvestment = 30,
    ChallengeInvestment = 31,
};

// Metric starts as Revenue, so an entry that sets only Value receives the revenue figure.
struct ReportField {
    ReportMetric Metric = ReportMetric::Revenue;
    Engine::TextLabel* Value = nullptr;
};

// Input of SetParts. A pointer may stay null, and the text meant for it is then dropped.
// ReportFields may name a metric more than once.
struct StoreManagementPageParts {
    Engine::TextLabel* ReportStatus = nullptr;
    Engine::TextLabel* ProfitLabel = nullptr;
    Engine::TextLabel* ChargesLabel = nullptr;
    Engine::TextLabel* Summary = nullptr;
    Engine::TextLabel* Balance = nullptr;
    Engine::TextLabel* Sales = nullptr;
    Engine::TextLabel* Customers = nullptr;
    Engine::TextLabel* Fixtures = nullptr;
    Engine::TextLabel* Guidance = nullptr;
    Engine::TextLabel* ServiceScore = nullptr;
    Engine::TextLabel* Reputation = nullptr;
    Engine::TextLabel* BaseExperience = nullptr;
    Engine::TextLabel* BonusExperience = nullptr;
    std::vector<ReportField> ReportFields;
};

class StoreManagementPageView final : public Tablet::ManagementPageView {
public:
    static constexpr std::string_view SettledProfitLabel = "经营利润";
    // Used while settled is false, as is PendingChargesLabel. The tests compare these captions
    // word for word.
    static constexpr std::string_view EstimatedProfitLabel = "预计经营利润";
    static constexpr std::string_view SettledChargesLabel = "收支明细";
    static constexpr std::string_view PendingChargesLabel = "收支明细 · 日费待结算";

    StoreManagementPageView() = default;

    // Template
    void SetParts(const StoreManagementPageParts& parts);

    // Changes the status and two captions only. Report fields keep their earlier text and colour
    // until SetMetric is called for their metric.
    void BeginReport(std::string_view status, bool settled);
    // Every report field of the metric; (177, 67, 54) when negative, else (32, 63, 53).
    void SetMetric(ReportMetric metric, std::string_view value, bool negative);
    // An empty text is written like any other; it does not mean "keep the old value".
    void PresentGrowth(std::string_view service, std::string_view reputation, std::string_view baseExperience,
                       std::string_view bonusExperience);
    // Leaves the profit and charges captions alone, so a page going from settled back to open also
    // needs BeginReport with settled false.
    void Present(std::string_view state, std::string_view balance, std::string_view sales, std::string_view customers,
                 std::string_view fixtures, std::string_view guidance);
    void SetSummary(std::string_view summary);

private:
    // Stored form of a ReportField, with the raw pointer turned into an object reference.
    struct Field {
        ReportMetric Metric;
        Engine::ObjectRef<Engine::TextLabel> Value;
    };

    Engine::ObjectRef<Engine::TextLabel> _reportStatus;
    Engine::ObjectRef<Engine::TextLabel> _profitLabel;
    Engine::ObjectRef<Engine::TextLabel> _chargesLabel;
    Engine::ObjectRef<Engine::TextLabel> _summary;
    Engine::ObjectRef<Engine::TextLabel> _balance;
    Engine::ObjectRef<Engine::TextLabel> _sales;
    Engine::ObjectRef<Engine::TextLabel> _customers;
    Engine::ObjectRef<Engine::TextLabel> _fixtures;
    Engine::ObjectRef<Engine::TextLabel> _guidance;
    Engine::ObjectRef<Engine::TextLabel> _serviceScore;
    Engine::ObjectRef<Engine::TextLabel> _reputation;
    Engine::ObjectRef<Engine::TextLabel> _baseExperience;
    Engine::ObjectRef<Engine::TextLabel> _bonusExperience;
    std::vector<Field> _fields;
};

// Checks for null only at construction. Later calls resolve the references again and drop the text
// if one yields null.
class StoreUiPresenter final {
public:
    // Raises ArgumentNullError naming "hud" or "managementPage".
    StoreUiPresenter(StoreHudView* hud, StoreManagementPageView* managementPage);

    void PresentHud(std::string_view money, std::string_view day, std::string_view time, std::string_view status);
    void PresentManagementSummary(std::string_view summary);

private:
    Engine::ObjectRef<StoreHudView> _hud;
    Engine::ObjectRef<StoreManagementPageView> _managementPage;
};

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
