#pragma once

// Where something the cashier clicks (a product on the counter, the payment
// item the customer holds out, a note or coin in the drawer) shows on the
// screen through the cashier's camera, and whether a click there reaches it:
// on the screen, not under a UI panel (the status line, a payment panel, a
// launcher) and not hidden by something nearer. Tools and window tests aim
// their clicks with it and name the target that cannot be clicked.
// Main thread only.

#include <optional>
#include <string>

#include "engine/core/math.hpp"

namespace Quorvane::Pellowick::Engine {
class SceneObject;
}

namespace Quorvane::Pellowick::Features::Customers::Client {

class CheckoutPhysicsRaycaster;

struct CheckoutScreenTarget {
    std::string Name;
    std::optional<Engine::Vec2> Point;  // pixels from the bottom-left corner; none behind the camera
    bool OnScreen = false;
    std::string Panel;     // the UI object a click there lands on instead, empty when none
    std::string Blocker;   // the nearer object a click there reaches instead, empty when none
    bool Reached = false;  // a click there lands on the target

    bool Clickable() const noexcept { return OnScreen && Panel.empty() && Reached; }
    // "<name> at (x, y)", followed by why it cannot be clicked: "behind the camera", "off the screen",
    // "under <panel>", "hidden by <object>".
    std::string Describe() const;
};

// `target` (the object holding the click collider) as the raycaster's camera shows it: its collider's centre,
// else the nearest point of its collider that a click reaches. A missing camera gives a target with no point.
CheckoutScreenTarget LocateScreenTarget(const CheckoutPhysicsRaycaster& raycaster, const Engine::SceneObject& target,
                                        std::string name);

}  // namespace Quorvane::Pellowick::Features::Customers::Client
