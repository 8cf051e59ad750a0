#include "settings/game_privacy_policy.hpp"

#include <cstdio>

#include "presentation/ui/ui_tip_queue_view.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

constexpr float PolicySeconds = 12.0F;

}  // namespace

std::function<void()> GamePrivacyPolicyAction(Ui::InGameUiRoot* root) {
    return [root] {
        if (root == nullptr || !root->IsInitialized()) return;
        Ui::UiTipQueueView* tips = nullptr;
        if (root->TryGet(tips)) {
            if (tips->Holds(GamePrivacyPolicyText)) return;  // pressed again while it shows
            if (!tips->Enqueue(GamePrivacyPolicyText, Ui::UiTipKind::Normal, PolicySeconds)) return;
        } else if (!root->Notify(GamePrivacyPolicyText)) {  // the first tip of the root opens its queue
            return;
        }
        std::printf("pellowick-game: the privacy policy is shown\n");
        std::fflush(stdout);
    };
}

}  // namespace Quorvane::Pellowick::Apps::Game
