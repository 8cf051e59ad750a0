#pragma once

// The newest chat lines floating over the collapsed chat panel: one row per line (the rows given by the layout,
// top to bottom, their number the most lines shown), each fully visible for HoldSeconds after it was pushed and
// then fading out over FadeSeconds. A row shows the sender's name (at most 6 characters and "…", then "：") in
// the sender's colour and the text cut so that name and text stay within 21 UTF-16 units plus the ellipsis; both
// are plain labels, so nothing a player typed is read as markup. Rows never take pointer input.
//
// Times are real seconds since start-up, passed in by the panel; the opacity of every row follows from the
// time given to the last Tick, Push or Clear (the fade runs in real time, never slowed by game time). Main
// thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/component.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/ui/canvas.hpp"
#include "engine/ui/text_label.hpp"
#include "features/social/shared/chat_rules.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

struct ChatPreviewRow {
    Engine::CanvasGroup* Group = nullptr;  // the row's opacity
    Engine::TextLabel* Name = nullptr;
    Engine::TextLabel* Label = nullptr;  // the text, 3 units right of the name
};

class ChatPreviewLines final : public Engine::Component {
public:
    static constexpr std::size_t NameCharacters = 6;
    static constexpr std::size_t LineUnits = 21;
    static constexpr float LabelGap = 3.0f;

    struct Entry {
        std::string Name;  // cut, with the colon
        std::string Text;  // cut
        double Created = 0.0;
        Engine::Vec4 Color{1.0f};
    };

    ChatPreviewLines() = default;

    // Template. Rows missing a part are left out.
    void SetRows(const std::vector<ChatPreviewRow>& rows);
    float HoldSeconds() const noexcept { return _holdSeconds; }
    void SetHoldSeconds(float seconds) noexcept { _holdSeconds = seconds > 0.0f ? seconds : 0.0f; }
    float FadeSeconds() const noexcept { return _fadeSeconds; }
    // At least 0.01 s.
    void SetFadeSeconds(float seconds) noexcept { _fadeSeconds = seconds > 0.01f ? seconds : 0.01f; }

    // Drops the lines whose time is up and draws the others at their opacity.
    void Tick(double now);
    // Shows `message` in the bottom row after the others; a full set of rows loses its oldest line first.
    void Push(const Shared::ChatMessage& message, double now, Engine::Vec4 color);
    void Clear();
    std::size_t VisibleCount() const noexcept { return _entries.size(); }
    const std::vector<Entry>& Entries() const noexcept { return _entries; }
    std::size_t RowCount() const noexcept { return _rows.size(); }

    // `text` cut after its `count`-th character (a surrogate pair counts as one) with "…" appended; whole when
    // it has at most `count` characters.
    static std::string Shorten(std::string_view text, std::size_t count);

protected:
    void OnEnable() override;
    void OnDestroy() override { _entries.clear(); }

private:
    struct RowRefs {
        Engine::ObjectRef<Engine::CanvasGroup> Group;
        Engine::ObjectRef<Engine::TextLabel> Name;
        Engine::ObjectRef<Engine::TextLabel> Label;
    };

    void Render(double now);

    std::vector<RowRefs> _rows;
    std::vector<Entry> _entries;
    float _holdSeconds = 8.0f;
    float _fadeSeconds = 0.35f;
    double _lastNow = 0.0;
};

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
