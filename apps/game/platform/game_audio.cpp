/*
 * Gives the desktop mixer samples for each sound recipe, installs the catalog in the bridge, then
 * follows the music from frame to frame. OnFrame compares what plays now with what was last heard:
 * a change closes the running measurement and notes the mixer's totals, and later frames call
 * Report until enough output was mixed to print its RMS.
 */
#include "platform/game_audio.hpp"

#include <cmath>
#include <cstdio>

#include "engine/desktop/desktop_audio.hpp"
#include "presentation/audio/game_sounds.hpp"

namespace Quorvane::Pellowick::Apps::Game {
namespace {

// How much mixed output a measurement spans, in seconds; a music that ends sooner is reported over what was
// heard of it, from this much on.
constexpr double MeasuredSeconds = 1.0;
constexpr double PartialSeconds = 0.2;

}  // namespace

std::filesystem::path GameAudio::SoundsDirectory() {
#ifdef PWK_GAME_SOUNDS_DIR
    return PWK_GAME_SOUNDS_DIR;
#else
    return "sounds";
#endif
}

GameAudio::GameAudio(Engine::EngineInstance& engine, Runtime::GameRuntimeBehaviour& bridge,
                     Engine::Desktop::DesktopBackend& backend, std::filesystem::path sounds)
    : _bridge(bridge), _backend(backend) {
    const auto catalog = Audio::GameSounds::CreateCatalog();
    if (Engine::Desktop::DesktopAudio* audio = backend.Audio()) {
        for (const Audio::SoundRecipe& recipe : Audio::GameSounds::Recipes()) {
            // The recipe's id names both the clip and its file, so a WAV is found only under that
            // id.
            if (audio->LoadWav(recipe.Id, (sounds / (recipe.Id + ".wav")).string())) {
                ++_fromFiles;
                continue;
            }
            auto buffer = std::make_shared<Engine::Desktop::SampleBuffer>();
            buffer->SampleRate = Audio::GameSounds::SampleRate;
            buffer->Samples = Audio::RenderSound(recipe, buffer->SampleRate);
            audio->SetSamples(recipe.Id, std::move(buffer));
            ++_rendered;
        }
        if (_rendered > 0) {
            std::fprintf(stderr, "pellowick-game: %d sounds were not found in %s and are rendered in the window\n",
                         _rendered, sounds.c_str());
        }
    }
    // Runs without an audio output too, so that OnFrame can still name the music and say that no
    // device is open.
    bridge.InitializeAudio(catalog);
    _frame = engine.Frame().Subscribe(Engine::FrameSlot::Render, [this] { OnFrame(); });
}

void GameAudio::OnFrame() {
    const Audio::AudioManager* manager = _bridge.Audio();
    if (manager == nullptr || manager->IsDisposed()) {
        return;
    }
    const auto clip = manager->CurrentMusic();
    // Stopped music counts as an empty name: a stop is a change too, and the same music started
    // later is measured afresh.
    const std::string music = clip && manager->IsMusicPlaying() ? clip->Name() : std::string();
    Engine::Desktop::DesktopAudio* audio = _backend.Audio();
    if (music != _heard) {
        // A music that ends within its measured span is reported over what was heard of it.
        if (_measuring) {
            // Must come before _heard is replaced, since Report prints that name.
            Report(*audio, PartialSeconds);
        }
        _heard = music;
        _measuring = !music.empty();
        if (_measuring && (audio == nullptr || !audio->Available())) {
            std::printf("pellowick-game: music %s plays; no audio device is open (%s)\n", music.c_str(),
                        audio != nullptr ? audio->Error().c_str() : "no audio output");
            std::fflush(stdout);
            _measuring = false;
            return;
        }
        if (_measuring) {
            // The mixer's totals keep running, so the values at the start are kept for Report to
            // subtract.
            const auto level = audio->Mixer().OutputLevel();
            _startFrames = level.Frames;
            _startSquares = level.SumOfSquares;
        }
        return;
    }
    if (!_measuring) {
        return;
    }
    Report(*audio, MeasuredSeconds);
}

void GameAudio::Report(Engine::Desktop::DesktopAudio& audio, double atLeastSeconds) {
    const auto level = audio.Mixer().OutputLevel();
    const std::uint64_t frames = level.Frames - _startFrames;
    const double seconds = static_cast<double>(frames) / audio.Mixer().OutputSampleRate();
    // At 48000 Hz, 12000 frames are 0.25 s: enough for a music that ended, too little for one
    // still playing, which leaves _measuring set for the next frame.
    if (frames == 0 || seconds < atLeastSeconds) {
        return;
    }
    _measuring = false;
    // Two samples a frame: squares grown by 960 over 48000 frames give sqrt(960 / 96000) = 0.1.
    const double rms = std::sqrt((level.SumOfSquares - _startSquares) / (2.0 * static_cast<double>(frames)));
    std::printf("pellowick-game: music %s plays: the mixer's output over %.2f s has an RMS of %.4f\n",
                _heard.c_str(), seconds, rms);
    std::fflush(stdout);
}

}  // namespace Quorvane::Pellowick::Apps::Game
