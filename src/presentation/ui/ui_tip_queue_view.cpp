/*
 * Shows short tips in a fixed pool of rows and queues the rest. Enqueue adds to _pending and calls
 * Pump, which shows tips through ShowNext, spaced by the _admission timer. A row's tween sequence
 * ends in Retire, which frees the row, closes the gap and pumps again. _active holds the pool
 * indices of shown rows, oldest first, and a row's Generation changes whenever it is shown or
 * released, so late callbacks can be recognised. The pool is filled in OnInitialized; until then
 * Enqueue refuses every tip.
 */
#include "presentation/ui/ui_tip_queue_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Ui {

namespace {

// Keeps array access in range: a kind of 7 or -1 is treated as 0.
std::size_t KindIndex(UiTipKind kind) {
    const auto value = static_cast<std::int32_t>(kind);
    return value >= 0 && value <= 3 ? static_cast<std::size_t>(value) : 0;
}

}  // namespace

// UiTipRowStyle

void UiTipRowStyle::SetParts(Engine::Image* background, Engine::Graphic* accent, Engine::Image* icon) {
    _background = background;
    _accent = accent;
    _icon = icon;
}

// Takes effect at the next Present; a row already shown keeps its colour.
void UiTipRowStyle::SetAccentColor(UiTipKind kind, Engine::Vec4 color) { _accentColors[KindIndex(kind)] = color; }

void UiTipRowStyle::SetIcon(UiTipKind kind, std::shared_ptr<const Engine::Sprite> icon) {
    _icons[KindIndex(kind)] = std::move(icon);
}

Engine::Vec4 UiTipRowStyle::DefaultAccentColor(UiTipKind kind) {
    switch (KindIndex(kind)) {
        case 1:
            return Engine::Rgba8(120, 222, 162);
        case 2:
            return Engine::Rgba8(255, 208, 109);
        case 3:
            return Engine::Rgba8(255, 137, 137);
        default:
            return Engine::Rgba8(237, 241, 239);
    }
}

Engine::Vec4 UiTipRowStyle::BackgroundColor(UiTipKind kind) {
    switch (KindIndex(kind)) {
        case 1:
            return Engine::Rgba8(28, 48, 40, 246);
        case 2:
            return Engine::Rgba8(51, 43, 29, 246);
        case 3:
            return Engine::Rgba8(52, 32, 35, 246);
        default:
            return Engine::Rgba8(32, 40, 43, 246);
    }
}

void UiTipRowStyle::Present(UiTipKind kind) {
    const std::size_t index = KindIndex(kind);
    _kind = static_cast<UiTipKind>(index);
    // Each part is optional, and a missing one is skipped.
    if (Engine::Graphic* accent = _accent.Get()) {
        accent->SetColor(_accentColors[index]);
    }
    if (Engine::Image* icon = _icon.Get()) {
        icon->SetColor(_accentColors[index]);
        icon->SetSprite(_icons[index]);
    }
    if (Engine::Image* background = _background.Get()) {
        background->SetColor(BackgroundColor(_kind));
    }
}

// UiTipQueueView

std::int32_t UiTipQueueView::Capacity() const noexcept { return std::clamp(_capacity, 1, 64); }

// Real time, in line with the unscaled tweens, so tips age and move even when game time is paused.
double UiTipQueueView::Now() const { return GetEngine().Time().RealtimeSinceStartup(); }

void UiTipQueueView::OnInitialized() {
    Engine::RectTransform* content = _content.Get();
    if (content == nullptr || !_rowTemplate) {
        throw Foundation::InvalidOperationError("Tip queue requires a content root and row template.");
    }
    const std::int32_t rows = std::clamp(_maxVisible, 1, 6);
    for (std::int32_t i = 0; i < rows; ++i) {
        Engine::SceneObject& object = GetEngine().Instantiate(*_rowTemplate, content->GetTransform(), false);
        object.SetName("TipRow" + std::to_string(i + 1));
        Row row;
        row.Label = object.GetComponentInChildren<Engine::TextLabel>(true);
        row.RichLabel = object.GetComponentInChildren<Engine::RichTextLabel>(true);
        row.Group = object.GetComponent<Engine::CanvasGroup>();
        row.Style = object.GetComponent<UiTipRowStyle>();
        row.Rect = object.GetComponent<Engine::RectTransform>();
        // One kind of label is enough; ShowNext prefers the rich one when both exist.
        if (!row.Group || !row.Rect || (!row.Label && !row.RichLabel)) {
            throw Foundation::InvalidOperationError("Each tip row needs its own CanvasGroup and a text label.");
        }
        if (i == 0) {
            // The first row's authored position becomes the slot of the newest tip for the whole
            // pool.
            _origin = row.Rect->AnchoredPosition();
        }
        row.Group->SetInteractable(false);
        row.Group->SetBlocksRaycasts(false);
        object.SetActive(false);
        _pool.push_back(std::move(row));
    }
}

