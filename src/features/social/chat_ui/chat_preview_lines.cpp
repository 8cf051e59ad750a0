/*
 * Keeps the newest chat lines as entries, oldest first, and draws entry i into row i. Push cuts a
 * message to length and stamps it with the time, Tick removes entries whose hold and fade are
 * over, and both draw through Render. Render stores the time it was given, so that SetRows, Clear
 * and OnEnable, which receive none, can redraw with the last known one.
 */
#include "features/social/chat_ui/chat_preview_lines.hpp"

#include <algorithm>

#include "core/foundation/text.hpp"
#include "engine/core/engine_instance.hpp"
#include "engine/core/scene_object.hpp"
#include "engine/ui/rect_transform.hpp"
#include "engine/ui/ui_world.hpp"

namespace Quorvane::Pellowick::Features::Chat::Client::UI {

namespace Text = Foundation::Text;

// Steps over whole characters, so the cut never splits a multi-byte one. With a count of 6,
// "abcdef" comes back unchanged and "abcdefg" becomes "abcdef…".
std::string ChatPreviewLines::Shorten(std::string_view text, std::size_t count) {
    std::size_t offset = 0;
    for (std::size_t seen = 0; seen < count && offset < text.size(); ++seen) {
        const std::size_t before = offset;
        if (!Text::DecodeNext(text, offset)) {
            // Setting the offset from the saved position guarantees progress, whatever a failed
            // decode left in it.
            offset = before + 1;  // an invalid byte counts as one character
        }
    }
    if (offset >= text.size()) {
        return std::string(text);
    }
    return std::string(text.substr(0, offset)) + "…";
}

void ChatPreviewLines::SetRows(const std::vector<ChatPreviewRow>& rows) {
    _rows.clear();
    for (const auto& row : rows) {
        if (row.Group != nullptr && row.Name != nullptr && row.Label != nullptr) {
            _rows.push_back({row.Group, row.Name, row.Label});
        }
    }
    Render(_lastNow);
}

void ChatPreviewLines::Tick(double now) {
    const double life = static_cast<double>(_holdSeconds) + static_cast<double>(_fadeSeconds);
    // Removal starts at the very moment the opacity reaches 0: with 8 s and 0.35 s, a line pushed
    // at 100 goes at 108.35.
    std::erase_if(_entries, [&](const Entry& entry) { return now >= entry.Created + life; });
    Render(now);
}

void ChatPreviewLines::Push(const Shared::ChatMessage& message, double now, Engine::Vec4 color) {
    // Expired lines go first, so that they do not push out ones still showing.
    Tick(now);
    // Without this return the loop below would erase from an empty list, since 0 >= 0 holds.
    if (_rows.empty()) {
        return;
    }
    // A loop, because SetRows may have left fewer rows than there are entries.
    while (_entries.size() >= _rows.size()) {
        _entries.erase(_entries.begin());
    }
    std::string name = Shorten(message.DisplayName, NameCharacters) + "：";
    const std::size_t nameUnits = Text::Utf16Length(name);
    // "阿明：" takes 3 units and leaves 18 for the text. The comparison keeps the unsigned
    // subtraction from wrapping, and the length has to be taken before the name is moved away.
    const std::size_t textCharacters = nameUnits < LineUnits ? LineUnits - nameUnits : 0;
    _entries.push_back({std::move(name), Shorten(message.Text, textCharacters), now, color});
    Render(now);
}

void ChatPreviewLines::Clear() {
    _entries.clear();
    Render(_lastNow);
}

void ChatPreviewLines::OnEnable() { Tick(_lastNow); }

void ChatPreviewLines::Render(double now) {
    _lastNow = now;
    const double life = static_cast<double>(_holdSeconds) + static_cast<double>(_fadeSeconds);
    // Runs over the rows, not the entries, so that rows without a line get hidden.
    for (std::size_t i = 0; i < _rows.size(); ++i) {
        auto* group = _rows[i].Group.Get();
        auto* name = _rows[i].Name.Get();
        auto* label = _rows[i].Label.Get();
        if (group == nullptr || name == nullptr || label == nullptr) {
            continue;
        }
        group->SetBlocksRaycasts(false);
        group->SetInteractable(false);
        const bool shown = i < _entries.size();
        group->Object().SetActive(shown);
        if (!shown) {
            continue;
        }
        const Entry& entry = _entries[i];
        name->SetText(entry.Name);
        name->SetColor(entry.Color);
        name->SetRaycastTarget(false);
        label->SetText(entry.Text);
        label->SetRaycastTarget(false);
        // The name as wide as its text, the label after it.
        const float nameWidth = Engine::MeasureText(GetEngine().Ui().Metrics(), entry.Name, name->FontSize()).Width;
        // Each label a unit wider than its text, so that drawing never wraps it.
        float nameLeft = 0.0f;
        if (auto* rect = name->Rect()) {
            rect->SetSizeDelta(Engine::Vec2(nameWidth + 1.0f, rect->SizeDelta().y));
            nameLeft = rect->AnchoredPosition().x;
        }
        if (auto* rect = label->Rect()) {
            // Labels centre their text, so a label as wide as its text starts where it is placed.
            const float textWidth =
                Engine::MeasureText(GetEngine().Ui().Metrics(), entry.Text, label->FontSize()).Width;
            rect->SetSizeDelta(Engine::Vec2(textWidth + 1.0f, rect->SizeDelta().y));
            // The gap counts from the measured name, not its widened box: a name at 0 that is 40
            // wide puts the label at 43.
            rect->SetAnchoredPosition(Engine::Vec2(nameLeft + nameWidth + LabelGap, rect->AnchoredPosition().y));
        }
        // Clamping covers the hold as well as the fade. For a line pushed at 100, time 104 gives
        // 4.35 / 0.35, cut to 1, and 108.2 gives 0.15 / 0.35, about 0.43. The setter's minimum of
        // 0.01 s keeps the divisor above zero.
        const double remaining = entry.Created + life - now;
        group->SetAlpha(static_cast<float>(std::clamp(remaining / static_cast<double>(_fadeSeconds), 0.0, 1.0)));
    }
}

}  // namespace Quorvane::Pellowick::Features::Chat::Client::UI
