#pragma once

// Application state of one engine instance: playing, pause, focus, quit, the
// build flags, the process arguments and the data folders.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/foundation/event.hpp"

namespace Quorvane::Pellowick::Engine {

struct BuildFlags {
    // The development environment (the editor of other engines): development-only paths may run.
    bool DevelopmentEnvironment = false;
    bool DebugBuild = false;
    friend bool operator==(const BuildFlags&, const BuildFlags&) = default;
};

class EngineInstance;

class Application {
public:
    Application(EngineInstance& engine, BuildFlags flags, std::vector<std::string> arguments,
                std::filesystem::path dataFolder, std::filesystem::path persistentDataFolder,
                std::filesystem::path temporaryDataFolder);
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // True from the engine's start until it has quit.
    bool IsPlaying() const noexcept;
    bool IsPaused() const noexcept { return _paused; }
    bool HasFocus() const noexcept { return _focused; }
    // The window is minimised: nothing of the application is seen, but frames go on (a hosting window keeps
    // serving its room); the player presentation holds while it is.
    bool IsMinimized() const noexcept { return _minimized; }
    // Whether frames keep running while the application has no focus (default false).
    bool RunInBackground() const noexcept { return _runInBackground; }
    void SetRunInBackground(bool value) noexcept { _runInBackground = value; }
    // Frames run unless paused, or unfocused without RunInBackground.
    bool FramesRun() const noexcept { return !_paused && (_focused || _runInBackground); }
    bool IsQuitRequested() const noexcept { return _quitRequested; }
    bool IsMobilePlatform() const noexcept { return false; }

    const BuildFlags& Build() const noexcept { return _flags; }
    const std::vector<std::string>& Arguments() const noexcept { return _arguments; }
    // The value of the first argument "<prefix><value>", for example "--pwk-port=".
    std::optional<std::string> ArgumentValue(std::string_view prefix) const;
    bool HasArgument(std::string_view argument) const;

    // Packaged assets (read-only), per-instance saves and per-instance scratch files.
    const std::filesystem::path& DataFolder() const noexcept { return _dataFolder; }
    const std::filesystem::path& PersistentDataFolder() const noexcept { return _persistentDataFolder; }
    const std::filesystem::path& TemporaryDataFolder() const noexcept { return _temporaryDataFolder; }

    // The platform reports pause and focus changes here; each change raises its
    // event at once (repeating the current value does nothing).
    void NotifyPause(bool paused);
    void NotifyFocus(bool focused);
    void NotifyMinimized(bool minimized);
    // Ends the application: at the end of the running frame, at once between
    // frames, or right after Start when asked before it.
    void Quit();
    // The user asks to close (the window's close button, a termination signal): the close handler, when
    // one is set, decides when to Quit (a host saves first) and frames run on meanwhile; without one, or
    // when asked again while it is closing, Quit at once. A close the handler has not ended within
    // CloseLimitSeconds (of real time) quits at the next frame.
    void RequestClose();
    // What must finish before the application ends; it calls Quit when done. Empty: none.
    void SetCloseHandler(std::function<void()> handler) { _closeHandler = std::move(handler); }
    bool IsCloseRequested() const noexcept { return _closeRequested; }
    // The close handler kept the application after all (the player chose to stay): the close is over, and the
    // next request asks the handler again.
    void WithdrawClose() noexcept {
        _closeRequested = false;
        _closeLimitHeld = false;
    }
    // While held, a deferred close is never overdue (its handler waits for the player); released, its limit
    // runs again from now.
    void HoldCloseLimit(bool held);
    // How long a deferred close may run before the engine quits without it (default DefaultCloseLimitSeconds).
    static constexpr double DefaultCloseLimitSeconds = 25.0;
    double CloseLimitSeconds() const noexcept { return _closeLimitSeconds; }
    void SetCloseLimitSeconds(double seconds) noexcept { _closeLimitSeconds = seconds; }

    Foundation::Event<bool>& Paused() noexcept { return _pausedEvent; }
    Foundation::Event<bool>& FocusChanged() noexcept { return _focusEvent; }
    Foundation::Event<bool>& MinimizedChanged() noexcept { return _minimizedEvent; }
    // Raised once when quitting, before the objects are destroyed.
    Foundation::Event<>& Quitting() noexcept { return _quittingEvent; }

private:
    friend class EngineInstance;
    // Between frames: a deferred close past its limit quits; true when it did.
    bool QuitOverdueClose();

    EngineInstance& _engine;
    BuildFlags _flags;
    std::vector<std::string> _arguments;
    std::filesystem::path _dataFolder;
    std::filesystem::path _persistentDataFolder;
    std::filesystem::path _temporaryDataFolder;
    bool _paused = false;
    bool _focused = true;
    bool _minimized = false;
    bool _runInBackground = false;
    bool _quitRequested = false;
    bool _closeRequested = false;
    double _closeRequestedAt = 0.0;  // the real time of the first close request (or of the limit's release)
    bool _closeLimitHeld = false;
    double _closeLimitSeconds = DefaultCloseLimitSeconds;
    std::function<void()> _closeHandler;
    Foundation::Event<bool> _pausedEvent;
    Foundation::Event<bool> _minimizedEvent;
    Foundation::Event<bool> _focusEvent;
    Foundation::Event<> _quittingEvent;
};

}  // namespace Quorvane::Pellowick::Engine
