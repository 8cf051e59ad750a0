/*
 * Plays music and effects through engine audio sources kept under one child of the owner object.
 * Music has two sources that swap roles, so that one fades in while the other fades out, and a
 * remembered base track that returns when an override ends. Positioned effects borrow emitters
 * from a limited pool. Tick has to run regularly: it advances the fades and hands finished
 * emitters back. Volume settings and fade gains meet in ApplyVolumes.
 */
#include "presentation/audio/audio_manager.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/core/engine_instance.hpp"
#include "core/foundation/errors.hpp"
#include "core/foundation/text.hpp"

namespace Quorvane::Pellowick::Audio {

namespace {

constexpr const char* kArea = "Audio";

// NaN and both infinities become 0, so a broken value is silent, not loud.
float Clamp01(float value) noexcept { return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f; }

Engine::AudioSource& MakeFlatSource(Engine::SceneObject& parent, std::string name) {
    auto& source = parent.CreateChild(std::move(name)).AddComponent<Engine::AudioSource>();
    source.SetPlayOnAwake(false);
    source.SetSpatialBlend(0.0f);
    return source;
}

std::int32_t CheckedVoiceLimit(std::int32_t maximum3DVoices) {
    if (maximum3DVoices < 1 || maximum3DVoices > AudioManager::MaximumVoiceLimit) {
        throw Foundation::ArgumentOutOfRangeError("maximum3DVoices", maximum3DVoices,
                                                  "The voice limit must be between 1 and 128.");
    }
    return maximum3DVoices;
}

// Runs while the members are initialised, so a null owner raises ArgumentNullError before it is
// dereferenced.
Engine::EngineInstance& OwnerEngine(Engine::SceneObject* owner) {
    if (owner == nullptr) {
        throw Foundation::ArgumentNullError("owner");
    }
    return owner->GetEngine();
}

}  // namespace

AudioManager::AudioManager(std::shared_ptr<const AudioCatalog> catalog, Engine::SceneObject* owner,
                           std::int32_t maximum3DVoices)
    : _engine(OwnerEngine(owner)), _catalog(std::move(catalog)), _maxVoices(CheckedVoiceLimit(maximum3DVoices)) {
    // The catalog is optional; without one, requests by sound id are refused but clips passed
    // directly still play. BuildLookup may throw, so it runs before any scene object is created.
    if (_catalog) {
        _clips = _catalog->BuildLookup();
    }
    auto& root = owner->CreateChild("[Audio Runtime]");
    _root = &root;
    _music = &MakeFlatSource(root, "Music");
    _musicOther = &MakeFlatSource(root, "Music Transition");
    _sfx2D = &MakeFlatSource(root, "SFX 2D");
    _poolRoot = &root.CreateChild("SFX 3D Pool");
    ApplyVolumes();
}

// Does not call EnsureUsable, because an exception leaving a destructor would end the program.
AudioManager::~AudioManager() {
    if (!_disposed) {
        ReleaseObjects();
    }
}

void AudioManager::EnsureUsable() const {
    if (_disposed) {
        throw Foundation::ObjectDisposedError("AudioManager");
    }
    if (!_thread.IsMainThread()) {
        throw Foundation::InvalidOperationError("Audio operations must run on the engine's main thread.");
    }
}

bool AudioManager::GlobalPause() const { return _engine.Audio().GlobalPause(); }

bool AudioManager::PlayLocal(const AudioPlaybackRequest& request) {
    EnsureUsable();
    if (!request.IsValid()) {
        return false;
    }
    // Handled before the lookup, since stopping needs no sound id.
    if (request.Operation == AudioOperation::StopMusic) {
        StopMusic(true);
        return true;
    }
    const auto found = _clips.find(request.SoundId);
    if (found == _clips.end()) {
        return false;
    }
    switch (request.Operation) {
        case AudioOperation::Sfx2D:
            return PlaySfx2D(found->second, request.Volume);
        case AudioOperation::Sfx3D:
            return PlaySfx3D(found->second, {request.X, request.Y, request.Z}, request.Volume, request.MinDistance,
                             request.MaxDistance) != nullptr;
        case AudioOperation::Music:
            // Without restart, asking for the clip that is already playing only adjusts its loop
            // flag and volume.
            return PlayMusic(found->second, request.Loop, request.Volume, false);
        case AudioOperation::StopMusic:
            break;
    }
    return false;
}

bool AudioManager::PlaySfx2D(const std::shared_ptr<Engine::AudioClip>& clip, float volume) {
    EnsureUsable();
    Engine::AudioSource* source = _sfx2D.Get();
    if (!clip || source == nullptr) {
        return false;
    }
    // Master and effects volume are already on the source through ApplyVolumes, so only the
    // request's own volume is passed here.
    source->PlayOneShot(clip, Clamp01(volume));
    return true;
}

// An inactive object marks a free emitter. The pool grows on demand up to the limit; once every
// emitter is busy the result is null, and no running sound is cut off to make room. An emitter
// destroyed from outside is skipped but still counts towards the limit.
AudioManager::Voice* AudioManager::AcquireVoice() {
    for (auto& voice : _voices) {
        if (Engine::AudioSource* source = voice.Source.Get(); source != nullptr && !source->Object().ActiveSelf()) {
            return &voice;
        }
    }
    Engine::SceneObject* pool = _poolRoot.Get();
    if (pool == nullptr || static_cast<std::int32_t>(_voices.size()) >= _maxVoices) {
        return nullptr;
    }
    auto& object = pool->CreateChild("Emitter " + std::to_string(_voices.size()));
    auto& source = object.AddComponent<Engine::AudioSource>();
    source.SetPlayOnAwake(false);
    // New emitters start out inactive, that is free, until PlaySfx3D activates them.
    object.SetActive(false);
    _voices.push_back(Voice{&source, 1.0f});
    return &_voices.back();
}

Engine::AudioSource* AudioManager::PlaySfx3D(const std::shared_ptr<Engine::AudioClip>& clip, Engine::Vec3 position,
                                             float volume, float minDistance, float maxDistance) {
    EnsureUsable();
    if (!clip || !std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z)) {
        return nullptr;
    }
    Voice* voice = AcquireVoice();
    if (voice == nullptr) {
        return nullptr;
    }
    // AcquireVoice only returns voices whose source is alive, so the pointer needs no check.
    Engine::AudioSource& source = *voice->Source.Get();
    Engine::SceneObject& object = source.Object();
    // Activating the object also marks the emitter as taken until Tick or StopAllSfx deactivates
    // it.
    object.SetActive(true);
    object.GetTransform().SetPosition(position);
    source.SetClip(clip);
    source.SetLoop(false);
    source.SetSpatialBlend(1.0f);
    source.SetRolloff(Engine::AudioRolloffMode::Logarithmic);
    source.SetDopplerLevel(0.0f);
    // Keeps 0.01 <= minimum <= maximum. A minimum of 5 with a maximum of 2 gives 5 for both; a
    // minimum that is not finite becomes 1.
    const float minimum = std::isfinite(minDistance) ? std::max(minDistance, 0.01f) : 1.0f;
    const float maximum = (!std::isfinite(maxDistance) || maxDistance < minimum) ? minimum : maxDistance;
    source.SetMinDistance(minimum);
    source.SetMaxDistance(maximum);
    // Kept with the voice so that ApplyVolumes can rescale a sound that is already playing.
    voice->Volume = Clamp01(volume);
    source.SetVolume(voice->Volume * _masterVolume * _sfxVolume);
    source.Play();
    return &source;
}

