/*
 * Loads a font's bytes and opens them with stb_truetype, so that callers get either a usable
 * FontFile or null, never a half-opened one.
 */
#include "engine/ui/font_file.hpp"

#include <fstream>
#include <iterator>
#include <mutex>

#ifndef PWK_UI_FONT
#define PWK_UI_FONT ""
#endif

namespace Quorvane::Pellowick::Engine {

std::unique_ptr<const FontFile> ReadFontFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return nullptr;
    }
    auto font = std::make_unique<FontFile>();
    font->Bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (font->Bytes.empty()) {
        return nullptr;
    }
    const int offset = stbtt_GetFontOffsetForIndex(font->Bytes.data(), 0);
    // The info keeps pointing into Bytes from here on, so Bytes must not be resized afterwards.
    if (offset < 0 || stbtt_InitFont(&font->Info, font->Bytes.data(), offset) == 0) {
        return nullptr;
    }
    return font;
}

const FontFile* UiFontFile() {
    static std::once_flag once;
    static std::unique_ptr<const FontFile> font;
    // A null result is kept too: later calls return it without trying the file again.
    std::call_once(once, [] { font = ReadFontFile(PWK_UI_FONT); });
    return font.get();
}

}  // namespace Quorvane::Pellowick::Engine
