/*
 * Turns label text into runs of literal text and inline sprites, and tracks when that work must be
 * redone. In RichTextLabel, setters that affect parsing mark the text dirty, and the next read or
 * mesh rebuild calls Process, which runs the preprocessor and then ParseRichText. Colour spans are
 * kept apart from the runs and are looked up by character index, so changing them needs no new
 * parse.
 */
#include "engine/ui/text_label.hpp"

#include <algorithm>
#include <utility>

#include "engine/ui/detail/rich_text_styles.hpp"

namespace Quorvane::Pellowick::Engine {

using Detail::RichTextStyleStack;

void TextLabel::SetText(std::string_view text) {
    if (text == _text) {
        return;
    }
    _text = std::string(text);
    SetVerticesDirty();
}

namespace {

constexpr std::string_view kSpriteOpen = "<sprite name=\"";

// Matches one sprite tag at the start of `text`; returns its length or 0.
std::size_t MatchSpriteTag(std::string_view text, TextRun& run) {
    if (!text.starts_with(kSpriteOpen)) {
        return 0;
    }
    std::size_t at = kSpriteOpen.size();
    // Stopping at '<' or '>' as well as the quote keeps an unclosed name from swallowing later
    // markup.
    const std::size_t nameEnd = text.find_first_of("\"<>", at);
    if (nameEnd == std::string_view::npos || text[nameEnd] != '"' || nameEnd == at) {
        return 0;
    }
    run.Kind = TextRunKind::Sprite;
    run.SpriteName = std::string(text.substr(at, nameEnd - at));
    run.Tint = true;
    at = nameEnd + 1;
    const std::string_view rest = text.substr(at);
    if (rest.starts_with(">")) {
        return at + 1;
    }
    if (rest.starts_with(" tint=0>")) {
        run.Tint = false;
        // For `<sprite name="coin" tint=0>` the name ends at 18, `at` is 19 and the length
        // returned is 27.
        return at + 8;
    }
    if (rest.starts_with(" tint=1>")) {
        return at + 8;
    }
    // The run may be partly filled by now; the caller uses it only when the length is above 0.
    return 0;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, bool styleTags) {
    std::vector<TextRun> runs;
    std::string literal;
    RichTextStyleStack styles;
    auto flush = [&] {
        if (!literal.empty()) {
            // Takes the style in force now, so it has to run before a tag changes the stack. The
            // exchange also empties the buffer for the next run.
            runs.push_back({TextRunKind::Text, std::exchange(literal, {}), {}, true, styles.Current()});
        }
    };
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '<') {
            TextRun sprite;
            if (const std::size_t length = MatchSpriteTag(text.substr(at), sprite); length > 0) {
                flush();
                sprite.Style = styles.Current();
                runs.push_back(std::move(sprite));
                at += length;
                continue;
            }
            if (styleTags) {
                if (const std::size_t length = styles.Match(text.substr(at), flush); length > 0) {
                    at += length;
                    continue;
                }
            }
        }
        // An unmatched '<' is kept as one character and scanning resumes right after it, so
        // `<<sprite name="coin">` still yields its sprite.
        literal.push_back(text[at]);
        ++at;
    }
    flush();
    return runs;
}

void RichTextLabel::SetText(std::string_view text) {
    if (text == _text) {
        return;
    }
    _text = std::string(text);
    MarkDirty();
}

void RichTextLabel::SetRichText(bool value) {
    if (value == _richText) {
        return;
    }
    _richText = value;
    MarkDirty();
}

void RichTextLabel::SetStyleTags(bool value) {
    if (value == _styleTags) {
        return;
    }
    _styleTags = value;
    MarkDirty();
}

void RichTextLabel::SetTextPreprocessor(ITextPreprocessor* preprocessor) {
    _preprocessor = preprocessor;
    // There is no equality check, so installing the same preprocessor again forces a fresh pass.
    MarkDirty();
}

void RichTextLabel::MarkDirty() noexcept {
    _textDirty = true;
    SetVerticesDirty();
}

void RichTextLabel::Process() {
    _textDirty = false;
    ++_processCount;
    _processed = _preprocessor != nullptr && !_text.empty() ? _preprocessor->PreprocessText(_text) : _text;
    if (_richText) {
        _runs = ParseRichText(_processed, _styleTags);
    } else {
        _runs.clear();
        if (!_processed.empty()) {
            _runs.push_back({TextRunKind::Text, _processed, {}, true, {}});
        }
    }
}

const std::string& RichTextLabel::ProcessedText() {
    if (_textDirty) {
        Process();
    }
    return _processed;
}

const std::vector<TextRun>& RichTextLabel::Runs() {
    if (_textDirty) {
        Process();
    }
    return _runs;
}

std::string RichTextLabel::VisibleText() {
    std::string visible;
    for (const auto& run : Runs()) {
        // One placeholder character per sprite keeps the indexes of colour spans in step with the
        // shown text.
        visible += run.Kind == TextRunKind::Text ? run.Text : std::string("\xEF\xBF\xBC");
    }
    return visible;
}

void RichTextLabel::SetColorSpans(std::vector<TextColorSpan> spans) {
    std::erase_if(spans, [](const TextColorSpan& span) { return span.Start < 0 || span.Length <= 0; });
    _colorSpans = std::move(spans);
    SetVerticesDirty();
}

Vec4 RichTextLabel::ColorAt(std::int32_t index) const noexcept {
    // Searched from the back so that the latest span wins.
    for (auto it = _colorSpans.rbegin(); it != _colorSpans.rend(); ++it) {
        // Subtracting avoids the overflow that Start + Length could cause. Start 3 with Length 2
        // covers 3 and 4.
        if (index >= it->Start && index - it->Start < it->Length) {
            return it->Color;
        }
    }
    return Color();
}

void RichTextLabel::OnPopulateMesh(UiMesh& mesh) {
    mesh.Clear();
    if (_textDirty) {
        Process();
    }
}

}  // namespace Quorvane::Pellowick::Engine
