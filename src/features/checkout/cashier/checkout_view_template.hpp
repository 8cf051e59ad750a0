#pragma once

// The payment panel's widgets, built in code: a stretched view with the
// status line, the exit and back buttons, the mode bar, the card terminal
// (due amount, entry, status, a twelve-key keypad sending "0" to "9", "." and
// "back", confirm) and the cash view (handed over, bill, change due, counted
// change, guidance, confirm, undo, reset). Laid out for screens from 1024 × 720
// pixels up; the view fits the two cards to its screen (FitCards).

#include <string>

namespace Quorvane::Pellowick::Engine {
class SceneObject;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutTestView;

namespace CheckoutViewTemplate {

inline constexpr const char* ViewName = "CheckoutTestView";

// A new child of `parent` (which needs a RectTransform) holding the configured view.
CheckoutTestView& Build(Engine::SceneObject& parent, std::string name = ViewName);

// The payment cards' unscaled size.
inline constexpr float CardWidth = 420.0f;
inline constexpr float CardHeight = 540.0f;
// How much of a screen's height the HUD that stays up at the counter keeps: the top corners (the status panel
// at its tallest, the buttons' column at the right) and, at the bottom, the mode bar and the chat button.
inline constexpr float CardsTopClearance = 290.0f;
inline constexpr float CardsBottomClearance = 120.0f;
// The space kept free at the screen's sides and, between the cards, for the customer and the counter.
inline constexpr float CardsEdgeMargin = 10.0f;
inline constexpr float CardsCentreClearance = 400.0f;

// Where the cards stand on a screen of `width` x `height` pixels: the cash card's lower left corner and the card
// terminal's lower right corner `Bottom` pixels up and `Side` pixels in from their edges, both scaled by `Scale`
// (at most 1) so they fit between the HUD's clearances and leave the centre free.
struct CardPlacement {
    float Scale = 1.0f;
    float Bottom = CardsBottomClearance;
    float Side = CardsEdgeMargin;
};
CardPlacement PlaceCards(float width, float height);
// Anchors and scales the cash card `cash` and the card terminal `card` as PlaceCards says.
void FitCards(Engine::SceneObject& cash, Engine::SceneObject& card, float width, float height);

}  // namespace CheckoutViewTemplate

}  // namespace Quorvane::Pellowick::Features::Customers::Client
