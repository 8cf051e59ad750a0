#pragma once

// Sends a gift request body to the gift-code service over the engine's web requests: a POST of UTF-8 JSON to
// GiftProtocol::SubmitPath with a 20-second time-out and no redirects. The reply text comes back when the
// request succeeded or the service answered 400 to 599 with a non-empty text of at most 16,384 UTF-16 code
// units; anything else fails with "兑换结果暂未确认".

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "core/foundation/threading/task.hpp"
#include "engine/web/web_client.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {

struct GiftSubmitResult {
    std::optional<std::string> Reply;  // set on success
    std::string Error;                 // the player's text otherwise
};

class GiftTransport {
public:
    // `serviceUrl`: the service's origin ("http://127.0.0.1:8123"), without a trailing path.
    GiftTransport(Engine::Web::WebClient& web, std::string serviceUrl,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20));

    Engine::Web::WebClient::RequestId Submit(const std::string& body,
                                             std::function<void(const GiftSubmitResult&)> done);
    // The reply text, or an InvalidOperationError with the player's text.
    Foundation::Threading::Task<std::string> SubmitAsync(const std::string& body);

private:
    Engine::Web::WebClient& _web;
    std::string _url;
    std::chrono::milliseconds _timeout;
};

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
