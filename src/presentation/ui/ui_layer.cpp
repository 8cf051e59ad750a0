/*
 * Maps each layer to a fixed name, which BuildRoot also uses for its layer objects; a value
 * outside the enum yields "Unknown".
 */
#include "presentation/ui/ui_layer.hpp"

namespace Quorvane::Pellowick::Ui {

const char* ToString(UiLayer layer) noexcept {
    switch (layer) {
        case UiLayer::Hud:
            return "Hud";
        case UiLayer::Panel:
            return "Panel";
        case UiLayer::Modal:
            return "Modal";
        case UiLayer::Toast:
            return "Toast";
        case UiLayer::GameplayControls:
            return "GameplayControls";
    }
    return "Unknown";
}

}  // namespace Quorvane::Pellowick::Ui
