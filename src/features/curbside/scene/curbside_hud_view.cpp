/*
 * Turns the order state into the card's texts, colours, height and motion. Present does this in
 * one pass and remembers the serial, packed counts, ownership and completion it saw, so one-off
 * pulses play only for a change between two calls. Each part is tested for null before use, so a
 * layout may leave some out. The card, each row count and the attention loop have their own tween
 * handle, and the old tween is killed before a new one takes it over.
 */
#include "features/curbside/scene/curbside_hud_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"

namespace Quorvane::Pellowick::Features::Curbside::Client {
namespace {

using Shared::CurbsidePhase;

void SetScale(Engine::Component* component, float scale) {
    if (component != nullptr) {
        component->GetTransform().SetLocalScale(Engine::Vec3(scale));
    }
}

}  // namespace

void CurbsideHudView::SetParts(CurbsideHudParts parts) { _parts = std::move(parts); }

// Rounds up, so 00:00 appears only once no time is left: 1 ms shows 00:01 and 61001 ms shows
// 01:02. Widening to 64 bits keeps the added 999 from overflowing, and negative times show as
// 00:00.
std::string CurbsideHudView::Countdown(std::int32_t remainingMilliseconds) {
    const std::int64_t seconds = std::max<std::int64_t>(0, (std::int64_t{remainingMilliseconds} + 999) / 1000);
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string CurbsideHudView::RewardText(std::int64_t cents) {
    const bool negative = cents < 0;
    // Negating in unsigned arithmetic also works for the smallest int64, whose positive value does
    // not fit the signed type.
    const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(cents) + 1u : static_cast<std::uint64_t>(cents);
    std::string text = std::string(negative ? "¥-" : "¥") + std::to_string(magnitude / 100u);
    const auto rest = static_cast<int>(magnitude % 100u);
    // Drops trailing zeros: 1200 gives ¥12, 1250 gives ¥12.5, 1205 gives ¥12.05 and -5 gives
    // ¥-0.05.
    if (rest != 0) {
        text += '.';
        text += static_cast<char>('0' + rest / 10);
        if (rest % 10 != 0) {
            text += static_cast<char>('0' + rest % 10);
        }
    }
    return text;
}

bool CurbsideHudView::RowPulsing(std::size_t row) const { return row < _rowMotion.size() && _rowMotion[row].IsActive(); }

// Compares the new state with what the last call stored, so the stored values are overwritten only
// after the tests that read them.
void CurbsideHudView::Present(const Shared::CurbsideState& state, std::int32_t remainingMilliseconds, bool own,
                              bool showGuidance, std::string_view carrierName,
                              Inventory::Shared::ProductCatalog* products, bool closing) {
    const auto rows = _parts.Lines.size();
    if (_packed.size() != rows) {
        // -1 means that no count has been seen yet, which keeps a row from pulsing on its first
        // display.
        _packed.assign(rows, -1);
        _rowMotion.assign(rows, Engine::Tween{});
    }
    const bool newOrder = state.Serial != _serial;
    if (newOrder) {
        CancelMotion();
        _serial = state.Serial;
        std::fill(_packed.begin(), _packed.end(), -1);
        // Taking over the current values stops an order that is already complete when first seen
        // from playing the completion pulse.
        _wasOwn = own;
        _wasComplete = state.Complete();
    }
    const bool waiting = state.Phase == CurbsidePhase::Waiting;
    const bool claimed = state.BoxIssued;
    const bool complete = state.Complete();
    const bool carried = !state.Carrier.empty() || !state.EmployeeCarrier.empty();
    const bool active = IsActiveAndEnabled();

    std::string status;
    if (!claimed) {
        status = "前往汽车接单";
    } else if (own) {
        status = complete ? "已集齐 · 返回汽车交货" : "拣货中";
    } else if (carried) {
        status = std::string(carrierName) + " · 拣货中";
    } else {
        status = "纸箱等待接手";
    }
    // Closing replaces the normal status altogether. Otherwise a pending departure overrides
    // whatever was chosen above.
    if (closing) {
        status = state.AwaitingDeparture ? "驶离后结算"
                 : claimed               ? (own && complete ? "返回汽车交货后结算" : "完成订单后结算")
                                         : "已打烊 · 即将驶离";
    } else if (state.AwaitingDeparture) {
        status = "汽车正在驶离";
    }
    if (_parts.Status != nullptr) {
        _parts.Status->SetText(status);
    }

    const std::int64_t seconds = std::max<std::int64_t>(0, (std::int64_t{remainingMilliseconds} + 999) / 1000);
    // Uses the same rounded-up seconds as Countdown, so the colour changes exactly when the shown
    // number drops below the limit.
    _urgent = waiting && seconds < UrgentSeconds;
    const auto tone = _urgent ? Urgent : Green;
    if (_parts.Timer != nullptr) {
        _parts.Timer->SetText(Countdown(remainingMilliseconds));
        _parts.Timer->SetColor(tone);
    }
    if (_parts.TimeFill != nullptr) {
        _parts.TimeFill->SetColor(tone);
        // 45000 of 180000 ms gives 0.25. A duration below 1 would divide by zero or turn the sign,
        // so it shows an empty bar.
        const float fill =
            state.DurationMilliseconds < 1
                ? 0.0f
                : std::clamp(static_cast<float>(remainingMilliseconds) / static_cast<float>(state.DurationMilliseconds),
                             0.0f, 1.0f);
        if (auto* rect = _parts.TimeFill->Rect()) {
            rect->SetAnchorMax(Engine::Vec2(fill, 1.0f));
        }
    }
    if (_parts.TimerBackground != nullptr) {
        _parts.TimerBackground->SetColor(_urgent ? UrgentBackground : CalmBackground);
    }

    const bool details = waiting && own && showGuidance;
    if (_parts.Details != nullptr) {
        _parts.Details->SetActive(details);
    }
    if (_parts.Card != nullptr) {
        // 48 for each order line: two lines give 262 and three give 310. Without details only the
        // top block of 158 remains.
        const float height = details ? static_cast<float>(state.Lines.size()) * 48.0f + 166.0f : 158.0f;
        _parts.Card->SetSizeDelta(Engine::Vec2(_parts.Card->SizeDelta().x, height));
    }
    if (_parts.Reward != nullptr) {
        _parts.Reward->SetText(RewardText(state.RewardCents));
    }

    std::int64_t required = 0;
    std::int64_t packed = 0;
    for (std::size_t i = 0; i < rows; ++i) {
        auto* name = _parts.Lines[i];
        const bool used = i < state.Lines.size();
        if (name != nullptr && name->Object().Parent() != nullptr) {
            name->Object().Parent()->SetActive(used);
        }
        if (!used) {
            continue;
        }
        const auto& line = state.Lines[i];
        std::shared_ptr<const Inventory::Shared::ProductDefinition> product;
        const bool known = products != nullptr && products->TryGet(line.ProductId, product) && product;
        if (i < _parts.Icons.size() && _parts.Icons[i] != nullptr) {
            auto* icon = _parts.Icons[i];
            icon->SetSprite(known ? product->Icon() : nullptr);
            // Hidden when there is no sprite, since an image without one would show as a plain
            // box.
            icon->Object().SetActive(icon->Sprite() != nullptr);
        }
        const auto color = line.Packed >= line.Required ? Green : Ink;
        if (name != nullptr) {
            // Falls back to the product id when the catalog lacks the product or its name is
            // empty.
            name->SetText(known && !product->DisplayName().empty() ? product->DisplayName() : line.ProductId);
            name->SetColor(color);
        }
        auto* count = i < _parts.Counts.size() ? _parts.Counts[i] : nullptr;
        if (count != nullptr) {
            count->SetText(std::to_string(line.Packed) + " / " + std::to_string(line.Required));
            count->SetColor(color);
            // Pulses only when the count rises, and only if the order was this player's in the
            // last call too, so taking over a part-filled box stays still.
            if (details && _wasOwn && _packed[i] >= 0 && _packed[i] < line.Packed && active) {
                // Killing first lets the old tween's OnKill reset the scale before the new one
                // starts.
                _rowMotion[i].Kill();
                SetScale(count, 1.0f);
                Engine::Transform* transform = &count->GetTransform();
                _rowMotion[i] = GetEngine()
                                    .Tweens()
                                    .FromTo(0.0f, 1.0f, 0.35,
                                            [transform](float t) {
                                                // One full sine wave that fades out: the scale is
                                                // 1.12 at t = 0.25, 0.96 at t = 0.75 and back to 1
                                                // at the end.
                                                const float punch = 0.16f * std::sin(t * 6.2831853f) * (1.0f - t);
                                                transform->SetLocalScale(Engine::Vec3(1.0f + punch));
                                            })
                                    .SetUnscaled()
                                    .SetLink(count->Object())
                                    .OnKill([transform] { transform->SetLocalScale(Engine::Vec3(1.0f)); });
            }
        }
        // Stored even when no pulse could play, so a rise that happened while the details were
        // hidden is not replayed later.
        _packed[i] = line.Packed;
        required += line.Required;
        packed += line.Packed;
    }
    if (_parts.Progress != nullptr) {
        _parts.Progress->SetText(state.AwaitingDeparture ? std::string("驶离中")
                                 : claimed ? std::to_string(packed) + " / " + std::to_string(required) + " 件"
                                           : std::string("等待接单"));
    }

    auto* card = _parts.Card;
    // A new order grows from 0.94 to full size. CancelMotion has already ended any earlier card
    // tween above.
    if (newOrder && waiting && active && card != nullptr) {
        card->GetTransform().SetLocalScale(Engine::Vec3(0.94f));
        _entrance = GetEngine()
                        .Tweens()
                        .LocalScale(card->GetTransform(), Engine::Vec3(1.0f), 0.42)
                        .SetEase(Engine::Ease::OutBack)
                        .SetUnscaled();
    }
    // Plays once, on the call where this player's order turns complete. The entrance must be
    // killed first because both tweens drive the card's scale.
    if (!newOrder && own && !_wasComplete && complete && waiting && active && card != nullptr) {
        _entrance.Kill();
        card->GetTransform().SetLocalScale(Engine::Vec3(1.0f));
        Engine::Transform* transform = &card->GetTransform();
        _entrance = GetEngine()
                        .Tweens()
                        .FromTo(0.0f, 1.0f, 0.45,
                                [transform](float t) {
                                    const float punch = 0.035f * std::sin(t * 6.2831853f) * (1.0f - t);
                                    transform->SetLocalScale(Engine::Vec3(1.0f + punch));
                                })
                        .SetUnscaled()
                        .SetLink(card->Object());
    }

    // The first match wins: 3 for little time left, 2 for an own order ready to hand over, 1 for
    // an order nobody has claimed, 0 for no motion. An urgent order that is also complete thus
    // gets 3.
    std::int32_t mode = 0;
    if (waiting && _urgent) {
        mode = 3;
    } else if (waiting && own && complete) {
        mode = 2;
    } else if (waiting && !own && !closing && !claimed) {
        mode = 1;
    }
    // Restarting only on a change lets the endless loop run on; otherwise each call would throw it
    // back to its start. While the view is inactive the old mode is kept, so the loop starts once
    // it is active again.
    if (active && mode != _attentionMode) {
        StartAttention(mode);
    }
    _wasOwn = own;
    _wasComplete = complete;
}

void CurbsideHudView::StartAttention(std::int32_t mode) {
    _attention.Kill();
    // A killed loop can leave its target partly scaled, so both possible targets go back to 1
    // before the next starts.
    SetScale(_parts.Badge, 1.0f);
    SetScale(_parts.Timer, 1.0f);
    _attentionMode = mode;
    if (mode == 0) {
        return;
    }
    // Mode 3 pulses the timer, modes 1 and 2 the badge.
    Engine::Component* target = mode == 3 ? static_cast<Engine::Component*>(_parts.Timer) : _parts.Badge;
    if (target == nullptr) {
        return;
    }
    const float scale = mode == 3 ? 1.07f : 1.09f;
    const double duration = mode == 3 ? 0.55 : 0.85;
    _attention = GetEngine()
                     .Tweens()
                     .LocalScale(target->GetTransform(), Engine::Vec3(scale), duration)
                     .SetEase(Engine::Ease::InOutSine)
                     .SetLoops(-1, Engine::LoopType::Yoyo)
                     .SetUnscaled();
}

void CurbsideHudView::CancelMotion() {
    _entrance.Kill();
    _entrance = {};
    _attention.Kill();
    _attention = {};
    // No real mode is -1, so the next active Present starts the attention loop again even if the
    // mode is the same as before.
    _attentionMode = -1;
    SetScale(_parts.Card, 1.0f);
    SetScale(_parts.Badge, 1.0f);
    SetScale(_parts.Timer, 1.0f);
    // The handles and count labels are separate lists, so the index is checked against the labels
    // too.
    for (std::size_t i = 0; i < _rowMotion.size(); ++i) {
        _rowMotion[i].Kill();
        _rowMotion[i] = {};
        if (i < _parts.Counts.size()) {
            SetScale(_parts.Counts[i], 1.0f);
        }
    }
}

}  // namespace Quorvane::Pellowick::Features::Curbside::Client
