/*
 * Builds the object trees for the day summary panel and for one product row, then hands each view
 * pointers to the parts it fills or switches later. Both functions return templates, so the
 * building code sits in lambdas that run when a root object is supplied. Text that depends on the
 * report starts empty and is kept in a References struct, while fixed captions are created without
 * keeping a pointer. The panel's struct also carries the row template, so the view can create rows
 * itself. Each builder calls SetReferences last, when the struct is complete.
 */
#include "features/store_day/client/summary/day_summary_view_templates.hpp"

#include <string>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/scroll_rect.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/store_day/client/summary/day_summary_view.hpp"
#include "features/store_day/client/summary/product_sales_row_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::StoreDay::Client::DaySummaryViewTemplates {

namespace UiBuild = Engine::UiBuild;
using Engine::Vec2;

namespace {

// The label stays part of the scene under the parent; the caller gets a plain pointer to it and
// does not own it.
Engine::TextLabel* Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position) {
    return &UiBuild::Label(parent, std::move(name), "", size, position);
}

// Finds the caption by the child name "Label", so the button must have such a child with a
// TextLabel on it.
Engine::TextLabel* ButtonLabel(Engine::Button& button) {
    return button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>();
}

}  // namespace

// The lambda captures nothing, so the template can build any number of independent rows. Child
// names matter as well as pointers: the tests look up "Name", "Sources", "Expand" and others by
// name.
std::shared_ptr<const Engine::ObjectTemplate> ProductRow() {
    return std::make_shared<const Engine::ObjectTemplate>("ProductSalesRow", [](Engine::SceneObject& root) {
        auto& rect = root.AddComponent<Engine::RectTransform>();
        // Starts at the collapsed height because the Sources text below starts hidden; the two
        // have to agree. The 880 width fits inside the 900 wide scroll view of the product page.
        rect.SetSizeDelta(Vec2(880.0f, ProductSalesRowView::CollapsedHeight));
        auto& background = UiBuild::Image(root, "Background", Vec2(0.0f));
        background.Rect()->Stretch();
        // The background spans the whole row, so it is taken out of pointer hits.
        background.SetRaycastTarget(false);
        auto& view = root.AddComponent<ProductSalesRowView>();
        ProductSalesRowView::References refs;
        // Offsets are from the row's centre, with the edges at -440 and 440. The icon covers -432
        // to -368 and the name, 220 wide at -240, covers -350 to -130, so widening one column
        // means moving its neighbours.
        refs.Icon = &UiBuild::Image(root, "Icon", Vec2(64.0f), Vec2(-400.0f, 0.0f));
        refs.Name = Text(root, "Name", Vec2(220.0f, 40.0f), Vec2(-240.0f, 10.0f));
        refs.Quantity = Text(root, "Quantity", Vec2(100.0f, 40.0f), Vec2(-70.0f, 10.0f));
        refs.Revenue = Text(root, "Revenue", Vec2(140.0f, 40.0f), Vec2(60.0f, 10.0f));
        refs.Cost = Text(root, "Cost", Vec2(140.0f, 40.0f), Vec2(200.0f, 10.0f));
        refs.Profit = Text(root, "Profit", Vec2(140.0f, 40.0f), Vec2(340.0f, 10.0f));
        // Centred at 400 and 80 wide, the button ends at 440, exactly on the row's right edge.
        refs.Expand = &UiBuild::Button(root, "Expand", "明细", Vec2(80.0f, 40.0f), Vec2(400.0f, -24.0f));
        refs.Sources = Text(root, "Sources", Vec2(840.0f, 100.0f), Vec2(0.0f, -60.0f));
        refs.Sources->Object().SetActive(false);
        // This is the root's own rect, whose height is 86 when collapsed and 188 when expanded.
        refs.Layout = &rect;
        view.SetReferences(refs);
    });
}

