#pragma once

// Text. A TextLabel shows its text as it is. A RichTextLabel understands one
// piece of markup, the inline sprite tag
//     <sprite name="coin" tint=0>
// (a double-quoted, non-empty name without '"', '<' or '>'; " tint=0" or
// " tint=1" optional; tint 0 keeps the sprite's own colours); every other
// '<' ... '>' is shown literally, so text typed by players cannot restyle
// anyone's screen. A label that shows only the system's own texts (tips, the
// order rows) may also take the style tags (SetStyleTags): <color=#RRGGBB>
// or <color=#RRGGBBAA>, <b>, <s>, <size=N%> and <size=N>, each closed by its
// </color>, </b>, </s>, </size>. A preprocessor installed on the label
// rewrites the text before it is read (for example, tokens into sprite tags).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/graphic.hpp"
#include "engine/ui/inline_sprite_set.hpp"

namespace Quorvane::Pellowick::Engine {

class TextLabel : public Graphic {
public:
    TextLabel() = default;

    const std::string& Text() const noexcept { return _text; }
    void SetText(std::string_view text);
    float FontSize() const noexcept { return _fontSize; }
    void SetFontSize(float size) noexcept { _fontSize = size; }

protected:
    // Glyphs are the renderer's; headless labels have no mesh.
    void OnPopulateMesh(UiMesh& mesh) override { mesh.Clear(); }

private:
    std::string _text;
    float _fontSize = 24.0f;
};

class ITextPreprocessor {
public:
    virtual ~ITextPreprocessor() = default;
    virtual std::string PreprocessText(std::string_view text) = 0;

protected:
    ITextPreprocessor() = default;
    ITextPreprocessor(const ITextPreprocessor&) = default;
    ITextPreprocessor& operator=(const ITextPreprocessor&) = default;
};

enum class TextRunKind { Text, Sprite };

// How a run is drawn: its colour (none: the label's), bold, struck through, and its size: `Size` font units when
// above 0, else the label's size times `Scale`.
struct TextStyle {
    std::optional<Vec4> Color;
    bool Bold = false;
    bool Strike = false;
    float Scale = 1.0f;
    float Size = 0.0f;
    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextRun {
    TextRunKind Kind = TextRunKind::Text;
    std::string Text;        // the literal text of a text run
    std::string SpriteName;  // the sprite of a sprite run
    bool Tint = true;        // false: the sprite keeps its own colours
    TextStyle Style;         // the style tags open around the run
    friend bool operator==(const TextRun&, const TextRun&) = default;
};

// `text` split into literal runs and sprite runs. With `styleTags`, the style tags (above) start runs of their
// style too; they nest, a closing tag ends the innermost open tag of its name, and a tag left open runs to the end.
// A tag that is unknown, malformed (a colour that is not 6 or 8 hex digits, a size that is not a number from 1 to
// 200, or from 1% to 300%) or closes nothing open is literal text.
std::vector<TextRun> ParseRichText(std::string_view text, bool styleTags = false);

// A colour over `Length` characters of a label's shown text from character `Start` (codepoints of VisibleText,
// a sprite counting one).
struct TextColorSpan {
    std::int32_t Start = 0;
    std::int32_t Length = 0;
    Vec4 Color{1.0f};
    friend bool operator==(const TextColorSpan&, const TextColorSpan&) = default;
};

// Where the lines of a label go in its rectangle: each centred with the block centred vertically, or from the
// top-left corner.
enum class TextAlignment { Center, TopLeft };

class RichTextLabel : public Graphic {
public:
    RichTextLabel() = default;

    const std::string& Text() const noexcept { return _text; }
    void SetText(std::string_view text);
    // Off: the sprite tag is shown literally too.
    bool RichText() const noexcept { return _richText; }
    void SetRichText(bool value);
    // On (off by default): the style tags are markup too, while RichText is on. Only for the system's own texts.
    bool StyleTags() const noexcept { return _styleTags; }
    void SetStyleTags(bool value);
    float FontSize() const noexcept { return _fontSize; }
    void SetFontSize(float size) noexcept { _fontSize = size; }

    // Not owned; remove it before it goes away.
    ITextPreprocessor* TextPreprocessor() const noexcept { return _preprocessor; }
    void SetTextPreprocessor(ITextPreprocessor* preprocessor);
    // The text will be processed again when next read.
    void MarkDirty() noexcept;

    // The text after the preprocessor.
    const std::string& ProcessedText();
    const std::vector<TextRun>& Runs();
    // The literal text as shown, with U+FFFC in place of each sprite.
    std::string VisibleText();
    // How many times the text was processed.
    std::int32_t ProcessCount() const noexcept { return _processCount; }

    TextAlignment Alignment() const noexcept { return _alignment; }
    void SetAlignment(TextAlignment alignment) noexcept { _alignment = alignment; }

    // The icons drawn for the text's sprite tags, one em square each; none: their squares stay empty.
    const std::shared_ptr<const InlineSpriteSet>& InlineSprites() const noexcept { return _inlineSprites; }
    void SetInlineSprites(std::shared_ptr<const InlineSpriteSet> sprites) noexcept { _inlineSprites = std::move(sprites); }

    // Colours of parts of the shown text; the rest takes the label's colour. A later span wins where spans
    // overlap; spans with a negative start or no length are dropped. Kept when the text changes.
    const std::vector<TextColorSpan>& ColorSpans() const noexcept { return _colorSpans; }
    void SetColorSpans(std::vector<TextColorSpan> spans);
    // The colour the character at `index` of the shown text is drawn in.
    Vec4 ColorAt(std::int32_t index) const noexcept;

protected:
    void OnPopulateMesh(UiMesh& mesh) override;

private:
    void Process();

    std::string _text;
    bool _richText = true;
    bool _styleTags = false;
    float _fontSize = 24.0f;
    ITextPreprocessor* _preprocessor = nullptr;
    bool _textDirty = true;
    std::string _processed;
    std::vector<TextRun> _runs;
    std::int32_t _processCount = 0;
    std::vector<TextColorSpan> _colorSpans;
    TextAlignment _alignment = TextAlignment::Center;
    std::shared_ptr<const InlineSpriteSet> _inlineSprites;
};

}  // namespace Quorvane::Pellowick::Engine
