#pragma once

// A checkout counter built in code, with everything the counter presentation
// and the cashier mode need: the counter body (a static collider whose top
// is the product area at 0.9 m), the authoring with its placement areas,
// points and camera poses, the cash register with its drawer, poses and
// notes and coins, the bag's park and pour points, the receipt screen, the
// device screen holding the payment panel, the rig that installs the cashier
// mode, and the presentation. The counter faces +Z: customers stand on the
// +Z side, the cashier on the -Z side.

#include <memory>
#include <string>

#include "engine/core/math.hpp"
#include "features/checkout/scene/checkout_presentation_catalog.hpp"

namespace Quorvane::Pellowick::Engine {
class ObjectTemplate;
class SceneObject;
}  // namespace Quorvane::Pellowick::Engine

namespace Quorvane::Pellowick::Features::Customers::Client {

namespace CheckoutStationTemplate {

inline constexpr float CounterHeight = 0.9f;
// The flat lit colours of the counter body, the cash drawer, its notes and its coins.
inline constexpr Engine::Vec4 CounterColor{0.62f, 0.42f, 0.26f, 1.0f};
inline constexpr Engine::Vec4 DrawerColor{0.25f, 0.26f, 0.3f, 1.0f};
inline constexpr Engine::Vec4 NoteColor{0.45f, 0.7f, 0.45f, 1.0f};
inline constexpr Engine::Vec4 CoinColor{0.85f, 0.72f, 0.3f, 1.0f};
// The notes a customer pays with: lighter than the drawer's, so that they show in the evening's light too.
inline constexpr Engine::Vec4 PaymentNoteColor{0.6f, 0.84f, 0.56f, 1.0f};
inline constexpr float DenominationValues[] = {100.0f, 50.0f, 20.0f, 10.0f, 5.0f, 1.0f, 0.5f, 0.1f};

// How far a payment item's click box reaches beyond the item on every side (metres).
inline constexpr float PaymentClickPadding = 0.012f;
// Where a payment item sits in the right hand of our figures as they hold it out: 12 cm ahead of the wrist and
// 4 cm above it, its face (+Z) turned to the cashier and tilted back 24 degrees towards the cashier's eye.
inline constexpr Engine::Vec3 PaymentGripPosition{0.0f, -0.12f, 0.04f};
inline constexpr Engine::Vec3 PaymentGripEuler{66.0f, 0.0f, 0.0f};

// Card (with its chip), cash (a fold of notes) and the phone (its screen showing a payment code) as slabs facing
// +Z with click boxes, held by our figures' grip; a tip font and the coin icon. `shown` false (a program with no
// display): no tip icon, so no tips, and no picture drawn (nor the UI font read for it).
std::shared_ptr<const CheckoutPresentationCatalog> DefaultCatalog(bool shown = true);
// Builds the counter on `root` (the station root).
void Build(Engine::SceneObject& root, std::shared_ptr<const CheckoutPresentationCatalog> catalog);
std::shared_ptr<const Engine::ObjectTemplate> Create(std::string name = "CheckoutStation",
                                                     std::shared_ptr<const CheckoutPresentationCatalog> catalog = {});

}  // namespace CheckoutStationTemplate

}  // namespace Quorvane::Pellowick::Features::Customers::Client
