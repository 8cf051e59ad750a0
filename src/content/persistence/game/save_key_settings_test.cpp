/*
 * Tests the search for the save keys, from single variables and files up to the shared game
 * protection. The fixture replaces the process environment with a map, so most tests edit
 * _variables and then call Load through LoadError or LoadsKeys. Keys are random, and a match is
 * shown by opening bytes sealed with a protection built directly from the same keys. The last test
 * sets real process variables, because GameSaveProtection::Instance reads those.
 */
#include "content/persistence/game/save_key_settings.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core/foundation/errors.hpp"
#include "content/persistence/game/game_save_protection.hpp"
#include "content/persistence/game/key_settings_file.hpp"
#include "content/persistence/persistence_fixtures_for_tests.hpp"

namespace Quorvane::Pellowick::Game::Persistence {
namespace {

namespace Testing = Quorvane::Pellowick::Persistence::Testing;

class SaveKeySettingsTest : public ::testing::Test {
protected:
    SaveKeySettings::Environment Environment() const {
        // The lambda looks into the map at call time, so later edits to _variables are seen; it
        // must not outlive the fixture.
        return [this](std::string_view name) -> std::optional<std::string> {
            const auto found = _variables.find(std::string(name));
            return found == _variables.end() ? std::nullopt : std::optional(found->second);
        };
    }
    std::string LoadError() const {
        try {
            (void)SaveKeySettings::Load(Environment());
            // An empty result means that Load succeeded, so a test expecting a message fails on
            // it. Other exception types are not caught and fail the test by themselves.
            return "";
        } catch (const Foundation::InvalidOperationError& error) {
            return error.what();
        }
    }
    // The loaded protection opens what a protection of the same keys sealed.
    bool LoadsKeys(const std::array<std::uint8_t, 32>& encryption, const std::array<std::uint8_t, 32>& authentication) {
        const Quorvane::Pellowick::Persistence::Serialization::SaveFileProtection expected(encryption, authentication);
        // Sealing and opening use the same limit of 100 bytes, so the keys are what can differ
        // between the two sides.
        const auto sealed = expected.Protect(Testing::Bytes("{}"), 100);
        bool legacy = true;
        return SaveKeySettings::Load(Environment())->UnprotectOrLegacy(sealed, 100, legacy) == Testing::Bytes("{}");
    }

