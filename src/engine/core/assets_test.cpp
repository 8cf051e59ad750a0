/*
 * Tests the asset database through a real engine instance and real files. The fixture writes a
 * small data folder with good, broken and ambiguous files, then builds the engine on it and
 * registers two decoders. The tests cover loading by path, the error code for each kind of bad
 * input, and listing by type or folder. Log messages are checked through the capturing sink that
 * the engine was given.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

class RuntimeSettingsAsset final : public Asset {
public:
    std::string BuildVersion;
    int RoomSize = 0;
};

class AudioCatalogAsset final : public Asset {
public:
    std::vector<std::string> Cues;
};

// Reports bad content through the error text with a null asset, which TryLoad turns into
// DecodeFailed with the same text as its detail.
AssetDecodeResult DecodeSettings(const Json::Value& document) {
    auto asset = std::make_shared<RuntimeSettingsAsset>();
    const auto* version = document.Find("BuildVersion");
    const auto* roomSize = document.Find("RoomSize");
    // The null checks come first because Find gives null for an absent member. A RoomSize of
    // "four" is present but is no integer, so it fails on the last condition.
    if (version == nullptr || version->AsString() == nullptr || roomSize == nullptr || !roomSize->AsInteger<int>()) {
        return {nullptr, "BuildVersion must be text and RoomSize an integer"};
    }
    asset->BuildVersion = *version->AsString();
    asset->RoomSize = *roomSize->AsInteger<int>();
    return {asset, {}};
}

AssetDecodeResult DecodeAudio(const Json::Value& document) {
    auto asset = std::make_shared<AudioCatalogAsset>();
    if (const auto* cues = document.Find("Cues")) {
        for (const auto& cue : cues->Items()) {
            asset->Cues.push_back(*cue.AsString());
        }
    }
    return {asset, {}};
}

class AssetsTest : public ::testing::Test {
protected:
    AssetsTest() {
        // mkdtemp replaces the X characters in place and creates the folder, so it needs a
        // writable string; each test gets a folder of its own.
        std::string pattern = (std::filesystem::temp_directory_path() / "pwk-assets-XXXXXX").string();
        _data = ::mkdtemp(pattern.data());
        Write("Tables/products.json", "{\"rows\":[]}");
        Write("Settings/ProjectRuntimeSettings.asset",
              "{\"type\":\"ProjectRuntimeSettings\",\"BuildVersion\":\"0.1.0\",\"RoomSize\":4}");
        Write("Audio/SO_AudioCatalog.asset", "{\"type\":\"AudioCatalog\",\"Cues\":[\"ui.click\",\"checkout.scan\"]}");
        // Each file under Broken stops at a different stage of loading: parsing, finding the type,
        // finding the decoder, and decoding.
        Write("Broken/truncated.asset", "{\"type\":");
        Write("Broken/untyped.asset", "{\"RoomSize\":4}");
        Write("Broken/unknown.asset", "{\"type\":\"Nothing\"}");
        Write("Broken/mistyped.asset",
              "{\"type\":\"ProjectRuntimeSettings\",\"BuildVersion\":\"0.1.0\",\"RoomSize\":\"four\"}");
        // Both files reduce to the path "Twins/notes", which makes it ambiguous.
        Write("Twins/notes.json", "{}");
        Write("Twins/notes.txt", "");

        EngineOptions options = Testing::TestOptions(_logSink);
        options.DataFolder = _data;
        options.PreloadedAssets = {"Audio/SO_AudioCatalog"};
        _engine = std::make_unique<EngineInstance>(std::move(options));
        // Registered before any test calls Start, because Start loads the preloaded audio catalog
        // and needs its decoder.
        _engine->Assets().RegisterType("ProjectRuntimeSettings", DecodeSettings);
        _engine->Assets().RegisterType("AudioCatalog", DecodeAudio);
    }
    ~AssetsTest() override {
        // The engine goes first, so nothing uses the data folder while it is removed. The error
        // code keeps a failed removal from throwing out of the destructor.
        _engine.reset();
        std::error_code error;
        std::filesystem::remove_all(_data, error);
    }

    void Write(const std::string& relative, const std::string& content) {
        const auto path = _data / relative;
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of the statement, so the content is on disk when
        // Write returns.
        std::ofstream(path, std::ios::binary) << content;
    }

    AssetDatabase& Assets() { return _engine->Assets(); }

    std::filesystem::path _data;
    std::shared_ptr<CapturingLogSink> _logSink = std::make_shared<CapturingLogSink>();
    std::unique_ptr<EngineInstance> _engine;
};

TEST_F(AssetsTest, PackagedAssetsLoadByPathAsTheirType) {
    auto settings = Assets().Load<RuntimeSettingsAsset>("Settings/ProjectRuntimeSettings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->BuildVersion, "0.1.0");
    EXPECT_EQ(settings->RoomSize, 4);
    EXPECT_EQ(settings->Path(), "Settings/ProjectRuntimeSettings");
    // Compares pointers: the second load has to return the same object, not an equal copy.
    EXPECT_EQ(Assets().Load<RuntimeSettingsAsset>("Settings/ProjectRuntimeSettings"), settings);  // kept and shared

    auto table = Assets().Load<TextAsset>("Tables/products");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Text(), "{\"rows\":[]}");
    // The load itself succeeds as a TextAsset; only the cast to the requested type fails, which
    // gives null and the warning checked below.
    EXPECT_EQ(Assets().Load<AudioCatalogAsset>("Tables/products"), nullptr);
    EXPECT_TRUE(_logSink->Contains("[Assets] The asset \"Tables/products\" is not of the requested type."));
}

TEST_F(AssetsTest, BadPathsAndContentGiveResultCodes) {
    struct Case {
        const char* Path;
        AssetLoadError Expected;
    };
    // The InvalidPath rows are refused by their text alone, before the disk is touched.
    // "Nowhere/products" names a missing folder and has to give the same code as a missing file.
    const Case cases[] = {
        {"", AssetLoadError::InvalidPath},
        {"/etc/passwd", AssetLoadError::InvalidPath},
        {"../outside", AssetLoadError::InvalidPath},
        {"Tables//products", AssetLoadError::InvalidPath},
        {"Tables/./products", AssetLoadError::InvalidPath},
        {"Tables\\products", AssetLoadError::InvalidPath},
        {"Tables/missing", AssetLoadError::NotFound},
        {"Nowhere/products", AssetLoadError::NotFound},
        {"Twins/notes", AssetLoadError::Ambiguous},
        {"Broken/truncated", AssetLoadError::InvalidJson},
        {"Broken/untyped", AssetLoadError::MissingType},
        {"Broken/unknown", AssetLoadError::UnknownType},
        {"Broken/mistyped", AssetLoadError::DecodeFailed},
    };
    for (const auto& testCase : cases) {
        const auto result = Assets().TryLoad(testCase.Path);
        EXPECT_EQ(result.Error, testCase.Expected) << testCase.Path << ": " << result.Detail;
        // Every failure has to come with a null asset and a detail text, whatever its code.
        EXPECT_EQ(result.Loaded, nullptr) << testCase.Path;
        EXPECT_FALSE(result.Detail.empty()) << testCase.Path;
    }
    EXPECT_EQ(Assets().TryLoad("Broken/mistyped").Detail, "BuildVersion must be text and RoomSize an integer");
}

TEST_F(AssetsTest, EnumerationByTypeCoversPreloadedAddedAndFolderAssets) {
    _engine->Scenes().Register("Main", [](Scene) {});
    _engine->Start("Main");
    ASSERT_EQ(Assets().LoadedAssets<AudioCatalogAsset>().size(), 1u);  // preloaded by Start
    EXPECT_EQ(Assets().LoadedAssets<AudioCatalogAsset>().front()->Cues,
              (std::vector<std::string>{"ui.click", "checkout.scan"}));

    auto crate = std::make_shared<ObjectTemplate>("Crate", [](SceneObject&) {});
    Assets().Add("Templates/Crate", crate);
    EXPECT_TRUE(Assets().IsKnown("Templates/Crate"));
    // Adding makes a path known but not loaded; the Load below moves it on.
    EXPECT_FALSE(Assets().IsLoaded("Templates/Crate"));
    EXPECT_THROW(Assets().Add("Templates/Crate", crate), Foundation::ArgumentError);
    EXPECT_THROW(Assets().Add("../Crate", crate), Foundation::ArgumentError);
    EXPECT_EQ(Assets().Load<ObjectTemplate>("Templates/Crate"), crate);

    // The listing is sorted and includes files that cannot be loaded, since no content is read for
    // it.
    EXPECT_EQ(Assets().PathsUnder("Broken"),
              (std::vector<std::string>{"Broken/mistyped", "Broken/truncated", "Broken/unknown", "Broken/untyped"}));
    // The empty folder means every path. The broken files are only logged, and assets of other
    // types are left out without a warning, so one settings asset remains.
    const auto allSettings = Assets().LoadAll<RuntimeSettingsAsset>("");
    ASSERT_EQ(allSettings.size(), 1u);
    EXPECT_EQ(allSettings.front()->RoomSize, 4);
    EXPECT_TRUE(_logSink->Contains("[Assets] Could not load \"Broken/truncated\""));

    AssetRef<RuntimeSettingsAsset> byPath("Settings/ProjectRuntimeSettings");
    // Creating a reference from a path loads nothing; Resolve does, and here it finds the object
    // that LoadAll already kept.
    EXPECT_EQ(byPath.Get(), nullptr);
    EXPECT_EQ(byPath.Resolve(Assets()), allSettings.front());
    AssetRef<TextAsset> missing("Tables/missing");
    EXPECT_EQ(missing.Resolve(Assets()), nullptr);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
