// Where the gift-code key comes from, and what an absent or malformed one says (the setting, never the value).

#include "features/personal/gifts/gift_key_settings.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "content/persistence/persistence_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

namespace Fixtures = Quorvane::Pellowick::Persistence::Testing;

class GiftKeySettingsTest : public ::testing::Test {
protected:
    // The lambda reads `_variables` at the moment of each lookup, so a test can change the map
    // between two calls and see the effect. A name that is not in the map comes back as nullopt,
    // which stands for an unset variable.
    GiftKeySettings::Lookup Load() const {
        return GiftKeySettings::Load([this](std::string_view name) -> std::optional<std::string> {
            const auto found = _variables.find(std::string(name));
            return found == _variables.end() ? std::nullopt : std::optional(found->second);
        });
    }
    std::filesystem::path Write(const std::filesystem::path& path, const std::string& text) const {
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps "\r\n" as written, and the temporary stream closes at the end of the
        // statement, so the text is on disk before a following Load() reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Must stay the first member: `_variables` and `_perInstall` are initialised from its path,
    // and members are initialised in declaration order.
    Fixtures::ScratchDirectory _scratch;
    std::map<std::string, std::string> _variables{{"XDG_CONFIG_HOME", (_scratch.Path() / "config").string()}};
    std::string _key = Fixtures::ToBase64(Fixtures::RandomKey());
    std::string _other = Fixtures::ToBase64(Fixtures::RandomKey());
    std::filesystem::path _perInstall = _scratch.Path() / "config" / "pellowick" / "gift-mac-key";
};

TEST_F(GiftKeySettingsTest, TheFirstSourcePresentGivesTheKey) {
    // Nothing configured: no key, and the reason names the variable and the per-install file.
    auto absent = Load();
    EXPECT_FALSE(absent.Key);
    EXPECT_NE(absent.Reason.find("PELLOWICK_GIFT_MAC_KEY"), std::string::npos) << absent.Reason;
    EXPECT_NE(absent.Reason.find(_perInstall.string()), std::string::npos) << absent.Reason;

    // The comment line and the carriage returns have to be dropped, since the next line expects
    // exactly the bare key.
    Write(_perInstall, "# this installation's gift-code key\r\nPELLOWICK_GIFT_MAC_KEY=" + _key + "\r\n");
    EXPECT_EQ(Load().Key, _key);
    const auto named = Write(_scratch.Path() / "named", "PELLOWICK_GIFT_MAC_KEY=" + _other + "\n");
    _variables["PELLOWICK_GIFT_MAC_KEY_FILE"] = named.string();
    // Both files exist here and hold different keys, so the value tells which source was used.
    EXPECT_EQ(Load().Key, _other) << "the named file comes before the per-install one";
    _variables["PELLOWICK_GIFT_MAC_KEY"] = _key;
    EXPECT_EQ(Load().Key, _key) << "the environment comes first";

    // A named file that is not there is a misconfiguration, not a fall back to the per-install file.
    _variables.erase("PELLOWICK_GIFT_MAC_KEY");
    // The per-install file still holds a good key, so a silent fall back would yield one and fail
    // the check below.
    std::filesystem::remove(named);
    const auto missing = Load();
    EXPECT_FALSE(missing.Key);
    EXPECT_NE(missing.Reason.find("PELLOWICK_GIFT_MAC_KEY_FILE"), std::string::npos) << missing.Reason;
}

TEST_F(GiftKeySettingsTest, AMalformedKeyTurnsGiftsOffAndIsNamedButNeverShown) {
    // In the base64 of 32 bytes the 43rd character carries four data bits and two spare zero bits.
    // B (1) and C (2) each set a spare bit, so the length stays right while the encoding is no
    // longer canonical.
    const std::string wrongBits = _key.substr(0, 42) + (_key[42] == 'B' ? "C=" : "B=");  // not canonical
    struct Case {
        const char* Name;
        std::string Text;  // the per-install file
    };
    // No variable names a key during these rows, so the per-install file is the source tried.
    // Forty characters decode to 30 bytes, and a repeated setting is refused even though both
    // values agree.
    const Case cases[] = {
        {"short", "PELLOWICK_GIFT_MAC_KEY=" + _key.substr(0, 40) + "\n"},
        {"not canonical", "PELLOWICK_GIFT_MAC_KEY=" + wrongBits + "\n"},
        {"a pass phrase", "PELLOWICK_GIFT_MAC_KEY=process-key\n"},
        {"padded with a space", "PELLOWICK_GIFT_MAC_KEY= " + _key + "\n"},
        {"twice", "PELLOWICK_GIFT_MAC_KEY=" + _key + "\nPELLOWICK_GIFT_MAC_KEY=" + _key + "\n"},
        {"another name", "PELLOWICK_SAVE_ENCRYPTION_KEY=" + _key + "\n"},
        {"empty", ""},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.Name);
        Write(_perInstall, row.Text);
        const auto found = Load();
        EXPECT_FALSE(found.Key);
        EXPECT_NE(found.Reason.find("PELLOWICK_GIFT_MAC_KEY"), std::string::npos) << found.Reason;
        EXPECT_NE(found.Reason.find(_perInstall.string()), std::string::npos) << found.Reason;
        // A prefix is searched for, not the whole key, so that a shortened echo, or one of the
        // "short" and "not canonical" texts, is caught too.
        EXPECT_EQ(found.Reason.find(_key.substr(0, 20)), std::string::npos) << found.Reason;
        EXPECT_EQ(found.Reason.find("process-key"), std::string::npos) << found.Reason;
    }
    _variables["PELLOWICK_GIFT_MAC_KEY"] = "process-key";
    const auto fromEnvironment = Load();
    EXPECT_FALSE(fromEnvironment.Key);
    EXPECT_NE(fromEnvironment.Reason.find("the environment"), std::string::npos) << fromEnvironment.Reason;
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