bool AudioManager::PlayMusic(const std::shared_ptr<Engine::AudioClip>& clip, bool loop, float volume,
                             bool restartIfSame) {
    EnsureUsable();
    if (!clip) {
        return false;
    }
    // The music no longer belongs to a scene, so unloading that scene will not stop it.
    // SceneLoaded sets the owner again after this call.
    _sceneMusicOwner.reset();
    _baseClip = clip;
    _baseLoop = loop;
    _baseVolume = Clamp01(volume);
    // During an override the new track is only remembered; the call still returns true, and
    // ClearMusicOverride starts the track later.
    if (!_overrideOwner) {
        TransitionMusic(clip, loop, _baseVolume, 0.0f, restartIfSame);
    }
    return true;
}

void AudioManager::StopMusic(bool clearClip) {
    EnsureUsable();
    _baseClip.reset();
    _sceneMusicOwner.reset();
    // An override keeps playing. With the base clip forgotten, clearing the override later fades
    // to silence.
    if (_overrideOwner) {
        return;
    }
    // Ends a running fade, so TickMusic does not change the gains afterwards.
    _fadeDuration = 0.0;
    if (Engine::AudioSource* music = _music.Get()) {
        music->Stop();
        if (clearClip) {
            music->SetClip(nullptr);
        }
    }
    if (Engine::AudioSource* other = _musicOther.Get()) {
        other->Stop();
        other->SetClip(nullptr);
    }
    _otherGain = 0.0f;
    ApplyVolumes();
}

