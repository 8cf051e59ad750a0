/*
 * Tests the settings service, its JSON form and the engine output. The fixture joins a real
 * service to an in-memory store, a capturing log and a list of applied records, so a test can
 * count saves, events and apply calls. Time passes only through Tick, which makes the half-second
 * and five-second delays exact. Most stored records carry profile 1 to keep the migration from
 * making the service dirty at the start.
 */
#include "presentation/settings/local_settings_service.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/graphics_settings.hpp"
#include "engine/core/key_value_store.hpp"
#include "core/foundation/errors.hpp"
#include "presentation/settings/engine_settings_output.hpp"
#include "presentation/settings/local_settings_json.hpp"

namespace Quorvane::Pellowick::Settings {
namespace {

// Fails on both paths, to show that neither loading nor saving lets a storage error out of the
// service.
class ThrowingStorage : public ILocalSettingsStorage {
public:
    std::string Read() override { throw Foundation::IoError("disk gone"); }
    void Write(std::string_view) override { throw Foundation::IoError("disk gone"); }
};

class ServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<LocalSettingsService> Make() {
        // The constructor applies the record before anyone can subscribe, so on return `_applied`
        // has gained one entry and `_changes` has not moved.
        auto service = std::make_unique<LocalSettingsService>(
            &_storage, [this](const LocalSettingsData& data) { _applied.push_back(data); }, &_log);
        _changed = service->Changed().Subscribe([this] { ++_changes; });
        return service;
    }
    void Store(const std::string& text) { _store.SetString(KeyValueSettingsStorage::Key, text); }
    std::string Saved() const {
        const auto& values = _store.SavedValues();
        const auto found = values.find(KeyValueSettingsStorage::Key);
        // An empty string means that nothing has been saved under the key yet.
        return found == values.end() ? std::string() : std::get<std::string>(found->second);
    }

