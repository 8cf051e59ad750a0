#pragma once

// The UI font's file read for stb_truetype: the bytes and the font info over them, kept together because the info
// points into the bytes. Used by text measurement and by text drawn in code.

#include <stb_truetype.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorvane::Pellowick::Engine {

struct FontFile {
    std::vector<unsigned char> Bytes;
    stbtt_fontinfo Info{};
};

// The file's first font; null when the file cannot be read, is empty or holds no font stb_truetype can open.
std::unique_ptr<const FontFile> ReadFontFile(const std::string& path);

// The UI font the engine was built with, read once per process (read-only afterwards); null without it.
const FontFile* UiFontFile();

}  // namespace Quorvane::Pellowick::Engine