void AudioManager::PauseMusic() {
    EnsureUsable();
    // The flag outlasts this call: TransitionMusic also pauses clips it starts meanwhile, and
    // TickMusic holds the fade still.
    _musicPaused = true;
    for (auto* source : {_music.Get(), _musicOther.Get()}) {
        if (source != nullptr) {
            source->Pause();
        }
    }
}

void AudioManager::ResumeMusic() {
    EnsureUsable();
    _musicPaused = false;
    for (auto* source : {_music.Get(), _musicOther.Get()}) {
        if (source != nullptr) {
            source->UnPause();
        }
    }
}

bool AudioManager::SetMusicOverride(std::string_view owner, std::string_view soundId, float fadeSeconds) {
    EnsureUsable();
    if (Foundation::Text::IsNullOrWhiteSpace(owner) || Foundation::Text::IsNullOrWhiteSpace(soundId)) {
        return false;
    }
    // The first owner keeps the override until it clears it; others are refused.
    if (_overrideOwner && *_overrideOwner != owner) {
        return false;
    }
    // Repeating the same override changes nothing, so callers may ask again without restarting the
    // track.
    if (_overrideOwner && _overrideSound == soundId) {
        return true;
    }
    const auto found = _clips.find(soundId);
    if (found == _clips.end()) {
        _engine.Log().Warning(kArea, "Missing music: " + std::string(soundId));
        return false;
    }
    _overrideOwner = std::string(owner);
    _overrideSound = std::string(soundId);
    // Overrides loop at full requested volume. The base track fields stay untouched for the
    // return.
    TransitionMusic(found->second, true, 1.0f, fadeSeconds, false);
    return true;
}

void AudioManager::ClearMusicOverride(std::string_view owner, float fadeSeconds) {
    EnsureUsable();
    if (!_overrideOwner || Foundation::Text::IsNullOrWhiteSpace(owner) || *_overrideOwner != owner) {
        return;
    }
    _overrideOwner.reset();
    _overrideSound.clear();
    // The base track starts from its beginning, even if the override used the same clip. A null
    // base clip fades out to silence.
    TransitionMusic(_baseClip, _baseLoop, _baseVolume, fadeSeconds, true);
}

