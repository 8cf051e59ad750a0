#pragma once

// The five layers of the in-game UI, drawn in this order back to front as the
// scene arranges their roots. Panel and Modal are exclusive: one open view at a
// time, the others kept on a back stack.

#include <cstdint>

namespace Quorvane::Pellowick::Ui {

enum class UiLayer : std::int32_t { Hud = 0, Panel = 1, Modal = 2, Toast = 3, GameplayControls = 4 };

inline constexpr int UiLayerCount = 5;

constexpr bool IsExclusive(UiLayer layer) noexcept { return layer == UiLayer::Panel || layer == UiLayer::Modal; }

constexpr bool IsDefined(UiLayer layer) noexcept {
    return static_cast<std::int32_t>(layer) >= 0 && static_cast<std::int32_t>(layer) < UiLayerCount;
}

const char* ToString(UiLayer layer) noexcept;

}  // namespace Quorvane::Pellowick::Ui
