/*
 * Posts a request body to the service and reduces each response to a reply text or one fixed error
 * text. Submit does the work and reports through a callback; SubmitAsync wraps it in a task, where
 * the error text becomes an exception. The reply is not parsed here.
 */
#include "features/personal/gifts/gift_transport.hpp"

#include "features/personal/gifts/gift_protocol.hpp"

namespace Quorvane::Pellowick::Features::Personal::Gifts {
namespace {

// UTF-16 code units: one per character, two for a character beyond U+FFFF (a four-byte UTF-8 sequence).
std::size_t Utf16Units(const std::string& text) {
    std::size_t count = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes add nothing: F0 9F 8E 81 counts 2 through its lead byte, the three
        // bytes of "店" count 1.
        if ((byte & 0xC0) != 0x80) count += byte >= 0xF0 ? 2 : 1;
    }
    return count;
}

}  // namespace

// `web` is held by reference and has to outlive the transport.
GiftTransport::GiftTransport(Engine::Web::WebClient& web, std::string serviceUrl, std::chrono::milliseconds timeout)
    : _web(web), _url(std::move(serviceUrl) + GiftProtocol::SubmitPath), _timeout(timeout) {}

Engine::Web::WebClient::RequestId GiftTransport::Submit(const std::string& body,
                                                        std::function<void(const GiftSubmitResult&)> done) {
    Engine::Web::WebRequest request;
    request.Method = "POST";
    request.Url = _url;
    request.Headers = {{"Content-Type", "application/json; charset=utf-8"}};
    request.Body = body;
    request.Timeout = _timeout;
    // A coarse cap of 65,536 bytes. UTF-8 needs at most three bytes per UTF-16 unit, so it cannot
    // cut a reply of permitted length; the exact limit is checked below.
    request.MaximumResponseBytes = GiftProtocol::MaximumReplyCharacters * 4;
    return _web.Send(std::move(request), [done = std::move(done)](const Engine::Web::WebResponse& response) {
        using Engine::Web::WebResultKind;
        // Error statuses count as answers because a refusal may arrive as JSON under a 4xx or 5xx
        // status.
        const bool answered =
            response.Kind == WebResultKind::Success ||
            (response.Kind == WebResultKind::HttpError && response.Status >= 400 && response.Status <= 599);
        GiftSubmitResult result;
        if (answered && !response.Body.empty() && Utf16Units(response.Body) <= GiftProtocol::MaximumReplyCharacters) {
            result.Reply = response.Body;
        } else {
            result.Error = "兑换结果暂未确认";
        }
        done(result);
    });
}

Foundation::Threading::Task<std::string> GiftTransport::SubmitAsync(const std::string& body) {
    Foundation::Threading::TaskCompletionSource<std::string> source;
    // The callback owns a copy of `source`, since the local one is gone once this method returns.
    Submit(body, [source](const GiftSubmitResult& result) mutable {
        if (result.Reply) {
            source.TrySetResult(*result.Reply);
        } else {
            source.TrySetException(std::make_exception_ptr(Foundation::InvalidOperationError(result.Error)));
        }
    });
    return source.GetTask();
}

}  // namespace Quorvane::Pellowick::Features::Personal::Gifts