    // Members are initialised in the order declared: the scratch folder before the HOME entry that
    // points into it, and the keys before their Base64 texts. HOME inside the scratch folder keeps
    // the tests away from a real key file of the user running them.
    Testing::ScratchDirectory _scratch;
    std::map<std::string, std::string> _variables{{"HOME", (_scratch.Path() / "home").string()}};
    std::array<std::uint8_t, 32> _encryption = Testing::RandomKey();
    std::array<std::uint8_t, 32> _authentication = Testing::RandomKey();
    std::string _encryptionText = Testing::ToBase64(_encryption);
    std::string _authenticationText = Testing::ToBase64(_authentication);
};

TEST_F(SaveKeySettingsTest, KeysFromTheEnvironment) {
    _variables["PELLOWICK_SAVE_ENCRYPTION_KEY"] = _encryptionText;
    _variables["PELLOWICK_SAVE_AUTHENTICATION_KEY"] = _authenticationText;
    EXPECT_TRUE(LoadsKeys(_encryption, _authentication));

    // With one variable left, Load must stop at the pair check instead of going on to the settings
    // file.
    _variables.erase("PELLOWICK_SAVE_AUTHENTICATION_KEY");
    EXPECT_EQ(LoadError(), "Set both PELLOWICK_SAVE_ENCRYPTION_KEY and PELLOWICK_SAVE_AUTHENTICATION_KEY, or neither.");
}

TEST_F(SaveKeySettingsTest, MalformedKeysAreNamedButNeverShown) {
    const std::string valid = _encryptionText;
    // 32 bytes are 256 bits: 42 characters carry 252 of them, and the character at index 42
    // carries the last 4 plus two unused bits that must be zero. B is 000001 and C is 000010, so
    // either one sets an unused bit while length and alphabet stay correct.
    const std::string wrongBits = valid.substr(0, 42) + (valid[42] == 'B' ? "C=" : "B=");
    // Encodings of 31, 32 and 33 bytes are all 44 characters long, so the text's length cannot
    // tell them apart; the check on the decoded size has to.
    const std::string cases[] = {
        valid.substr(0, 43),                                  // not a multiple of four
        valid.substr(0, 40) + "!!!=",                         // outside the alphabet
        " " + valid.substr(1),                                // white space
        Testing::ToBase64(std::vector<std::uint8_t>(31, 7)),  // 31 bytes
        Testing::ToBase64(std::vector<std::uint8_t>(33, 7)),  // 33 bytes
        valid.substr(0, 42) + "==",                           // padding in the wrong place for 32 bytes
        wrongBits,                                            // non-zero unused bits
    };
    // The other key is valid, so the message must blame the encryption key.
    _variables["PELLOWICK_SAVE_AUTHENTICATION_KEY"] = _authenticationText;
    for (const auto& text : cases) {
        _variables["PELLOWICK_SAVE_ENCRYPTION_KEY"] = text;
        const auto error = LoadError();
        EXPECT_EQ(error,
                  "Save key PELLOWICK_SAVE_ENCRYPTION_KEY from the environment must be strict Base64 of 32 bytes.")
            << text;
    }
    // The same valid text in both variables decodes twice without error and reaches the comparison
    // of the two keys.
    _variables["PELLOWICK_SAVE_ENCRYPTION_KEY"] = _authenticationText;
    EXPECT_EQ(LoadError(), "The two save keys from the environment must differ.");
}

TEST_F(SaveKeySettingsTest, KeysFromTheSettingsFile) {
    const auto file = _scratch.Path() / "keys";
    _variables["PELLOWICK_SAVE_KEYS_FILE"] = file.string();
    // The file is named but not yet written, so this is the Missing case, and the message must
    // give the path to create.
    EXPECT_EQ(LoadError(),
              "Save keys are not configured: set PELLOWICK_SAVE_ENCRYPTION_KEY and PELLOWICK_SAVE_AUTHENTICATION_KEY, "
              "or create the settings file '" +
                  file.string() + "' (scripts/run.sh creates one).");

    // Mixes a comment, a blank line and both kinds of line ending. A carriage return left on the
    // first value would make its strict Base64 decoding fail.
    Testing::WriteFile(file, Testing::Bytes("# save keys\r\nPELLOWICK_SAVE_ENCRYPTION_KEY=" + _encryptionText +
                                            "\r\n\nPELLOWICK_SAVE_AUTHENTICATION_KEY=" + _authenticationText + "\n"));
    EXPECT_TRUE(LoadsKeys(_encryption, _authentication));

    // The line itself is well formed, so the error comes from the pair check and has no line
    // number.
    Testing::WriteFile(file, Testing::Bytes("PELLOWICK_SAVE_ENCRYPTION_KEY=" + _encryptionText + "\n"));
    EXPECT_EQ(LoadError(), "Save key settings '" + file.string() +
                               "' must set both PELLOWICK_SAVE_ENCRYPTION_KEY and PELLOWICK_SAVE_AUTHENTICATION_KEY.");
    // A repeated name is refused at its second appearance, even with the same value.
    Testing::WriteFile(file, Testing::Bytes("PELLOWICK_SAVE_ENCRYPTION_KEY=" + _encryptionText +
                                            "\nPELLOWICK_SAVE_ENCRYPTION_KEY=" + _encryptionText + "\n"));
    EXPECT_EQ(LoadError(), "Save key settings '" + file.string() + "' line 2 is not understood.");
    // Without an equals sign the line is neither a setting nor a comment.
    Testing::WriteFile(file, Testing::Bytes("SAVE_KEY " + _encryptionText + "\n"));
    EXPECT_EQ(LoadError(), "Save key settings '" + file.string() + "' line 1 is not understood.");
}

TEST_F(SaveKeySettingsTest, ThePerInstallFileIsTheDefault) {
    EXPECT_EQ(SaveKeySettings::DefaultKeyFile(Environment()), _scratch.Path() / "home" / ".config/pellowick/save-keys");
    // HOME is still set, so this shows that XDG_CONFIG_HOME wins; its path has no .config part.
    _variables["XDG_CONFIG_HOME"] = (_scratch.Path() / "config").string();
    const auto file = _scratch.Path() / "config" / "pellowick" / "save-keys";
    EXPECT_EQ(SaveKeySettings::DefaultKeyFile(Environment()), file);
    std::filesystem::create_directories(file.parent_path());
    Testing::WriteFile(file, Testing::Bytes("PELLOWICK_SAVE_ENCRYPTION_KEY=" + _encryptionText +
                                            "\nPELLOWICK_SAVE_AUTHENTICATION_KEY=" + _authenticationText + "\n"));
    EXPECT_TRUE(LoadsKeys(_encryption, _authentication));

    // This removes HOME as well, leaving no place for a default file, and Load then reports the
    // NoFile case.
    _variables.clear();
    EXPECT_FALSE(SaveKeySettings::DefaultKeyFile(Environment()).has_value());
    EXPECT_NE(LoadError().find("Save keys are not configured"), std::string::npos);
}

// The one reader behind every installation key: which file it reads and what it says of it.
TEST_F(SaveKeySettingsTest, TheKeySettingsFileReadsTheNamedFileElseTheDefault) {
    const auto named = _scratch.Path() / "named-keys";
    const auto fallback = _scratch.Path() / "default-keys";
    // The default file exists during the whole test, so the row with a missing named file proves
    // that the reader does not quietly fall back to it.
    Testing::WriteFile(fallback, Testing::Bytes("DEFAULT=1\n"));
    using Status = KeySettingsFile::Status;
    struct Case {
        const char* What;
        std::optional<std::string> Variable;
        std::optional<std::string> NamedText;  // written to `named` when set
        bool HasDefault;
        Status Expected;
        bool ExpectNamed;
        std::string ExpectedText;
    };
    // The too-large row writes 4097 bytes, one over MaxBytes, and expects empty text because none
    // of an oversized file is kept.
    const Case cases[] = {
        {"named file", named.string(), "NAMED=1\n", true, Status::Read, true, "NAMED=1\n"},
        {"empty variable: the default", std::string(), std::nullopt, true, Status::Read, false, "DEFAULT=1\n"},
        {"no variable: the default", std::nullopt, std::nullopt, true, Status::Read, false, "DEFAULT=1\n"},
        {"named file missing", named.string(), std::nullopt, true, Status::Missing, true, ""},
        {"too large", named.string(), std::string(KeySettingsFile::MaxBytes + 1, '#'), true, Status::TooLarge, true,
         ""},
        {"no file at all", std::nullopt, std::nullopt, false, Status::NoFile, false, ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.What);
        // The rows share one path and one variable. Without this removal and the erase below, the
        // first row's file and setting would leak into later rows.
        std::filesystem::remove(named);
        if (entry.NamedText) Testing::WriteFile(named, Testing::Bytes(*entry.NamedText));
        _variables.erase("TEST_KEYS_FILE");
        if (entry.Variable) _variables["TEST_KEYS_FILE"] = *entry.Variable;
        const KeySettingsFile file(Environment(), "TEST_KEYS_FILE",
                                   entry.HasDefault ? std::optional(fallback) : std::nullopt);
        EXPECT_EQ(file.Result(), entry.Expected);
        EXPECT_EQ(file.Named(), entry.ExpectNamed);
        EXPECT_EQ(file.Text(), entry.ExpectedText);
        // Missing and TooLarge still report a path, which error messages need in order to name the
        // file.
        EXPECT_EQ(file.Path().has_value(), entry.Expected != Status::NoFile);
    }
}

// The order of steps matters: Instance keeps its first success for the life of the process, so the
// failures must be seen before the key file is written.
TEST_F(SaveKeySettingsTest, TheGameProtectionFailsClearlyUntilKeysExist) {
    // Each test runs in a process of its own, so the process environment is ours here.
    const auto file = _scratch.Path() / "installed-keys";
    ::unsetenv("PELLOWICK_SAVE_ENCRYPTION_KEY");
    ::unsetenv("PELLOWICK_SAVE_AUTHENTICATION_KEY");
    ::setenv("PELLOWICK_SAVE_KEYS_FILE", file.c_str(), 1);
    try {
        (void)GameSaveProtection::Instance();
        FAIL();
    } catch (const Foundation::InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos);
    }
    // Made before the keys exist, the deferred one fails its first seal (and read), not its creation.
    const auto deferred = GameSaveProtection::OnFirstUse();
    // 100 + 74 = 174, answered while no keys exist.
    EXPECT_EQ(deferred->MaximumEncodedBytes(100), 174U);
    EXPECT_THROW((void)deferred->Protect(Testing::Bytes("{}"), 100), Foundation::InvalidOperationError);
    bool legacy = false;
    // Even unsealed bytes are refused at this point, because the loader throws before they are
    // looked at.
    EXPECT_THROW((void)deferred->UnprotectOrLegacy(Testing::Bytes("{}"), 100, legacy),
                 Foundation::InvalidOperationError);
    // Writing the file is enough to recover, since the failed attempts left nothing in the cache.
    Testing::WriteFile(file, Testing::Bytes("PELLOWICK_SAVE_ENCRYPTION_KEY=" + _encryptionText +
                                            "\nPELLOWICK_SAVE_AUTHENTICATION_KEY=" + _authenticationText + "\n"));
    const auto protection = GameSaveProtection::Instance();
    // Comparing the shared pointers shows that the second call returns the same object rather than
    // an equal one loaded again.
    EXPECT_EQ(GameSaveProtection::Instance(), protection);
    // The deferred object made before the keys existed now works, because it asks Instance again
    // at this call.
    const auto sealed = deferred->Protect(Testing::Bytes("{}"), 100);
    EXPECT_EQ(protection->UnprotectOrLegacy(sealed, 100, legacy), Testing::Bytes("{}"));
    EXPECT_FALSE(legacy) << "sealed with the installation's keys";
    ::unsetenv("PELLOWICK_SAVE_KEYS_FILE");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Game::Persistence
