/*
 * Builds the staff page's scene tree in code and hands the page component pointers to the widgets
 * it will drive. BuildEmployeeStaffPage creates the background, the tabs and a root for each tab's
 * content, then calls helper builders that return structs of pointers into the new objects. Most
 * labels start empty and get their text from the page later. Staff rows are not built up front:
 * the page gets a callback that makes one row per call. The parts are moved into the page as the
 * last step, so they must be complete by then.
 */
#include "features/staff/ui/employee_staff_page_template.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_build.hpp"

namespace Quorvane::Pellowick::Features::Employees::Client::UI {

namespace Build = Engine::UiBuild;
using Engine::Vec2;
using Shared::EmployeeRole;

namespace {

// Vertical pitch of the staff rows, not their drawn height: BuildRow takes 6 off for the image,
// which leaves a gap between neighbours.
constexpr float RowHeight = 64.0f;
constexpr Engine::Vec4 Paper{0.97f, 0.96f, 0.92f, 1.0f};
constexpr Engine::Vec4 Card{0.86f, 0.91f, 0.80f, 1.0f};
constexpr Engine::Vec4 Ink{0.13f, 0.15f, 0.16f, 1.0f};
constexpr Engine::Vec4 Accent{0.20f, 0.55f, 0.40f, 1.0f};
constexpr Engine::Vec4 Chalk{1.0f, 1.0f, 1.0f, 1.0f};

// Text left at its empty default belongs to a label that is filled in later; the rename title and
// the empty-roster line pass theirs here.
Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, float fontSize = 20.0f,
                        std::string_view text = {}) {
    auto& label = Build::Label(parent, std::move(name), text, size, position);
    label.SetFontSize(fontSize);
    label.SetColor(Ink);
    return label;
}

Engine::Button& Action(Engine::SceneObject& parent, std::string name, std::string_view text, Vec2 size, Vec2 position) {
    auto& button = Build::Button(parent, std::move(name), text, size, position);
    if (auto* graphic = button.Object().GetComponent<Engine::Image>()) {
        graphic->SetColor(Accent);
    }
    if (auto* label = button.Object().FindChild("Label")) {
        label->GetComponent<Engine::TextLabel>()->SetColor(Chalk);
        label->GetComponent<Engine::TextLabel>()->SetFontSize(18.0f);
    }
    return button;
}

// Relies on the same "Label" child name as Action. Returns null if the child or its TextLabel is
// absent, so a stored result may be null.
Engine::TextLabel* LabelOf(Engine::Button& button) {
    auto* child = button.Object().FindChild("Label");
    return child ? child->GetComponent<Engine::TextLabel>() : nullptr;
}

// The index picks the column: x is -456 + 228 * index, so index 0 sits at -456, index 2 at 0 and
// index 4 at 456. Cards are 212 wide, which leaves 16 between columns.
EmployeeCardParts BuildCard(Engine::SceneObject& parent, EmployeeRole role, int index) {
    auto& card = Build::Image(parent, "Card" + std::to_string(index), Vec2(212.0f, 300.0f),
                              Vec2(-456.0f + 228.0f * static_cast<float>(index), 40.0f));
    card.SetColor(Card);
    auto& root = card.Object();
    EmployeeCardParts parts;
    parts.Role = role;
    parts.Title = &Text(root, "Title", Vec2(190.0f, 36.0f), Vec2(0.0f, 115.0f));
    parts.Price = &Text(root, "Price", Vec2(190.0f, 30.0f), Vec2(0.0f, 70.0f));
    parts.Wage = &Text(root, "Wage", Vec2(190.0f, 30.0f), Vec2(0.0f, 35.0f));
    parts.Level = &Text(root, "Level", Vec2(190.0f, 30.0f), Vec2(0.0f, 0.0f));
    parts.Count = &Text(root, "Count", Vec2(190.0f, 30.0f), Vec2(0.0f, -35.0f));
    parts.Hire = &Action(root, "Hire", "招聘", Vec2(170.0f, 44.0f), Vec2(0.0f, -110.0f));
    parts.HireLabel = LabelOf(*parts.Hire);
    // A Picker card gets no trial button, so Trial stays null there and code that walks the cards
    // has to check it.
    if (role != EmployeeRole::Picker) {
        parts.Trial = &Action(root, "Trial", "试用", Vec2(170.0f, 36.0f), Vec2(0.0f, -70.0f));
        parts.TrialLabel = LabelOf(*parts.Trial);
    }
    return parts;
}

// Places a row by its zero-based index alone: index 0 is at y = 200, index 2 at 200 - 64 * 2 = 72.
// Indices have to be handed out in order without repeats, or rows would leave holes or cover one
// another.
EmployeeRowParts BuildRow(Engine::SceneObject& parent, std::size_t index) {
    const float y = 200.0f - RowHeight * static_cast<float>(index);
    auto& image = Build::Image(parent, "Row" + std::to_string(index), Vec2(1120.0f, RowHeight - 6.0f), Vec2(0.0f, y));
    image.SetColor(Card);
    auto& root = image.Object();
    EmployeeRowParts row;
    row.Root = &root;
    row.Name = &Text(root, "Name", Vec2(180.0f, 30.0f), Vec2(-440.0f, 0.0f));
    row.Details = &Text(root, "Details", Vec2(240.0f, 30.0f), Vec2(-230.0f, 0.0f));
    row.Status = &Text(root, "Status", Vec2(160.0f, 30.0f), Vec2(-30.0f, 0.0f));
    row.Growth = &Text(root, "Growth", Vec2(200.0f, 30.0f), Vec2(130.0f, 0.0f));
    row.Rename = &Action(root, "Rename", "改名", Vec2(70.0f, 40.0f), Vec2(265.0f, 0.0f));
    row.Pause = &Action(root, "Pause", "暂停工作", Vec2(110.0f, 40.0f), Vec2(345.0f, 0.0f));
    // The caption pointer is kept because the text follows the employee's state: a paused one
    // shows 继续工作 instead.
    row.PauseLabel = LabelOf(*row.Pause);
    row.Dismiss = &Action(root, "Dismiss", "解雇", Vec2(70.0f, 40.0f), Vec2(445.0f, 0.0f));
    row.Training = &Action(root, "Training", "培训", Vec2(70.0f, 40.0f), Vec2(525.0f, 0.0f));
    row.TrainingLabel = LabelOf(*row.Training);
    return row;
}

EmployeeTrainingParts BuildTraining(Engine::SceneObject& parent) {
    auto& panel = Build::Image(parent, "Training", Vec2(640.0f, 460.0f), Vec2(0.0f, -20.0f));
    panel.SetColor(Card);
    auto& root = panel.Object();
    EmployeeTrainingParts p;
    p.Root = &root;
    p.Title = &Text(root, "Title", Vec2(600.0f, 40.0f), Vec2(0.0f, 195.0f));
    p.CurrentHeading = &Text(root, "CurrentHeading", Vec2(280.0f, 30.0f), Vec2(-150.0f, 145.0f));
    p.Current = &Text(root, "Current", Vec2(280.0f, 150.0f), Vec2(-150.0f, 55.0f));
    p.NextHeading = &Text(root, "NextHeading", Vec2(280.0f, 30.0f), Vec2(150.0f, 145.0f));
    p.Next = &Text(root, "Next", Vec2(280.0f, 150.0f), Vec2(150.0f, 55.0f));
    p.Requirements = &Text(root, "Requirements", Vec2(600.0f, 60.0f), Vec2(0.0f, -60.0f));
    p.Price = &Text(root, "Price", Vec2(300.0f, 30.0f), Vec2(0.0f, -110.0f));
    p.Reason = &Text(root, "Reason", Vec2(600.0f, 30.0f), Vec2(0.0f, -145.0f));
    p.Train = &Action(root, "Train", "培训", Vec2(160.0f, 44.0f), Vec2(-100.0f, -195.0f));
    p.Close = &Action(root, "Close", "关闭", Vec2(160.0f, 44.0f), Vec2(100.0f, -195.0f));
    p.ExtraTraining = &Action(root, "ExtraTraining", "加训 +100经验", Vec2(200.0f, 44.0f), Vec2(0.0f, 145.0f));
    p.ExtraTrainingLabel = LabelOf(*p.ExtraTraining);
    // The cost is a child of the button, so it is shown and hidden together with it.
    p.ExtraTrainingCost = &Text(p.ExtraTraining->Object(), "Cost", Vec2(40.0f, 30.0f), Vec2(120.0f, 0.0f));
    // Stays off until RenderTraining finds that an extra-training request callback is bound.
    p.ExtraTraining->Object().SetActive(false);
    root.SetActive(false);
    return p;
}

EmployeeDismissParts BuildDismiss(Engine::SceneObject& parent) {
    auto& dialog = Build::Image(parent, "Dismiss", Vec2(480.0f, 240.0f));
    dialog.SetColor(Card);
    auto& root = dialog.Object();
    EmployeeDismissParts p;
    p.Root = &root;
    p.Question = &Text(root, "Question", Vec2(440.0f, 100.0f), Vec2(0.0f, 40.0f), 22.0f);
    p.Confirm = &Action(root, "Confirm", "解雇", Vec2(160.0f, 44.0f), Vec2(-100.0f, -70.0f));
    p.Cancel = &Action(root, "Cancel", "取消", Vec2(160.0f, 44.0f), Vec2(100.0f, -70.0f));
    root.SetActive(false);
    return p;
}

// The title is fixed, so no pointer to it is kept; the input is kept because the page fills it
// with the current name and reads the new one back.
EmployeeRenameParts BuildRename(Engine::SceneObject& parent) {
    auto& dialog = Build::Image(parent, "Rename", Vec2(480.0f, 240.0f));
    dialog.SetColor(Card);
    auto& root = dialog.Object();
    EmployeeRenameParts p;
    p.Root = &root;
    Text(root, "Title", Vec2(440.0f, 40.0f), Vec2(0.0f, 80.0f), 22.0f, "员工改名");
    p.Input = &Build::InputField(root, "Input", Vec2(400.0f, 48.0f), Vec2(0.0f, 10.0f));
    if (auto* label = p.Input->TextComponent()) {
        label->SetColor(Ink);
    }
    p.Confirm = &Action(root, "Confirm", "确定", Vec2(160.0f, 44.0f), Vec2(-100.0f, -70.0f));
    p.Cancel = &Action(root, "Cancel", "取消", Vec2(160.0f, 44.0f), Vec2(100.0f, -70.0f));
    root.SetActive(false);
    return p;
}

}  // namespace