// Unlike ProductRow, the lambda receives a view that already exists, so it only adds children and
// fills in references.
std::shared_ptr<const Ui::UiViewTemplate> DaySummary() {
    return Ui::UiViewTemplate::Create<DaySummaryView>(
        "DaySummary", Ui::UiLayer::Panel, [](Engine::SceneObject& root, DaySummaryView& view) {
            Ui::UiSceneBuilders::PrepareView(root, view);
            // Gameplay input is held back while the view is open and released again when it
            // closes.
            view.SetBlocksGameplayInput(true);
            auto& backdrop = UiBuild::Image(root, "Backdrop", Vec2(0.0f));
            backdrop.Rect()->Stretch();
            backdrop.SetColor(Engine::Vec4(0.0f, 0.0f, 0.0f, 0.6f));
            // Keeps the object rather than the image, because the blocks below are parented to it.
            // Their positions count from the centre of this 1600 by 900 area, so x runs from -800
            // to 800 and y from -450 to 450.
            auto& panel = UiBuild::Image(root, "Panel", Vec2(1600.0f, 900.0f)).Object();

            DaySummaryView::References refs;
            refs.DayText = Text(panel, "Day", Vec2(300.0f, 60.0f), Vec2(0.0f, 410.0f));

            // The summary block on the left.
            auto& summary = UiBuild::Rect(panel, "Summary", Vec2(560.0f, 520.0f), Vec2(-500.0f, 100.0f)).Object();
            UiBuild::Label(summary, "RevenueLabel", "营业收入", Vec2(200.0f, 40.0f), Vec2(-150.0f, 220.0f));
            refs.RevenueText = Text(summary, "Revenue", Vec2(260.0f, 40.0f), Vec2(120.0f, 220.0f));
            // The caption is a reference too, not a fixed label as for revenue, so the view
            // supplies both sides. Captions and amounts share y and height to stay level with each
            // other.
            refs.CostLabelText = Text(summary, "CostLabel", Vec2(200.0f, 220.0f), Vec2(-150.0f, 60.0f));
            refs.CostText = Text(summary, "Cost", Vec2(260.0f, 220.0f), Vec2(120.0f, 60.0f));
            refs.ProfitLabelText = Text(summary, "ProfitLabel", Vec2(200.0f, 40.0f), Vec2(-150.0f, -100.0f));
            refs.ProfitText = Text(summary, "Profit", Vec2(260.0f, 40.0f), Vec2(120.0f, -100.0f));
            refs.ProfitNoteText = Text(summary, "ProfitNote", Vec2(520.0f, 60.0f), Vec2(0.0f, -160.0f));
            UiBuild::Label(summary, "CustomersLabel", "顾客", Vec2(200.0f, 40.0f), Vec2(-150.0f, -220.0f));
            refs.CustomersText = Text(summary, "Customers", Vec2(260.0f, 40.0f), Vec2(120.0f, -220.0f));

            auto& growth = UiBuild::Rect(panel, "Growth", Vec2(560.0f, 200.0f), Vec2(-500.0f, -280.0f)).Object();
            refs.GrowthRoot = &growth;
            refs.ServiceText = Text(growth, "Service", Vec2(120.0f, 40.0f), Vec2(-200.0f, 40.0f));
            refs.ReputationText = Text(growth, "Reputation", Vec2(120.0f, 40.0f), Vec2(-60.0f, 40.0f));
            refs.BaseExperienceText = Text(growth, "BaseExperience", Vec2(140.0f, 60.0f), Vec2(80.0f, 40.0f));
            refs.BonusExperienceText = Text(growth, "BonusExperience", Vec2(120.0f, 40.0f), Vec2(220.0f, 40.0f));
            refs.LevelText = Text(growth, "Level", Vec2(200.0f, 60.0f), Vec2(0.0f, -50.0f));
            // Each figure's name above it.
            UiBuild::Label(growth, "ServiceLabel", "服务评分", Vec2(120.0f, 32.0f), Vec2(-200.0f, 84.0f));
            UiBuild::Label(growth, "ReputationLabel", "口碑", Vec2(120.0f, 32.0f), Vec2(-60.0f, 84.0f));
            UiBuild::Label(growth, "BaseExperienceLabel", "基础经验", Vec2(140.0f, 32.0f), Vec2(80.0f, 84.0f));
            UiBuild::Label(growth, "BonusExperienceLabel", "奖励经验", Vec2(120.0f, 32.0f), Vec2(220.0f, 84.0f));

            // Tomorrow's forecast.
            auto& card = UiBuild::Image(panel, "EventCard", Vec2(560.0f, 140.0f), Vec2(500.0f, 330.0f));
            // The image itself is kept because its colour differs between a day with a forecast
            // and one without.
            refs.EventCard = &card;
            refs.EventForecastTitleText = Text(card.Object(), "Title", Vec2(380.0f, 40.0f), Vec2(60.0f, 30.0f));
            refs.EventForecastText = Text(card.Object(), "Forecast", Vec2(380.0f, 60.0f), Vec2(60.0f, -30.0f));
            auto& frame = UiBuild::Image(card.Object(), "IconFrame", Vec2(100.0f), Vec2(-210.0f, 0.0f));
            refs.EventIconFrame = &frame.Object();
            // Icon and placeholder occupy the same 88 unit square, 6 units inside the frame on
            // each side. The view shows one or the other, depending on whether it has a sprite for
            // the event.
            refs.EventIcon = &UiBuild::Image(frame.Object(), "Icon", Vec2(88.0f));
            auto& placeholder = UiBuild::Rect(frame.Object(), "Placeholder", Vec2(88.0f));
            refs.EventIconPlaceholder = &placeholder.Object();
            refs.EventIconPlaceholderText = Text(placeholder.Object(), "Text", Vec2(88.0f), Vec2(0.0f));

            // The report.
            auto& report = UiBuild::Rect(panel, "Report", Vec2(940.0f, 620.0f), Vec2(250.0f, -60.0f)).Object();
            const char* tabs[] = {"概览", "收支明细", "商品销售"};
            // The index ties everything together: button i opens page i, and the blocks below fill
            // pages 0, 1 and 2 in that order. Buttons are 200 wide at a step of 220, giving
            // centres -300, -80 and 140 with gaps of 20. The pages lie on top of each other, so
            // one is active at a time.
            for (int i = 0; i < 3; ++i) {
                refs.TabButtons.push_back(&UiBuild::Button(report, std::string("Tab ") + std::to_string(i), tabs[i],
                                                           Vec2(200.0f, 56.0f), Vec2(-300.0f + 220.0f * i, 280.0f)));
                refs.ReportPages.push_back(&UiBuild::Rect(report, std::string("Page ") + std::to_string(i),
                                                          Vec2(920.0f, 520.0f), Vec2(0.0f, -30.0f))
                                                .Object());
            }
            auto& overview = *refs.ReportPages[0];
            refs.SoldCountText = Text(overview, "SoldCount", Vec2(400.0f, 40.0f), Vec2(0.0f, 220.0f));
            // Five fixed lines that must keep the order of the amounts written to ExpenseValues
            // beside them. The last caption covers two losses, so 0.10 of change and 0.20 of stock
            // appear there as 0.30.
            UiBuild::Label(overview, "ExpenseLabels", "已售成本\n租金\n电费\n员工工资\n找零与货物损失",
                           Vec2(300.0f, 220.0f), Vec2(-200.0f, 40.0f));
            refs.ExpenseValuesText = Text(overview, "ExpenseValues", Vec2(300.0f, 220.0f), Vec2(200.0f, 40.0f));
            refs.ExpenseTotalText = Text(overview, "ExpenseTotal", Vec2(300.0f, 40.0f), Vec2(200.0f, -100.0f));
            UiBuild::Label(overview, "ExpenseTotalLabel", "支出合计", Vec2(300.0f, 40.0f), Vec2(-200.0f, -100.0f));
            refs.ProfitPanel = &UiBuild::Image(overview, "ProfitPanel", Vec2(880.0f, 100.0f), Vec2(0.0f, -200.0f));

            auto& details = *refs.ReportPages[1];
            auto& detailsScroll = UiBuild::ScrollView(details, "Scroll", Vec2(900.0f, 400.0f), Vec2(0.0f, 40.0f));
            // The content is 1000 tall in a 400 tall viewport, hence the scrolling. Captions and
            // values are two texts filling one half each, so line n of one belongs to line n of
            // the other.
            auto& lines = UiBuild::Rect(detailsScroll.Content()->Object(), "Lines", Vec2(880.0f, 1000.0f)).Object();
            refs.DetailsLabelText = Text(lines, "Labels", Vec2(440.0f, 1000.0f), Vec2(-220.0f, 0.0f));
            refs.DetailsValueText = Text(lines, "Values", Vec2(440.0f, 1000.0f), Vec2(220.0f, 0.0f));
            // Parented to the page instead of the scrolled lines, so these totals stay in place
            // while the list moves.
            refs.TotalExperienceText = Text(details, "TotalExperience", Vec2(300.0f, 40.0f), Vec2(-220.0f, -220.0f));
            refs.CarOrdersText = Text(details, "CarOrders", Vec2(300.0f, 40.0f), Vec2(220.0f, -220.0f));
            UiBuild::Label(details, "TotalExperienceLabel", "本日经验", Vec2(300.0f, 32.0f), Vec2(-220.0f, -186.0f));
            UiBuild::Label(details, "CarOrdersLabel", "汽车订单", Vec2(300.0f, 32.0f), Vec2(220.0f, -186.0f));

            auto& products = *refs.ReportPages[2];
            // The position is the sort number the view works with: 0, 1, 2. Reordering the
            // captions alone would put the wrong name on a sort.
            const char* sorts[] = {"毛利", "数量", "销售额"};
            for (int i = 0; i < 3; ++i) {
                refs.SortButtons.push_back(&UiBuild::Button(products, std::string("Sort ") + std::to_string(i),
                                                            sorts[i], Vec2(160.0f, 48.0f),
                                                            Vec2(-200.0f + 180.0f * i, 230.0f)));
            }
            refs.ProductStatusText = Text(products, "Status", Vec2(600.0f, 40.0f), Vec2(0.0f, 180.0f));
            // The rows' column names, over the columns of ProductRow.
            const struct {
                const char* Name;
                const char* Text;
                float X;
                float Width;
            } columns[] = {{"NameHeader", "商品", -240.0f, 220.0f},   {"QuantityHeader", "数量", -70.0f, 100.0f},
                           {"RevenueHeader", "销售额", 60.0f, 140.0f}, {"CostHeader", "成本", 200.0f, 140.0f},
                           {"ProfitHeader", "毛利", 340.0f, 140.0f}};
            // Each x and width copies the matching text in ProductRow, for example 60 and 140 for
            // revenue; change both places together. The headers sit outside the scroll view and do
            // not move with the rows.
            for (const auto& column : columns) {
                UiBuild::Label(products, column.Name, column.Text, Vec2(column.Width, 28.0f), Vec2(column.X, 132.0f));
            }
            auto& rows = UiBuild::ScrollView(products, "Rows", Vec2(900.0f, 372.0f), Vec2(0.0f, -70.0f));
            // Rows go under the scrolled content, not under the scroll view itself, or they would
            // not move with it.
            refs.ProductRowParent = rows.Content();
            refs.ProductRowTemplate = ProductRow();

            // The vote and the review close button.
            auto& vote = UiBuild::Rect(panel, "Vote", Vec2(560.0f, 100.0f), Vec2(500.0f, -390.0f)).Object();
            refs.VoteRoot = &vote;
            // The caption stays empty here because it depends on the vote count and the countdown.
            refs.NextDayButton = &UiBuild::Button(vote, "NextDay", "", Vec2(420.0f, 80.0f));
            refs.NextDayButtonText = ButtonLabel(*refs.NextDayButton);
            // A child of the panel and not of the vote block, since a review hides the vote block
            // and has to keep this button visible.
            refs.ReviewCloseButton =
                &UiBuild::Button(panel, "ReviewClose", "关闭", Vec2(200.0f, 64.0f), Vec2(680.0f, 400.0f));
            // Hidden by default; presenting a report for review turns it on.
            refs.ReviewCloseButton->Object().SetActive(false);

            // The struct is moved from here, so nothing after this call may use refs.
            view.SetReferences(std::move(refs));
        });
}

}  // namespace Quorvane::Pellowick::Features::StoreDay::Client::DaySummaryViewTemplates
