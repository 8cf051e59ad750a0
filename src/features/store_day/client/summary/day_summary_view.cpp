/*
 * Drives the day summary panel from values pushed in by callers and keeps what later clicks and
 * replays need, such as the last report, the sort and the forecast. SetSummary resets texts that
 * SetSettlementSummary and SetGrowth replace, so growth has to be set after the summary.
 * PresentReport prepares its texts, stores the report, then fills the pages and product rows; a
 * sort click renders the rows again from the stored report. The event card's entrance starts on
 * opening or on a changed forecast and is stopped on closing and destruction.
 */
#include "features/store_day/client/summary/day_summary_view.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"
#include "features/store_day/client/summary/amount_text.hpp"
#include "features/store_day/client/summary/day_summary_colors.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

using Shared::ProductDaySales;
using Shared::StoreDaySettlementDto;

namespace {

constexpr const char* Minus = "\u2212";  // the minus sign of expense lines
// Stands where there is no value to show: the level in the live sales form, car orders without
// details, a day without an event.
constexpr const char* Dash = "\u2014";

// Turns a missing required widget into an error that names it. Callers that must not stop halfway
// call this for their widgets before the first write.
template <class T>
T& Require(T* widget, const char* name) {
    if (!widget) {
        throw Foundation::InvalidOperationError(std::string("The day summary view has no ") + name + ".");
    }
    return *widget;
}

void SetText(Engine::TextLabel* label, std::string_view text) {
    if (label) {
        label->SetText(text);
    }
}

void SetActive(Engine::SceneObject* object, bool active) {
    if (object) {
        object->SetActive(active);
    }
}

// Puts the break between lines and none at the end, so texts joined from lists of equal length
// stay level line by line.
std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += (i > 0 ? "\n" : "") + lines[i];
    }
    return text;
}

// Dereferences and indexes without a check, so InvestmentCents must be set and hold more than kind
// entries. PresentReport validates the report before it calls this.
std::int64_t Investment(const StoreDaySettlementDto& report, std::size_t kind) {
    return (*report.InvestmentCents)[kind];
}

// Largest size in the range at which the label's lines fit its height.
void FitFontSize(Engine::TextLabel& label, float minimum, float maximum) {
    // Counts explicit line breaks only, so the text must be set before the size is fitted. With a
    // line taking 1.2 times the font size, a height of 60 and two lines give 60 / 2.4 = 25; one
    // line gives 50, which a maximum of 30 caps. Without a positive height the maximum is used.
    const auto lines = 1 + std::count(label.Text().begin(), label.Text().end(), '\n');
    float size = maximum;
    if (const auto* rect = label.Rect(); rect && rect->SizeDelta().y > 0.0f) {
        size = rect->SizeDelta().y / (1.2f * static_cast<float>(lines));
    }
    label.SetFontSize(std::clamp(size, minimum, maximum));
}

// The report's rows summed per product, with the rows of each product.
struct ProductGroup {
    ProductDaySales Total;
    std::vector<ProductDaySales> Sources;
    // The value the rows are ordered by, refilled from Total for the current sort.
    std::int64_t Key = 0;
};

}  // namespace

void DaySummaryView::OnInitialized() {
    UiView::OnInitialized();
    // Kept as an ObjectRef because the entrance is also stopped during destruction, where the card
    // may already be gone; its users test Get for null.
    _card = _refs.EventCard;
    BindButton(&Require(_refs.NextDayButton, "next-day button"), [this] { _nextDayRequested.Raise(); });
    // A template without tabs ends the wiring here, so the sort and close buttons stay unbound
    // too.
    if (_refs.TabButtons.empty()) {
        return;
    }
    for (std::size_t i = 0; i < _refs.TabButtons.size(); ++i) {
        auto* tab = _refs.TabButtons[i];
        BindButton(&Require(tab, "tab button"), [this, i] { SelectPage(static_cast<std::int32_t>(i)); });
        // The colour has to be recorded before MarkSelected first tints the button, since this is
        // what deselecting restores. The index is captured by value because the loop variable is
        // gone when the click arrives.
        _buttonColors[tab] = tab->TargetGraphic() ? tab->TargetGraphic()->Color() : Engine::Vec4(1.0f);
    }
    for (std::size_t i = 0; i < _refs.SortButtons.size(); ++i) {
        auto* sort = _refs.SortButtons[i];
        BindButton(&Require(sort, "sort button"), [this, i] { SetSort(static_cast<std::int32_t>(i)); });
        _buttonColors[sort] = sort->TargetGraphic() ? sort->TargetGraphic()->Color() : Engine::Vec4(1.0f);
    }
    if (_refs.ReviewCloseButton) {
        BindButton(_refs.ReviewCloseButton, [this] { CloseSelf(); });
    }
}