void UiTipQueueView::DropExpired() {
    const double now = Now();
    const double limit = std::max(static_cast<double>(_maxQueueAgeSeconds), 0.1);
    // Tips are appended with the current time, so the front is the oldest and the loop can stop at
    // the first one young enough.
    while (!_pending.empty() && now - _pending.front().EnqueuedAt >= limit) {
        _pending.pop_front();
    }
}

bool UiTipQueueView::Enqueue(std::string_view text, UiTipKind kind, float displaySeconds) {
    DropExpired();
    if (_pool.empty() || Foundation::Text::IsNullOrWhiteSpace(text)) {
        return false;
    }
    const bool open = IsOpen() && IsActiveAndEnabled();
    const bool everyRowBusy = !AnyRowFree();
    // Queued and visible tips count together. With a capacity of 3, a closed view holding 3 queued
    // tips refuses a fourth, but an open view with every row busy takes it, because Pump then
    // frees the oldest row.
    if (!(open && everyRowBusy) && PendingCount() + VisibleCount() >= Capacity()) {
        return false;
    }
    // Zero, negative, infinite and NaN durations fall back to the default.
    const float hold = std::isfinite(displaySeconds) && displaySeconds > 0.0f ? displaySeconds : _displaySeconds;
    _pending.push_back({std::string(text), kind, hold, Now()});
    Pump();
    return true;
}

void UiTipQueueView::Pump() {
    DropExpired();
    // While the view is closed or disabled, tips stay queued and keep ageing.
    if (!IsOpen() || !IsActiveAndEnabled()) {
        return;
    }
    // A timer that was running when the pump began gives way when every row is
    // busy (a new tip is always taken); the timer this pump starts is waited for.
    bool shown = false;
    while (!_pending.empty()) {
        if (_admission.IsActive()) {
            if (AnyRowFree() || shown) {
                return;  // the timer pumps again when it fires
            }
            _admission.Kill();
        }
        _admission = {};
        if (!AnyRowFree()) {
            // New rows are appended to _active, so the front is the one shown longest.
            ReleaseRow(_active.front());
        }
        ShowNext();
        shown = true;
    }
}

void UiTipQueueView::ShowNext() {
    std::size_t index = 0;
    // Picks the lowest pool index not in use.
    while (index < _pool.size() && std::find(_active.begin(), _active.end(), index) != _active.end()) {
        ++index;
    }
    if (index >= _pool.size() || _pending.empty()) {
        return;
    }
    Row& row = _pool[index];
    const Tip tip = std::move(_pending.front());
    _pending.pop_front();
    if (UiTipRowStyle* style = row.Style.Get()) {
        style->Present(tip.Kind);
    }
    if (Engine::RichTextLabel* rich = row.RichLabel.Get()) {
        rich->SetText(tip.Text);
    } else if (Engine::TextLabel* label = row.Label.Get()) {
        label->SetText(tip.Text);
    }
    row.Rect->Object().SetActive(true);
    row.Group->SetAlpha(0.0f);
    row.Rect->SetAnchoredPosition(_origin + Engine::Vec2(0.0f, _entryOffset));
    // Added before Reflow so the new row is counted: it slides from its entry offset to the origin
    // while older rows move on by one slot.
    _active.push_back(index);
    Reflow();

    auto& tweens = GetEngine().Tweens();
    Engine::ObjectRef<Engine::CanvasGroup> group(row.Group);
    // The tween callbacks hold an ObjectRef, so they do nothing once the group is gone.
    auto fade = [&tweens, group](float to, double seconds) {
        return tweens.To(std::function<float()>([group] { return group ? group->Alpha() : 0.0f; }),
                         std::function<void(float)>([group](float alpha) {
                             if (group) {
                                 group->SetAlpha(alpha);
                             }
                         }),
                         to, seconds);
    };
    const std::uint64_t generation = ++row.Generation;
    Engine::ObjectRef<UiTipQueueView> self(this);
    auto lifetime = tweens.CreateSequence();
    // The hold starts only after the slide has ended: with a fade-in of 0.1 and a move of 0.25,
    // the first interval is 0.15. A fade longer than the move makes it 0, and the hold is at least
    // 0.1.
    lifetime.Append(fade(1.0f, _fadeInSeconds))
        .AppendInterval(std::max(0.0, static_cast<double>(_moveSeconds) - _fadeInSeconds))
        .AppendInterval(std::max(0.1, static_cast<double>(tip.Duration)))
        .Append(fade(0.0f, _fadeOutSeconds));
    lifetime.SetUnscaled(true).OnComplete([self, index, generation] {
        if (UiTipQueueView* view = self.Get()) {
            view->Retire(index, generation);
        }
    });
    row.Lifetime = lifetime;

    _admission = tweens.DelayedCall(
        _entryInterval,
        [self] {
            if (UiTipQueueView* view = self.Get()) {
                // Cleared before pumping, since a timer still seen as active would make Pump
                // return without showing anything.
                view->_admission = {};
                view->Pump();
            }
        },
        true);
}