EmployeeStaffPage& BuildEmployeeStaffPage(Engine::SceneObject& parent) {
    auto& background = Build::Image(parent, "StaffPage", Vec2(1180.0f, 700.0f));
    background.SetColor(Paper);
    auto& root = background.Object();
    EmployeeStaffPageParts parts;
    parts.HireTab = &Action(root, "HireTab", "招聘", Vec2(180.0f, 48.0f), Vec2(-100.0f, 310.0f));
    parts.StaffTab = &Action(root, "StaffTab", "在职 · 0", Vec2(180.0f, 48.0f), Vec2(100.0f, 310.0f));
    parts.StaffTabLabel = LabelOf(*parts.StaffTab);
    parts.Notice = &Text(root, "Notice", Vec2(300.0f, 30.0f), Vec2(420.0f, 310.0f));
    auto& recruitment = Build::StretchedRect(root, "Recruitment").Object();
    auto& staff = Build::StretchedRect(root, "Staff").Object();
    parts.RecruitmentRoot = &recruitment;
    parts.StaffRoot = &staff;
    // This is also the left-to-right order of the cards. The loop below counts to 5, so a role
    // added here needs that limit raised too.
    const EmployeeRole roles[] = {EmployeeRole::Cashier, EmployeeRole::Restocker, EmployeeRole::Cleaner,
                                  EmployeeRole::Security, EmployeeRole::Picker};
    for (int i = 0; i < 5; ++i) {
        parts.Cards.push_back(BuildCard(recruitment, roles[i], i));
    }
    parts.Counts = &Text(staff, "Counts", Vec2(400.0f, 30.0f), Vec2(-360.0f, 255.0f));
    // Keeps the scene object rather than the label, since the text is fixed and what changes is
    // whether it is shown.
    parts.Empty = &Text(staff, "Empty", Vec2(400.0f, 40.0f), Vec2(0.0f), 22.0f, "还没有员工，去招聘吧").Object();
    // Capturing staff by reference binds to the scene object, not to the local name, so the
    // callback outlives this function and works as long as that object does.
    parts.AddRow = [&staff](std::size_t index) { return BuildRow(staff, index); };
    // The panels hang off the page root rather than a tab root, so switching a tab's content off
    // does not take them with it.
    parts.Training = BuildTraining(root);
    parts.Dismiss = BuildDismiss(root);
    parts.Rename = BuildRename(root);
    auto& page = root.AddComponent<EmployeeStaffPage>();
    page.SetParts(std::move(parts));
    return page;
}

}  // namespace Quorvane::Pellowick::Features::Employees::Client::UI
