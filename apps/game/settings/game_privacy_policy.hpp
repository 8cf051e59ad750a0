#pragma once

// The settings panel's 隐私政策 on the desktop: the policy's text shown on the panel's UI root (a tip held long
// enough to read). Nothing outside the game is opened or run for it.

#include <functional>
#include <string_view>

#include "presentation/ui/in_game_ui_root.hpp"

namespace Quorvane::Pellowick::Apps::Game {

// What the game keeps and sends, as the player reads it.
inline constexpr std::string_view GamePrivacyPolicyText =
    "隐私政策：存档与设置保存在本机；登录后，店铺与个人进度的云端副本、排行榜成绩和游戏数据统计发送给游戏平台。"
    "不收集其他个人信息。";

// The settings presenter's privacy action over `root` (not owned; null: the action shows nothing).
std::function<void()> GamePrivacyPolicyAction(Ui::InGameUiRoot* root);

}  // namespace Quorvane::Pellowick::Apps::Game
