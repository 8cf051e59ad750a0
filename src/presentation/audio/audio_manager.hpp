#pragma once

// The application's one audio service: sounds by id from the catalog, pooled
// positional voices, base music with a per-scene default, a music override
// that crossfades over it, and the three device volumes.
//
// Objects: "[Audio Runtime]" under the owner given at construction, holding
// "Music", "Music Transition" and "SFX 2D" (non-positional sources) and
// "SFX 3D Pool", whose voices "Emitter 0", "Emitter 1", ... are made on demand up
// to the voice limit and reused once their clip has ended (freed by Tick).
//
// Every operation but the property reads and event subscriptions raises
// ObjectDisposedError after Dispose and InvalidOperationError off the thread
// that created the manager. Refusals (invalid requests, unknown ids, no free
// voice) return false or null; nothing is queued.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "presentation/audio/audio_catalog.hpp"
#include "presentation/audio/audio_services.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object_ref.hpp"
#include "engine/core/scene_object.hpp"
#include "core/foundation/event.hpp"
#include "core/foundation/threading/main_thread_guard.hpp"

namespace Quorvane::Pellowick::Audio {

class AudioManager final : public IAudioPlayback, public IAudioVolumeControl, public IMusicOverrideControl {
public:
    static constexpr std::int32_t MaximumVoiceLimit = 128;

    // Raises ArgumentOutOfRangeError naming "maximum3DVoices" outside 1..128,
    // ArgumentNullError naming "owner", and the catalog's lookup errors.
    AudioManager(std::shared_ptr<const AudioCatalog> catalog, Engine::SceneObject* owner, std::int32_t maximum3DVoices);
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;
    // Destroys the objects when Dispose was not called.
    ~AudioManager() override;

    // IAudioPlayback
    bool PlayLocal(const AudioPlaybackRequest& request) override;
    bool PlaySfx2D(const std::shared_ptr<Engine::AudioClip>& clip, float volume) override;

    // IAudioVolumeControl; SetVolumes raises VolumesChanged when a value changed.
    float MasterVolume() const override { return _masterVolume; }
    float MusicVolume() const override { return _musicVolume; }
    float SfxVolume() const override { return _sfxVolume; }
    void SetVolumes(float master, float music, float sfx) override;
    void SetMasterVolume(float volume) { SetVolumes(volume, _musicVolume, _sfxVolume); }
    void SetMusicVolume(float volume) { SetVolumes(_masterVolume, volume, _sfxVolume); }
    void SetSfxVolume(float volume) { SetVolumes(_masterVolume, _musicVolume, volume); }

    // IMusicOverrideControl
    bool SetMusicOverride(std::string_view owner, std::string_view soundId, float fadeSeconds) override;
    void ClearMusicOverride(std::string_view owner, float fadeSeconds) override;

    // The base music, switched at once (no crossfade); during an override it is
    // only recorded, to return to when the override ends. False without a clip.
    bool PlayMusic(const std::shared_ptr<Engine::AudioClip>& clip, bool loop = true, float volume = 1.0f,
                   bool restartIfSame = false);
    // Forgets the base music and stops it, unless an override plays.
    void StopMusic(bool clearClip);
    void PauseMusic();
    void ResumeMusic();
    // A free voice playing `clip` once at `position`, or null when the clip is
    // missing, the position is not finite or every voice is busy.
    Engine::AudioSource* PlaySfx3D(const std::shared_ptr<Engine::AudioClip>& clip, Engine::Vec3 position,
                                   float volume = 1.0f, float minDistance = 1.0f, float maxDistance = 25.0f);
    // Once per frame: advances the crossfade by the unscaled frame time and frees
    // the voices whose clip has ended. Nothing while the global audio pause is on.
    void Tick();
    void StopAllSfx();

    // Starts the catalog's music for the scene (by its name); the scene then owns
    // the music until other music is asked for.
    void SceneLoaded(std::string_view sceneId);
    // Stops the music when that scene owns it.
    void SceneUnloaded(std::string_view sceneId);

    // Destroys the objects and drops the VolumesChanged subscribers; once.
    void Dispose();
    bool IsDisposed() const noexcept { return _disposed; }

    Engine::SceneObject* Root() const noexcept { return _root.Get(); }
    Engine::AudioSource* MusicOutput() const noexcept { return _music.Get(); }
    Engine::AudioSource* Sfx2DOutput() const noexcept { return _sfx2D.Get(); }
    std::shared_ptr<Engine::AudioClip> CurrentMusic() const;
    bool IsMusicPlaying() const noexcept;
    Foundation::Event<>& VolumesChanged() noexcept { return *_volumesChanged; }

private:
    struct Voice {
        Engine::ObjectRef<Engine::AudioSource> Source;
        float Volume = 1.0f;
    };

    void EnsureUsable() const;
    bool GlobalPause() const;
    void TransitionMusic(const std::shared_ptr<Engine::AudioClip>& clip, bool loop, float volume, float seconds,
                         bool restart);
    void TickMusic(double seconds);
    void EndFade();
    void ApplyVolumes();
    Voice* AcquireVoice();
    void ReleaseObjects() noexcept;

    // Music: `_music` is the incoming (main) track, `_musicOther` the outgoing one.
    Engine::ObjectRef<Engine::AudioSource> _musicOther;
    std::shared_ptr<Engine::AudioClip> _baseClip;
    bool _baseLoop = true;
    float _baseVolume = 1.0f;
    bool _musicPaused = false;
    float _musicGain = 1.0f;
    float _otherGain = 0.0f;
    float _otherVolume = 0.0f;
    double _fadeElapsed = 0.0;
    double _fadeDuration = 0.0;  // 0: no crossfade runs
    float _fadeFrom = 0.0f;
    float _fadeOtherFrom = 0.0f;
    std::optional<std::string> _overrideOwner;
    std::string _overrideSound;
    Engine::EngineInstance& _engine;
    std::shared_ptr<const AudioCatalog> _catalog;
    AudioCatalog::ClipLookup _clips;
    std::vector<Voice> _voices;
    Engine::ObjectRef<Engine::SceneObject> _poolRoot;
    std::int32_t _maxVoices;
    Foundation::Threading::MainThreadGuard _thread;
    Engine::ObjectRef<Engine::AudioSource> _music;
    Engine::ObjectRef<Engine::AudioSource> _sfx2D;
    float _masterVolume = 1.0f;
    float _musicVolume = 1.0f;
    float _sfxVolume = 1.0f;
    float _musicRequestedVolume = 1.0f;
    bool _disposed = false;
    std::optional<std::string> _sceneMusicOwner;
    Engine::ObjectRef<Engine::SceneObject> _root;
    std::unique_ptr<Foundation::Event<>> _volumesChanged = std::make_unique<Foundation::Event<>>();
};

}  // namespace Quorvane::Pellowick::Audio