void UiTipQueueView::Reflow() {
    auto& tweens = GetEngine().Tweens();
    const std::size_t count = _active.size();
    for (std::size_t i = 0; i < count; ++i) {
        Row& row = _pool[_active[i]];
        // The old slide is stopped first, or two tweens would write the same position.
        auto slide = std::exchange(row.Move, {});
        slide.Kill();
        Engine::ObjectRef<Engine::RectTransform> rect(row.Rect);
        // The newest row gets the origin. With an origin of 160, a spacing of 60 and three rows,
        // the targets are 280, 220 and 160.
        const float targetY = _origin.y + _rowSpacing * static_cast<float>(count - 1 - i);
        row.Move = tweens
                       .To(std::function<float()>([rect] { return rect ? rect->AnchoredPosition().y : 0.0f; }),
                           std::function<void(float)>([rect](float y) {
                               if (rect) {
                                   rect->SetAnchoredPosition(Engine::Vec2(rect->AnchoredPosition().x, y));
                               }
                           }),
                           targetY, _moveSeconds)
                       .SetEase(Engine::Ease::OutCubic)
                       .SetUnscaled(true);
    }
}

void UiTipQueueView::ReleaseRow(std::size_t index) {
    Row& row = _pool[index];
    // Raised before the kill, so a completion callback from the old sequence no longer matches.
    // The remaining rows are not moved here; callers reach Reflow themselves.
    ++row.Generation;
    auto lifetime = std::exchange(row.Lifetime, {});
    lifetime.Kill();
    auto move = std::exchange(row.Move, {});
    move.Kill();
    std::erase(_active, index);
    if (row.Rect) {
        row.Rect->Object().SetActive(false);
    }
}

void UiTipQueueView::Retire(std::size_t index, std::uint64_t generation) {
    // A callback made at generation 5 is ignored once a release has raised it to 6, even if the
    // row has since been reused at 7.
    if (index >= _pool.size() || _pool[index].Generation != generation) {
        return;
    }
    // The sequence is just completing, so its handle is dropped and ReleaseRow does not kill it
    // from within its own callback.
    _pool[index].Lifetime = {};
    ReleaseRow(index);
    Reflow();
    Pump();
}

void UiTipQueueView::Clear() {
    auto admission = std::exchange(_admission, {});
    admission.Kill();
    // Goes over the whole pool, not just _active, so every row ends hidden, without tweens and
    // with a new generation. The pool itself stays ready for new tips.
    for (std::size_t index = 0; index < _pool.size(); ++index) {
        Row& row = _pool[index];
        ++row.Generation;
        auto lifetime = std::exchange(row.Lifetime, {});
        lifetime.Kill();
        auto move = std::exchange(row.Move, {});
        move.Kill();
        if (row.Rect) {
            row.Rect->Object().SetActive(false);
        }
    }
    _pending.clear();
    _active.clear();
}

std::vector<std::string> UiTipQueueView::VisibleTexts() const {
    std::vector<std::string> texts;
    // Oldest first; a row that is fading out is still included until it retires.
    for (std::size_t index : _active) {
        const Row& row = _pool[index];
        if (Engine::RichTextLabel* rich = row.RichLabel.Get()) {
            texts.push_back(rich->Text());
        } else if (Engine::TextLabel* label = row.Label.Get()) {
            texts.push_back(label->Text());
        }
    }
    return texts;
}

bool UiTipQueueView::Holds(std::string_view text) const {
    // Exact match against queued tips, then shown ones. Enqueue does not call this, so avoiding
    // duplicates is up to the caller.
    for (const Tip& tip : _pending) {
        if (tip.Text == text) {
            return true;
        }
    }
    const auto shown = VisibleTexts();
    return std::find(shown.begin(), shown.end(), text) != shown.end();
}

std::vector<Engine::RectTransform*> UiTipQueueView::VisibleRows() const {
    std::vector<Engine::RectTransform*> rows;
    for (std::size_t index : _active) {
        // An entry is null if its row's rect no longer exists.
        rows.push_back(_pool[index].Rect.Get());
    }
    return rows;
}

}  // namespace Quorvane::Pellowick::Ui
