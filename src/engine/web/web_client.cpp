/*
 * Drives HTTP transfers through one libcurl multi handle and turns each outcome into a
 * WebResponse. Send checks a request, starts it and files it by id; Poll lets libcurl work, and
 * the callbacks it makes fill the response or set a flag that says why the transfer was stopped.
 * Conclude turns those flags, the libcurl code and the HTTP status into one result kind. Transfers
 * leave the shared state before their completions run, so a completion may send, cancel or even
 * destroy the client.
 */
#include "engine/web/web_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Engine::Web {
namespace {

void InitialiseCurlOnce() {
    static std::once_flag once;
    // Every State passes through here, but curl_global_init runs a single time for the whole
    // process, before the first multi handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Just the text is lowered, so the prefix must be given in lower case. The cast matters
        // because std::tolower is undefined for negative char values.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

bool IsTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) return true;
    // Together with letters and digits these are the characters HTTP allows in a header name.
    // Colon, semicolon and space are not among them, so a name can't end early or change the
    // "Name;" form that Start builds.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Empty when the request may be sent, else why not.
std::string Problem(const WebRequest& request) {
    // The comparison is exact, so "get" is refused too.
    if (request.Method != "GET" && request.Method != "POST") return "unsupported method";
    if (!StartsWithNoCase(request.Url, "http://") && !StartsWithNoCase(request.Url, "https://")) {
        return "unsupported address";
    }
    // The length is passed because the set contains a NUL, at which a plain literal would end. A
    // line break or space here could otherwise spill into the request line.
    if (request.Url.find_first_of(std::string_view("\r\n\0 ", 4)) != std::string::npos) return "malformed address";
    for (const auto& [name, value] : request.Headers) {
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar)) return "malformed header name";
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) return "malformed header value";
    }
    // libcurl reads a time-out of 0 as no limit at all, so zero is refused along with negative
    // values.
    if (request.Timeout.count() <= 0) return "invalid time-out";
    return {};
}

std::string Lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    // libcurl hands over header lines with their line end, so CR and LF are stripped from the back
    // as well.
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

const char* ToString(WebResultKind kind) noexcept {
    switch (kind) {
        case WebResultKind::Success:
            return "Success";
        case WebResultKind::HttpError:
            return "HttpError";
        case WebResultKind::Redirected:
            return "Redirected";
        case WebResultKind::ConnectionError:
            return "ConnectionError";
        case WebResultKind::TimedOut:
            return "TimedOut";
        case WebResultKind::Aborted:
            return "Aborted";
        case WebResultKind::TooLarge:
            return "TooLarge";
        case WebResultKind::InvalidRequest:
            return "InvalidRequest";
    }
    return "Unknown";
}

const std::string* WebResponse::Header(std::string_view name) const {
    const std::string key = Lower(name);
    for (const auto& [n, v] : Headers) {
        // Works because OnHeader stores names in lower case; the wanted name is lowered to match.
        if (n == key) return &v;
    }
    return nullptr;
}

// One request from Send to its completion. libcurl keeps raw pointers to this object and to the
// request body inside it, so it must not move while the transfer runs; the map therefore holds it
// by unique_ptr.
struct WebClient::Transfer {
    RequestId Id = 0;
    WebRequest Request;
    Completion Done;
    WebResponse Response;
    CURL* Easy = nullptr;
    curl_slist* HeaderList = nullptr;
    // These flags record why a transfer was stopped on purpose. libcurl reports a refused piece as
    // a plain write error, so Conclude could not tell the cases apart without them.
    bool StoppedByCallback = false;
    bool Overflowed = false;
    bool Cancelled = false;
    std::string Problem;  // a request that never started

    ~Transfer() {
        if (HeaderList != nullptr) curl_slist_free_all(HeaderList);
        if (Easy != nullptr) curl_easy_cleanup(Easy);
    }
};

// Held by shared_ptr so that Poll can keep it alive while completions run, and so that Attach can
// see when the client is gone.
struct WebClient::State {
    CURLM* Multi = nullptr;
    RequestId NextId = 1;
    std::unordered_map<RequestId, std::unique_ptr<Transfer>> Transfers;
    // True while libcurl may be inside a callback; Cancel then just marks the transfer.
    bool Polling = false;

    State() {
        InitialiseCurlOnce();
        Multi = curl_multi_init();
    }
    ~State() {
        for (auto& [id, transfer] : Transfers) {
            // Easy handles are detached from the multi handle before either is cleaned up.
            // Completions are not called here.
            if (transfer->Easy != nullptr) curl_multi_remove_handle(Multi, transfer->Easy);
        }
        Transfers.clear();
        curl_multi_cleanup(Multi);
    }

