#pragma once

// The payment panel's widgets, built in code: a stretched view with the
// status line, the exit and back buttons, the mode bar, the card terminal
// (due amount, entry, status, a twelve-key keypad sending "0" to "9", "." and
// "back", confirm) and the cash view (handed over, bill, change due, counted
// change, guidance, confirm, undo, reset). Laid out for a screen of at least
// 1280 × 720 units.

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

}  // namespace CheckoutViewTemplate

}  // namespace Quorvane::Pellowick::Features::Customers::Client
