#pragma once

// The chat panel's layout, built in code: at the bottom-left of its layer, the compact group (the open button
// with the bubble icon and the unread dot, three preview rows above it) and the expanded panel (the history,
// the input with its send button, the collapse and jump-to-latest buttons), with the keyboard layout over the
// expanded panel.

#include <memory>

#include "features/social/chat_ui/chat_panel_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

inline constexpr Engine::Vec2 ChatPanelSize{560.0f, 420.0f};
inline constexpr float ChatHistoryFontSize = 24.0f;
inline constexpr std::size_t ChatPreviewRows = 3;

// Builds the layout under `root` and hands the parts to `view`.
void BuildChatPanel(Engine::SceneObject& root, ChatPanelView& view);
// The view's template on the Hud layer.
std::shared_ptr<const Ui::UiViewTemplate> ChatPanelTemplate();

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
