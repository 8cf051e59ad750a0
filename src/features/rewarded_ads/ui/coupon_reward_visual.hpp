#pragma once

// The animated prize card of one advert milestone: colours by quality, readiness and claim; a breathing glow
// while it can be claimed; a sweep of light and twinkling stars on epic and legendary cards; a bobbing prize on
// the final card; and a pop with a burst of particles the moment it is claimed. All motion runs on unscaled
// time and stops when the card is disabled.

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"

namespace Quorvane::Pellowick::Features::RewardedAds::UI {

struct CouponRewardVisualParts {
    Engine::RectTransform* Frame = nullptr;
    Engine::RectTransform* Art = nullptr;
    Engine::RectTransform* Sweep = nullptr;
    Engine::Image* Border = nullptr;
    Engine::Image* Face = nullptr;
    Engine::Image* Glow = nullptr;
    Engine::Image* Dot = nullptr;
    Engine::Image* Badge = nullptr;
    Engine::Image* StatusIcon = nullptr;
    std::shared_ptr<const Engine::Sprite> ClaimedIcon;
    std::shared_ptr<const Engine::Sprite> ReadyIcon;
    Engine::TextLabel* Rarity = nullptr;
    Engine::TextLabel* Name = nullptr;
    std::vector<Engine::Image*> Stars;
    std::vector<Engine::Image*> Particles;
    std::vector<Engine::Image*> CareerStars;
    bool FinalCard = false;
};

class CouponRewardVisual final : public Engine::Component {
public:
    void SetParts(CouponRewardVisualParts parts) { _parts = std::move(parts); }
    const CouponRewardVisualParts& Parts() const noexcept { return _parts; }

    // quality 0 to 4 (4 legendary, 2 epic); `color` is the rarity colour.
    void Present(std::int32_t quality, const std::string& rarityText, Engine::Vec4 color, bool claimed, bool ready,
                 bool animate);
    // A loop or the celebration is running.
    bool HasActiveMotion() const noexcept;
    bool Celebrating() const noexcept { return _celebration.IsActive(); }

protected:
    void OnEnable() override { _presentedSinceEnable = false; }
    void OnDisable() override;

private:
    void StopLoops();
    void StartLoops(std::int32_t quality, bool ready);
    void Celebrate(std::int32_t quality, Engine::Vec4 color);
    void Loop(Engine::Tween tween) { _loops.push_back(std::move(tween)); }

    CouponRewardVisualParts _parts;
    std::vector<Engine::Tween> _loops;
    Engine::Tween _celebration;
    Engine::Vec2 _artStart{0.0f};
    bool _artCaptured = false;
    bool _presentedSinceEnable = false;
    bool _presented = false;
    std::int32_t _quality = std::numeric_limits<std::int32_t>::min();
    bool _claimed = false;
    bool _ready = false;
};

}  // namespace Quorvane::Pellowick::Features::RewardedAds::UI
