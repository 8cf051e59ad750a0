#pragma once

// The typing effect of the boss's lines on a device: how many characters of the current line show, from the
// host's elapsed time and at most 250 ms of local extrapolation, and when a short voice sound plays. Also the
// notice of the claw machines' barrier. Engine-free; the call panel and the gate present what these decide.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Quorvane::Pellowick::Features::Tutorial::Client {

class SpeechTypewriter {
public:
    struct Frame {
        std::int32_t Visible = 0;           // characters shown
        std::optional<std::int32_t> Pop;    // the voice sound to play this frame (a running index)
    };

    // Called every frame while a call is on the line. `key` names the line, `elapsed` is its replicated
    // ElapsedMilliseconds, `now` a local monotonic clock in seconds.
    Frame Present(std::string_view key, std::string_view text, std::int32_t elapsed, double now);
    // Forgets the line (an offer replaced the speech).
    void Reset() { _key.clear(); }

    const std::string& Key() const noexcept { return _key; }

private:
    std::string _key;
    std::int32_t _elapsed = 0;
    std::int32_t _visible = 0;
    std::int32_t _pop = 0;
    double _receivedAt = 0.0;
    double _nextPop = 0.0;
};

// Characters (code points) of UTF-8 text, and its first `count` of them.
std::int32_t CharacterCount(std::string_view text);
std::string FirstCharacters(std::string_view text, std::int32_t count);
// Punctuation or white space, ASCII and the CJK and general punctuation blocks.
bool IsPunctuationOrSpace(char32_t character);

// "经营完善中\n明日开放" the day before the claw machines open, else "经营完善中\n第N天开放".
std::string ClawOpeningNotice(std::int32_t day, std::int32_t unlockDay);
// Whether the barrier stands in front of the claw machines.
bool ClawBarrierShown(std::int32_t day, std::int32_t unlockDay);

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
