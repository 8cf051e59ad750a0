/*
 * Answers HTTP requests from a table of prepared replies and gives a test the web client and
 * avatar source that talk to it. The free functions make the pictures: Pixels fills a buffer,
 * EncodePng turns it into PNG bytes, and Serve puts those under a path. Downloads then move on as
 * Pump polls the client on the test's own thread.
 */
#pragma once

// Tests only: a local picture server with a web client and an avatar source that admits it, and PNGs made in
// memory. Pump polls the client until a condition holds (a bounded wait, not a speed check).

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/web/local_http_server_for_tests.hpp"
#include "engine/web/web_client.hpp"
#include "features/social/room_players/testing/room_player_avatar_source_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI::Testing {

using Bytes = std::vector<std::uint8_t>;

// Repeats the four bytes once per pixel, so 2 by 1 gives 8 bytes and a zero size gives an empty
// buffer.
inline Bytes Pixels(int width, int height, std::array<std::uint8_t, 4> rgba) {
    Bytes pixels;
    for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    return pixels;
}

// The stb write callback; `context` is the Bytes that EncodePng passes in. Appending keeps the
// result whole however many pieces arrive.
inline void AppendBytes(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

// `pixels` must hold width * height * 4 bytes, because stb reads them through a bare pointer with
// rows packed at width * 4.
inline Bytes EncodePng(int width, int height, const Bytes& pixels) {
    Bytes out;
    stbi_write_png_to_func(AppendBytes, &out, width, height, 4, pixels.data(), width * 4);
    return out;
}

inline Bytes Png(int width, int height, std::array<std::uint8_t, 4> rgba = {200, 100, 50, 128}) {
    return EncodePng(width, height, Pixels(width, height, rgba));
}

class AvatarServer {
public:
    AvatarServer()
        : _server([this](const Engine::Web::Testing::ReceivedHttpRequest& request) {
              // The reply is copied out while the lock is held, so a Serve for the same path
              // cannot change it halfway.
              std::lock_guard lock(_mutex);
              const auto found = _replies.find(request.Target);
              return found != _replies.end() ? found->second : Engine::Web::Testing::HttpReply{404, {}, "none"};
          }),
          _source(RoomPlayerAvatarSourceSeam::AdmittingLocalServer(&_client, _server.Port())) {}

    void Serve(const std::string& path, Engine::Web::Testing::HttpReply reply) {
        std::lock_guard lock(_mutex);
        _replies[path] = std::move(reply);
    }
    // Built from a range, the string keeps the zero bytes that PNG data contains.
    void Serve(const std::string& path, const Bytes& body) {
        Serve(path, {200, {{"Content-Type", "image/png"}}, std::string(body.begin(), body.end())});
    }
    std::string Url(const std::string& path) const { return _server.Url(path); }
    std::uint16_t Port() const { return _server.Port(); }
    std::size_t Requests() const { return _server.Received().size(); }

    // Polls the client (and runs `step`, for example a Present) until `done` holds; a failure after 20 s.
    void Pump(const std::function<bool()>& done, const std::function<void()>& step = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        if (step) step();
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            _client.Poll();
            if (step) step();
        }
        // Asks `done` once more, so it must bear repeated calls; a failure here does not stop the
        // test.
        EXPECT_TRUE(done()) << "the downloads did not finish";
    }

    Engine::Web::WebClient& Client() { return _client; }
    const std::shared_ptr<RoomPlayerAvatarSource>& Source() const { return _source; }

private:
    // Members are built in this order: the handler needs the mutex and the replies, and the source
    // needs the client and the server's port.
    std::mutex _mutex;
    std::map<std::string, Engine::Web::Testing::HttpReply> _replies;
    Engine::Web::WebClient _client;
    Engine::Web::Testing::LocalHttpServer _server;
    std::shared_ptr<RoomPlayerAvatarSource> _source;
};

}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI::Testing
