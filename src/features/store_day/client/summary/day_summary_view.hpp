#pragma once

// The day summary panel, shown on every device once a store day is Completed:
// the day's income and expenses, growth, a report with tabs (income and
// expense lines, purchases and investments, product rows with a sort), the
// forecast of tomorrow's special event and the next-day vote button. It only
// shows what it is given and raises NextDayRequested.
//
// Its widgets come from the template (day_summary_view_templates.hpp). Some
// are required for the steps that use them (see References); a missing
// optional one skips its step. Animations run on unscaled time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_ref.hpp"
#include "engine/core/object_template.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "core/foundation/event.hpp"
#include "features/store_day/shared/store_day_records.hpp"
#include "features/store_day/client/summary/product_sales_row_view.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client {

class DaySummaryView final : public Ui::UiView {
public:
    static constexpr float EntranceStartScale = 0.97f;
    static constexpr double EntranceSeconds = 0.3;
    static constexpr float BaseExperienceMinimumFontSize = 16.0f;
    static constexpr float BaseExperienceMaximumFontSize = 30.0f;

    struct EventIconEntry {
        std::string EventId;
        std::shared_ptr<const Engine::Sprite> Icon;
    };

    // Product id to display name, and to icon; either may answer nothing.
    using ProductNameLookup = std::function<std::optional<std::string>(const std::string& productId)>;
    using ProductIconLookup = std::function<std::shared_ptr<const Engine::Sprite>(const std::string& productId)>;

    // Set by the template. Required: the next-day button; for a report with pages the tab
    // buttons, pages (as many as tabs) and sort buttons, the details label and value texts,
    // the total experience and car orders texts, the product status text, the product row
    // template (its root carries a ProductSalesRowView) and parent, and the profit text;
    // for the growth block its service, reputation, base and bonus experience and level
    // texts; and the customers text when a report without details is reviewed.
    struct References {
        // Forecast
        Engine::TextLabel* EventForecastText = nullptr;
        Engine::TextLabel* EventForecastTitleText = nullptr;
        Engine::Image* EventIcon = nullptr;
        Engine::Image* EventCard = nullptr;
        Engine::SceneObject* EventIconPlaceholder = nullptr;
        Engine::TextLabel* EventIconPlaceholderText = nullptr;
        Engine::SceneObject* EventIconFrame = nullptr;
        std::vector<EventIconEntry> EventIcons;
        // Report
        std::vector<Engine::Button*> TabButtons;
        std::vector<Engine::SceneObject*> ReportPages;
        std::vector<Engine::Button*> SortButtons;
        std::shared_ptr<const Engine::ObjectTemplate> ProductRowTemplate;
        Engine::RectTransform* ProductRowParent = nullptr;
        Engine::TextLabel* ProductStatusText = nullptr;
        Engine::TextLabel* DetailsLabelText = nullptr;
        Engine::TextLabel* DetailsValueText = nullptr;
        Engine::TextLabel* TotalExperienceText = nullptr;
        Engine::TextLabel* CarOrdersText = nullptr;
        Engine::SceneObject* VoteRoot = nullptr;
        Engine::Button* ReviewCloseButton = nullptr;
        Engine::TextLabel* SoldCountText = nullptr;
        Engine::TextLabel* ExpenseValuesText = nullptr;
        Engine::TextLabel* ExpenseTotalText = nullptr;
        Engine::Image* ProfitPanel = nullptr;
        // Summary
        Engine::Button* NextDayButton = nullptr;
        Engine::TextLabel* NextDayButtonText = nullptr;
        Engine::TextLabel* RevenueText = nullptr;
        Engine::TextLabel* CostText = nullptr;
        Engine::TextLabel* ProfitText = nullptr;
        Engine::TextLabel* CustomersText = nullptr;
        Engine::TextLabel* CostLabelText = nullptr;
        Engine::TextLabel* ProfitLabelText = nullptr;
        Engine::TextLabel* ProfitNoteText = nullptr;
        Engine::TextLabel* DayText = nullptr;
        Engine::TextLabel* ServiceText = nullptr;
        Engine::TextLabel* ReputationText = nullptr;
        Engine::TextLabel* BaseExperienceText = nullptr;
        Engine::TextLabel* BonusExperienceText = nullptr;
        Engine::TextLabel* LevelText = nullptr;
        Engine::SceneObject* GrowthRoot = nullptr;
    };

    void SetReferences(References references) { _refs = std::move(references); }
    const References& Refs() const noexcept { return _refs; }
    // The forecast card's icons by event id (an entry with the empty id serves the day without an event); the
    // next SetEventForecast shows the card again with them.
    void SetEventIcons(std::vector<EventIconEntry> icons) {
        _refs.EventIcons = std::move(icons);
        _hasForecast = false;
    }

    // "第 N 天".
    void SetDay(std::int32_t day);
    // The live sales form: the growth block hidden, level "—", the sales-history labels.
    void SetSummary(std::string_view revenue, std::string_view cost, std::string_view profit,
                    const std::optional<std::string>& customers);
    // The settlement form: SetSummary, then the settlement's cost lines label, "经营利润" and
    // the finances as the profit note.
    void SetSettlementSummary(std::string_view revenue, std::string_view costs, std::string_view profit,
                              const std::optional<std::string>& customers, std::string_view finances);
    void SetGrowth(std::string_view service, std::string_view reputation, std::int64_t baseExperience,
                   std::int64_t bonusExperience, std::int32_t level, std::int64_t extraExperience);
    void SetProfitNegative(bool negative);
    void SetNextDayAvailable(bool available);
    void SetNextDayVote(std::int32_t votes, std::int32_t voters, bool voted, bool ready, bool pending,
                        std::int32_t countdownMilliseconds);
    // Repeated identical calls change nothing and replay nothing.
    void SetEventForecast(std::string_view text, std::string_view eventId);
    // Validates the report (raising its validation failure before touching any widget) and
    // shows it. Raises OverflowError when a sum shown does not fit.
    void PresentReport(const Shared::StoreDaySettlementDto& report, ProductNameLookup productName, bool review,
                       ProductIconLookup productIcon);

    bool IsReview() const noexcept { return _isReview; }
    std::int32_t Sort() const noexcept { return _sort; }
    std::int32_t SelectedPage() const noexcept { return _selectedPage; }
    const std::optional<Shared::StoreDaySettlementDto>& Report() const noexcept { return _report; }
    // Every row made so far, in order; rows beyond the report's products are inactive.
    std::vector<ProductSalesRowView*> ProductRows() const;
    const Engine::Tween& Entrance() const noexcept { return _entrance; }
    Foundation::Event<>& NextDayRequested() noexcept { return _nextDayRequested; }

protected:
    void OnInitialized() override;
    void OnOpened() override;
    void OnClosing() override;
    void OnDestroyed() override;

private:
    void SelectPage(std::int32_t page);
    void SetSort(std::int32_t sort);
    void RenderProductRows();
    void MarkSelected(Engine::Button* button, bool selected);
    void PlayEntrance();
    void StopEntrance();

    References _refs;
    std::map<const Engine::Button*, Engine::Vec4> _buttonColors;  // the unselected colours
    bool _hasForecast = false;
    std::string _forecastText;
    std::string _forecastEventId;
    Engine::ObjectRef<Engine::Image> _card;  // the event card, which the entrance scales
    Engine::Tween _entrance;
    std::optional<Shared::StoreDaySettlementDto> _report;
    ProductNameLookup _productName;
    ProductIconLookup _productIcon;
    std::int32_t _sort = 0;
    std::int32_t _selectedPage = -1;
    bool _isReview = false;
    std::vector<Engine::ObjectRef<ProductSalesRowView>> _rows;
    Foundation::Event<> _nextDayRequested;
};

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client