void AudioManager::TransitionMusic(const std::shared_ptr<Engine::AudioClip>& clip, bool loop, float volume,
                                   float seconds, bool restart) {
    volume = Clamp01(volume);
    if (_music.Get() == nullptr || _musicOther.Get() == nullptr) {
        return;  // the objects were destroyed from outside
    }
    // The same clip still playing (or paused) is only adjusted. A stopped one is restarted.
    Engine::AudioSource* current = _music.Get();
    if (!restart && clip && current->Clip() == clip && (current->IsPlaying() || current->IsPaused())) {
        current->SetLoop(loop);
        _musicRequestedVolume = volume;
        ApplyVolumes();
        return;
    }
    // The louder track is the one that fades out.
    if (_otherGain * _otherVolume > _musicGain * _musicRequestedVolume) {
        // Happens when a new change arrives early in a fade. With gains of 0.3 for the incoming
        // and 0.7 for the outgoing track, both at volume 1, the outgoing one becomes current again
        // and the quieter one is dropped below.
        std::swap(_music, _musicOther);
        _musicGain = _otherGain;
        _musicRequestedVolume = _otherVolume;
    }
    // Frees the quieter source for the new clip, since only two tracks can sound at once.
    _musicOther->Stop();
    _musicOther->SetClip(nullptr);
    // The audible track becomes the outgoing one and takes its gain along, so its fade starts from
    // the level it had reached without a jump.
    std::swap(_music, _musicOther);
    _otherGain = _musicGain;
    _otherVolume = _musicRequestedVolume;
    _musicGain = 0.0f;
    _musicRequestedVolume = volume;

    Engine::AudioSource& incoming = *_music.Get();
    incoming.SetClip(clip);
    incoming.SetLoop(loop);
    if (clip) {
        incoming.Play();
        // Music started while paused waits at its beginning until ResumeMusic.
        if (_musicPaused) {
            incoming.Pause();
        }
    }
    _fadeElapsed = 0.0;
    _fadeFrom = 0.0f;
    // Zero, negative or non-finite times switch at once, through the branch below.
    _fadeDuration = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0;
    _fadeOtherFrom = _otherGain;
    if (_fadeDuration == 0.0) {
        _otherGain = 0.0f;
        _musicGain = clip ? 1.0f : 0.0f;
        EndFade();
    }
    ApplyVolumes();
}

// Leaves the outgoing gain alone; both callers have already brought it to 0.
void AudioManager::EndFade() {
    _fadeDuration = 0.0;
    if (Engine::AudioSource* other = _musicOther.Get()) {
        other->Stop();
        other->SetClip(nullptr);
    }
}

void AudioManager::TickMusic(double seconds) {
    if (_musicPaused || GlobalPause() || _fadeDuration <= 0.0 || !std::isfinite(seconds) || seconds <= 0.0) {
        return;
    }
    _fadeElapsed += seconds;
    // Half a second into a two-second fade t is 0.25: the incoming gain is 0.25, and an outgoing
    // track that started at 0.7 is at 0.525.
    const auto t = static_cast<float>(std::clamp(_fadeElapsed / _fadeDuration, 0.0, 1.0));
    const Engine::AudioSource* music = _music.Get();
    // Without a clip the incoming gain stays 0, so a fade to silence only lowers the outgoing
    // track.
    _musicGain = music != nullptr && music->Clip() ? _fadeFrom + t * (1.0f - _fadeFrom) : 0.0f;
    _otherGain = _fadeOtherFrom * (1.0f - t);
    if (t >= 1.0f) {
        EndFade();
    }
    ApplyVolumes();
}

void AudioManager::ApplyVolumes() {
    if (Engine::AudioSource* music = _music.Get()) {
        // Four factors multiply: music volume 0.5, master 0.8, gain 0.25 and requested volume 1
        // give 0.1.
        music->SetVolume(_musicVolume * _masterVolume * _musicGain * _musicRequestedVolume);
    }
    if (Engine::AudioSource* other = _musicOther.Get()) {
        other->SetVolume(_musicVolume * _masterVolume * _otherGain * _otherVolume);
    }
    if (Engine::AudioSource* sfx = _sfx2D.Get()) {
        sfx->SetVolume(_sfxVolume * _masterVolume);
    }
    for (const auto& voice : _voices) {
        if (Engine::AudioSource* source = voice.Source.Get()) {
            source->SetVolume(_sfxVolume * _masterVolume * voice.Volume);
        }
    }
}