void DaySummaryView::OnOpened() {
    UiView::OnOpened();
    // Covers a forecast set while the panel was closed, as SetEventForecast plays the entrance
    // only on an open one.
    PlayEntrance();
}

void DaySummaryView::OnClosing() {
    StopEntrance();
    UiView::OnClosing();
}

void DaySummaryView::OnDestroyed() {
    StopEntrance();
    UiView::OnDestroyed();
}

void DaySummaryView::SetDay(std::int32_t day) { SetText(_refs.DayText, "第 " + std::to_string(day) + " 天"); }

// Writes the complete live sales form, so nothing of an earlier settlement lingers in these texts.
// An absent customers value clears its label. Because the growth block is hidden and the level
// reset here, a SetGrowth made earlier is undone.
void DaySummaryView::SetSummary(std::string_view revenue, std::string_view cost, std::string_view profit,
                                const std::optional<std::string>& customers) {
    SetActive(_refs.GrowthRoot, false);
    SetText(_refs.LevelText, Dash);
    SetText(_refs.CostLabelText, "已售成本\n找零损失\n货物损失");
    SetText(_refs.ProfitLabelText, "销售毛利（历史统计）");
    SetText(_refs.ProfitNoteText, "历史记录未包含费用结算");
    SetText(_refs.RevenueText, revenue);
    SetText(_refs.CostText, cost);
    SetText(_refs.ProfitText, profit);
    SetText(_refs.CustomersText, customers.value_or(""));
}

void DaySummaryView::SetSettlementSummary(std::string_view revenue, std::string_view costs, std::string_view profit,
                                          const std::optional<std::string>& customers, std::string_view finances) {
    // Has to come first: it writes the sales-history labels that the next three lines replace.
    SetSummary(revenue, costs, profit, customers);
    SetText(_refs.CostLabelText, "已售成本\n找零损失\n货物损失\n租金\n电费\n员工工资");
    SetText(_refs.ProfitLabelText, "经营利润");
    SetText(_refs.ProfitNoteText, finances);
}

void DaySummaryView::SetGrowth(std::string_view service, std::string_view reputation, std::int64_t baseExperience,
                               std::int64_t bonusExperience, std::int32_t level, std::int64_t extraExperience) {
    // All five texts are resolved before the block is shown or written, so a missing one raises
    // with the growth block untouched.
    auto& serviceText = Require(_refs.ServiceText, "service text");
    auto& reputationText = Require(_refs.ReputationText, "reputation text");
    auto& baseText = Require(_refs.BaseExperienceText, "base experience text");
    auto& bonusText = Require(_refs.BonusExperienceText, "bonus experience text");
    auto& levelText = Require(_refs.LevelText, "level text");
    SetActive(_refs.GrowthRoot, true);
    serviceText.SetText(service);
    reputationText.SetText(reputation);
    std::string base = "+" + std::to_string(baseExperience);
    // An extra of 15 on a base of 120 gives "+120" with "福利 +15" below it; zero adds no line,
    // which leaves room for a larger font.
    if (extraExperience > 0) {
        base += "\n福利 +" + std::to_string(extraExperience);
    }
    baseText.SetText(base);
    // Must follow SetText, because the fit reads the line count from the label itself.
    FitFontSize(baseText, BaseExperienceMinimumFontSize, BaseExperienceMaximumFontSize);
    bonusText.SetText("+" + std::to_string(bonusExperience));
    // Plain labels show markup literally, so the smaller "Lv." of the layout is dropped.
    levelText.SetText("Lv." + std::to_string(level));
}

void DaySummaryView::SetProfitNegative(bool negative) {
    // PresentReport paints this text white when the report has pages, so of the two calls the
    // later one decides the colour.
    if (_refs.ProfitText) {
        _refs.ProfitText->SetColor(negative ? DaySummaryColors::SummaryProfitLoss()
                                            : DaySummaryColors::SummaryProfitGain());
    }
}

