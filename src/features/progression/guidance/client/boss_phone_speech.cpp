/*
 * Works out how much of a spoken line is visible and when a voice sound plays, and words the claw
 * machine notice. Present combines the replicated elapsed time with the local clock and counts in
 * code points, which Decode extracts together with their byte offsets, so text is not cut inside a
 * character.
 */
#include "features/progression/guidance/client/boss_phone_speech.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "features/progression/guidance/shared/boss_phone_script.hpp"

namespace Quorvane::Pellowick::Features::Tutorial::Client {
namespace {

// The code points of UTF-8 text; a broken byte counts as one character.
std::vector<std::pair<char32_t, std::size_t>> Decode(std::string_view text) {
    std::vector<std::pair<char32_t, std::size_t>> characters;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte gives the sequence length; a stray continuation byte (0x80 to 0xBF) falls
        // through to 1.
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // The shift leaves the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4.
        // For E5 A5 BD the value goes 0x5, 0x165, 0x597D.
        char32_t value = length == 1 ? lead : lead & (0x7F >> length);
        // The bound stops a sequence cut off at the end of the text from reading past it.
        for (std::size_t i = 1; i < length && at + i < text.size(); ++i) {
            value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        }
        characters.emplace_back(value, at);
        at += length;
    }
    return characters;
}

}  // namespace

std::int32_t CharacterCount(std::string_view text) { return static_cast<std::int32_t>(Decode(text).size()); }

std::string FirstCharacters(std::string_view text, std::int32_t count) {
    const auto characters = Decode(text);
    if (count <= 0) {
        return {};
    }
    if (static_cast<std::size_t>(count) >= characters.size()) {
        return std::string(text);
    }
    // The character at index count starts where the first count characters end; the check above
    // ensures it exists.
    return std::string(text.substr(0, characters[static_cast<std::size_t>(count)].second));
}

bool IsPunctuationOrSpace(char32_t c) {
    if (c < 0x80) {
        return c <= 0x20 || c == 0x7F || (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
               (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
    }
    return (c >= 0xA0 && c <= 0xBF) || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) ||
           (c >= 0xFF3B && c <= 0xFF40) || (c >= 0xFF5B && c <= 0xFF65);
}

SpeechTypewriter::Frame SpeechTypewriter::Present(std::string_view key, std::string_view text, std::int32_t elapsed,
                                                  double now) {
    constexpr std::int32_t CharacterMilliseconds = Shared::BossPhoneScript::CharacterMilliseconds;
    const bool newLine = key != _key;
    if (newLine) {
        _key = std::string(key);
        _visible = std::max(0, elapsed) / CharacterMilliseconds;
        _elapsed = elapsed;
        // A changed elapsed value restarts the local extrapolation from now; an unchanged one lets
        // it keep running from the earlier receipt.
        _receivedAt = now;
    } else if (elapsed != _elapsed) {
        _elapsed = elapsed;
        _receivedAt = now;
    }
    // Clamped at both ends: a clock behind the receipt adds nothing, and a stalled host lets the
    // line run on by 250 ms at most.
    const double extra = std::min(250.0, std::max(0.0, now - _receivedAt) * 1000.0);
    const auto characters = Decode(text);
    const auto count = static_cast<std::int32_t>(std::min<double>(
        static_cast<double>(characters.size()),
        std::floor((static_cast<double>(std::max(0, _elapsed)) + extra) / CharacterMilliseconds)));
    Frame frame;
    frame.Visible = count;
    // Only the last visible character decides. Punctuation leaves _nextPop alone, so a letter
    // after it may sound at once. Testing count > 0 protects the index.
    if (!newLine && count > _visible && now >= _nextPop && count > 0 &&
        !IsPunctuationOrSpace(characters[static_cast<std::size_t>(count - 1)].first)) {
        frame.Pop = _pop++;
        _nextPop = now + 0.12;
    }
    _visible = count;
    return frame;
}

std::string ClawOpeningNotice(std::int32_t day, std::int32_t unlockDay) {
    // Day 0 counts as day 1, so an unlock on day 2 reads as tomorrow.
    const std::int32_t d = std::max(1, day);
    if (unlockDay == d + 1) {
        return "经营完善中\n明日开放";
    }
    return "经营完善中\n第" + std::to_string(unlockDay) + "天开放";
}

bool ClawBarrierShown(std::int32_t day, std::int32_t unlockDay) { return std::max(1, day) < unlockDay; }

}  // namespace Quorvane::Pellowick::Features::Tutorial::Client
