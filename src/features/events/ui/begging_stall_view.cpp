/*
 * Shows the stall's money and its two looks. In BeggingMoneyView the stored total decides how many
 * coins lie on the pile: Synchronize and Receive set it and Refresh brings the pile in line, but
 * while coins are in flight the pile waits for the last one to land. BeggingStallView passes
 * interaction questions on to the bound callbacks and draws the parts it was given. Its sign text
 * depends on the current mode, so PresentPerformance discards the remembered sign and the next
 * PresentSign draws it again.
 */
#include "features/events/ui/begging_stall_view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/foundation/text.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/transform.hpp"
#include "engine/physics/collider.hpp"
#include "engine/ui/rect_transform.hpp"
#include "features/events/shared/begging_signs.hpp"

namespace Quorvane::Pellowick::Features::Begging::Client {

using Engine::Vec3;

void BeggingMoneyView::SetSceneReferences(Engine::Transform* pileAnchor,
                                          std::shared_ptr<const Engine::ObjectTemplate> coin,
                                          std::int32_t maximumPieces) {
    // The anchor is kept as a reference to its object, so later calls can ask whether it still
    // exists. A null anchor or coin is accepted and leaves Refresh with nothing to do.
    _pileAnchor = pileAnchor != nullptr ? &pileAnchor->Object() : nullptr;
    _coin = std::move(coin);
    // A negative maximum becomes 0, because Refresh turns the piece count into an unsigned number.
    _maximumPieces = std::max(0, maximumPieces);
}

std::int32_t BeggingMoneyView::PieceCount() const {
    if (_total <= 0) {
        return 0;
    }
    // Subtracting 1 first rounds up without an extra coin on full hundreds: 1 and 100 cents give
    // 1, 101 gives 2, 250 gives 3. The minimum is taken in 64 bits, so a huge total is cut down
    // before the cast narrows it.
    return static_cast<std::int32_t>(std::min<std::int64_t>(_maximumPieces, (_total - 1) / CentsPerPiece + 1));
}

std::int32_t BeggingMoneyView::VisiblePieces() const {
    return static_cast<std::int32_t>(std::count_if(_pile.begin(), _pile.end(), [](const auto& coin) {
        return coin.Get() != nullptr && coin.Get()->ActiveSelf();
    }));
}

void BeggingMoneyView::Refresh() {
    auto* anchorObject = _pileAnchor.Get();
    if (anchorObject == nullptr || !_coin) {
        return;
    }
    auto* anchor = &anchorObject->GetTransform();
    const auto count = static_cast<std::size_t>(PieceCount());
    // References to destroyed coins go first, because the last loop uses Get() without a null
    // check.
    std::erase_if(_pile, [](const auto& coin) { return coin.Get() == nullptr; });
    while (_pile.size() < count) {
        const auto i = _pile.size();
        auto& coin = GetEngine().Instantiate(*_coin, *anchor);
        coin.SetName("AccumulatedCash[" + std::to_string(i) + "]");
        // The place follows from the index alone: coin 2 sits at 275 degrees and 0.006 up, on an
        // ellipse of 0.055 by 0.045. The height step equals the one in PileHeight, which flying
        // coins aim for.
        const float theta = static_cast<float>(i) * 137.5f;
        const float radians = theta * std::numbers::pi_v<float> / 180.0f;
        coin.GetTransform().SetLocalPosition(
            Vec3(std::cos(radians) * 0.055f, static_cast<float>(i) * 0.003f, std::sin(radians) * 0.045f));
        coin.GetTransform().SetLocalRotation(Engine::Euler(0.0f, theta, 0.0f));
        _pile.emplace_back(coin);
    }
    // Surplus coins are switched off, not destroyed: with 5 built and a count of 3, coins 3 and 4
    // are hidden and can return without a new instance.
    for (std::size_t i = 0; i < _pile.size(); ++i) {
        _pile[i].Get()->SetActive(i < count);
    }
}

void BeggingMoneyView::Synchronize(std::int64_t total) {
    _total = std::max<std::int64_t>(0, total);
    // With coins in flight only the total is stored; the last landing calls Refresh, which reads
    // it.
    if (_flights.empty()) {
        Refresh();
    }
}

void BeggingMoneyView::Receive(Vec3 origin, std::int64_t total) {
    _total = std::max<std::int64_t>(0, total);
    // Nothing can fly in this state, so the pile takes the new total at once.
    if (!IsActiveAndEnabled() || _pileAnchor.Get() == nullptr || !_coin) {
        Refresh();
        return;
    }
    // With 5 coins already flying only one more starts, and with 6 none does. The total is stored
    // either way and shows on the pile after the last landing.
    for (std::size_t k = 0; k < FlightsPerCall && _flights.size() < MaximumFlights; ++k) {
        const Vec3 start = origin + Vec3((static_cast<float>(k) - 1.0f) * 0.08f, 0.0f, 0.0f);
        auto& coin = GetEngine().Instantiate(*_coin, start, Engine::IdentityRotation());
        coin.SetName("FlyingDonation");
        auto flight = std::make_shared<Flight>();
        flight->Coin = coin;
        const float lift = 0.6f + 0.1f * static_cast<float>(k);
        const float spin = 70.0f * static_cast<float>(k);
        // Both references are looked up on every step, since coin or pile can be destroyed during
        // the flight. The target is recomputed too, so a coin follows a pile that moves or grows.
        // The arc is zero at both ends and highest at t = 0.5, while the scale falls from 1.7 to
        // 1.
        auto place = [this, start, lift, spin, coinRef = flight->Coin](float t) {
            auto* object = coinRef.Get();
            auto* pileObject = _pileAnchor.Get();
            if (object == nullptr || pileObject == nullptr) {
                return;
            }
            auto* pile = &pileObject->GetTransform();
            const float c = std::clamp(t, 0.0f, 1.0f);
            const float arc = std::sin(std::numbers::pi_v<float> * t);
            const Vec3 up = pile->Up();
            const Vec3 target = pile->Position() + up * PileHeight();
            object->GetTransform().SetPositionAndRotation(
                start + (target - start) * c + up * arc * lift,
                pile->Rotation() * Engine::Euler(70.0f * arc, 540.0f * t + spin, 25.0f * arc));
            object->GetTransform().SetLocalScale(Vec3(1.7f - 0.7f * c));
        };
        // Poses the coin right away, because the second and third tweens wait 0.09 and 0.18
        // seconds before they start.
        place(0.0f);
        flight->Motion = GetEngine().Tweens().FromTo(0.0f, 1.0f, 0.85 + 0.08 * static_cast<double>(k), place);
        flight->Motion.SetDelay(0.09 * static_cast<double>(k)).SetEase(Engine::Ease::InOutSine).SetLink(*this);
        // The flight owns the tween and the tween holds this callback, so a shared pointer here
        // would keep the flight alive through itself. The locked copy keeps flight and tween alive
        // while the list entry is erased.
        std::weak_ptr<Flight> weak = flight;
        flight->Motion.OnComplete([this, weak] {
            const auto done = weak.lock();
            if (!done) {
                return;
            }
            if (auto* object = done->Coin.Get()) {
                object->Destroy();
            }
            std::erase(_flights, done);
            if (_flights.empty()) {
                Refresh();
            }
        });
        _flights.push_back(std::move(flight));
    }
}

void BeggingMoneyView::StopFlights() {
    // The list is emptied before any tween is killed, so code that runs during the loop finds no
    // flights in it. The pile is not refreshed here; the next Synchronize does that.
    auto flights = std::move(_flights);
    _flights.clear();
    for (auto& flight : flights) {
        flight->Motion.Kill();
        if (auto* coin = flight->Coin.Get()) {
            coin->Destroy();
        }
    }
}

void BeggingMoneyView::ClearPresentation() {
    StopFlights();
    for (auto& coin : _pile) {
        if (auto* object = coin.Get()) {
            object->Destroy();
        }
    }
    _pile.clear();
    _total = 0;
}

void BeggingStallView::SetParts(BeggingStallParts parts) {
    _parts = std::move(parts);
    // The captured positions, the shown sign and the font sizes describe the previous parts, so
    // they are taken again from the new ones.
    _positionsCaptured = false;
    _shownSign.reset();
    _initialSizes.reset();
}

void BeggingStallView::Bind(std::function<std::optional<std::string>()> action, std::function<bool()> available,
                            std::function<bool()> interact) {
    _action = std::move(action);
    _available = std::move(available);
    _interact = std::move(interact);
}

void BeggingStallView::Unbind() {
    _action = nullptr;
    _available = nullptr;
    _interact = nullptr;
    if (_parts.Money != nullptr) {
        _parts.Money->ClearPresentation();
    }
    // An unbound stall goes back to the ordinary look, with its anchors at their captured
    // positions.
    PresentPerformance(false);
}

bool BeggingStallView::CanInteract(Interaction::PlayerCarrySlot*) { return _available && _available(); }

bool BeggingStallView::TryInteract(Interaction::PlayerCarrySlot* carrySlot) {
    // Availability is asked again at the moment of use, and an unbound stall answers false.
    return CanInteract(carrySlot) && _interact && _interact();
}

std::string BeggingStallView::ActionText() const {
    if (_action) {
        // A missing callback, no value and an empty text all fall back to SitText.
        if (auto text = _action(); text && !text->empty()) {
            return *text;
        }
    }
    return std::string(SitText);
}

bool BeggingStallView::OwnsInteractionCollider(const Engine::Physics::Collider& collider) const {
    // An unset collider matches nothing, as the address of a reference is never null.
    return &collider == _parts.InteractionCollider;
}

bool BeggingStallView::IsOwnBodyCollider(const Engine::Physics::Collider& collider) const {
    return &collider == _parts.InteractionCollider;
}

Engine::Transform* BeggingStallView::PerformanceGround() const {
    // The result is null when neither part is set, so callers have to check it.
    return _parts.PerformanceGround != nullptr ? _parts.PerformanceGround : _parts.OperatorAnchor;
}

void BeggingStallView::PresentPerformance(bool performance) {
    if (_parts.OrdinaryVisual == nullptr || _parts.PerformanceVisual == nullptr) {
        return;
    }
    // Captured before the first move, while the anchors still stand in the ordinary layout. A null
    // anchor gets a zero entry so that both lists keep the same indexes.
    if (!_positionsCaptured) {
        _ordinaryPositions.clear();
        for (auto* anchor : _parts.PerformanceAnchors) {
            _ordinaryPositions.push_back(anchor != nullptr ? anchor->LocalPosition() : Vec3(0.0f));
        }
        _positionsCaptured = true;
    }
    // The visual's real state is compared as well, so a first call with false still hides a
    // performance visual that was left active.
    if (_performance == performance && _parts.PerformanceVisual->ActiveSelf() == performance) {
        return;
    }
    _performance = performance;
    _parts.OrdinaryVisual->SetActive(!performance);
    _parts.PerformanceVisual->SetActive(performance);
    for (std::size_t i = 0; i < _parts.PerformanceAnchors.size(); ++i) {
        if (auto* anchor = _parts.PerformanceAnchors[i]) {
            // Positions are computed from the captured ones, not the current ones, so repeated
            // switching doesn't add up the offset.
            anchor->SetLocalPosition(_ordinaryPositions[i] + (performance ? _parts.PerformanceOffset : Vec3(0.0f)));
        }
    }
    // The default sign reads differently in each mode, so the next PresentSign must not skip it as
    // already shown.
    _shownSign.reset();
}

std::string BeggingStallView::DisplaySignText(std::string_view text) const {
    if (_performance && text == Shared::BeggingSignText::Default) {
        return std::string(PerformanceSign);
    }
    return std::string(text);
}

void BeggingStallView::PresentSign(std::string_view text) {
    const auto display = DisplaySignText(text);
    // With unusable lines _shownSign stays as it was, so a later call tries again.
    if ((_shownSign && *_shownSign == display) || _parts.SignLines.size() != 3 ||
        std::any_of(_parts.SignLines.begin(), _parts.SignLines.end(), [](auto* line) { return line == nullptr; })) {
        return;
    }
    // The sizes are read before the first shrink. Taken later, a long sign would leave the
    // following ones small.
    if (!_initialSizes) {
        _initialSizes = std::array<float, 3>{};
        for (std::size_t i = 0; i < 3; ++i) {
            (*_initialSizes)[i] = _parts.SignLines[i]->FontSize();
        }
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Empty lines are kept: "a\n\nb" gives three entries, and an empty text gives one. Lines after
    // the third are split off but not drawn.
    while (true) {
        const auto end = display.find('\n', start);
        lines.push_back(display.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        auto* label = _parts.SignLines[i];
        const float size = (*_initialSizes)[i];
        label->SetFontSize(size);
        label->SetText(i < lines.size() ? lines[i] : std::string());
        const float width = label->Rect() != nullptr ? label->Rect()->Rect().Width : 0.0f;
        const float preferred = _measure(label->Text(), size);
        // Scales the font by the overflow: a box 200 wide with text measuring 250 at size 40 gives
        // 200 * 40 / 250 = 32. Rounding down keeps the text inside, and the size never drops below
        // 1. A width of 0 leaves the size alone.
        if (width > 0.0f && preferred > width) {
            label->SetFontSize(std::max(1.0f, std::floor(width * size / preferred)));
        }
    }
    _shownSign = display;
}

float BeggingStallView::EstimateWidth(std::string_view text, float fontSize) {
    float units = 0.0f;
    std::size_t offset = 0;
    while (offset < text.size()) {
        // DecodeNext moves offset forward, which is what ends the loop. Undecodable input counts
        // as a question mark, half a unit; "ab摊" at size 20 gives 2 units, so 40.
        const auto c = Foundation::Text::DecodeNext(text, offset).value_or(U'?');
        units += c >= 0x2E80 ? 1.0f : 0.5f;
    }
    return units * fontSize;
}

}  // namespace Quorvane::Pellowick::Features::Begging::Client
