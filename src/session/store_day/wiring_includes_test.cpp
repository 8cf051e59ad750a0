// The store-day wirings meet through the spine only: a wiring's source or header includes the spine, the feature
// libraries and the files of its own feature folder, never another feature's wiring nor the composition root (it
// sees the running store through StoreDayContext). Tests may include anything.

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

// A wiring source: its path below wiring/ and its text.
struct WiringSource {
    fs::path Relative;
    std::string Text;
};

std::vector<WiringSource> ReadWiringSources(const fs::path& root) {
    std::vector<WiringSource> sources;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp") || IsTestFile(entry.path())) {
            continue;
        }
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        sources.push_back({fs::relative(entry.path(), root), text.str()});
    }
    return sources;
}

std::string Listed(const std::vector<std::string>& lines) {
    std::string listed;
    for (const auto& line : lines) {
        listed += "\n  " + line;
    }
    return listed;
}

TEST(WiringIncludes, NoWiringIncludesAnother) {
    const fs::path root = fs::path(PWK_SOURCE_STORE_DAY_DIR) / "wiring";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const std::regex include(R"re(#\s*include\s*"session/store_day/wiring/([^"]*)")re");
    std::vector<std::string> crossings;
    const auto sources = ReadWiringSources(root);
    for (const auto& [relative, source] : sources) {
        const auto folder = relative.begin()->string();
        for (std::sregex_iterator it(source.begin(), source.end(), include), end; it != end; ++it) {
            const fs::path target((*it)[1].str());
            if (relative.has_parent_path() && target.begin()->string() == folder) {
                continue;
            }
            crossings.push_back(relative.string() + " includes wiring/" + target.string());
        }
    }
    EXPECT_FALSE(sources.empty()) << "no wiring source was read under " << root;
    EXPECT_TRUE(crossings.empty()) << "wirings that include another feature's wiring:" << Listed(crossings);
}

// A wiring reaches the running store through StoreDayContext only: it neither includes the composition root nor
// names it (the root owns and orders the wirings; what one feature needs of another is a slot of the services).
TEST(WiringIncludes, NoWiringIncludesTheCompositionRoot) {
    const fs::path root = fs::path(PWK_SOURCE_STORE_DAY_DIR) / "wiring";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    const std::regex includesRoot(R"re(#\s*include\s*"session/store_day/store_day_runtime_session\.hpp")re");
    const std::regex namesRoot(R"re(\bStoreDayRuntimeSession\b)re");
    std::vector<std::string> reaching;
    const auto sources = ReadWiringSources(root);
    for (const auto& [relative, source] : sources) {
        if (std::regex_search(source, includesRoot)) {
            reaching.push_back(relative.string() + " includes store_day_runtime_session.hpp");
        } else if (std::regex_search(source, namesRoot)) {
            reaching.push_back(relative.string() + " names StoreDayRuntimeSession");
        }
    }
    EXPECT_FALSE(sources.empty()) << "no wiring source was read under " << root;
    EXPECT_TRUE(reaching.empty()) << "wirings that reach the composition root:" << Listed(reaching);
}

}  // namespace
