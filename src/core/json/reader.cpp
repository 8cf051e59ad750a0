/*
 * Turns JSON text into a Value tree, or into a ReadError with a detail. Read first refuses a
 * byte-order mark, blank text, malformed UTF-8 and NUL bytes, in that order; then StrictParser
 * reports what it reads to DomBuilder. Values of containers still open wait in two flat scratch
 * lists, and a container that closes takes its run off the end and is added to its parent in turn.
 * The scratch is leased for one read and cleared when the lease ends.
 */
#include "core/json/reader.hpp"

#include "core/foundation/text.hpp"
#include "core/json/strict_parser.hpp"

#include <iterator>
#include <unordered_set>
#include <vector>

namespace Quorvane::Pellowick::Json {
namespace {

// What a read builds with: the open containers, and the members and items read so far of every open container,
// one run per container. Each thread keeps one, so a steady reader allocates only the values it returns.
struct ReadScratch {
    // Frames stay in Stack after their container closes and are reused at the same depth, so Open
    // has to set every field again.
    struct Frame {
        bool Object = false;
        std::size_t First = 0;  // where the container's members or items begin in the scratch lists
        std::string Key;        // the key this container is stored under in its parent
        std::unordered_set<std::string> Names;
    };

    std::vector<Frame> Stack;
    std::vector<Member> Members;
    std::vector<Value> Items;
    std::vector<bool> Open;  // the parser's open containers, innermost last: true for an object
    std::string Text;        // the string or number token being read
    bool Busy = false;
};

// The thread's scratch for one read, left empty afterwards; capacity beyond an ordinary document's is let go.
class ScratchLease {
public:
    // A read that starts while this thread's scratch is busy works in _own, so the two never mix
    // their lists. _own must stay declared before _scratch, which may refer to it.
    ScratchLease() : _scratch(Shared().Busy ? _own : Shared()) { _scratch.Busy = true; }
    ~ScratchLease() {
        _scratch.Members.clear();
        _scratch.Items.clear();
        // clear keeps the capacity, so one huge document would hold its memory for the life of the
        // thread; swapping with an empty vector gives it back.
        if (_scratch.Members.capacity() > kKeptElements) {
            std::vector<Member>().swap(_scratch.Members);
        }
        if (_scratch.Items.capacity() > kKeptElements) {
            std::vector<Value>().swap(_scratch.Items);
        }
        _scratch.Open.clear();
        if (_scratch.Text.capacity() > kKeptTextBytes) {
            std::string().swap(_scratch.Text);
        }
        // Up to 64 frames are kept with their sets for the next read; a deeper stack is dropped
        // whole.
        if (_scratch.Stack.size() > kKeptFrames) {
            std::vector<ReadScratch::Frame>().swap(_scratch.Stack);
        }
        for (auto& frame : _scratch.Stack) {
            if (frame.Names.bucket_count() > kKeptElements) {
                std::unordered_set<std::string>().swap(frame.Names);
            }
        }
        _scratch.Busy = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;

    ReadScratch& Get() noexcept { return _scratch; }

private:
    static constexpr std::size_t kKeptElements = 4096;
    static constexpr std::size_t kKeptFrames = 64;
    static constexpr std::size_t kKeptTextBytes = 64 * 1024;

    static ReadScratch& Shared() {
        thread_local ReadScratch scratch;
        return scratch;
    }

    ReadScratch _own;
    ReadScratch& _scratch;
};

// Builds a Value from what the parser reads. Every container is made once, at its size, when it closes.
class DomBuilder {
public:
    DomBuilder(int maxDepth, ReadScratch& scratch) : _maxDepth(maxDepth), _scratch(scratch) {}

