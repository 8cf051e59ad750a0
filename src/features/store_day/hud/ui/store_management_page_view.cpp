/*
 * Writes ready-made text into the labels of a store report page, and passes HUD and summary text
 * on to two views. SetParts hands over the labels and has to run before the other page calls,
 * because a write to an unset label does nothing. BeginReport and Present both write the report
 * status, so the later call wins. The page keeps no copy of the values; what was shown last lives
 * in the labels.
 */
#include "features/store_day/hud/ui/store_management_page_view.hpp"

#include "engine/ui/graphic.hpp"
#include "core/foundation/errors.hpp"

namespace Quorvane::Pellowick::Features::Store::Client::UI {

namespace {

// Resolves the reference on each call, so a page with only some of its labels wired takes the same
// calls as a full one.
void SetText(const Engine::ObjectRef<Engine::TextLabel>& label, std::string_view text) {
    if (auto* target = label.Get()) {
        target->SetText(text);
    }
}

}  // namespace

void StoreManagementPageView::SetParts(const StoreManagementPageParts& parts) {
    _reportStatus = parts.ReportStatus;
    _profitLabel = parts.ProfitLabel;
    _chargesLabel = parts.ChargesLabel;
    _summary = parts.Summary;
    _balance = parts.Balance;
    _sales = parts.Sales;
    _customers = parts.Customers;
    _fixtures = parts.Fixtures;
    _guidance = parts.Guidance;
    _serviceScore = parts.ServiceScore;
    _reputation = parts.Reputation;
    _baseExperience = parts.BaseExperience;
    _bonusExperience = parts.BonusExperience;
    // Clearing first lets a second SetParts replace the report fields; otherwise SetMetric would
    // write to the old labels as well.
    _fields.clear();
    for (const auto& field : parts.ReportFields) {
        _fields.push_back({field.Metric, field.Value});
    }
}

void StoreManagementPageView::BeginReport(std::string_view status, bool settled) {
    SetText(_reportStatus, status);
    // Both captions depend on settled alone; the status text is not examined.
    SetText(_profitLabel, settled ? SettledProfitLabel : EstimatedProfitLabel);
    SetText(_chargesLabel, settled ? SettledChargesLabel : PendingChargesLabel);
}

void StoreManagementPageView::SetMetric(ReportMetric metric, std::string_view value, bool negative) {
    // The colour follows the flag, not the text: "-5" passed with negative false still gets (32,
    // 63, 53).
    const Engine::Vec4 color = negative ? Engine::Rgba8(177, 67, 54) : Engine::Rgba8(32, 63, 53);
    for (const auto& field : _fields) {
        auto* label = field.Value.Get();
        // The scan goes on after a match, since one metric may own several labels.
        if (field.Metric != metric || label == nullptr) {
            continue;
        }
        label->SetText(value);
        label->SetColor(color);
    }
}

void StoreManagementPageView::PresentGrowth(std::string_view service, std::string_view reputation,
                                            std::string_view baseExperience, std::string_view bonusExperience) {
    SetText(_serviceScore, service);
    SetText(_reputation, reputation);
    SetText(_baseExperience, baseExperience);
    SetText(_bonusExperience, bonusExperience);
}

void StoreManagementPageView::Present(std::string_view state, std::string_view balance, std::string_view sales,
                                      std::string_view customers, std::string_view fixtures,
                                      std::string_view guidance) {
    SetText(_reportStatus, state);
    SetText(_balance, balance);
    SetText(_sales, sales);
    SetText(_customers, customers);
    SetText(_fixtures, fixtures);
    SetText(_guidance, guidance);
}

void StoreManagementPageView::SetSummary(std::string_view summary) { SetText(_summary, summary); }

StoreUiPresenter::StoreUiPresenter(StoreHudView* hud, StoreManagementPageView* managementPage)
    : _hud(hud), _managementPage(managementPage) {
    // The HUD is tested first, so two null arguments are reported as "hud".
    if (hud == nullptr) {
        throw Foundation::ArgumentNullError("hud");
    }
    if (managementPage == nullptr) {
        throw Foundation::ArgumentNullError("managementPage");
    }
}

void StoreUiPresenter::PresentHud(std::string_view money, std::string_view day, std::string_view time,
                                  std::string_view status) {
    if (auto* hud = _hud.Get()) {
        hud->SetState(money, day, time, status);
    }
}

void StoreUiPresenter::PresentManagementSummary(std::string_view summary) {
    if (auto* page = _managementPage.Get()) {
        page->SetSummary(summary);
    }
}

}  // namespace Quorvane::Pellowick::Features::Store::Client::UI
