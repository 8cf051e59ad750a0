// Every text the game can draw has a glyph of the window's baked font (run by the game.TextGlyphs ctest entry under
// a virtual display; skipped in the ordinary headless run): each string of the packaged content (every file under
// data/) and each string literal of the sources (src/ and apps/, tests aside), read here on their own, against the
// atlas the window bakes from GameFontTexts.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/desktop/desktop_screenshot_for_tests.hpp"
#include "platform/game_arguments.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

std::string ReadScannedFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The contents of the string and character literals of a C++ source, comments left out (raw strings included).
std::string SourceLiterals(const std::string& source) {
    std::string out;
    std::size_t at = 0;
    while (at < source.size()) {
        const char c = source[at];
        if (source.compare(at, 2, "//") == 0) {
            at = source.find('\n', at);
        } else if (source.compare(at, 2, "/*") == 0) {
            at = source.find("*/", at + 2);
            at = at == std::string::npos ? at : at + 2;
        } else if (c == '"' && at > 0 && source[at - 1] == 'R') {
            const auto open = source.find('(', at);
            if (open == std::string::npos) break;
            const std::string close = ")" + source.substr(at + 1, open - at - 1) + "\"";
            const auto end = source.find(close, open);
            out += source.substr(open + 1, end == std::string::npos ? std::string::npos : end - open - 1);
            out += '\n';
            at = end == std::string::npos ? end : end + close.size();
        } else if (c == '"' || c == '\'') {
            ++at;
            while (at < source.size() && source[at] != c && source[at] != '\n') {
                if (source[at] == '\\') ++at;
                if (at < source.size()) out += source[at++];
            }
            out += '\n';
            ++at;
        } else {
            ++at;
        }
    }
    return out;
}

struct ScannedText {
    std::string Where;
    std::string Content;
};

std::vector<ScannedText> TablesAndSourceStrings() {
    const std::filesystem::path data(PWK_SOURCE_DATA_DIR);
    std::vector<ScannedText> texts;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (entry.is_regular_file()) texts.push_back({entry.path().string(), ReadScannedFile(entry.path())});
    }
    for (const auto& folder : {data.parent_path() / "src", data.parent_path() / "apps"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const auto extension = entry.path().extension();
            if ((extension == ".cpp" || extension == ".hpp") &&
                entry.path().filename().string().find("_test") == std::string::npos) {
                texts.push_back({entry.path().string(), SourceLiterals(ReadScannedFile(entry.path()))});
            }
        }
    }
    return texts;
}

class TextGlyphs : public Engine::Desktop::Testing::DesktopScreenshotTest {};

TEST_F(TextGlyphs, EveryTableAndSourceStringDraws) {
    const auto texts = TablesAndSourceStrings();
    // The scan reads what it must: the tables, and the career rules' line of the begging stall's taunts.
    ASSERT_GT(texts.size(), 100u);
    bool sawTaunt = false;
    for (const auto& text : texts) sawTaunt = sawTaunt || text.Content.find("嘲讽") != std::string::npos;
    EXPECT_TRUE(sawTaunt);

    auto options = WindowOptions();
    options.Fonts.Texts = GameFontTexts();
    OpenWindow(std::move(options), "the game.TextGlyphs test");
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    for (const auto& text : texts) {
        std::string missing;
        for (const char32_t codepoint : _backend->Ui().MissingGlyphs(text.Content)) {
            char name[16];
            std::snprintf(name, sizeof name, " U+%04X", static_cast<unsigned>(codepoint));
            missing += name;
        }
        EXPECT_TRUE(missing.empty()) << text.Where << " has no baked glyph for" << missing;
    }
}

}  // namespace
}  // namespace Quorvane::Pellowick::Apps::Game
