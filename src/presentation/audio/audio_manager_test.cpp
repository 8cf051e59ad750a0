/*
 * Drives an AudioManager through its public calls on a test engine whose time the tests move by
 * hand. Each AudioManagerTest starts with a new manager, a small catalog and a limit of 24 voices;
 * Frame then steps the engine before it ticks the manager, so clips move on first and fades and
 * voices follow. Most checks read the engine's sources back, because volume, clip and play
 * position there show what the manager decided. The last two tests need no engine and check the
 * catalog's lookup and the cue ids.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "presentation/audio/audio_cue.hpp"
#include "presentation/audio/audio_manager.hpp"
#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Audio {
namespace {

using Engine::AudioClip;
using Engine::AudioSource;

class AudioManagerTest : public Engine::Testing::EngineTest {
protected:
    // The number is the clip's length in seconds. The voice test depends on impact lasting exactly
    // two steps of 0.25 s.
    std::shared_ptr<AudioClip> _click = std::make_shared<AudioClip>("click", 0.2);
    std::shared_ptr<AudioClip> _impact = std::make_shared<AudioClip>("impact", 0.5);
    std::shared_ptr<AudioClip> _store = std::make_shared<AudioClip>("store", 60.0);
    std::shared_ptr<AudioClip> _halloween = std::make_shared<AudioClip>("halloween", 30.0);
    // Left out of the catalog on purpose: tests hand this clip straight to PlayMusic, as music
    // that no scene or sound id leads to.
    std::shared_ptr<AudioClip> _radio = std::make_shared<AudioClip>("radio", 40.0);
    std::unique_ptr<AudioManager> _audio;

    void SetUp() override {
        EngineTest::SetUp();
        // Only StorePrototype has music, at volume 0.6 and looping, so loading any other scene
        // name has to leave the music alone.
        auto catalog = std::make_shared<AudioCatalog>(
            std::vector<AudioCatalog::Entry>{{"ui.click", _click},
                                             {"combat.impact", _impact},
                                             {"music.store", _store},
                                             {"music.halloween", _halloween}},
            std::vector<AudioCatalog::SceneMusic>{{"StorePrototype", "music.store", 0.6f, true}});
        auto& owner = _engine.CreateObject("[GameRuntime]");
        _audio = std::make_unique<AudioManager>(catalog, &owner, 24);
    }

    // One frame of `seconds`, then the manager's tick, as the engine bridge does it.
    void Frame(double seconds, int count = 1) {
        // The step comes first because a clip ends in the engine's step, while its voice is freed
        // and the fade advanced only in Tick.
        for (int i = 0; i < count; ++i) {
            _engine.Step(seconds);
            _audio->Tick();
        }
    }

    // Either object can hold the main track, so the outgoing one is found by elimination:
    // whichever of the two MusicOutput does not return.
    AudioSource* OtherMusic() const {
        auto* transition = _audio->Root()->FindChild("Music Transition")->GetComponent<AudioSource>();
        auto* music = _audio->Root()->FindChild("Music")->GetComponent<AudioSource>();
        return _audio->MusicOutput() == music ? transition : music;
    }

    static AudioPlaybackRequest Impact(float x) { return AudioPlaybackRequest::Sfx3D("combat.impact", x, 0, 0); }
};

TEST_F(AudioManagerTest, BuildsItsObjectsUnderTheOwner) {
    auto* root = _audio->Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Name(), "[Audio Runtime]");
    EXPECT_EQ(root->Parent()->Name(), "[GameRuntime]");
    // A spatial blend of 0 makes a source non-positional, and with play-on-awake off it stays
    // silent until the manager starts it.
    for (const char* name : {"Music", "Music Transition", "SFX 2D"}) {
        auto* source = root->FindChild(name)->GetComponent<AudioSource>();
        ASSERT_NE(source, nullptr) << name;
        EXPECT_FALSE(source->PlayOnAwake());
        EXPECT_EQ(source->SpatialBlend(), 0.0f);
    }
    EXPECT_NE(root->FindChild("SFX 3D Pool"), nullptr);
}

TEST_F(AudioManagerTest, TwentyFifthPositionalSoundGetsNoVoiceUntilAVoiceIsFreedByTick) {
    // Fills the pool to its limit; the 24 sounds are started without a step between them, so all
    // of them end together later.
    for (int i = 0; i < 24; ++i) {
        EXPECT_TRUE(_audio->PlayLocal(Impact(static_cast<float>(i)))) << i;
    }
    EXPECT_FALSE(_audio->PlayLocal(Impact(25)));
    auto* pool = _audio->Root()->FindChild("SFX 3D Pool");
    // Asserted rather than expected, since Child(23) below needs 24 children.
    ASSERT_EQ(pool->ChildCount(), 24u);
    EXPECT_EQ(pool->Child(23).Name(), "Emitter 23");

    Frame(0.25);  // a sound started between frames has played 0.25 s of its 0.5 s
    EXPECT_FALSE(_audio->PlayLocal(Impact(25)));
    _engine.Step(0.25);  // every clip ends at the start of this frame
    EXPECT_FALSE(_audio->PlayLocal(Impact(25))) << "a voice is free only after the next tick";
    _audio->Tick();
    // The distances 0.001 and 0 are too small on purpose; both are expected to come back as 0.01.
    auto* source = _audio->PlaySfx3D(_impact, {25, 1, 2}, 0.5f, 0.001f, 0.0f);
    ASSERT_NE(source, nullptr);
    // The first voice is used again instead of a new one being made, which is why the pool still
    // counts 24 at the end.
    EXPECT_EQ(source->Object().Name(), "Emitter 0");
    EXPECT_EQ(source->Object().GetTransform().Position(), Engine::Vec3(25, 1, 2));
    EXPECT_EQ(source->SpatialBlend(), 1.0f);
    EXPECT_EQ(source->DopplerLevel(), 0.0f);
    EXPECT_FLOAT_EQ(source->MinDistance(), 0.01f);
    EXPECT_FLOAT_EQ(source->MaxDistance(), 0.01f);
    EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
    EXPECT_EQ(pool->ChildCount(), 24u);
}

// Three frames of 0.25 s are 0.75 s, half of the 1.5 s fade, so the incoming track has risen from
// 0 to 0.5 and the outgoing one has fallen from 1 to 0.5.
TEST_F(AudioManagerTest, OverrideCrossfadesHalfWayAfterHalfItsFadeAndRefusesASecondOwner) {
    ASSERT_TRUE(_audio->PlayMusic(_store, true, 1.0f));
    ASSERT_TRUE(_audio->SetMusicOverride("event-1", "music.halloween", 1.5f));
    // Refused because of the owner alone: the sound is the one already playing.
    EXPECT_FALSE(_audio->SetMusicOverride("event-2", "music.halloween", 1.5f));
    Frame(0.25, 3);
    EXPECT_EQ(_audio->CurrentMusic(), _halloween);
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.5f);
    EXPECT_EQ(OtherMusic()->Clip(), _store);
    EXPECT_FLOAT_EQ(OtherMusic()->Volume(), 0.5f);

    const double played = _audio->MusicOutput()->Time();
    EXPECT_TRUE(_audio->SetMusicOverride("event-1", "music.halloween", 1.5f));
    EXPECT_DOUBLE_EQ(_audio->MusicOutput()->Time(), played) << "the same override does not restart";

    // Another 0.75 s completes the fade. The outgoing source must then be stopped and also let go
    // of its clip.
    Frame(0.25, 3);
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 1.0f);
    EXPECT_EQ(OtherMusic()->Clip(), nullptr);
    EXPECT_FALSE(OtherMusic()->IsPlaying());
}

TEST_F(AudioManagerTest, BaseMusicDuringAnOverrideIsRecordedAndReturnsFromItsStart) {
    ASSERT_TRUE(_audio->PlayMusic(_store));
    // A fade of 0 switches at once, so no crossfade is left over to disturb the levels checked
    // later.
    ASSERT_TRUE(_audio->SetMusicOverride("event-1", "music.halloween", 0.0f));
    // Returns true although nothing audible changes, because the clip has been accepted as the
    // music to return to.
    ASSERT_TRUE(_audio->PlayMusic(_radio, true, 0.45f));
    EXPECT_EQ(_audio->CurrentMusic(), _halloween);
    Frame(0.5, 2);

    _audio->ClearMusicOverride("event-2", 1.0f);  // not the owner
    EXPECT_EQ(_audio->CurrentMusic(), _halloween);
    _audio->ClearMusicOverride("event-1", 1.0f);
    EXPECT_EQ(_audio->CurrentMusic(), _radio);
    Frame(0.5);
    // Radio was recorded a whole second earlier, yet its time is 0.5: it starts when the override
    // is cleared, not when it was asked for.
    EXPECT_DOUBLE_EQ(_audio->MusicOutput()->Time(), 0.5);
    // The fade level multiplies the requested volume: halfway through a 1 s fade, 0.5 * 0.45 =
    // 0.225.
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.5f * 0.45f);
    EXPECT_FLOAT_EQ(OtherMusic()->Volume(), 0.5f);
    // The override is free as soon as its owner clears it, even though the fade back is only half
    // done.
    EXPECT_TRUE(_audio->SetMusicOverride("event-2", "music.halloween", 0.0f));
}

TEST_F(AudioManagerTest, InterruptedCrossfadeKeepsTheLouderTrackFadingOut) {
    ASSERT_TRUE(_audio->PlayMusic(_store));
    ASSERT_TRUE(_audio->SetMusicOverride("event-1", "music.halloween", 1.0f));
    Frame(0.25);  // store 0.75 out, halloween 0.25 in
    _audio->ClearMusicOverride("event-1", 1.0f);
    // The store track was the louder one, so it keeps fading out from 0.75 while a
    // fresh copy fades in from its start; the quieter halloween track is dropped.
    EXPECT_EQ(_audio->CurrentMusic(), _store);
    EXPECT_DOUBLE_EQ(_audio->MusicOutput()->Time(), 0.0);
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.0f);
    EXPECT_EQ(OtherMusic()->Clip(), _store);
    // The fading store track keeps its play position; only the fresh copy begins at 0.
    EXPECT_DOUBLE_EQ(OtherMusic()->Time(), 0.25);
    EXPECT_FLOAT_EQ(OtherMusic()->Volume(), 0.75f);
    // A fade-out starts from the level the track had, not from full volume: after half of the new
    // 1 s fade, 0.75 * 0.5 = 0.375.
    Frame(0.5);
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.5f);
    EXPECT_FLOAT_EQ(OtherMusic()->Volume(), 0.375f);
}

TEST_F(AudioManagerTest, LoadingTheStoreSceneStartsItsMusicUntilOtherMusicTakesOver) {
    _audio->SceneLoaded("Lobby");
    EXPECT_FALSE(_audio->IsMusicPlaying());
    _audio->SceneLoaded("StorePrototype");
    EXPECT_TRUE(_audio->IsMusicPlaying());
    EXPECT_EQ(_audio->CurrentMusic(), _store);
    EXPECT_TRUE(_audio->MusicOutput()->Loop());
    // The level is the scene entry's 0.6 times the music and master volumes, both still 1.
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.6f);
    // Lobby never owned the music, so unloading it must not stop the store's track.
    _audio->SceneUnloaded("Lobby");
    EXPECT_TRUE(_audio->IsMusicPlaying());
    _audio->SceneUnloaded("StorePrototype");
    EXPECT_FALSE(_audio->IsMusicPlaying());
    EXPECT_EQ(_audio->CurrentMusic(), nullptr);

    _audio->SceneLoaded("StorePrototype");
    // Asking for other music takes ownership away from the scene, so the unload that follows has
    // nothing to stop.
    ASSERT_TRUE(_audio->PlayMusic(_radio, true, 0.45f));
    _audio->SceneUnloaded("StorePrototype");
    EXPECT_EQ(_audio->CurrentMusic(), _radio) << "the radio owns the music now";
}

// StopMusic(false) leaves the clip in place, so the second PlayMusic asks for the clip that is
// already current, with restartIfSame left false. Comparing clips alone would keep the music
// silent; whether it still plays has to count too.
TEST_F(AudioManagerTest, StoppedMusicRestartsWhenAskedForAgain) {
    ASSERT_TRUE(_audio->PlayMusic(_radio));
    _audio->StopMusic(false);
    EXPECT_EQ(_audio->CurrentMusic(), _radio);
    EXPECT_FALSE(_audio->IsMusicPlaying());
    ASSERT_TRUE(_audio->PlayMusic(_radio));
    EXPECT_TRUE(_audio->IsMusicPlaying());
}

TEST_F(AudioManagerTest, PausedMusicHoldsItsFade) {
    ASSERT_TRUE(_audio->PlayMusic(_store));
    _audio->PauseMusic();
    // An override begun during a pause is accepted, but its track starts paused and its fade waits
    // at 0.
    ASSERT_TRUE(_audio->SetMusicOverride("event-1", "music.halloween", 1.0f));
    EXPECT_TRUE(_audio->MusicOutput()->IsPaused());
    Frame(0.5);
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.0f);
    _audio->ResumeMusic();
    // Only time after the resume counts: 0.5 s of the 1 s fade gives 0.5, not the 1.0 that both
    // frames together would give.
    Frame(0.5);
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.5f);
    // The engine-wide pause is separate from PauseMusic and must hold the fade as well, so another
    // half second changes nothing.
    _engine.Audio().SetGlobalPause(true);
    Frame(0.5);
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.5f);
}

TEST_F(AudioManagerTest, RequestsAreCheckedBeforeAnythingPlays) {
    EXPECT_TRUE(_audio->PlayLocal(AudioPlaybackRequest::Sfx2D("ui.click", 0.45f)));
    ASSERT_EQ(_audio->Sfx2DOutput()->OneShots().size(), 1u);
    // The request's volume travels with the one-shot as its scale, while the shared source's own
    // volume carries the device volumes.
    EXPECT_FLOAT_EQ(_audio->Sfx2DOutput()->OneShots()[0].VolumeScale, 0.45f);
    EXPECT_FALSE(_audio->PlayLocal(AudioPlaybackRequest::Sfx2D("ui.unknown")));
    // The id is valid here; the loop flag on a one-shot effect is what gets the request refused.
    auto looping = AudioPlaybackRequest::Sfx2D("ui.click");
    looping.Loop = true;
    EXPECT_FALSE(_audio->PlayLocal(looping));
    EXPECT_FALSE(AudioPlaybackExtensions::PlaySound(nullptr, "ui.click"));
    EXPECT_TRUE(AudioPlaybackExtensions::PlaySound(_audio.get(), "ui.click", 0.7f));

    ASSERT_TRUE(_audio->PlayLocal(AudioPlaybackRequest::Music("music.store", true, 0.5f)));
    EXPECT_TRUE(_audio->PlayLocal(AudioPlaybackRequest::StopMusic()));
    EXPECT_FALSE(_audio->IsMusicPlaying());
    // A stop request also drops the clip, unlike StopMusic(false).
    EXPECT_EQ(_audio->CurrentMusic(), nullptr);
    EXPECT_FALSE(_audio->SetMusicOverride("event-1", "music.unknown", 1.0f));
    EXPECT_TRUE(_logSink->Contains("[Audio] Missing music: music.unknown"));
    EXPECT_FALSE(_audio->SetMusicOverride(" ", "music.halloween", 1.0f));
}

TEST_F(AudioManagerTest, VolumesAreClampedAppliedAndAnnouncedOnlyWhenChanged) {
    int changes = 0;
    auto subscription = _audio->VolumesChanged().Subscribe([&] { ++changes; });
    // These equal the starting values, so no event may be raised.
    _audio->SetVolumes(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(_audio->PlayMusic(_store, true, 0.8f));
    auto* voice = _audio->PlaySfx3D(_impact, {}, 0.5f);
    // The 2 is clamped to 1, which the music volume already was, and not-a-number becomes 0. Two
    // values change, yet one call raises one event.
    _audio->SetVolumes(0.5f, 2.0f, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(_audio->MusicVolume(), 1.0f);
    EXPECT_EQ(_audio->SfxVolume(), 0.0f);
    // Requested volume times music times master: 0.8 * 1 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(_audio->MusicOutput()->Volume(), 0.4f);
    EXPECT_FLOAT_EQ(voice->Volume(), 0.0f);
    _audio->SetSfxVolume(1.0f);
    EXPECT_EQ(changes, 2);
    EXPECT_FLOAT_EQ(_audio->Sfx2DOutput()->Volume(), 0.5f);
    // The voice remembers its requested 0.5 while muted, so raising the effects volume brings it
    // back at 0.5 * 1 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(voice->Volume(), 0.25f);
}

TEST_F(AudioManagerTest, ForeignThreadsAndDisposalAreRefused) {
    bool refused = false;
    // The error is caught inside the thread, because an exception leaving a std::thread function
    // ends the program.
    std::thread other([&] {
        try {
            _audio->PlaySfx2D(_click, 1.0f);
        } catch (const Foundation::InvalidOperationError&) {
            refused = true;
        }
    });
    // Joining first makes the plain bool readable here without a lock or an atomic.
    other.join();
    EXPECT_TRUE(refused);
    EXPECT_TRUE(_audio->Sfx2DOutput()->OneShots().empty());

    int changes = 0;
    auto subscription = _audio->VolumesChanged().Subscribe([&] { ++changes; });
    // Keeps its own handle to the root, so the object's fate can still be asked after the manager
    // has let go of it.
    auto root = Engine::ObjectRef<Engine::SceneObject>(_audio->Root());
    _audio->Dispose();
    // The second call must do nothing and raise nothing.
    _audio->Dispose();
    EXPECT_THROW(_audio->Tick(), Foundation::ObjectDisposedError);
    EXPECT_THROW(_audio->PlayLocal(AudioPlaybackRequest::StopMusic()), Foundation::ObjectDisposedError);
    EXPECT_FALSE(_audio->VolumesChanged().HasSubscribers());
    EXPECT_EQ(_audio->MasterVolume(), 1.0f);
    _engine.Step(0.1);
    EXPECT_FALSE(root.IsAlive());
}

TEST_F(AudioManagerTest, ConstructionChecksItsArguments) {
    auto& owner = _engine.CreateObject("Owner");
    // 0 and 129 lie just outside the allowed 1 to 128.
    EXPECT_THROW(AudioManager(nullptr, &owner, 0), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(AudioManager(nullptr, &owner, 129), Foundation::ArgumentOutOfRangeError);
    EXPECT_THROW(AudioManager(nullptr, nullptr, 24), Foundation::ArgumentNullError);
    // A null catalog is accepted: the manager works but knows no sound ids, so a request by id
    // returns false.
    AudioManager silent(nullptr, &owner, 1);
    EXPECT_FALSE(silent.PlayLocal(AudioPlaybackRequest::Sfx2D("ui.click")));
}

TEST(AudioCatalog, RefusesBrokenEntries) {
    auto clip = std::make_shared<AudioClip>("c", 1.0);
    using Sounds = std::vector<AudioCatalog::Entry>;
    using Music = std::vector<AudioCatalog::SceneMusic>;
    const std::string soundError = "Audio catalog contains missing or duplicate sound definitions.";
    const std::string musicError = "Audio catalog contains invalid scene music.";
    struct Case {
        const char* Name;
        AudioCatalog Catalog;
        std::string Error;
    };
    // Building a catalog does not check it, so broken ones can be stored here; the errors come
    // from BuildLookup. Each broken case breaks a single rule, and the valid one uses volume 1.0,
    // the upper end of the range.
    const Case cases[] = {
        {"repeated id", AudioCatalog(Sounds{{"a", clip}, {"a", clip}}), soundError},
        {"invalid id", AudioCatalog(Sounds{{"A", clip}}), soundError},
        {"no clip", AudioCatalog(Sounds{{"a", nullptr}}), soundError},
        {"blank scene", AudioCatalog(Sounds{{"a", clip}}, Music{{" ", "a"}}), musicError},
        {"repeated scene", AudioCatalog(Sounds{{"a", clip}}, Music{{"S", "a"}, {"S", "a"}}), musicError},
        {"unknown sound", AudioCatalog(Sounds{{"a", clip}}, Music{{"S", "b"}}), musicError},
        {"volume above 1", AudioCatalog(Sounds{{"a", clip}}, Music{{"S", "a", 1.5f}}), musicError},
        {"valid", AudioCatalog(Sounds{{"a", clip}}, Music{{"S", "a", 1.0f, false}}), ""},
    };
    for (const auto& c : cases) {
        try {
            const auto lookup = c.Catalog.BuildLookup();
            // Reached only when no error was raised, so a broken case that slips through fails
            // here against its expected message.
            EXPECT_EQ(c.Error, "") << c.Name;
            EXPECT_EQ(lookup.at("a"), clip);
        } catch (const Foundation::InvalidOperationError& error) {
            EXPECT_EQ(error.what(), c.Error) << c.Name;
        }
    }
}

TEST(AudioCueIds, MapsEveryCueAndNothingElse) {
    EXPECT_EQ(AudioCueIds::Get(AudioCue::Click), "ui.click");
    EXPECT_EQ(AudioCueIds::Get(AudioCue::CardConfirm), "checkout.card-confirm");
    EXPECT_EQ(AudioCueIds::Get(AudioCue::DeliveryNotice), "orders.delivered");
    EXPECT_EQ(AudioCueIds::Get(AudioCue::None), std::nullopt);
    // A number cast to the enum that maps to no cue has to give an empty result, just as None
    // does.
    EXPECT_EQ(AudioCueIds::Get(static_cast<AudioCue>(11)), std::nullopt);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Audio