void DaySummaryView::SetNextDayAvailable(bool available) {
    // Sets the same flag as SetNextDayVote, so the later call wins.
    Require(_refs.NextDayButton, "next-day button").SetInteractable(available);
}

void DaySummaryView::SetNextDayVote(std::int32_t votes, std::int32_t voters, bool voted, bool ready, bool pending,
                                    std::int32_t countdownMilliseconds) {
    // The countdown plays no part in whether the button can be pressed. This runs before the label
    // check, so a template without the button text still gets the right state.
    Require(_refs.NextDayButton, "next-day button").SetInteractable(voters > 0 && ready && !voted && !pending);
    if (!_refs.NextDayButtonText) {
        return;
    }
    std::string status;
    // Below 1 ms the vote status is shown, with voted taking precedence over pending. From 1 ms
    // the countdown replaces it: 1 to 1000 ms read as 1 second and 1001 as 2. The sum is made in
    // 64 bits so that adding 999 cannot overflow.
    if (countdownMilliseconds < 1) {
        status = voted ? "已投票" : pending ? "投票中" : "进入下一天";
    } else {
        // A started second counts as a whole one.
        const auto seconds = (std::int64_t{countdownMilliseconds} + 999) / 1000;
        status = "下一天 " + std::to_string(seconds) + "秒";
    }
    _refs.NextDayButtonText->SetText(status + " (" + std::to_string(votes) + "/" + std::to_string(voters) + ")");
}

void DaySummaryView::SetEventForecast(std::string_view text, std::string_view eventId) {
    // The flag sets a first call with empty values apart from a repeat, as the stored strings
    // start out empty. SetEventIcons clears it so that the same forecast is drawn again with the
    // new icons.
    if (_hasForecast && text == _forecastText && eventId == _forecastEventId) {
        return;
    }
    _hasForecast = true;
    _forecastText = std::string(text);
    _forecastEventId = std::string(eventId);

    // The first line is the title and the rest is the description; text without a break is all
    // title.
    const auto split = _forecastText.find('\n');
    std::string title = _forecastText.substr(0, split);
    const std::string line = split == std::string::npos ? std::string() : _forecastText.substr(split + 1);
    const std::string_view prefix = "明日 · ";
    // Erasing moves the rest of the title to the same position, so the search resumes there and
    // removes repeated prefixes too.
    for (auto at = title.find(prefix); at != std::string::npos; at = title.find(prefix, at)) {
        title.erase(at, prefix.size());
    }
    SetText(_refs.EventForecastTitleText, title);
    SetText(_refs.EventForecastText, line);

    std::shared_ptr<const Engine::Sprite> icon;
    // The first entry with the id wins; without a match the icon stays null and the placeholder
    // takes its place.
    for (const auto& entry : _refs.EventIcons) {
        if (entry.EventId == _forecastEventId) {
            icon = entry.Icon;
            break;
        }
    }
    if (_refs.EventIcon) {
        _refs.EventIcon->SetSprite(icon);
        _refs.EventIcon->SetEnabled(icon != nullptr);
    }
    SetActive(_refs.EventIconFrame, true);
    SetActive(_refs.EventIconPlaceholder, icon == nullptr);
    // A dash means no event, while "?" means an event for which no icon was found.
    SetText(_refs.EventIconPlaceholderText, _forecastEventId.empty() ? Dash : "?");
    if (_refs.EventCard) {
        _refs.EventCard->SetColor(_forecastEventId.empty() ? DaySummaryColors::EventCardNone()
                                                           : DaySummaryColors::EventCardForecast());
    }
    // On a closed panel the animation is left to OnOpened.
    if (IsOpen()) {
        PlayEntrance();
    }
}

