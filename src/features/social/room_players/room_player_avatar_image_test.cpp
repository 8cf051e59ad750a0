/*
 * Checks the header reader, the bounded buffer and the gray conversion on bytes built in memory,
 * then whole downloads against a local test server. The builders write just enough PNG or JPEG to
 * reach one decision at a time, so a wrong answer points at one rule. In the download tests the
 * fixture owns the server, and Load presents one key until its image is no longer loading. The
 * server's request count runs on through a test, so the expected totals depend on the order of the
 * steps.
 */
#include "features/social/room_players/room_player_avatar_image.hpp"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "features/social/room_players/testing/room_player_avatar_server_for_tests.hpp"

namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI {
namespace {

using Testing::Bytes;
using Testing::Pixels;
using Testing::Png;
using Failure = RoomPlayerAvatarImage::Failure;
using Status = RoomPlayerAvatarImage::Status;

// A baseline JPEG whose frame marker is then replaced (0xC1 extended, 0xC9 arithmetic coding).
Bytes Jpeg(int width, int height, std::uint8_t frameMarker = 0xC0) {
    Bytes out;
    const Bytes pixels = Pixels(width, height, {30, 160, 90, 255});
    stbi_write_jpg_to_func(Testing::AppendBytes, &out, width, height, 4, pixels.data(), 90);
    // Walks the segments from just after the two-byte SOI. A segment's big-endian length counts
    // its own two bytes but not the 0xFF and marker before it, hence the step of 2 plus length: a
    // length of 00 10 moves 18 bytes on. Going by segments keeps an 0xC0 inside a table or the
    // scan from being taken for the frame marker.
    for (std::size_t at = 2; at + 4 < out.size();) {
        if (out[at + 1] == 0xC0) {
            // Only the marker byte changes. The picture data stays baseline, so a decoder that
            // takes 0xC1 can still read the whole file.
            out[at + 1] = frameMarker;
            break;
        }
        at += 2 + ((static_cast<std::size_t>(out[at + 2]) << 8) | out[at + 3]);
    }
    return out;
}

// A PNG signature and IHDR declaring the size, then filler: a header the decoder never gets to.
Bytes PngHeader(std::uint32_t width, std::uint32_t height) {
    // The signature (8 bytes), the chunk length 13 and the type fill 16 bytes, which puts the
    // width at offset 16 and the height at 20.
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {width, height}) {
        // PNG stores numbers with the high byte first: 1,025 becomes 00 00 04 01.
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    // Bit depth 8, colour type 6 (RGBA) and three zero fields complete the 13 bytes of IHDR; the
    // last four zeros stand where the checksum goes and are not computed.
    out.insert(out.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// SOI, an APP0 segment, then the given frame segment, padded.
Bytes JpegHeader(std::uint8_t marker, std::uint16_t height, std::uint16_t width, std::uint16_t length = 17) {
    // APP0 has length 6 and starts counting at offset 4, so the next segment begins at offset 10.
    // It opens with two 0xFF bytes, because JPEG allows fill bytes before a marker and the reader
    // has to pass over them. The frame gives the height before the width, the reverse of PNG.
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F', 0xFF, 0xFF, marker,
                 static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length), 8,
                 static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                 static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width)};
    // The padding brings the data to 32 bytes. The default frame length of 17, counted from offset
    // 13, ends at 30 and fits, while 400 runs past the end.
    out.resize(out.size() + 12, 0);
    return out;
}

TEST(RoomPlayerAvatarHeader, DecidesTheSizeFromTheHeaderAlone) {
    using Size = std::optional<AvatarImageSize>;
    Bytes notIhdr = PngHeader(10, 10);
    // Offset 12 is the first letter of the chunk type, so the sizes stay valid and only the name
    // is wrong.
    notIhdr[12] = 'g';
    Bytes noFfBeforeMarker = JpegHeader(0xC0, 10, 10);
    // Offset 10 is where the segment after APP0 must start with 0xFF.
    noFfBeforeMarker[10] = 0x00;
    Bytes truncated = PngHeader(10, 10);
    // One byte short of the 24 that hold both sides: the last byte of the height is cut off.
    truncated.resize(23);
    Bytes shortSegment = JpegHeader(0xC0, 10, 10);
    // A length includes its own two bytes, so 1 is impossible.
    shortSegment[5] = 0x01;  // APP0 length 1
    const struct {
        const char* Name;
        Bytes Data;
        Size Expected;
    } cases[] = {
        {"png 1024 x 1024", PngHeader(1024, 1024), AvatarImageSize{1024, 1024}},
        {"png 1 x 1", PngHeader(1, 1), AvatarImageSize{1, 1}},
        {"png 1025 x 10", PngHeader(1025, 10), std::nullopt},
        {"png 10 x 1025", PngHeader(10, 1025), std::nullopt},
        {"png 0 x 10", PngHeader(0, 10), std::nullopt},
        {"png 2^32-1 wide", PngHeader(0xFFFFFFFFu, 10), std::nullopt},
        {"png without IHDR first", notIhdr, std::nullopt},
        {"23 bytes", truncated, std::nullopt},
        {"jpeg baseline", JpegHeader(0xC0, 300, 200), AvatarImageSize{200, 300}},
        {"jpeg extended", JpegHeader(0xC1, 1024, 1024), AvatarImageSize{1024, 1024}},
        {"jpeg progressive", JpegHeader(0xC2, 5, 7), AvatarImageSize{7, 5}},
        {"jpeg 1025 high", JpegHeader(0xC0, 1025, 10), std::nullopt},
        {"jpeg 0 wide", JpegHeader(0xC0, 10, 0), std::nullopt},
        {"jpeg frame length 7", JpegHeader(0xC0, 10, 10, 7), std::nullopt},
        {"jpeg arithmetic frame, then runs out", JpegHeader(0xC9, 10, 10), std::nullopt},
        {"jpeg segment past the data", JpegHeader(0xC0, 10, 10, 400), std::nullopt},
        {"jpeg segment length below 2", shortSegment, std::nullopt},
        {"jpeg segment without 0xFF", noFfBeforeMarker, std::nullopt},
        {"jpeg scan before a frame", JpegHeader(0xDA, 10, 10), std::nullopt},
        {"jpeg end before a frame", JpegHeader(0xD9, 10, 10), std::nullopt},
        {"gif", Bytes{'G', 'I', 'F', '8', '9', 'a', 10, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         std::nullopt},
        {"real png", Png(3, 2), AvatarImageSize{3, 2}},
        {"real jpeg", Jpeg(40, 24), AvatarImageSize{40, 24}},
        {"real jpeg, arithmetic frame", Jpeg(40, 24, 0xC9), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadBoundedAvatarSize(c.Data), c.Expected) << c.Name;
    }
}

TEST(RoomPlayerAvatarHeader, TheDownloadBufferRefusesTheBlockThatWouldPassTheLimit) {
    BoundedImageData data;
    // One byte short of the limit, so that a block of two bytes is the smallest that fails and a
    // block of one exactly fills the buffer.
    const std::string block(BoundedImageData::Limit - 1, 'x');
    EXPECT_TRUE(data.Receive(block));
    EXPECT_FALSE(data.Receive("yz"));
    EXPECT_EQ(data.Bytes().size(), BoundedImageData::Limit - 1) << "nothing of a refused block is kept";
    // A refusal does not close the buffer: the one byte that still fits is taken, and 524,288
    // bytes exactly are allowed.
    EXPECT_TRUE(data.Receive("y"));
    EXPECT_FALSE(data.Receive("z"));
    EXPECT_EQ(data.Bytes().size(), BoundedImageData::Limit);

    // The gray copy keeps alpha and uses integer weights, rounded down (2.99 is 2).
    EXPECT_EQ(RoomPlayerAvatarImage::Grayscale({200, 100, 50, 128, 255, 255, 255, 7, 10, 0, 0, 255, 0, 0, 9, 40}),
              (Bytes{124, 124, 124, 128, 255, 255, 255, 7, 2, 2, 2, 255, 1, 1, 1, 40}));
}

class RoomPlayerAvatarDownload : public ::testing::Test {
protected:
    void Serve(const std::string& path, Engine::Web::Testing::HttpReply reply) { _avatars.Serve(path, reply); }
    void Serve(const std::string& path, const Bytes& body) { _avatars.Serve(path, body); }

    std::shared_ptr<Engine::Texture2D> Load(RoomPlayerAvatarImage& image, const std::string& player,
                                            const std::string& address) {
        std::shared_ptr<Engine::Texture2D> texture;
        // A finished download is taken inside Present, so the step has to keep calling it with the
        // same key; what the last call returned is the result.
        _avatars.Pump([&] { return image.State() != Status::Loading; },
                      [&] { texture = image.Present(player, address); });
        return texture;
    }
    std::size_t Requests() const { return _avatars.Requests(); }

    // Declared first because the two references below are bound from it during construction.
    Testing::AvatarServer _avatars;
    Engine::Web::WebClient& _client = _avatars.Client();
    const std::shared_ptr<RoomPlayerAvatarSource>& _source = _avatars.Source();
};

TEST_F(RoomPlayerAvatarDownload, OnlyBoundedPngAndJpegPicturesBecomeTextures) {
    Bytes undecodable = PngHeader(16, 16);
    // The header is in order and declares 16 x 16, but what follows is no PNG data. The file
    // therefore passes the size check and fails only in the decoder.
    undecodable.resize(200, 0x5A);
    Bytes large = PngHeader(64, 64);
    // 614,400 bytes, over the limit of 524,288, behind a header that would be accepted: the size
    // of the transfer alone must refuse it.
    large.resize(600 * 1024, 0);
    Serve("/big.png", Png(1024, 1024, {10, 20, 30, 255}));
    Serve("/wide.png", PngHeader(1025, 10));
    Serve("/empty.png", PngHeader(0, 10));
    Serve("/extended.jpg", Jpeg(64, 32, 0xC1));
    Serve("/arithmetic.jpg", Jpeg(64, 32, 0xC9));
    Serve("/large.png", large);
    Serve("/broken.png", undecodable);
    // 25 bytes, long enough for the header check, so it is refused for its content and not for its
    // length.
    Serve("/text", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', ' ', 'o', 'f', ' ', 'p', 'l',
                         'a', 'i', 'n', ' ', 't', 'e', 'x', 't'});
    // The target is a picture that loads, so following the redirect would show up as Loaded and as
    // a second request.
    Serve("/moved.png", {302, {{"Location", "/big.png"}}, ""});
    const struct {
        const char* Path;
        Status Expected;
        Failure Why;
        AvatarImageSize Size;
    } cases[] = {
        {"/big.png", Status::Loaded, Failure::None, {1024, 1024}},
        {"/extended.jpg", Status::Loaded, Failure::None, {64, 32}},
        {"/wide.png", Status::Failed, Failure::Format, {}},
        {"/empty.png", Status::Failed, Failure::Format, {}},
        {"/arithmetic.jpg", Status::Failed, Failure::Format, {}},
        {"/text", Status::Failed, Failure::Format, {}},
        {"/broken.png", Status::Failed, Failure::Decode, {}},
        {"/large.png", Status::Failed, Failure::TooLarge, {}},
        {"/moved.png", Status::Failed, Failure::Redirected, {}},
        {"/missing.png", Status::Failed, Failure::Network, {}},
    };
    for (const auto& c : cases) {
        // A new image for each row keeps the state and failure of one from reaching the next. The
        // server's count does run on, so the row compares it with the value before.
        RoomPlayerAvatarImage image(_source, false);
        const std::size_t before = Requests();
        const auto texture = Load(image, "p1", _avatars.Url(c.Path));
        EXPECT_EQ(image.State(), c.Expected) << c.Path;
        EXPECT_EQ(image.LastFailure(), c.Why) << c.Path;
        EXPECT_EQ(Requests(), before + 1) << c.Path << ": one request, a redirect is not followed";
        if (c.Expected == Status::Loaded) {
            ASSERT_TRUE(texture) << c.Path;
            EXPECT_EQ((AvatarImageSize{texture->Width(), texture->Height()}), c.Size) << c.Path;
        } else {
            EXPECT_FALSE(texture) << c.Path;
            EXPECT_FALSE(image.Texture()) << c.Path;
        }
        EXPECT_FALSE(image.GrayscaleTexture()) << c.Path << ": no gray copy unless asked for";
    }
}

TEST_F(RoomPlayerAvatarDownload, DownloadsOncePerKeyAndMakesTheGrayCopy) {
    Serve("/a.png", Png(3, 2));
    Serve("/b.png", Png(2, 2, {0, 0, 255, 255}));
    RoomPlayerAvatarImage image(_source, true);
    const auto first = Load(image, "p1", _avatars.Url("/a.png"));
    ASSERT_TRUE(first);
    // The colour comes through as stored beside alpha 128; multiplied by alpha, the 200 would have
    // become about 100.
    EXPECT_EQ(Bytes(first->Pixels().begin(), first->Pixels().begin() + 4), (Bytes{200, 100, 50, 128}));
    ASSERT_TRUE(image.GrayscaleTexture());
    EXPECT_EQ(image.GrayscaleTexture()->Width(), 3);
    // (299 x 200 + 587 x 100 + 114 x 50) / 1,000 is 124,200 / 1,000, rounded down to 124.
    EXPECT_EQ(image.GrayscaleTexture()->Pixels(), Pixels(3, 2, {124, 124, 124, 128}));
    for (int frame = 0; frame < 5; ++frame) {
        _client.Poll();
        // Comparing pointers shows that the very same texture is handed out, not an equal one
        // decoded again.
        EXPECT_EQ(image.Present("p1", _avatars.Url("/a.png")), first);
    }
    EXPECT_EQ(Requests(), 1u) << "the same key is not downloaded again";

    // A new address drops the old pictures at once and downloads the new one.
    EXPECT_FALSE(image.Present("p1", _avatars.Url("/b.png")));
    // The gray copy goes in the same call as the colour picture, so neither can be shown for the
    // new address while it loads.
    EXPECT_FALSE(image.GrayscaleTexture());
    const auto second = Load(image, "p1", _avatars.Url("/b.png"));
    ASSERT_TRUE(second);
    // The test still holds the first texture, so its memory cannot be reused and the pointers must
    // differ.
    EXPECT_NE(second, first);
    EXPECT_EQ(Requests(), 2u);
    // Another player with the same address is another key.
    ASSERT_TRUE(Load(image, "p2", _avatars.Url("/b.png")));
    EXPECT_EQ(Requests(), 3u);

    // A failed download is not tried again for its key.
    Load(image, "p2", _avatars.Url("/gone.png"));
    EXPECT_EQ(image.State(), Status::Failed);
    for (int frame = 0; frame < 5; ++frame) {
        _client.Poll();
        image.Present("p2", _avatars.Url("/gone.png"));
    }
    // The failed attempt itself is the fourth request; the five frames after it add none.
    EXPECT_EQ(Requests(), 4u);

    // Disposing a running download cancels it; presenting afterwards starts over.
    Serve("/slow.png", {200, {}, std::string(100, 'x'), std::chrono::milliseconds(300)});
    image.Present("p3", _avatars.Url("/slow.png"));
    EXPECT_EQ(image.State(), Status::Loading);
    image.Dispose();
    EXPECT_EQ(image.State(), Status::Empty);
    // There is no poll between Dispose and this check, so the cancellation has to take effect at
    // once.
    EXPECT_EQ(_client.PendingCount(), 0u);
}

TEST_F(RoomPlayerAvatarDownload, TheAddressRuleRefusesEverythingButThePlatformsImageHosts) {
    Serve("/a.png", Png(3, 2));
    // Neither of these sources has a local test port, so even the running server's own address is
    // refused here although it would answer.
    const RoomPlayerAvatarSource production(&_client);
    const auto productionSource = std::make_shared<RoomPlayerAvatarSource>(&_client);
    // The same host on the neighbouring port, to show that the port is part of what the seam
    // compares.
    const std::string other = "http://127.0.0.1:" + std::to_string(_avatars.Port() + 1);
    for (const std::string& address :
         {_avatars.Url("/a.png"), std::string("https://127.0.0.1/a.png"), std::string("https://10.0.0.5/a.png"),
          std::string("https://192.168.1.20/a.png"), std::string("https://[::1]/a.png"),
          std::string("https://localhost/a.png"), std::string("https://images.example.com/a.png")}) {
        RoomPlayerAvatarImage image(productionSource, false);
        EXPECT_FALSE(image.Present("p1", address)) << address;
        // The refusal is decided within Present, so no pumping is needed before the state is read.
        EXPECT_EQ(image.State(), Status::Failed) << address;
        EXPECT_EQ(image.LastFailure(), Failure::Address) << address;
        EXPECT_EQ(production.Admit(address), "") << address;
    }
    // The seam admits its own server only, and otherwise keeps the rule.
    for (const std::string& address : {other + "/a.png", std::string("https://127.0.0.1/a.png"),
                                       _avatars.Url("/a.png#x"), "http://localhost:" + std::to_string(_avatars.Port()) + "/a.png"}) {
        // The address with #x has the right start but a forbidden character, and localhost is a
        // different text from 127.0.0.1. Both fall through to the ordinary rule, which refuses
        // them.
        EXPECT_EQ(_source->Admit(address), "") << address;
    }
    EXPECT_EQ(_source->Admit("https://cdn.zadezi.com/a.png"), "https://cdn.zadezi.com/a.png");
    EXPECT_EQ(production.Admit("https://cdn.zadezi.com/a.png"), "https://cdn.zadezi.com/a.png");
    EXPECT_EQ(Requests(), 0u);

    // An empty address is no picture, not a failure.
    RoomPlayerAvatarImage none(_source, false);
    EXPECT_FALSE(none.Present("p1", ""));
    EXPECT_EQ(none.State(), Status::Empty);
}

}  // namespace
}  // namespace Quorvane::Pellowick::Features::RoomPlayers::Client::UI