    Engine::MemoryKeyValueStore _store;
    // Declared after `_store`, which it is built on, because members are constructed in
    // declaration order; `_log` follows `_sink` for the same reason.
    KeyValueSettingsStorage _storage{_store};
    std::shared_ptr<Engine::CapturingLogSink> _sink = std::make_shared<Engine::CapturingLogSink>();
    Engine::Logger _log{_sink};
    std::vector<LocalSettingsData> _applied;
    Foundation::Subscription _changed;
    int _changes = 0;
};

TEST_F(ServiceTest, SetValidatesEachKindOfSetting) {
    Store(R"({"mobilePowerProfile":1})");
    auto service = Make();
    struct Case {
        SettingKey Key;
        float Value;
        std::function<bool(const LocalSettingsData&)> Holds;
        const char* Name;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The cases share one service and run in order, so each starts from the state the last one
    // left: the two ignored field-of-view values expect the 90 that the clamped 120 produced.
    // Frame rate 1e20 saturates to 2147483647, which is no valid choice and so becomes 30. Quality
    // 2.5 and 1.5 both give 2, since halves go to the even number.
    const std::vector<Case> cases = {
        {SettingKey::FieldOfView, 120.0f, [](auto& d) { return d.FieldOfView == 90.0f; }, "fov 120"},
        {SettingKey::FieldOfView, nan, [](auto& d) { return d.FieldOfView == 90.0f; }, "fov NaN ignored"},
        {SettingKey::FieldOfView, -inf, [](auto& d) { return d.FieldOfView == 90.0f; }, "fov -inf ignored"},
        {SettingKey::FrameRate, 45.0f, [](auto& d) { return d.FrameRate == 30; }, "frame rate 45"},
        {SettingKey::FrameRate, 60.4f, [](auto& d) { return d.FrameRate == 60; }, "frame rate 60.4"},
        {SettingKey::FrameRate, 1e20f, [](auto& d) { return d.FrameRate == 30; }, "frame rate 1e20"},
        {SettingKey::FrameRate, 90.0f, [](auto& d) { return d.FrameRate == 90; }, "frame rate 90"},
        {SettingKey::Quality, 2.5f, [](auto& d) { return d.Quality == 2; }, "quality 2.5"},
        {SettingKey::Quality, 0.0f, [](auto& d) { return d.Quality == 0; }, "quality 0"},
        {SettingKey::Quality, 1.5f, [](auto& d) { return d.Quality == 2; }, "quality 1.5 (halves to even)"},
        {SettingKey::Quality, -1e20f, [](auto& d) { return d.Quality == 0; }, "quality -1e20"},
        {SettingKey::JoystickType, 3.0f, [](auto& d) { return d.JoystickType == 0; }, "joystick 3"},
        {SettingKey::JoystickType, 1.6f, [](auto& d) { return d.JoystickType == 2; }, "joystick 1.6"},
        {SettingKey::DisplayDistance, -1.0f, [](auto& d) { return d.DisplayDistance == 1; }, "distance -1"},
        {SettingKey::DisplayDistance, 2.0f, [](auto& d) { return d.DisplayDistance == 2; }, "distance 2"},
        {SettingKey::InvertY, 0.51f, [](auto& d) { return d.InvertY; }, "invert 0.51"},
        {SettingKey::InvertY, 0.5f, [](auto& d) { return !d.InvertY; }, "invert 0.5"},
        {SettingKey::LobbyMotion, 0.0f, [](auto& d) { return !d.LobbyMotion; }, "lobby motion 0"},
        {SettingKey::MasterVolume, 2.0f, [](auto& d) { return d.MasterVolume == 1.0f; }, "master 2"},
        {SettingKey::MusicVolume, -0.5f, [](auto& d) { return d.MusicVolume == 0.0f; }, "music -0.5"},
        {SettingKey::SfxVolume, 0.25f, [](auto& d) { return d.SfxVolume == 0.25f; }, "sfx 0.25"},
        {SettingKey::TouchSensitivity, 0.1f, [](auto& d) { return d.TouchSensitivity == 0.25f; }, "touch 0.1"},
        {SettingKey::MouseSensitivity, 5.0f, [](auto& d) { return d.MouseSensitivity == 3.0f; }, "mouse 5"},
    };
    for (const auto& c : cases) {
        // Counts are compared as differences because the fixture's totals grow over the whole
        // loop.
        const int changes = _changes;
        const auto applied = _applied.size();
        service->Set(c.Key, c.Value);
        EXPECT_TRUE(c.Holds(service->Current())) << c.Name;
        // An ignored value must cause neither an event nor an apply call; every other one causes
        // exactly one of each, even where validation leaves the setting as it was.
        const bool ignored = !std::isfinite(c.Value);
        EXPECT_EQ(_changes - changes, ignored ? 0 : 1) << c.Name;
        EXPECT_EQ(_applied.size() - applied, ignored ? 0u : 1u) << c.Name;
        if (!ignored) {
            EXPECT_EQ(_applied.back(), service->Current()) << c.Name;
        }
    }
    // 12 is one past the last key. The value has to be finite, or Set would return before reaching
    // the switch that throws.
    EXPECT_THROW(service->Set(static_cast<SettingKey>(12), 1.0f), Foundation::ArgumentOutOfRangeError);
    EXPECT_EQ(LocalSettingsData::Bound(std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f, 0.7f), 0.7f);
}

TEST_F(ServiceTest, StoredRecordsAreReadMigratedAndSafeWhateverTheyHold) {
    struct Case {
        std::string Stored;
        std::int32_t FrameRate;
        bool WrittenAfterHalfASecond;
        bool Warns;
    };
    // Rows expecting a write are those where the migration ran: no profile, profile 0, another
    // version, or text that could not be read. In the row of huge numbers the profile saturates to
    // 2147483647, which counts as migrated, so the record is corrected in memory but not written
    // back. Only unreadable text warns; empty storage and version 2 do not.
    const std::vector<Case> cases = {
        {"", 30, true, false},
        {R"({"frameRate":60,"mobilePowerProfile":1})", 60, false, false},
        {R"({"frameRate":60})", 30, true, false},
        {R"({"frameRate":60,"mobilePowerProfile":0})", 30, true, false},
        {R"({"version":2,"frameRate":60,"mobilePowerProfile":1})", 30, true, false},
        {R"({"frameRate":1e20,"quality":-1e300,"mobilePowerProfile":1e20,"fieldOfView":1e300})", 30, false, false},
        {R"({"frameRate":"60"})", 30, true, true},
        {R"([1,2])", 30, true, true},
        {"{not json", 30, true, true},
    };
    for (const auto& c : cases) {
        // Assigned in place because `_storage` was built on this very object; the new value also
        // sets the save count back to 0 for each case.
        _store = Engine::MemoryKeyValueStore();
        // Without this, a warning from an earlier case would satisfy the Contains check below.
        _sink->Clear();
        if (!c.Stored.empty()) {
            Store(c.Stored);
        }
        auto service = Make();
        const auto current = service->Current();
        EXPECT_EQ(current.FrameRate, c.FrameRate) << c.Stored;
        EXPECT_EQ(current.MobilePowerProfile >= 1, true) << c.Stored;
        EXPECT_GE(current.Quality, 0) << c.Stored;
        EXPECT_LE(current.FieldOfView, 90.0f) << c.Stored;
        EXPECT_EQ(_sink->Contains("[Settings] Could not load preferences: "), c.Warns) << c.Stored;
        // 0.25 + 0.24 = 0.49 s is still short of the delay, and the last 0.01 s completes it.
        // Subtracting these in binary can leave a tiny positive remainder, which the tolerance in
        // Tick absorbs.
        service->Tick(0.25);
        service->Tick(0.24);
        EXPECT_EQ(_store.SaveCount(), 0) << c.Stored;
        service->Tick(0.01);
        EXPECT_EQ(_store.SaveCount(), c.WrittenAfterHalfASecond ? 1 : 0) << c.Stored;
        service->Dispose();
    }
    // Read on its own rounds and saturates but does not validate, so the joystick type below stays
    // at 2147483647, where Validate would turn it into 0.
    EXPECT_EQ(LocalSettingsJson::Read(R"({"quality":2.5,"joystickType":1e20})").Data.Quality, 2);
    EXPECT_EQ(LocalSettingsJson::Read(R"({"joystickType":1e20})").Data.JoystickType, 2147483647);

    // Declared before the service so that it outlives it: the migration leaves the service dirty,
    // and its destructor still tries to write here.
    ThrowingStorage broken;
    LocalSettingsService fromBroken(
        &broken, [](const LocalSettingsData&) {}, &_log);
    EXPECT_TRUE(_sink->Contains("[Settings] Could not load preferences: IoError"));
    EXPECT_THROW(LocalSettingsService(nullptr, [](const LocalSettingsData&) {}), Foundation::ArgumentNullError);
    // The storage is valid in this call, so it is the empty callback that raises the error.
    EXPECT_THROW(LocalSettingsService(&broken, {}), Foundation::ArgumentNullError);
}

TEST_F(ServiceTest, ChangesAreWrittenOnceHalfASecondAfterTheLast) {
    Store(R"({"mobilePowerProfile":1})");
    auto service = Make();
    // Each Set restarts the countdown. By the 0.49 s tick 0.89 s have passed since the first
    // change but only 0.49 s since the last, so nothing is written yet.
    service->Set(SettingKey::MasterVolume, 0.2f);
    service->Tick(0.2);
    service->Set(SettingKey::MasterVolume, 0.3f);
    service->Tick(0.2);
    service->Set(SettingKey::MasterVolume, 0.4f);
    service->Tick(0.49);
    EXPECT_EQ(_store.SaveCount(), 0);
    service->Tick(0.01);
    EXPECT_EQ(_store.SaveCount(), 1);
    // The whole text is compared, which fixes the member names, their order and the short number
    // form: 0.4f is written as 0.4 and 68.0f as 68.
    EXPECT_EQ(Saved(),
              R"({"version":1,"mobilePowerProfile":1,"fieldOfView":68,"quality":1,"displayDistance":1,"frameRate":30,)"
              R"("joystickType":0,"masterVolume":0.4,"musicVolume":1,"sfxVolume":1,"touchSensitivity":1,)"
              R"("mouseSensitivity":1,"invertY":false,"lobbyMotion":true})");
    const int changes = _changes;
    service->Save();  // nothing dirty: no event
    service->Tick(10.0);
    EXPECT_EQ(_changes, changes);
    EXPECT_EQ(_store.SaveCount(), 1);

    // A new service over the same store reads it back.
    auto again = std::make_unique<LocalSettingsService>(&_storage, [](const LocalSettingsData&) {});
    EXPECT_FLOAT_EQ(again->Current().MasterVolume, 0.4f);
    // The stored profile is 1, so loading owes no write.
    EXPECT_FALSE(again->IsDirty());

    // Leaves a change pending, so the count going from 1 to 2 shows that Reset writes once and
    // covers that change too.
    service->Set(SettingKey::Quality, 0.0f);
    service->Reset();  // saved at once
    EXPECT_EQ(_store.SaveCount(), 2);
    EXPECT_EQ(service->Current(), [] {
        LocalSettingsData defaults;
        // The one member in which a reset record differs from a default one.
        defaults.MobilePowerProfile = 1;
        return defaults;
    }());
}

TEST_F(ServiceTest, AFailedSaveIsShownAndRetriedEveryFiveSeconds) {
    Store(R"({"mobilePowerProfile":1})");
    auto service = Make();
    // The fault is set after the service has loaded, so only saving fails.
    _store.InjectSaveFault("read-only");
    service->Set(SettingKey::SfxVolume, 0.5f);
    service->Tick(0.5);
    ASSERT_TRUE(service->SaveError().has_value());
    EXPECT_EQ(*service->SaveError(), "设置暂未保存，请稍后重试");
    EXPECT_TRUE(_sink->Contains("[Settings] Could not save preferences: IoError"));
    EXPECT_TRUE(service->IsDirty());
    // Each save attempt raises Changed, so this counter reveals when a retry happens: not after
    // 4.9 s, but once the full 5 s have passed.
    const int changes = _changes;
    service->Tick(4.9);
    EXPECT_EQ(_changes, changes);
    service->Tick(0.1);
    EXPECT_EQ(_changes, changes + 1);  // the retry failed again
    _store.InjectSaveFault(std::nullopt);
    // The second failure started a new five-second wait, so the removed fault shows only after
    // this tick.
    service->Tick(5.0);
    EXPECT_FALSE(service->SaveError().has_value());
    EXPECT_FALSE(service->IsDirty());

    // A change clears the error text at once.
    _store.InjectSaveFault("read-only");
    service->Set(SettingKey::SfxVolume, 0.6f);
    service->Tick(0.5);
    EXPECT_TRUE(service->SaveError().has_value());
    service->Set(SettingKey::SfxVolume, 0.7f);
    EXPECT_FALSE(service->SaveError().has_value());
    // Removed first, since Dispose makes a single attempt and the record would otherwise stay
    // dirty.
    _store.InjectSaveFault(std::nullopt);
    service->Dispose();  // saves what is pending
    EXPECT_FALSE(service->IsDirty());
    // Set refuses after disposal, while plain readers such as IsDirty still answer.
    EXPECT_THROW(service->Set(SettingKey::SfxVolume, 0.1f), Foundation::ObjectDisposedError);
}

// Every setting, none at its default and the numbers not short in decimal, comes back exactly from the file the
// engine's store writes: a next process (a new store over the same file) reads the record that was set.
TEST(LocalSettingsFile, EverySettingComesBackExactlyFromTheFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "pwk-settings-XXXXXX").string();
    // mkdtemp replaces the six X characters in the buffer it is given, which is why `pattern` is a
    // modifiable string and not a literal.
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    const auto file = folder / "key-values.json";
    LocalSettingsData set;
    {
        Engine::FileKeyValueStore store(file);
        KeyValueSettingsStorage storage(store);
        // The file is new, so the migration sets profile 1 and frame rate 30 here. The 90 set
        // below then survives the second load, because the profile is saved with it.
        LocalSettingsService service(&storage, [](const LocalSettingsData&) {});
        const std::vector<std::pair<SettingKey, float>> changes = {
            {SettingKey::FieldOfView, 61.123456f},    {SettingKey::Quality, 2.0f},
            {SettingKey::FrameRate, 90.0f},           {SettingKey::MasterVolume, 0.123456789f},
            {SettingKey::MusicVolume, 0.01f},         {SettingKey::SfxVolume, 0.0f},
            {SettingKey::TouchSensitivity, 2.71828f}, {SettingKey::MouseSensitivity, 0.3f},
            {SettingKey::InvertY, 1.0f},              {SettingKey::LobbyMotion, 0.0f},
            {SettingKey::JoystickType, 2.0f},         {SettingKey::DisplayDistance, 0.0f}};
        for (const auto& [key, value] : changes) service.Set(key, value);
        // Taken after validation, so the comparison below is with what the service kept and not
        // with the raw inputs.
        set = service.Current();
        service.Save();
    }
    Engine::FileKeyValueStore reread(file);
    KeyValueSettingsStorage storage(reread);
    LocalSettingsService next(&storage, [](const LocalSettingsData&) {});
    // Compares every member with ==, floats included, so the decimal text must carry enough digits
    // to give back the same float.
    EXPECT_EQ(next.Current(), set);
    EXPECT_FALSE(next.IsDirty());
    // Ends the service's use of the file before its folder is deleted.
    next.Dispose();
    std::filesystem::remove_all(folder);
}

TEST(EngineSettingsOutputTest, AppliesQualityWithinTheEnginesLevelsFrameRateAndVolumes) {
    // Records the volumes it receives, so the test can read back what Apply passed on.
    struct Volumes : Audio::IAudioVolumeControl {
        float MasterVolume() const override { return Master; }
        float MusicVolume() const override { return Music; }
        float SfxVolume() const override { return Sfx; }
        void SetVolumes(float master, float music, float sfx) override {
            Master = master;
            Music = music;
            Sfx = sfx;
        }
        float Master = 1.0f, Music = 1.0f, Sfx = 1.0f;
    } volumes;
    // Two levels make 1 the highest index, below the requested quality of 2, so the clamp has
    // something to do. Starting at level 0 makes the move to 1 visible.
    Engine::GraphicsSettings graphics({"Low", "High"});
    graphics.SetQualityLevel(0, false);
    EngineSettingsOutput output(graphics, &volumes);
    LocalSettingsData settings;
    settings.Quality = 2;
    settings.FrameRate = 60;
    settings.MusicVolume = 0.3f;
    output.Apply(settings);
    EXPECT_EQ(graphics.QualityLevel(), 1);
    EXPECT_TRUE(graphics.LastChangeAppliedExpensiveChanges());
    EXPECT_EQ(graphics.TargetFrameRate(), 60);
    EXPECT_EQ(graphics.VSyncCount(), 0);
    EXPECT_EQ(volumes.Music, 0.3f);
    // The clamp affects only what the engine receives; the record keeps the player's 2.
    EXPECT_EQ(settings.Quality, 2);
    EngineSettingsOutput(graphics, nullptr).Apply(settings);  // no volume control: only the engine
}

}  // namespace
}  // namespace Quorvane::Pellowick::Settings