void AudioManager::Tick() {
    EnsureUsable();
    // During a global pause neither fades nor the release of emitters go on.
    if (GlobalPause()) {
        return;
    }
    // Unscaled time keeps fades at their real length when the game's time scale changes.
    TickMusic(_engine.Time().UnscaledDeltaTime());
    for (const auto& voice : _voices) {
        Engine::AudioSource* source = voice.Source.Get();
        // A finished emitter drops its clip and goes inactive, which is what AcquireVoice looks
        // for.
        if (source != nullptr && source->Object().ActiveSelf() && !source->IsPlaying()) {
            source->SetClip(nullptr);
            source->Object().SetActive(false);
        }
    }
}

void AudioManager::StopAllSfx() {
    EnsureUsable();
    if (Engine::AudioSource* sfx = _sfx2D.Get()) {
        sfx->Stop();
    }
    for (const auto& voice : _voices) {
        if (Engine::AudioSource* source = voice.Source.Get()) {
            source->Stop();
            source->SetClip(nullptr);
            source->Object().SetActive(false);
        }
    }
}

void AudioManager::SetVolumes(float master, float music, float sfx) {
    EnsureUsable();
    master = Clamp01(master);
    music = Clamp01(music);
    sfx = Clamp01(sfx);
    // Compared after clamping, so passing 1.5 where 1 is already set raises no event.
    if (master == _masterVolume && music == _musicVolume && sfx == _sfxVolume) {
        return;
    }
    _masterVolume = master;
    _musicVolume = music;
    _sfxVolume = sfx;
    ApplyVolumes();
    // Raised last, when the new volumes are stored and applied to the sources.
    _volumesChanged->Raise();
}

void AudioManager::SceneLoaded(std::string_view sceneId) {
    EnsureUsable();
    const AudioCatalog::SceneMusic* music = _catalog ? _catalog->FindSceneMusic(sceneId) : nullptr;
    // A scene without an entry leaves the current music running. The owner is set only after
    // PlayLocal, because PlayMusic clears it.
    if (music != nullptr && PlayLocal(AudioPlaybackRequest::Music(music->SoundId, music->Loop, music->Volume))) {
        _sceneMusicOwner = std::string(sceneId);
    }
}

void AudioManager::SceneUnloaded(std::string_view sceneId) {
    EnsureUsable();
    // If the next scene has already started its own music, the owner is that scene, and unloading
    // the old one stops nothing.
    if (_sceneMusicOwner && *_sceneMusicOwner == sceneId) {
        StopMusic(true);
    }
}

void AudioManager::Dispose() {
    // A repeated call returns here, before EnsureUsable would throw for the disposed manager.
    if (_disposed) {
        return;
    }
    EnsureUsable();
    _disposed = true;
    ReleaseObjects();
    _voices.clear();
    _clips.clear();
    // A fresh event drops the listeners while the pointer stays non-null.
    _volumesChanged = std::make_unique<Foundation::Event<>>();
}

void AudioManager::ReleaseObjects() noexcept {
    // The handle is null if the root was already destroyed from outside. Otherwise the sources and
    // the pool go with it as its children.
    if (Engine::SceneObject* root = _root.Get()) {
        try {
            root->SetActive(false);
            root->Destroy();
        } catch (...) {
            // The engine logs failures of the objects' own callbacks; nothing else can fail here.
        }
    }
}

// During a fade this is the incoming clip, not the one fading out.
std::shared_ptr<Engine::AudioClip> AudioManager::CurrentMusic() const {
    const Engine::AudioSource* music = _music.Get();
    return music != nullptr ? music->Clip() : nullptr;
}

bool AudioManager::IsMusicPlaying() const noexcept {
    const Engine::AudioSource* music = _music.Get();
    return music != nullptr && music->IsPlaying();
}

}  // namespace Quorvane::Pellowick::Audio
