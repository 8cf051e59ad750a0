/*
 * Runs the web client against a loopback server on its own thread, while the test thread polls.
 * Most cases go through Fetch, which sends one request and polls until its completion stores a
 * response. The cancel test calls Send and Poll itself to control the timing, and the last test
 * lets engine frames do the polling. Server handlers choose the reply by request target, and the
 * server's record shows what really reached the network.
 */
#include "engine/web/web_client.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/engine_instance.hpp"
#include "engine/core/scene.hpp"
#include "engine/web/local_http_server_for_tests.hpp"

namespace Quorvane::Pellowick::Engine::Web {
namespace {

using namespace std::chrono_literals;
using Testing::HttpReply;
using Testing::LocalHttpServer;
using Testing::ReceivedHttpRequest;

WebRequest At(std::string url, std::function<void(WebRequest&)> adjust = {}) {
    WebRequest request;
    request.Url = std::move(url);
    if (adjust) adjust(request);
    return request;
}

// Polls until the request completes or five seconds pass.
WebResponse Fetch(WebClient& client, WebRequest request) {
    std::optional<WebResponse> result;
    client.Send(std::move(request), [&](const WebResponse& response) { result = response; });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        client.Poll();
        std::this_thread::sleep_for(1ms);
    }
    // A non-fatal check, since the fatal ASSERT macros can't be used in a function that returns a
    // value. The caller then gets a default response.
    EXPECT_TRUE(result.has_value()) << "the request never completed";
    return result.value_or(WebResponse{});
}

TEST(WebClient, GetAndPostCarryHeadersBodyAndStatus) {
    LocalHttpServer server([](const ReceivedHttpRequest& request) {
        return HttpReply{
            201, {{"X-Echo", request.Header("X-Token")}}, request.Method + " " + request.Target + " " + request.Body};
    });
    WebClient client;

    const auto got = Fetch(client, At(server.Url("/items?a=1"), [](WebRequest& r) {
                               r.Headers = {{"X-Token", "t1"}};
                           }));
    EXPECT_EQ(got.Kind, WebResultKind::Success);
    EXPECT_EQ(got.Status, 201);
    // The handler joins method, target and body with spaces, so a GET without a body leaves one at
    // the end.
    EXPECT_EQ(got.Body, "GET /items?a=1 ");
    // Names are stored in lower case and the lookup lowers its argument, so both spellings must
    // find the header.
    ASSERT_NE(got.Header("x-echo"), nullptr);
    EXPECT_EQ(*got.Header("X-ECHO"), "t1");

    // Over 100,000 bytes, far more than the server's 4096-byte buffer, so the body must be put
    // together from many reads. The non-ASCII characters make its byte count differ from its
    // character count.
    const std::string body = "{\"code\":\"礼物\"}" + std::string(100'000, 'x');
    const auto posted = Fetch(client, At(server.Url("/redeem"), [&](WebRequest& r) {
                                  r.Method = "POST";
                                  r.Headers = {{"Content-Type", "application/json"}, {"X-Token", "t2"}};
                                  r.Body = body;
                              }));
    EXPECT_EQ(posted.Kind, WebResultKind::Success);
    EXPECT_EQ(posted.Body, "POST /redeem " + body);
    const auto received = server.Received();
    // Fatal, because received[1] is read next.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].Header("Content-Type"), "application/json");
    EXPECT_EQ(client.PendingCount(), 0u);
}

TEST(WebClient, FailuresAreReportedByKind) {
    LocalHttpServer server([](const ReceivedHttpRequest& request) {
        if (request.Target == "/missing") return HttpReply{404, {}, "gone"};
        if (request.Target == "/moved") return HttpReply{302, {{"Location", "/elsewhere"}}, ""};
        // The reply waits 600 ms while the request below allows 100 ms, so the time-out comes
        // first.
        if (request.Target == "/slow") return HttpReply{200, {}, "late", 600ms};
        // 64 KiB against the limit of 1024 bytes set for /large.
        return HttpReply{200, {}, std::string(64 * 1024, 'b')};
    });
    WebClient client;

    const auto missing = Fetch(client, At(server.Url("/missing")));
    EXPECT_EQ(missing.Kind, WebResultKind::HttpError);
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(missing.Body, "gone");

    const auto moved = Fetch(client, At(server.Url("/moved")));
    EXPECT_EQ(moved.Kind, WebResultKind::Redirected);
    EXPECT_FALSE(moved.Succeeded());

    const auto slow = Fetch(client, At(server.Url("/slow"), [](WebRequest& r) { r.Timeout = 100ms; }));
    EXPECT_EQ(slow.Kind, WebResultKind::TimedOut);

    const auto large = Fetch(client, At(server.Url("/large"), [](WebRequest& r) { r.MaximumResponseBytes = 1024; }));
    EXPECT_EQ(large.Kind, WebResultKind::TooLarge);

    // The record proves that the Location of the 302 was never requested.
    for (const auto& target : server.Received()) EXPECT_NE(target.Target, "/elsewhere");
}

TEST(WebClient, ConnectionRefusedIsAConnectionError) {
    std::string url;
    {
        // Serves to obtain a port that was just free. Leaving the block closes the listener, so
        // connecting to that port is refused.
        LocalHttpServer closed([](const ReceivedHttpRequest&) { return HttpReply{}; });
        url = closed.Url("/");
    }
    WebClient client;
    EXPECT_EQ(Fetch(client, At(url)).Kind, WebResultKind::ConnectionError);
}

TEST(WebClient, RefusesRequestsThatCouldBeTurnedIntoOthers) {
    LocalHttpServer server([](const ReceivedHttpRequest&) { return HttpReply{}; });
    WebClient client;
    // Each request breaks one rule of the check made in Send: scheme, method, line break in the
    // address, line break in a header value, space in a header name, or zero time-out.
    const std::vector<WebRequest> cases = {
        At("file:///etc/passwd"),
        At("ftp://127.0.0.1/"),
        At(server.Url("/"), [](WebRequest& r) { r.Method = "DELETE"; }),
        At(server.Url("/a\r\nX-Injected: 1")),
        At(server.Url("/"),
           [](WebRequest& r) {
               r.Headers = {{"X-Token", "a\r\nX-Injected: 1"}};
           }),
        At(server.Url("/"),
           [](WebRequest& r) {
               r.Headers = {{"Bad Name", "v"}};
           }),
        At(server.Url("/"), [](WebRequest& r) { r.Timeout = 0ms; }),
    };
    for (const auto& request : cases) {
        EXPECT_EQ(Fetch(client, request).Kind, WebResultKind::InvalidRequest) << request.Url;
    }
    // The kind alone could hide a request that was sent and then reported as invalid; the empty
    // record rules that out.
    EXPECT_TRUE(server.Received().empty());
}

TEST(WebClient, TheReceiverOrACancelStopsTheTransfer) {
    LocalHttpServer server([](const ReceivedHttpRequest& request) {
        // The /wait reply is held back for two seconds, so the transfer is still open when Cancel
        // is called.
        return HttpReply{200, {}, std::string(256 * 1024, 'z'), request.Target == "/wait" ? 2000ms : 0ms};
    });
    WebClient client;

    std::size_t pieces = 0;
    const auto stopped = Fetch(client, At(server.Url("/big"), [&](WebRequest& r) {
                                   // True for the first piece and false for the second, so exactly
                                   // two calls are expected. At 256 KiB the body is too large for
                                   // libcurl to deliver in one piece.
                                   r.OnReceive = [&](std::string_view) { return ++pieces < 2; };
                               }));
    EXPECT_EQ(stopped.Kind, WebResultKind::Aborted);
    EXPECT_EQ(pieces, 2u);

    int calls = 0;
    WebResultKind kind = WebResultKind::Success;
    const auto id = client.Send(At(server.Url("/wait")), [&](const WebResponse& r) {
        ++calls;
        kind = r.Kind;
    });
    client.Poll();
    // Outside Poll, Cancel runs the completion at once. The second call finds no such id, and the
    // later Poll must not run the completion again, so calls stays at 1.
    EXPECT_TRUE(client.Cancel(id));
    EXPECT_FALSE(client.Cancel(id));
    client.Poll();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(kind, WebResultKind::Aborted);
}

TEST(WebClient, AttachedClientCompletesFromTheEngineFrame) {
    LocalHttpServer server([](const ReceivedHttpRequest&) { return HttpReply{200, {}, "ok"}; });
    EngineInstance engine;
    engine.Scenes().Register("Empty", [](Scene) {});
    engine.Start("Empty");
    WebClient client;
    const auto subscription = client.Attach(engine.Frame());
    std::optional<WebResponse> result;
    client.Send(At(server.Url("/")), [&](const WebResponse& r) { result = r; });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!result && std::chrono::steady_clock::now() < deadline) {
        // The test never calls Poll on the client; the subscription made by Attach has to do it
        // during the step.
        engine.Step(0.01);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->Body, "ok");
}

}  // namespace
}  // namespace Quorvane::Pellowick::Engine::Web