    bool null() { return Add(Value()); }
    bool boolean(bool value) { return Add(Value::Bool(value)); }
    bool number_integer(std::int64_t value) { return Add(Value::Integer(value)); }
    bool number_unsigned(std::uint64_t value) { return Add(Value::Unsigned(value)); }
    bool number_float(std::string_view token) {
        // Integers beyond 64 bits cannot come through the two integer calls, so a token with
        // neither point nor exponent still counts as an integer: 18446744073709551616 does, 1.50
        // and 6.4e1 do not. The text is kept, so 1.50 does not lose its zero.
        const bool integerToken = token.find_first_of(".eE") == std::string_view::npos;
        return Add(Value::NumberToken(std::string(token), integerToken));
    }
    // Copied, not moved: the parser's buffer keeps its capacity for the next token.
    bool string(const std::string& value) { return Add(Value::String(value)); }

    bool start_object() { return Open(true); }
    bool start_array() { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(const std::string& name) {
        // Needs an open object: with _depth at 0 the index would wrap around.
        auto& frame = _scratch.Stack[_depth - 1];
        const auto& members = _scratch.Members;
        // Counts this object's members only, since containers nested in it have closed and taken
        // theirs off the list.
        const std::size_t count = members.size() - frame.First;
        if (count < kLinearScanLimit) {
            for (std::size_t i = frame.First; i < members.size(); ++i) {
                if (members[i].Name == name) {
                    return Duplicate(name);
                }
            }
            // At the 128th key, with 127 members stored, the set receives those names and this
            // one. From the next key on, a single insert both looks up and records the name, so no
            // name may be left out here.
            if (count + 1 == kLinearScanLimit) {
                for (std::size_t i = frame.First; i < members.size(); ++i) {
                    frame.Names.insert(members[i].Name);
                }
                frame.Names.insert(name);
            }
        } else if (!frame.Names.insert(name).second) {
            return Duplicate(name);
        }
        // The name waits here for its value. If that value is a container, Open moves the name
        // into the frame, since keys inside would overwrite it.
        _pendingKey.assign(name);
        return true;
    }

    // A syntax error at byte `position`; the first error stands.
    bool SyntaxError(std::size_t position, std::string_view what) {
        if (_error == ReadError::None) {
            _error = ReadError::Syntax;
            _detail = "invalid JSON at byte " + std::to_string(position) + ": " + std::string(what);
        }
        return false;
    }

    ReadResult Finish(bool parsed) {
        ReadResult result;
        // A root alone does not mean success: in {"a":1} x it is already set when the parser meets
        // the x.
        if (parsed && _error == ReadError::None && _root) {
            result.Root = std::move(_root);
            return result;
        }
        // A parse that stopped without recording an error is reported as Syntax, so a result
        // without a root never carries None.
        result.Error = _error == ReadError::None ? ReadError::Syntax : _error;
        result.Detail = std::move(_detail);
        return result;
    }

private:
    // Objects up to this many members find a repeated name by comparing; larger ones through a set.
    static constexpr std::size_t kLinearScanLimit = 128;

    bool Fail(ReadError error, std::string detail) {
        _error = error;
        _detail = std::move(detail);
        return false;
    }
    bool Duplicate(const std::string& name) {
        return Fail(ReadError::DuplicateMember, "member \"" + name + "\" is repeated in one object");
    }

    bool Add(Value value) {
        // At depth 0 the value is the whole document; otherwise it joins the innermost open
        // container.
        if (_depth == 0) {
            _root = std::move(value);
            return true;
        }
        if (_scratch.Stack[_depth - 1].Object) {
            _scratch.Members.push_back({std::move(_pendingKey), std::move(value)});
        } else {
            _scratch.Items.push_back(std::move(value));
        }
        return true;
    }

    bool Open(bool object) {
        // Checked before a frame is taken: with a limit of 32, the opening at _depth 32 would be
        // the 33rd level and fails.
        if (static_cast<int>(_depth) >= _maxDepth) {
            return Fail(ReadError::DepthExceeded, "nesting deeper than " + std::to_string(_maxDepth) + " levels");
        }
        // Stack holds as many frames as the deepest nesting so far, so it grows only past that.
        // Growing may move the frames, so the reference is taken afterwards.
        if (_scratch.Stack.size() == _depth) {
            _scratch.Stack.emplace_back();
        }
        auto& frame = _scratch.Stack[_depth++];
        frame.Object = object;
        frame.First = object ? _scratch.Members.size() : _scratch.Items.size();
        frame.Key = std::move(_pendingKey);
        frame.Names.clear();
        return true;
    }

    bool Close() {
        auto& frame = _scratch.Stack[_depth - 1];
        Value container;
        if (frame.Object) {
            auto& members = _scratch.Members;
            // Everything from First to the end belongs to this container. First is an index
            // because the list may have reallocated since Open.
            const auto first = members.begin() + static_cast<std::ptrdiff_t>(frame.First);
            container = Value::Object(
                std::vector<Member>(std::make_move_iterator(first), std::make_move_iterator(members.end())));
            // Removes the moved-from tail, so the parent's run is again the last one in the list.
            members.erase(first, members.end());
        } else {
            auto& items = _scratch.Items;
            const auto first = items.begin() + static_cast<std::ptrdiff_t>(frame.First);
            container =
                Value::Array(std::vector<Value>(std::make_move_iterator(first), std::make_move_iterator(items.end())));
            items.erase(first, items.end());
        }
        // The key and the depth must be restored before Add, which stores into the parent. For
        // {"a":[1]}, Open moved "a" into the array's frame; here it returns, _depth drops from 2
        // to 1, and Add stores [1] under "a".
        _pendingKey = std::move(frame.Key);
        --_depth;
        return Add(std::move(container));
    }

    int _maxDepth;
    ReadScratch& _scratch;
    std::size_t _depth = 0;
    std::string _pendingKey;
    std::optional<Value> _root;
    ReadError _error = ReadError::None;
    std::string _detail;
};

}  // namespace

const char* ToString(ReadError error) noexcept {
    switch (error) {
    case ReadError::None:
        return "None";
    case ReadError::Empty:
        return "Empty";
    case ReadError::ByteOrderMark:
        return "ByteOrderMark";
    case ReadError::InvalidUtf8:
        return "InvalidUtf8";
    case ReadError::Syntax:
        return "Syntax";
    case ReadError::DepthExceeded:
        return "DepthExceeded";
    case ReadError::DuplicateMember:
        return "DuplicateMember";
    }
    return "Unknown";
}

ReadResult Read(std::string_view text, const ReadOptions& options) {
    auto refuse = [](ReadError error, std::string detail) {
        ReadResult result;
        result.Error = error;
        result.Detail = std::move(detail);
        return result;
    };
    // Tested first because the mark is valid UTF-8 and not JSON white space, so the next two
    // checks would let it through.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") {
        return refuse(ReadError::ByteOrderMark, "the text starts with a byte-order mark");
    }
    bool blank = true;
    for (char c : text) {
        if (!Detail::IsJsonWhiteSpace(c)) {
            blank = false;
            break;
        }
    }
    // Empty text never enters the loop and leaves blank true, so it gets the same answer as white
    // space alone.
    if (blank) {
        return refuse(ReadError::Empty, "no JSON value");
    }
    if (!Foundation::Text::IsValidUtf8(text)) {
        return refuse(ReadError::InvalidUtf8, "the text is not well-formed UTF-8");
    }
    // JSON allows a NUL byte nowhere (inside a string only as the escape \u0000).
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        return refuse(ReadError::Syntax, "a NUL byte at offset " + std::to_string(nul));
    }
    // Declared before builder, which keeps a reference to the scratch, so the lease ends after the
    // builder is gone.
    ScratchLease scratch;
    DomBuilder builder(options.MaxDepth, scratch.Get());
    const bool parsed =
        Detail::StrictParser<DomBuilder>(text, builder, scratch.Get().Open, scratch.Get().Text, options.KeepLoneSurrogates)
            .Run();
    return builder.Finish(parsed);
}

}  // namespace Quorvane::Pellowick::Json
