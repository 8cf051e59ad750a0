#pragma once

// The heads-up panel of a car order: a status line, the countdown with a draining bar, the reward, the packing
// progress and, for the player who carries the carton, the order's lines with their packed counts. It also owns
// the layer and the template of the shelf guidance markers. The curbside presentation opens, closes and redraws
// it every frame (Present). Its animations run on unscaled time, tied to the view's object; closing, disabling
// or destroying the view cancels them.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "features/curbside/shared/curbside_records.hpp"
#include "features/inventory/shared/product_catalog.hpp"
#include "presentation/ui/ui_view.hpp"
#include "presentation/ui/ui_view_catalog.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {

struct CurbsideHudParts {
    Engine::TextLabel* Status = nullptr;
    Engine::TextLabel* Timer = nullptr;
    Engine::TextLabel* Reward = nullptr;
    Engine::SceneObject* Details = nullptr;
    Engine::RectTransform* Card = nullptr;
    std::vector<Engine::Image*> Icons;
    std::vector<Engine::TextLabel*> Lines;  // one per row; the number of rows
    std::vector<Engine::TextLabel*> Counts;
    Engine::TextLabel* Progress = nullptr;
    Engine::Image* TimeFill = nullptr;
    Engine::Image* TimerBackground = nullptr;
    Engine::RectTransform* Badge = nullptr;
    Engine::RectTransform* MarkerLayer = nullptr;
    std::shared_ptr<const Engine::ObjectTemplate> MarkerPrefab;  // an image
};

class CurbsideHudView final : public Ui::UiView {
public:
    static constexpr Engine::Vec4 Green{0.16f, 0.39f, 0.29f, 1.0f};
    static constexpr Engine::Vec4 Urgent{0.78f, 0.24f, 0.13f, 1.0f};
    static constexpr Engine::Vec4 Ink{0.18f, 0.23f, 0.21f, 1.0f};
    static constexpr Engine::Vec4 UrgentBackground{1.0f, 0.87f, 0.8f, 1.0f};
    static constexpr Engine::Vec4 CalmBackground{0.87f, 0.93f, 0.88f, 1.0f};
    static constexpr std::int32_t UrgentSeconds = 31;  // a waiting car's countdown below this is urgent
    // The card hangs from the screen's top-right corner by its own: this far left and down, under the store HUD's
    // button column there (经营, 优惠券, 设置 and the room players' launcher reach 210 pixels down), its right edge
    // in line with theirs. It grows downwards with the order's lines, at most 310 pixels tall.
    static constexpr Engine::Vec2 CardCorner{-10.0f, -220.0f};

    CurbsideHudView() = default;

    void SetParts(CurbsideHudParts parts);

    // Redraws the panel for the order.
    void Present(const Shared::CurbsideState& state, std::int32_t remainingMilliseconds, bool own, bool showGuidance,
                 std::string_view carrierName, Inventory::Shared::ProductCatalog* products, bool closing);
    Engine::RectTransform* MarkerLayer() const noexcept { return _parts.MarkerLayer; }
    const std::shared_ptr<const Engine::ObjectTemplate>& MarkerPrefab() const noexcept { return _parts.MarkerPrefab; }
    void CancelMotion();

    // What the last Present decided.
    std::int32_t AttentionMode() const noexcept { return _attentionMode; }
    bool IsUrgent() const noexcept { return _urgent; }
    bool RowPulsing(std::size_t row) const;
    // "mm:ss" of the remaining time, rounded up to whole seconds.
    static std::string Countdown(std::int32_t remainingMilliseconds);
    // "¥" and the reward ("0.##").
    static std::string RewardText(std::int64_t cents);

protected:
    void OnClosing() override { CancelMotion(); }
    void OnDisable() override { CancelMotion(); }
    void OnDestroyed() override { CancelMotion(); }

private:
    void StartAttention(std::int32_t mode);

    CurbsideHudParts _parts;
    Engine::Tween _entrance;
    Engine::Tween _attention;
    std::vector<Engine::Tween> _rowMotion;
    std::vector<std::int32_t> _packed;
    std::int64_t _serial = -1;
    std::int32_t _attentionMode = -1;
    bool _wasComplete = false;
    bool _wasOwn = false;
    bool _urgent = false;
};

// The panel's template: a card with status, countdown and bar, reward, progress, three product rows and the
// marker layer with its marker template. Object names match the parts.
std::shared_ptr<const Ui::UiViewTemplate> CurbsideHudTemplate();
// Every fixed text the panel can show, for the font atlas.
const std::vector<std::string>& CurbsideHudTexts();

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
