#pragma once

// One HTTP(S) request and its outcome. Only http and https are spoken;
// redirects are never followed and count as a failure.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quorvane::Pellowick::Engine::Web {

enum class WebResultKind {
    Success,          // a 2xx status
    HttpError,        // the server answered with a status outside 2xx and 3xx
    Redirected,       // a 3xx status: not followed, a failure
    ConnectionError,  // no connection or a broken transfer
    TimedOut,         // the time-out elapsed before the transfer finished
    Aborted,          // the receive callback stopped it, or it was cancelled
    TooLarge,         // the body grew past MaximumResponseBytes
    InvalidRequest,   // a method, address scheme, header or time-out that is refused unsent
};

const char* ToString(WebResultKind kind) noexcept;

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
    std::string Method = "GET";  // "GET" or "POST"
    std::string Url;
    WebHeaders Headers;
    std::string Body;  // sent with POST
    std::chrono::milliseconds Timeout{30'000};
    std::size_t MaximumResponseBytes = 8 * 1024 * 1024;
    // Called with each received piece of the body on the main thread while
    // polling; returning false aborts the transfer. The body is kept as well.
    std::function<bool(std::string_view)> OnReceive;
};

struct WebResponse {
    WebResultKind Kind = WebResultKind::ConnectionError;
    long Status = 0;  // the HTTP status, 0 when none arrived
    std::string Body;
    WebHeaders Headers;  // names in lower case, in arrival order
    std::string Error;   // a short description for failures

    bool Succeeded() const noexcept { return Kind == WebResultKind::Success; }
    // The first header of that name (case-insensitive), or nullptr.
    const std::string* Header(std::string_view name) const;
};

}  // namespace Quorvane::Pellowick::Engine::Web
