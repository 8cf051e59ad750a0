#pragma once

// The stack of tips on screen. Tips wait in a queue (at most Capacity waiting
// plus visible, unless every row of the open view is busy, and dropped once
// older than MaxQueueAgeSeconds); an open view shows them in a pool of rows:
// a new row fades in below the others, which slide up by RowSpacing, holds,
// fades out and makes room. Entries are at least EntryInterval apart while
// rows are free; with every row busy the next tip pushes the oldest row out.
// All of it runs on real time, so tips move while the game's time scale is 0.
//
// Rows are built from RowTemplate under Content when the view initialises; each
// needs its own canvas group and a basic or rich-text label, and may carry a
// UiTipRowStyle. The anchored position the template gives a row is the origin,
// where the newest row rests.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object_template.hpp"
#include "engine/core/tween.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/image.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/text_label.hpp"
#include "presentation/ui/ui_tips.hpp"
#include "presentation/ui/ui_view.hpp"

namespace Quorvane::Pellowick::Ui {

// Colours a row for its tip's kind: the accent and icon in the kind's
// (configurable) colour, the icon's picture, and the kind's fixed background.
class UiTipRowStyle : public Engine::Component {
public:
    UiTipRowStyle() = default;

    void SetParts(Engine::Image* background, Engine::Graphic* accent, Engine::Image* icon);
    void SetAccentColor(UiTipKind kind, Engine::Vec4 color);
    void SetIcon(UiTipKind kind, std::shared_ptr<const Engine::Sprite> icon);

    UiTipKind Kind() const noexcept { return _kind; }
    // A kind outside the enumeration is presented as Normal.
    void Present(UiTipKind kind);

    static Engine::Vec4 DefaultAccentColor(UiTipKind kind);
    static Engine::Vec4 BackgroundColor(UiTipKind kind);

private:
    Engine::ObjectRef<Engine::Image> _background;
    Engine::ObjectRef<Engine::Graphic> _accent;
    Engine::ObjectRef<Engine::Image> _icon;
    Engine::Vec4 _accentColors[4] = {DefaultAccentColor(UiTipKind::Normal), DefaultAccentColor(UiTipKind::Success),
                                     DefaultAccentColor(UiTipKind::Warning), DefaultAccentColor(UiTipKind::Error)};
    std::shared_ptr<const Engine::Sprite> _icons[4];
    UiTipKind _kind = UiTipKind::Normal;
};

class UiTipQueueView final : public UiView {
public:
    struct Tip {
        std::string Text;
        UiTipKind Kind = UiTipKind::Normal;
        float Duration = 0.0f;    // hold time in seconds
        double EnqueuedAt = 0.0;  // real time since start-up
    };

    UiTipQueueView() = default;

    // Template
    void SetContent(Engine::RectTransform* content) noexcept { _content = content; }
    void SetRowTemplate(std::shared_ptr<const Engine::ObjectTemplate> rowTemplate) {
        _rowTemplate = std::move(rowTemplate);
    }
    void SetMaxVisible(std::int32_t rows) noexcept { _maxVisible = rows; }
    void SetRowSpacing(float spacing) noexcept { _rowSpacing = spacing; }
    void SetDisplaySeconds(float seconds) noexcept { _displaySeconds = seconds; }
    void SetEntryInterval(float seconds) noexcept { _entryInterval = seconds; }
    void SetFadeSeconds(float fadeIn, float fadeOut) noexcept {
        _fadeInSeconds = fadeIn;
        _fadeOutSeconds = fadeOut;
    }
    void SetMoveSeconds(float seconds) noexcept { _moveSeconds = seconds; }
    void SetEntryOffset(float offset) noexcept { _entryOffset = offset; }
    void SetCapacity(std::int32_t capacity) noexcept { _capacity = capacity; }
    void SetMaxQueueAgeSeconds(float seconds) noexcept { _maxQueueAgeSeconds = seconds; }

    // False before initialisation, for blank text and when full. A display time
    // that is not above 0 (or not a number) means DisplaySeconds.
    bool Enqueue(std::string_view text, UiTipKind kind, float displaySeconds);
    bool Enqueue(std::string_view text, float displaySeconds) {
        return Enqueue(text, UiTipKind::Normal, displaySeconds);
    }
    // Drops every tip, visible and waiting.
    void Clear();

    std::int32_t PendingCount() const noexcept { return static_cast<std::int32_t>(_pending.size()); }
    std::int32_t VisibleCount() const noexcept { return static_cast<std::int32_t>(_active.size()); }
    std::int32_t RowCount() const noexcept { return static_cast<std::int32_t>(_pool.size()); }
    // The texts of the visible rows, oldest first.
    std::vector<std::string> VisibleTexts() const;
    // Whether `text` is on a visible row or waits for one.
    bool Holds(std::string_view text) const;
    Engine::Vec2 Origin() const noexcept { return _origin; }
    // The visible rows, oldest first.
    std::vector<Engine::RectTransform*> VisibleRows() const;

protected:
    void OnInitialized() override;
    void OnOpened() override { Pump(); }
    void OnClosing() override { Clear(); }
    void OnDestroyed() override { Clear(); }
    void OnDisable() override { Clear(); }

private:
    struct Row {
        Engine::ObjectRef<UiTipRowStyle> Style;
        Engine::ObjectRef<Engine::TextLabel> Label;
        Engine::ObjectRef<Engine::RichTextLabel> RichLabel;
        Engine::ObjectRef<Engine::CanvasGroup> Group;
        Engine::ObjectRef<Engine::RectTransform> Rect;
        Engine::Tween Lifetime;
        Engine::Tween Move;
        std::uint64_t Generation = 0;
    };

    std::int32_t Capacity() const noexcept;
    double Now() const;
    void DropExpired();
    bool AnyRowFree() const noexcept { return _active.size() < _pool.size(); }
    void Pump();
    void ShowNext();
    void Reflow();
    void ReleaseRow(std::size_t index);
    void Retire(std::size_t index, std::uint64_t generation);

    Engine::ObjectRef<Engine::RectTransform> _content;
    std::shared_ptr<const Engine::ObjectTemplate> _rowTemplate;
    std::int32_t _maxVisible = 3;
    float _rowSpacing = 64.0f;
    float _displaySeconds = 3.0f;
    float _entryInterval = 0.35f;
    float _fadeInSeconds = 0.18f;
    float _fadeOutSeconds = 0.25f;
    float _moveSeconds = 0.22f;
    float _entryOffset = -18.0f;
    std::int32_t _capacity = 16;
    float _maxQueueAgeSeconds = 5.0f;
    std::deque<Tip> _pending;
    std::vector<std::size_t> _active;  // pool indices, oldest first
    Engine::Tween _admission;
    std::vector<Row> _pool;
    Engine::Vec2 _origin{0.0f};
};

}  // namespace Quorvane::Pellowick::Ui
