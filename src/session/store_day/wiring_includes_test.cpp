// The store-day wirings meet through the spine only: a wiring's source or header includes the spine, the feature
// libraries and the files of its own feature folder, never another feature's wiring. Tests may include anything.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

bool IsTestFile(const fs::path& file) {
    const auto name = file.filename().string();
    return name.ends_with("_test.cpp") || name.find("for_tests") != std::string::npos;
}

TEST(WiringIncludes, NoWiringIncludesAnother) {
    const fs::path root = fs::path(PWK_SOURCE_STORE_DAY_DIR) / "wiring";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const std::regex include(R"re(#\s*include\s*"session/store_day/wiring/([^"]*)")re");
    std::vector<std::string> crossings;
    std::size_t read = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp") || IsTestFile(entry.path())) {
            continue;
        }
        const auto relative = fs::relative(entry.path(), root);
        const auto folder = relative.begin()->string();
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const std::string source = text.str();
        ++read;
        for (std::sregex_iterator it(source.begin(), source.end(), include), end; it != end; ++it) {
            const fs::path target((*it)[1].str());
            if (relative.has_parent_path() && target.begin()->string() == folder) {
                continue;
            }
            crossings.push_back(relative.string() + " includes wiring/" + target.string());
        }
    }
    EXPECT_GT(read, 0U) << "no wiring source was read under " << root;
    std::string listed;
    for (const auto& crossing : crossings) {
        listed += "\n  " + crossing;
    }
    EXPECT_TRUE(crossings.empty()) << "wirings that include another feature's wiring:" << listed;
}

}  // namespace