void DaySummaryView::PresentReport(const StoreDaySettlementDto& report, ProductNameLookup productName, bool review,
                                   ProductIconLookup productIcon) {
    // Runs before the investment entries and product rows are dereferenced below.
    report.Validate();
    auto& nextDay = Require(_refs.NextDayButton, "next-day button");
    const bool pages = !_refs.ReportPages.empty();

    // Everything that can overflow is computed before any widget changes.
    const auto operatingProfit = report.OperatingProfitCents();
    std::vector<std::pair<std::string, std::string>> details;
    std::string totalExperience;
    std::int64_t soldUnits = 0;
    std::vector<std::string> expenses;
    std::string expenseTotal;
    if (pages) {
        totalExperience = "+" + FormatCount(CheckedAdd(CheckedAdd(report.BaseExperience, report.BonusExperience),
                                                       report.ExtraExperience));
        // Marks the purchase amounts as covering just what was recorded when the product sales are
        // incomplete.
        const auto purchaseSuffix = report.ProductSalesComplete ? "" : "（已记录）";
        const auto add = [&](std::string label, std::int64_t cents) {
            details.emplace_back(std::move(label), FormatAmount(cents));
        };
        if (report.HasDetails) {
            add("店内销售", report.RetailRevenueCents);
            add("汽车订单收入", report.CarRevenueCents);
            add("其中：汽车服务费", report.CarServiceCents);
        }
        add("小费收入", report.TipRevenueCents);
        add("已售商品成本", report.SoldCostCents);
        add("找零损失", report.ChangeLossCents);
        add("货物损失", report.StockLossCents);
        add("租金", report.RentCents);
        add("电费", report.ElectricityCents);
        add("员工工资", report.WagesCents);
        add("经营利润", operatingProfit);
        // A heading row: its empty value keeps the label and value columns the same number of
        // lines.
        details.emplace_back("采购与发展", "");
        if (report.HasDetails) {
            add(std::string("采购支出") + purchaseSuffix, report.PurchaseCents);
            add(std::string("加急配送小费") + purchaseSuffix, report.DeliveryCents);
        }
        add("经营采购优惠", report.PermanentSavingCents);
        add("福利采购优惠", report.CouponSavingCents);
        add("已售商品优惠", CheckedAdd(report.SoldPermanentSavingCents, report.SoldCouponSavingCents));
        // The position in InvestmentCents decides the label, so these indices must follow the
        // order in which the report stores its kinds. Kind 5 gets a line only when it is positive.
        add("商品许可", Investment(report, 0));
        add("扩建", Investment(report, 1));
        add("员工招聘与培训", Investment(report, 2));
        add("设备建造", Investment(report, 3));
        add("经营项目", Investment(report, 4));
        if (Investment(report, 5) >= 1) {
            add("历史挑战", Investment(report, 5));
        }
        if (report.LoanPaymentCents > 0) {
            add("历史贷款还款", report.LoanPaymentCents);
        }
        add("结算余额", report.ClosingBalanceCents);

        for (const auto& row : *report.Products) {
            soldUnits = CheckedAdd(soldUnits, row->Quantity);
        }
        // The expense values carry no labels of their own, so their order is fixed: sold cost,
        // rent, electricity, wages, then change and stock loss as one amount.
        for (const auto cents : {report.SoldCostCents, report.RentCents, report.ElectricityCents, report.WagesCents,
                                 CheckedAdd(report.ChangeLossCents, report.StockLossCents)}) {
            expenses.push_back(Minus + FormatAmount(cents));
        }
        // Derived backwards from the profit: income of 123500 with a profit of -4700 gives
        // expenses of 128200, shown as 1,282.00 behind the minus sign.
        expenseTotal = Minus + FormatAmount(CheckedSubtract(CheckedAdd(report.RevenueCents, report.TipRevenueCents),
                                                            operatingProfit));
    }

    // Stored for later sort clicks, which have no report of their own. The sort is reset directly
    // instead of through SetSort, as the rows are rendered once further down.
    _report = report;
    _productName = std::move(productName);
    _productIcon = std::move(productIcon);
    _sort = 0;
    _isReview = review;
    nextDay.Object().SetActive(!review);
    SetActive(_refs.VoteRoot, !review);
    if (_refs.ReviewCloseButton) {
        _refs.ReviewCloseButton->Object().SetActive(review);
    }
    // Five paid customers read "5 / —" here. In the other cases the customers text is left as it
    // was set before.
    if (review && !report.HasDetails) {
        Require(_refs.CustomersText, "customers text").SetText(std::to_string(report.PaidCustomers) + " / " + Dash);
    }
    if (!pages) {
        return;
    }

    Require(_refs.TotalExperienceText, "total experience text").SetText(totalExperience);
    Require(_refs.CarOrdersText, "car orders text")
        .SetText(report.HasDetails ? std::to_string(report.CarOrders) : std::string(Dash));
    std::vector<std::string> labels;
    std::vector<std::string> values;
    for (const auto& [label, value] : details) {
        labels.push_back(label);
        values.push_back(value);
    }
    Require(_refs.DetailsLabelText, "details label text").SetText(Join(labels));
    Require(_refs.DetailsValueText, "details value text").SetText(Join(values));
    SetText(_refs.SoldCountText, FormatCount(soldUnits) + " 件商品");
    SetText(_refs.ExpenseValuesText, Join(expenses));
    SetText(_refs.ExpenseTotalText, expenseTotal);
    if (_refs.ProfitPanel) {
        // A profit of exactly zero takes the gain colour. The panel carries the sign, so the
        // profit text on it turns white whatever SetProfitNegative chose.
        _refs.ProfitPanel->SetColor(operatingProfit < 0 ? DaySummaryColors::ProfitPanelLoss()
                                                        : DaySummaryColors::ProfitPanelGain());
    }
    Require(_refs.ProfitText, "profit text").SetColor(DaySummaryColors::White());

    RenderProductRows();
    // Page indices start at 0, so a report opens on its second page.
    SelectPage(1);
    // Every scroll area found is put back to the same position, so a new report does not open
    // where the last one was left.
    for (auto* scroll : Object().GetComponentsInChildren<Engine::ScrollRect>(true)) {
        scroll->SetVerticalNormalizedPosition(1.0f);
    }
}

