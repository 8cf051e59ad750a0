/*
 * Holds the application's state and turns platform reports into events and a quit. Pause, focus
 * and minimise reports raise an event only on a change. A close request goes to the close handler
 * if there is one, with a time limit behind it, and every way out ends in Quit.
 */
#include "engine/core/application.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/engine_instance.hpp"

namespace Quorvane::Pellowick::Engine {

Application::Application(EngineInstance& engine, BuildFlags flags, std::vector<std::string> arguments,
                         std::filesystem::path dataFolder, std::filesystem::path persistentDataFolder,
                         std::filesystem::path temporaryDataFolder)
    : _engine(engine),
      _flags(flags),
      _arguments(std::move(arguments)),
      _dataFolder(std::move(dataFolder)),
      _persistentDataFolder(std::move(persistentDataFolder)),
      _temporaryDataFolder(std::move(temporaryDataFolder)) {}

bool Application::IsPlaying() const noexcept { return _engine._started && !_engine._quit; }

std::optional<std::string> Application::ArgumentValue(std::string_view prefix) const {
    // The first match wins. With the prefix "--pwk-port=", the argument "--pwk-port=7000" gives
    // "7000", and the bare prefix gives an empty string, not nullopt.
    for (const auto& argument : _arguments) {
        if (argument.size() >= prefix.size() && std::string_view(argument).substr(0, prefix.size()) == prefix) {
            return argument.substr(prefix.size());
        }
    }
    return std::nullopt;
}

bool Application::HasArgument(std::string_view argument) const {
    return std::find(_arguments.begin(), _arguments.end(), argument) != _arguments.end();
}

void Application::NotifyPause(bool paused) {
    if (paused == _paused) {
        return;
    }
    // Stored before the event is raised, so handlers already read the new state and repeating the
    // report from within one does nothing.
    _paused = paused;
    Foundation::Threading::Dispatcher::Scope scope(_engine.Dispatcher());
    _engine.Guarded(nullptr, [&] { _pausedEvent.Raise(paused); });
}

void Application::NotifyFocus(bool focused) {
    if (focused == _focused) {
        return;
    }
    _focused = focused;
    Foundation::Threading::Dispatcher::Scope scope(_engine.Dispatcher());
    _engine.Guarded(nullptr, [&] { _focusEvent.Raise(focused); });
}

void Application::NotifyMinimized(bool minimized) {
    if (minimized == _minimized) {
        return;
    }
    _minimized = minimized;
    Foundation::Threading::Dispatcher::Scope scope(_engine.Dispatcher());
    _engine.Guarded(nullptr, [&] { _minimizedEvent.Raise(minimized); });
}

void Application::RequestClose() {
    if (_closeRequested || !_closeHandler) {
        _closeRequested = true;
        Quit();
        return;
    }
    // Flag and time are set before the handler runs, so it may call WithdrawClose or Quit at once
    // without being overwritten afterwards.
    _closeRequested = true;
    _closeRequestedAt = _engine.Time().RealtimeSinceStartup();
    _closeHandler();
}

void Application::HoldCloseLimit(bool held) {
    // Only a real release restarts the clock. After 20 s of a 25 s limit, holding and releasing
    // grants the full 25 s again; releasing what was not held changes nothing.
    if (_closeLimitHeld && !held) {
        _closeRequestedAt = _engine.Time().RealtimeSinceStartup();
    }
    _closeLimitHeld = held;
}

bool Application::QuitOverdueClose() {
    // A quit already requested is left out, so the warning is not repeated while that quit is
    // pending.
    if (!_closeRequested || _quitRequested || _closeLimitHeld ||
        _engine.Time().RealtimeSinceStartup() - _closeRequestedAt < _closeLimitSeconds) {
        return false;
    }
    _engine.Log().Warning("Engine", "The close took over " + std::to_string(static_cast<int>(_closeLimitSeconds)) +
                                        " s; quitting without waiting for it.");
    Quit();
    return true;
}

void Application::Quit() {
    _quitRequested = true;
    // Inside a frame or before the start only the flag is set, leaving the engine to act on it
    // later; destroying objects in mid-frame would pull them from under running code.
    if (_engine.IsStarted() && !_engine.IsInFrame()) {
        _engine.RunQuit();
    }
}

}  // namespace Quorvane::Pellowick::Engine
