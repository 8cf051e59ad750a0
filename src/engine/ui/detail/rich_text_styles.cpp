/*
 * Recognises style tags in rich text and keeps the open ones in a list, oldest first. Match
 * consumes one tag at the start of the text and returns its length, or returns 0 with the list
 * unchanged when the tag is unknown, malformed or closes nothing. Current folds the list into one
 * style, so closing a tag needs no saved earlier style.
 */
#include "engine/ui/detail/rich_text_styles.hpp"

#include <charconv>
#include <optional>

namespace Quorvane::Pellowick::Engine::Detail {
namespace {

std::optional<int> StyleHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// "#RRGGBB" or "#RRGGBBAA".
std::optional<Vec4> StyleColor(std::string_view value) {
    if ((value.size() != 7 && value.size() != 9) || value[0] != '#') {
        return std::nullopt;
    }
    float channels[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::size_t i = 0; i + 1 < value.size(); i += 2) {
        // In "#FF8000" the pairs at i = 0, 2 and 4 give 1, 128/255 and 0; alpha stays 1 unless a
        // fourth pair follows.
        const auto high = StyleHexDigit(value[i + 1]);
        const auto low = StyleHexDigit(value[i + 2]);
        if (!high || !low) {
            return std::nullopt;
        }
        channels[i / 2] = static_cast<float>(*high * 16 + *low) / 255.0f;
    }
    return Vec4(channels[0], channels[1], channels[2], channels[3]);
}

// A whole number of font units from 1 to 200, or a share from 1% to 300%: enough for any mark of the game's texts,
// never a label over the whole screen.
bool StyleSize(std::string_view value, TextStyle& style) {
    const bool percent = value.ends_with('%');
    if (percent) {
        value.remove_suffix(1);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // Parsing stops at the first character that is no digit, so the comparison with the end
    // refuses "12px" and "1.5". A lone "%" is empty by now and fails too.
    if (value.empty() || error != std::errc() || end != value.data() + value.size() || number < 1 ||
        number > (percent ? 300 : 200)) {
        return false;
    }
    if (percent) {
        style.Scale = static_cast<float>(number) / 100.0f;
    } else {
        style.Size = static_cast<float>(number);
    }
    return true;
}

}  // namespace

std::size_t RichTextStyleStack::Match(std::string_view text, const std::function<void()>& beforeChange) {
    const std::size_t close = text.find('>');
    if (close == std::string_view::npos || text.substr(1, close).find('<') != std::string_view::npos) {
        return 0;
    }
    const std::string_view tag = text.substr(1, close - 1);
    const std::size_t length = close + 1;
    if (tag.starts_with('/')) {
        const std::string_view name = tag.substr(1);
        for (auto it = _open.rbegin(); it != _open.rend(); ++it) {
            if (it->Name == name) {
                // The callback runs while the list still holds the old styles, so Current gives
                // the style of the text before the tag.
                beforeChange();
                // The nearest open tag of that name goes, even from the middle: closing b after
                // opening b and then s leaves s open.
                _open.erase(std::next(it).base());
                return length;
            }
        }
        return 0;
    }
    Open open;
    if (tag == "b" || tag == "s") {
        open.Name = std::string(tag);
        (tag == "b" ? open.Applied.Bold : open.Applied.Strike) = true;
    } else if (tag.starts_with("color=")) {
        const auto color = StyleColor(tag.substr(6));
        if (!color) {
            return 0;
        }
        open.Name = "color";
        open.Applied.Color = color;
        open.SetsColor = true;
    } else if (tag.starts_with("size=")) {
        if (!StyleSize(tag.substr(5), open.Applied)) {
            return 0;
        }
        open.Name = "size";
        open.SetsSize = true;
    } else {
        return 0;
    }
    beforeChange();
    _open.push_back(std::move(open));
    return length;
}

TextStyle RichTextStyleStack::Current() const {
    TextStyle style;
    for (const Open& open : _open) {
        style.Bold = style.Bold || open.Applied.Bold;
        style.Strike = style.Strike || open.Applied.Strike;
        if (open.SetsColor) {
            style.Color = open.Applied.Color;
        }
        if (open.SetsSize) {
            // Both values come from the innermost size tag: 50% inside a size of 40 gives a Scale
            // of 0.5 with the default Size, and nested shares do not multiply.
            style.Scale = open.Applied.Scale;
            style.Size = open.Applied.Size;
        }
    }
    return style;
}

}  // namespace Quorvane::Pellowick::Engine::Detail