// The pointers are borrowed and rows whose object is gone are left out, so the list can be shorter
// than _rows.
std::vector<ProductSalesRowView*> DaySummaryView::ProductRows() const {
    std::vector<ProductSalesRowView*> rows;
    for (const auto& row : _rows) {
        if (auto* alive = row.Get()) {
            rows.push_back(alive);
        }
    }
    return rows;
}

// Pages and tabs are matched by index, and an index outside the range hides every page and selects
// no tab.
void DaySummaryView::SelectPage(std::int32_t page) {
    _selectedPage = page;
    for (std::size_t i = 0; i < _refs.ReportPages.size(); ++i) {
        SetActive(_refs.ReportPages[i], static_cast<std::int32_t>(i) == page);
    }
    for (std::size_t i = 0; i < _refs.TabButtons.size(); ++i) {
        MarkSelected(_refs.TabButtons[i], static_cast<std::int32_t>(i) == page);
    }
}

void DaySummaryView::SetSort(std::int32_t sort) {
    // 1 sorts by quantity, 2 by revenue and other values by gross profit. Without a report the
    // number is just stored.
    _sort = sort;
    if (_report) {
        RenderProductRows();
    }
}

void DaySummaryView::MarkSelected(Engine::Button* button, bool selected) {
    if (!button) {
        return;
    }
    // A selected button shows its disabled state, tinted with the selection colour.
    button->SetInteractable(!selected);
    if (auto* graphic = button->TargetGraphic()) {
        // A button whose colour was not recorded keeps the one it has.
        const auto found = _buttonColors.find(button);
        graphic->SetColor(selected                       ? DaySummaryColors::Selected()
                          : found != _buttonColors.end() ? found->second
                                                         : graphic->Color());
    }
    if (auto* label = button->Object().GetComponentInChildren<Engine::TextLabel>(true)) {
        label->SetColor(DaySummaryColors::ButtonText());
    }
}