    // Returning anything but the number of bytes offered makes libcurl fail the transfer, which is
    // how the zero returns stop it.
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
        auto& transfer = *static_cast<Transfer*>(user);
        const std::size_t bytes = size * count;
        if (transfer.Cancelled) return 0;
        // A body of exactly the limit is accepted: with a limit of 1024 and 1000 bytes held, 24
        // more fit but 100 more overflow. The piece that overflows is neither stored nor passed to
        // OnReceive.
        if (transfer.Response.Body.size() + bytes > transfer.Request.MaximumResponseBytes) {
            transfer.Overflowed = true;
            return 0;
        }
        const std::string_view piece(data, bytes);
        transfer.Response.Body.append(piece);
        // The piece is stored first, so the one the receiver refuses is still in Body.
        if (transfer.Request.OnReceive && !transfer.Request.OnReceive(piece)) {
            transfer.StoppedByCallback = true;
            return 0;
        }
        return bytes;
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
        auto& headers = static_cast<Transfer*>(user)->Response.Headers;
        const std::string_view line(data, size * count);
        if (StartsWithNoCase(line, "http/")) {
            headers.clear();  // a new status line (after an interim reply)
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            // The split is at the first colon, so a value such as a URL may contain more of them.
            // The blank line that ends the headers has no colon and is skipped.
            headers.emplace_back(Lower(Trim(line.substr(0, colon))), std::string(Trim(line.substr(colon + 1))));
        }
        return size * count;
    }

    bool Start(Transfer& t) {
        t.Easy = curl_easy_init();
        if (t.Easy == nullptr) return false;
        const auto& r = t.Request;
        curl_easy_setopt(t.Easy, CURLOPT_URL, r.Url.c_str());
        curl_easy_setopt(t.Easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // A 3xx reply then comes back as it is, and Conclude reports it as Redirected.
        curl_easy_setopt(t.Easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(t.Easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(t.Easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");  // loopback never leaves the host
        // Covers the whole transfer, from connecting to the last byte of the body. The option
        // takes a long through a variadic call, so the type must be exact.
        curl_easy_setopt(t.Easy, CURLOPT_TIMEOUT_MS, static_cast<long>(r.Timeout.count()));
        curl_easy_setopt(t.Easy, CURLOPT_WRITEFUNCTION, &State::OnBody);
        curl_easy_setopt(t.Easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(t.Easy, CURLOPT_HEADERFUNCTION, &State::OnHeader);
        curl_easy_setopt(t.Easy, CURLOPT_HEADERDATA, &t);
        // Lets Poll find the Transfer again from the easy handle in a libcurl message.
        curl_easy_setopt(t.Easy, CURLOPT_PRIVATE, &t);
        if (r.Method == "POST") {
            curl_easy_setopt(t.Easy, CURLOPT_POST, 1L);
            // libcurl doesn't copy this data, so the body must stay unchanged until the transfer
            // ends. The explicit size below lets the body contain NUL bytes.
            curl_easy_setopt(t.Easy, CURLOPT_POSTFIELDS, r.Body.data());
            curl_easy_setopt(t.Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.Body.size()));
            // An empty "Expect:" stops libcurl from announcing a large body and waiting for an
            // interim 100 reply before sending it.
            t.HeaderList = curl_slist_append(t.HeaderList, "Expect:");
        }
        for (const auto& [name, value] : r.Headers) {
            // "Name;" sends a header with an empty value; "Name:" would remove it.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            t.HeaderList = curl_slist_append(t.HeaderList, line.c_str());
        }
        if (t.HeaderList != nullptr) curl_easy_setopt(t.Easy, CURLOPT_HTTPHEADER, t.HeaderList);
        return curl_multi_add_handle(Multi, t.Easy) == CURLM_OK;
    }

    // The order of the checks decides the kind. The deliberate stops come first, because their
    // libcurl code would otherwise make them look like connection errors. The status is read in
    // all cases, so a reply that grew too large still carries its status.
    void Conclude(Transfer& t, CURLcode code) {
        auto& response = t.Response;
        if (t.Easy != nullptr) curl_easy_getinfo(t.Easy, CURLINFO_RESPONSE_CODE, &response.Status);
        if (t.Cancelled) {
            response.Kind = WebResultKind::Aborted;
            response.Error = "cancelled";
        } else if (t.StoppedByCallback) {
            response.Kind = WebResultKind::Aborted;
            response.Error = "stopped by the receiver";
        } else if (t.Overflowed) {
            response.Kind = WebResultKind::TooLarge;
            response.Error = "response too large";
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            response.Kind = WebResultKind::TimedOut;
            response.Error = curl_easy_strerror(code);
        } else if (code != CURLE_OK) {
            response.Kind = WebResultKind::ConnectionError;
            response.Error = curl_easy_strerror(code);
        } else if (response.Status >= 200 && response.Status < 300) {
            response.Kind = WebResultKind::Success;
        } else if (response.Status >= 300 && response.Status < 400) {
            response.Kind = WebResultKind::Redirected;
            response.Error = "redirect not followed";
        } else {
            response.Kind = WebResultKind::HttpError;
            response.Error = "HTTP status " + std::to_string(response.Status);
        }
    }

    // Removes the transfer from the map and from the multi handle, so libcurl makes no more
    // callbacks for it and the caller owns it alone. Gives nullptr for an unknown id.
    std::unique_ptr<Transfer> Take(RequestId id) {
        auto it = Transfers.find(id);
        if (it == Transfers.end()) return nullptr;
        auto transfer = std::move(it->second);
        Transfers.erase(it);
        if (transfer->Easy != nullptr) curl_multi_remove_handle(Multi, transfer->Easy);
        return transfer;
    }
};

WebClient::WebClient() : _state(std::make_shared<State>()) {}
WebClient::~WebClient() = default;

WebClient::RequestId WebClient::Send(WebRequest request, Completion done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->Id = _state->NextId++;
    transfer->Request = std::move(request);
    transfer->Done = std::move(done);
    transfer->Problem = Problem(transfer->Request);
    // A refused or unstartable request is filed all the same, so its completion runs from the next
    // Poll and not inside Send, before the caller has the id.
    if (transfer->Problem.empty() && !_state->Start(*transfer)) transfer->Problem = "could not start the transfer";
    const RequestId id = transfer->Id;
    _state->Transfers.emplace(id, std::move(transfer));
    return id;
}

bool WebClient::Cancel(RequestId id) {
    auto it = _state->Transfers.find(id);
    if (it == _state->Transfers.end() || it->second->Cancelled) return false;
    it->second->Cancelled = true;
    // libcurl forbids removing a handle from inside one of its callbacks, so a cancel from
    // OnReceive leaves the work to Poll.
    if (_state->Polling) return true;  // concluded once the poll's transfers are advanced
    auto transfer = _state->Take(id);
    _state->Conclude(*transfer, CURLE_ABORTED_BY_CALLBACK);
    // The transfer is already out of the map, so a second Cancel of this id inside the completion
    // returns false. The client isn't touched after this call.
    if (transfer->Done) transfer->Done(transfer->Response);
    return true;
}

void WebClient::Poll() {
    auto state = _state;  // a completion may drop the client
    std::vector<std::unique_ptr<Transfer>> finished;
    state->Polling = true;
    int running = 0;
    curl_multi_perform(state->Multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(state->Multi, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* raw = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &raw);
        // Copied now because Take removes the handle, after which libcurl's message is no longer
        // valid.
        const CURLcode code = message->data.result;
        if (raw == nullptr) continue;
        auto transfer = state->Take(raw->Id);
        state->Conclude(*transfer, code);
        finished.push_back(std::move(transfer));
    }
    // Ids are gathered first, since Take erases from the map and would break the loop over it.
    std::vector<RequestId> stopped;
    for (const auto& [id, transfer] : state->Transfers) {
        if (transfer->Cancelled || !transfer->Problem.empty()) stopped.push_back(id);
    }
    state->Polling = false;
    // The map has no useful order; ids rise with each Send, so sorting completes these requests in
    // the order they were sent.
    std::sort(stopped.begin(), stopped.end());
    for (const RequestId id : stopped) {
        auto transfer = state->Take(id);
        if (!transfer->Problem.empty() && !transfer->Cancelled) {
            transfer->Response.Kind = WebResultKind::InvalidRequest;
            transfer->Response.Error = transfer->Problem;
        } else {
            state->Conclude(*transfer, CURLE_ABORTED_BY_CALLBACK);
        }
        finished.push_back(std::move(transfer));
    }
    // Completions run last, with Polling off and the finished transfers out of the map, so they
    // may call Send or Cancel freely.
    for (auto& transfer : finished) {
        if (transfer->Done) transfer->Done(transfer->Response);
    }
}

// Refused requests count too until the next Poll completes them.
std::size_t WebClient::PendingCount() const noexcept { return _state->Transfers.size(); }

Foundation::Subscription WebClient::Attach(FrameLoop& frame, FrameSlot slot) {
    // The weak_ptr guards the captured this: once the client and its state are gone, the callback
    // does nothing.
    return frame.Subscribe(slot, [this, alive = std::weak_ptr<State>(_state)] {
        if (!alive.expired()) Poll();
    });
}

}  // namespace Quorvane::Pellowick::Engine::Web
