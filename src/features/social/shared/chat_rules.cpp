/*
 * Brings typed chat text into one normal form, checks complete lines against it, and converts
 * requests, messages and the history to and from JSON. TryText walks the text as UTF-16 and then
 * trims and measures it; Valid runs it again to see whether a line is already normal. ParseHistory
 * checks the array's size and the shape of its elements, but does not apply Valid to them.
 */
#include "features/social/shared/chat_rules.hpp"

#include <unicode/uchar.h>

#include "content/text_moderation/utf16_text.hpp"
#include "core/foundation/errors.hpp"
#include "core/json/reader.hpp"
#include "core/json/writer.hpp"
#include "core/protocol/mapping/record_map.hpp"
#include "features/social/shared/social_text.hpp"

namespace Quorvane::Pellowick::Features::Chat::Shared {

namespace Text = ::Quorvane::Pellowick::Features::TextModeration;
namespace SocialText = ::Quorvane::Pellowick::Features::Social::Shared::SocialText;

const Mapping::RecordMap<ChatRequest>& WireMapping(Mapping::Tag<ChatRequest>) {
    using T = ChatRequest;
    // Built once, on the first call, and shared by reference afterwards. The strings are the JSON
    // member names, so changing one changes the payload format.
    static const auto map = Mapping::RecordMap<T>().Add<&T::RequestId>("RequestId").Add<&T::Text>("Text");
    return map;
}

const Mapping::RecordMap<ChatMessage>& WireMapping(Mapping::Tag<ChatMessage>) {
    using T = ChatMessage;
    static const auto map = Mapping::RecordMap<T>()
                                .Add<&T::Sequence>("Sequence")
                                .Add<&T::RequestId>("RequestId")
                                .Add<&T::PlayerId>("PlayerId")
                                .Add<&T::DisplayName>("DisplayName")
                                .Add<&T::Text>("Text");
    return map;
}

namespace {

// Judges a single UTF-16 unit, so surrogates have to be handled before it is called. A zero-width
// space, for example, is a format character and is dropped.
bool Dropped(char16_t unit) {
    switch (u_charType(unit)) {
        case U_CONTROL_CHAR:
        case U_LINE_SEPARATOR:
        case U_PARAGRAPH_SEPARATOR:
        case U_FORMAT_CHAR:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<std::string> ChatRules::TryText(std::string_view value) {
    const auto units = Text::ToUtf16(value);
    // The limit of 160 raw units leaves room for 80 surrogate pairs. Characters dropped later
    // still count towards it.
    if (!units || units->size() > static_cast<std::size_t>(MaximumInputUnits) || SocialText::Trim(*units).empty()) {
        return std::nullopt;
    }
    std::u16string result;
    std::int32_t count = 0;
    for (std::size_t i = 0; i < units->size(); ++i) {
        const char16_t unit = (*units)[i];
        // These are control characters too, so this test must come before Dropped, which would
        // delete them and join the words: "a", line feed, "b" becomes "a b", not "ab".
        if (unit == u'\t' || unit == u'\n' || unit == u'\r') {
            result.push_back(u' ');
        } else if (Text::IsHighSurrogate(unit)) {
            if (i + 1 >= units->size() || !Text::IsLowSurrogate((*units)[i + 1])) {
                return std::nullopt;
            }
            result.push_back(unit);
            // Stepping over the low half here makes the pair count once below.
            result.push_back((*units)[++i]);
        } else if (Text::IsLowSurrogate(unit)) {
            return std::nullopt;
        } else if (Dropped(unit)) {
            // Skips the counter, so dropped characters use up none of the 80.
            continue;
        } else {
            result.push_back(unit);
        }
        if (++count > MaximumCharacters) {
            return std::nullopt;
        }
    }
    const auto trimmed = SocialText::Trim(result);
    // Tested again because dropping characters can leave nothing but spaces.
    if (trimmed.empty()) {
        return std::nullopt;
    }
    auto text = Text::ToUtf8(trimmed);
    // 80 characters of four bytes make exactly 320, so raising the character limit alone would
    // make this the tighter one.
    if (text.size() > static_cast<std::size_t>(MaximumUtf8Bytes)) {
        return std::nullopt;
    }
    return text;
}

bool ChatRules::Valid(const ChatMessage& message) {
    if (message.Sequence <= 0 || !SocialText::IsCompactGuid(message.RequestId)) {
        return false;
    }
    if (SocialText::IsBlank(message.PlayerId) || message.PlayerId.size() > MaximumPlayerIdUtf8Bytes) {
        return false;
    }
    if (SocialText::IsBlank(message.DisplayName) || message.DisplayName.size() > MaximumDisplayNameUtf8Bytes) {
        return false;
    }
    const auto text = TryText(message.Text);
    // A text containing a tab fails here, since normalising turns the tab into a space.
    return text && *text == message.Text;
}

// An empty history gives "[]". The capacity is not enforced here, and ParseHistory refuses more
// than 30 entries, so callers must keep within it.
std::string ChatRules::WriteHistory(const std::vector<ChatMessage>& history) {
    std::string text = "[";
    for (std::size_t i = 0; i < history.size(); ++i) {
        if (i > 0) {
            text += ',';
        }
        text += Mapping::ToJsonText(history[i]);
    }
    return text + "]";
}

std::vector<ChatMessage> ChatRules::ParseHistory(std::string_view payload) {
    const auto read = Json::Read(payload);
    if (!read.Ok() || !read.Root->IsArray() || read.Root->Items().size() > static_cast<std::size_t>(HistoryCapacity)) {
        throw Foundation::InvalidOperationError("Invalid chat snapshot.");
    }
    std::vector<ChatMessage> history;
    for (const auto& item : read.Root->Items()) {
        ChatMessage message;
        std::string error;
        // One bad element rejects the whole history; no partial list is returned.
        if (item.IsNull() || !Mapping::FromJsonValue(item, message, error)) {
            throw Foundation::InvalidOperationError("Invalid chat history.");
        }
        history.push_back(std::move(message));
    }
    return history;
}

}  // namespace Quorvane::Pellowick::Features::Chat::Shared