// Needs _report to be set, which both callers ensure. Rows are grouped by product, ordered, then
// shown in row objects that are reused between calls.
void DaySummaryView::RenderProductRows() {
    const auto& report = *_report;
    std::vector<ProductGroup> groups;
    // Maps a product id to a position rather than a pointer, because the vector may move its
    // groups as it grows.
    std::map<std::string, std::size_t> index;
    for (const auto& row : *report.Products) {
        // For a new product this stores the position its group is about to take; for a known one
        // it returns the existing position. Two rows of one product with quantities 2 and 3 thus
        // end in one group with 5.
        const auto [at, added] = index.try_emplace(row->ProductId, groups.size());
        if (added) {
            groups.push_back({ProductDaySales{row->ProductId, false, 0, 0, 0}, {}, 0});
        }
        auto& group = groups[at->second];
        group.Total.Quantity = CheckedAdd(group.Total.Quantity, row->Quantity);
        group.Total.RevenueCents = CheckedAdd(group.Total.RevenueCents, row->RevenueCents);
        group.Total.CostCents = CheckedAdd(group.Total.CostCents, row->CostCents);
        group.Sources.push_back(*row);
    }
    for (auto& group : groups) {
        group.Key = _sort == 1   ? group.Total.Quantity
                    : _sort == 2 ? group.Total.RevenueCents
                                 : group.Total.GrossProfitCents();
    }
    // Largest key first. Ids are unique among the groups, so equal keys still have one definite
    // order although std::sort is not stable.
    std::sort(groups.begin(), groups.end(), [](const ProductGroup& a, const ProductGroup& b) {
        if (a.Key != b.Key) {
            return a.Key > b.Key;
        }
        return Foundation::Text::Utf16OrdinalCompare(a.Total.ProductId, b.Total.ProductId) < 0;
    });
    for (std::size_t i = 0; i < _refs.SortButtons.size(); ++i) {
        MarkSelected(_refs.SortButtons[i], static_cast<std::int32_t>(i) == _sort);
    }
    // An incomplete record takes precedence over an empty list, which then does not prove that
    // nothing was sold.
    Require(_refs.ProductStatusText, "product status text")
        .SetText(!report.ProductSalesComplete ? "本日商品明细未完整记录"
                 : groups.empty()             ? "今日暂无商品成交"
                                              : "");

    auto& rowTemplate = Require(_refs.ProductRowTemplate.get(), "product row template");
    auto& parent = Require(_refs.ProductRowParent, "product row parent");
    // Dead rows go first, so the count below covers usable rows and the missing ones are made
    // again.
    std::erase_if(_rows, [](const auto& row) { return !row.IsAlive(); });
    while (_rows.size() < groups.size()) {
        auto& object = GetEngine().Instantiate(rowTemplate, parent.Object().GetTransform());
        auto* row = object.GetComponent<ProductSalesRowView>();
        if (!row) {
            // Removes the fresh copy before raising, so that no stray object stays under the
            // parent.
            object.DestroyImmediate();
            throw Foundation::InvalidOperationError("The product row template has no ProductSalesRowView.");
        }
        // Done once per object, when it is made, since later calls reuse the row.
        BindChildFeedback(object);
        _rows.emplace_back(row);
    }
    // With 5 rows from an earlier report and 3 products now, the last two are hidden and kept.
    // There are at least as many rows as groups here, so the indexing below stays in range.
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        _rows[i]->Object().SetActive(i < groups.size());
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        std::optional<std::string> name;
        if (_productName) {
            name = _productName(group.Total.ProductId);
        }
        std::shared_ptr<const Engine::Sprite> icon = _productIcon ? _productIcon(group.Total.ProductId) : nullptr;
        // The product id stands in when there is no name lookup or it answers nothing; the icon
        // may be null.
        _rows[i]->Present(group.Total, name.value_or(group.Total.ProductId), group.Sources, std::move(icon));
    }
}

void DaySummaryView::PlayEntrance() {
    // Comes before the checks, so a card caught mid-animation returns to full size even if no new
    // entrance follows.
    StopEntrance();
    auto* card = _card.Get();
    if (!GetEngine().App().IsPlaying() || !card || _forecastEventId.empty()) {
        return;
    }
    auto& transform = card->Object().GetTransform();
    // The card grows from 0.97 to 1 in 0.3 seconds. OutBack overshoots the final size slightly
    // before settling.
    transform.SetLocalScale(Engine::Vec3(EntranceStartScale));
    _entrance = GetEngine()
                    .Tweens()
                    .LocalScale(transform, Engine::Vec3(1.0f), EntranceSeconds)
                    .SetEase(Engine::Ease::OutBack)
                    .SetUnscaled()
                    .SetLink(Object(), Engine::LinkBehaviour::KillOnDisable);
}

void DaySummaryView::StopEntrance() {
    if (_entrance.IsActive()) {
        _entrance.Kill(false);
    }
    _entrance = Engine::Tween();
    // A tween killed partway leaves the scale where it was, so it is set to 1 by hand, provided
    // the card still exists.
    if (auto* card = _card.Get()) {
        card->Object().GetTransform().SetLocalScale(Engine::Vec3(1.0f));
    }
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
