#pragma once

// The customers' one-line feedback panel on the store's HUD: a dark strip over the bottom of the screen (above the
// prompt line) with one label, "顾客：" before each line. Hidden while empty; the customer presentation feeds it
// with every line a customer's bubble shows (its complaints and thanks, flyer and stall replies included).

#include "features/customers/scene/customer_feedback_view.hpp"
#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Session::StoreScene {

struct StoreSceneFeedback {
    static constexpr float Width = 620.0F;
    static constexpr float Height = 40.0F;
    // From the bottom of the HUD layer to the strip's lower edge.
    static constexpr float Lift = 150.0F;
    static constexpr float FontSize = 20.0F;

    // The panel on `root`'s HUD layer, empty and hidden.
    static Features::Customers::Client::CustomerFeedbackView& Build(Ui::InGameUiRoot& root);
};

}  // namespace Quorvane::Pellowick::Session::StoreScene
