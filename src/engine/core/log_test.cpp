/*
 * Logs through the engine's logger, inspects what the fixture's capturing sink kept, then replays
 * one captured entry into a stream sink to check its text form.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/engine_fixture_for_tests.hpp"

namespace Quorvane::Pellowick::Engine {
namespace {

using LogTest = Testing::EngineTest;

TEST_F(LogTest, LinesBeginWithTheAreaAndKeepLevelContextAndError) {
    // The brackets are part of the object's name, so they also appear in the entry's context and
    // inside the parentheses of the streamed line.
    SceneObject& bridge = _engine.CreateObject("[GameRuntime]");
    _engine.Log().Info("LAN", "listening");
    _engine.Log().Warning("GameRuntime", "Audio request could not play: ui.click", &bridge);
    // Kept in a variable because exception pointers compare equal only when they refer to the same
    // exception object; a second one with the same text would not match.
    const auto error = std::make_exception_ptr(Foundation::InvalidOperationError("Application is already installed."));
    _engine.Log().Exception("GameRuntime", error, &bridge);

    const auto entries = _logSink->Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (LogEntry{LogLevel::Info, "[LAN] listening", "", nullptr}));
    EXPECT_EQ(entries[1], (LogEntry{LogLevel::Warning, "[GameRuntime] Audio request could not play: ui.click",
                                    "[GameRuntime]", nullptr}));
    EXPECT_EQ(entries[2], (LogEntry{LogLevel::Exception, "[GameRuntime] Application is already installed.",
                                    "[GameRuntime]", error}));
    EXPECT_EQ(_logSink->Count(LogLevel::Warning), 1u);

    std::ostringstream text;
    StreamLogSink stream(text);
    stream.Write(entries[1]);
    EXPECT_EQ(text.str(), "Warning [GameRuntime] Audio request could not play: ui.click ([GameRuntime])\n");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine
