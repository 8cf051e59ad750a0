/*
 * Build creates the whole widget tree under one root, collects the pointers in a References record
 * and hands that to the view, which keeps them without owning the objects. No click is bound here;
 * that happens later in the view's InitializePanel. Card placement is kept apart from
 * construction: PlaceCards is pure arithmetic and FitCards applies it. Build calls FitCards once,
 * and the view calls it again whenever its screen size changes.
 */
#include "features/checkout/cashier/checkout_view_template.hpp"

#include <algorithm>
#include <array>

#include "engine/core/scene_object.hpp"
#include "engine/core/transform.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/selectable.hpp"
#include "engine/ui/text_label.hpp"
#include "engine/ui/ui_build.hpp"
#include "features/checkout/cashier/cashier_texts.hpp"
#include "features/checkout/cashier/checkout_test_view.hpp"
#include "presentation/ui/ui_scene_builders.hpp"

namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutViewTemplate {

namespace UiBuild = Engine::UiBuild;
using Engine::Vec2;
using Engine::Vec4;

namespace {

constexpr Vec4 Paper{0.96f, 0.95f, 0.9f, 1.0f};
constexpr Vec4 Ink{0.12f, 0.17f, 0.13f, 1.0f};
constexpr Vec4 Green{0.16f, 0.45f, 0.33f, 1.0f};
constexpr Vec4 Key{0.86f, 0.88f, 0.84f, 1.0f};
constexpr Vec4 White{1.0f, 1.0f, 1.0f, 1.0f};

// Labels start empty; the view's Render fills them from the panel.
Engine::TextLabel& Text(Engine::SceneObject& parent, std::string name, Vec2 size, Vec2 position, float fontSize) {
    auto& label = UiBuild::Label(parent, std::move(name), "", size, position);
    label.SetColor(Ink);
    label.SetFontSize(fontSize);
    return label;
}

Engine::Button& Action(Engine::SceneObject& parent, std::string name, std::string_view caption, Vec2 size,
                       Vec2 position, Vec4 color, Vec4 textColor) {
    auto& button = UiBuild::Button(parent, std::move(name), caption, size, position);
    button.TargetGraphic()->SetColor(color);
    // The caption's colour is reached through the child named "Label", so this string has to match
    // the name UiBuild::Button gives that child.
    button.Object().FindChild("Label")->GetComponent<Engine::TextLabel>()->SetColor(textColor);
    return button;
}

// The size equals CardWidth by CardHeight. FitCards later sets size, anchors and position anew, so
// the position passed in lasts only until then.
Engine::SceneObject& Card(Engine::SceneObject& parent, std::string name, Vec2 position) {
    auto& image = UiBuild::Image(parent, std::move(name), Vec2(420.0f, 540.0f), position);
    image.SetColor(Paper);
    return image.Object();
}

// Anchored to the top centre of the view, its centre at `at` from there.
void TopCentre(Engine::RectTransform& rect, Vec2 at) {
    rect.SetAnchors(Vec2(0.5f, 1.0f), Vec2(0.5f, 1.0f));
    rect.SetAnchoredPosition(at);
}

}  // namespace

// Takes the tighter of the height and width limits. At 1280 x 720 the height allows (720 - 290 -
// 120) / 540 = 0.574 and the width (880 / 2 - 10) / 420 = 1.024, so the scale is 0.574. Full size
// needs at least 1260 pixels of width and 950 of height.
CardPlacement PlaceCards(float width, float height) {
    CardPlacement placement;
    const float tall = (height - CardsTopClearance - CardsBottomClearance) / CardHeight;
    const float wide = ((width - CardsCentreClearance) * 0.5f - CardsEdgeMargin) / CardWidth;
    // Never below a third: on a screen smaller than the game runs in the cards may then meet the HUD.
    placement.Scale = std::clamp(std::min(tall, wide), 1.0f / 3.0f, 1.0f);
    return placement;
}

void FitCards(Engine::SceneObject& cash, Engine::SceneObject& card, float width, float height) {
    const CardPlacement placement = PlaceCards(width, height);
    const auto place = [&](Engine::SceneObject& object, float side, float x) {
        auto* rect = object.GetComponent<Engine::RectTransform>();
        if (rect == nullptr) {
            return;
        }
        // Anchor and pivot sit in the same bottom corner, so scaling shrinks a card towards that
        // corner and its margins stay exact. At 1280 x 720 a card is drawn about 241 x 310 pixels,
        // from 120 up to 430, which leaves the 290 pixels of top clearance.
        rect->SetAnchors(Vec2(side, 0.0f), Vec2(side, 0.0f));
        rect->SetPivot(Vec2(side, 0.0f));
        rect->SetSizeDelta(Vec2(CardWidth, CardHeight));
        rect->SetAnchoredPosition(Vec2(x, placement.Bottom));
        // Scales the object instead of reducing its size, because the children are placed in
        // unscaled 420 x 540 coordinates and have to shrink along with it.
        object.GetTransform().SetLocalScale(Engine::Vec3(placement.Scale, placement.Scale, 1.0f));
    };
    place(cash, 0.0f, placement.Side);
    // Negative because x grows to the right and this card is measured from the right edge.
    place(card, 1.0f, -placement.Side);
}

CheckoutTestView& Build(Engine::SceneObject& parent, std::string name) {
    Engine::SceneObject& root = parent.CreateChild(std::move(name));
    root.AddComponent<Engine::RectTransform>();
    auto& view = root.AddComponent<CheckoutTestView>();
    Ui::UiSceneBuilders::PrepareView(root, view);

    CheckoutTestView::References refs;
    // All visible parts hang below this one object, so the view can hide the entire panel by
    // switching the frame off.
    Engine::SceneObject& frame = UiBuild::StretchedRect(root, "Frame").Object();
    refs.Frame = &frame;

    // The status line and its two buttons in a column 380 wide at the top centre, 96 pixels down: clear of the
    // HUD that stays up at the counter (the status panel at the left, the buttons at the right, the guidance and
    // phone lines above) down to 1024 pixels wide.
    auto& statusBack = UiBuild::Image(frame, "StatusLine", Vec2(380.0f, 56.0f));
    TopCentre(*statusBack.Rect(), Vec2(0.0f, -124.0f));
    statusBack.SetColor(Paper);
    statusBack.SetRaycastTarget(false);
    refs.ProgressText = &Text(statusBack.Object(), "Text", Vec2(364.0f, 52.0f), Vec2(0.0f), 24.0f);
    refs.StatusBar = &statusBack.Object();
    refs.ExitButton = &Action(frame, "Exit", CashierTexts::ExitButton, Vec2(180.0f, 56.0f), Vec2(0.0f),
                              Vec4(0.65f, 0.2f, 0.13f, 1.0f), White);
    // Exit spans -10 to 170 and Back -170 to -30 around the centre line: a 20 pixel gap, and
    // together a centred row 340 wide inside the 380 column. Changing one width means moving both
    // centres.
    TopCentre(*refs.ExitButton->Object().GetComponent<Engine::RectTransform>(), Vec2(80.0f, -188.0f));
    refs.BackButton = &Action(frame, "Back", CashierTexts::BackButton, Vec2(140.0f, 56.0f), Vec2(0.0f), Key, Ink);
    TopCentre(*refs.BackButton->Object().GetComponent<Engine::RectTransform>(), Vec2(-100.0f, -188.0f));

    // The mode bar at the bottom centre, under the tips' band.
    auto& modeRect = UiBuild::Rect(frame, "ModeBar", Vec2(460.0f, 80.0f));
    modeRect.SetAnchors(Vec2(0.5f, 0.0f), Vec2(0.5f, 0.0f));
    modeRect.SetAnchoredPosition(Vec2(0.0f, 60.0f));
    Engine::SceneObject& modeBar = modeRect.Object();
    refs.ModeBar = &modeBar;
    // At 115 either side of the centre, two buttons 200 wide leave 30 between them and fill 430 of
    // the bar's 460.
    refs.CardModeButton = &Action(modeBar, "CardMode", CashierTexts::CardModeButton, Vec2(200.0f, 64.0f),
                                  Vec2(-115.0f, 0.0f), Green, White);
    refs.CashModeButton = &Action(modeBar, "CashMode", CashierTexts::CashModeButton, Vec2(200.0f, 64.0f),
                                  Vec2(115.0f, 0.0f), Green, White);

    Engine::SceneObject& card = Card(frame, "CardPanel", Vec2(360.0f, -20.0f));
    refs.CardPanel = &card;
    refs.CardDueText = &Text(card, "Due", Vec2(380.0f, 44.0f), Vec2(0.0f, 230.0f), 24.0f);
    refs.CardInputText = &Text(card, "Input", Vec2(380.0f, 60.0f), Vec2(0.0f, 172.0f), 34.0f);
    refs.CardStatusText = &Text(card, "Status", Vec2(380.0f, 40.0f), Vec2(0.0f, 120.0f), 22.0f);
    // The order is the layout: three keys to a row, from the top left. These strings are also the
    // values sent to the panel.
    static constexpr std::array<const char*, 12> keys = {"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", "back"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // "back" has index 11, so column 2 and row 3: x = 120 and y = 55 - 216 = -161. Its lower
        // edge at -192 stays just above the confirm button, whose top is at -200.
        const float x = -120.0f + 120.0f * static_cast<float>(i % 3);
        const float y = 55.0f - 72.0f * static_cast<float>(i / 3);
        // Only the caption is replaced; the value sent remains "back".
        const std::string_view caption = keys[i] == std::string_view("back") ? CashierTexts::KeypadBack : keys[i];
        refs.CardKeyButtons.push_back(
            &Action(card, std::string("Key ") + keys[i], caption, Vec2(108.0f, 62.0f), Vec2(x, y), Key, Ink));
        // Appended in the same pass as the button, which keeps both lists aligned by index as
        // InitializePanel requires.
        refs.CardKeyValues.emplace_back(keys[i]);
    }
    refs.CardConfirmButton = &Action(card, "Confirm", CashierTexts::ConfirmButton, Vec2(360.0f, 60.0f),
                                     Vec2(0.0f, -230.0f), Green, White);

    Engine::SceneObject& cash = Card(frame, "CashPanel", Vec2(-360.0f, -20.0f));
    refs.CashPanel = &cash;
    refs.CashGivenText = &Text(cash, "Given", Vec2(380.0f, 44.0f), Vec2(0.0f, 220.0f), 24.0f);
    refs.CashBillText = &Text(cash, "Bill", Vec2(380.0f, 44.0f), Vec2(0.0f, 172.0f), 24.0f);
    refs.CashDueText = &Text(cash, "Due", Vec2(380.0f, 44.0f), Vec2(0.0f, 124.0f), 24.0f);
    refs.CashCurrentText = &Text(cash, "Counted", Vec2(380.0f, 44.0f), Vec2(0.0f, 60.0f), 28.0f);
    refs.CashStatusText = &Text(cash, "Status", Vec2(400.0f, 80.0f), Vec2(0.0f, -10.0f), 20.0f);
    refs.CashConfirmButton = &Action(cash, "Confirm", CashierTexts::ConfirmButton, Vec2(360.0f, 60.0f),
                                     Vec2(0.0f, -150.0f), Green, White);
    // Undo covers -180 to -10 and Reset 10 to 180, so the pair lines up with the 360 wide confirm
    // button above.
    refs.CashUndoButton = &Action(cash, "Undo", CashierTexts::UndoButton, Vec2(170.0f, 56.0f), Vec2(-95.0f, -225.0f),
                                  Key, Ink);
    refs.CashResetButton = &Action(cash, "Reset", CashierTexts::ResetButton, Vec2(170.0f, 56.0f),
                                   Vec2(95.0f, -225.0f), Key, Ink);

    // A starting size only: Configure fits the cards to the real screen straight away.
    FitCards(cash, card, 1280.0f, 720.0f);
    // `refs` is moved from here, so nothing may read it afterwards.
    view.Configure(std::move(refs));
    return view;
}

}  // namespace Quorvane::Pellowick::Features::Customers::Client::CheckoutViewTemplate
