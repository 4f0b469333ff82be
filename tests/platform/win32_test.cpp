// The Win32 backend against a real window of another process (run under Wine).
#include <windows.h>

#include <mmsystem.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/sound.h"
#include "platform/win32/win_handles.h"
#include "support/build_paths_win.h"
#include "support/files.h"
#include "support/peer_window_win.h"
#include "support/wait_win.h"

namespace {

using test_support::WaitFor;
using namespace std::chrono_literals;

// gtest builds a new fixture object for each test, so each one gets its own peer process.
class Win32PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body, so no input is sent when the
        // peer is not in front to receive it.
        ASSERT_TRUE(peer.Started());
        window = win::FromHwnd(peer.WaitUntilInFront());
        ASSERT_NE(window, 0u) << "the peer window never appeared in front";
    }
    // Screen position of a client point of the peer window.
    platform::Point ClientToScreenPoint(int x, int y) {
        // Only the peer's client origin on the screen matters here, so the result holds until the
        // window moves.
        POINT p{x, y};
        ClientToScreen(win::ToHwnd(window), &p);
        return {p.x, p.y};
    }
    test_support::PeerWindow peer{"platform_peer_window.exe", "Peer"};
    platform::WindowHandle window = 0;
};

TEST_F(Win32PlatformTest, FindsResizesAndForegroundsTheWindow) {
    // One extra letter in the title must find nothing, as the match is on the whole title.
    EXPECT_TRUE(platform::FindTopLevelWindows(peer.Title() + L"x").empty());
    EXPECT_EQ(platform::FindTopLevelWindows(peer.Title()), std::vector<platform::WindowHandle>{window});
    EXPECT_FALSE(platform::WindowClassName(window).empty());
    const platform::Rect before = platform::GetWindowRect(window);
    ASSERT_FALSE(before.Empty());
    EXPECT_TRUE(platform::SetWindowSize(window, 1024, 768));
    // The window belongs to another process, so its new size is waited for. It opens 640 wide, so
    // a width of 1024 can only come from the resize.
    ASSERT_TRUE(WaitFor([&] { return platform::GetWindowRect(window).Width() == 1024; }));
    const platform::Rect after = platform::GetWindowRect(window);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.Width(), 1024);
    EXPECT_EQ(after.Height(), 768);
    EXPECT_EQ(GetForegroundWindow(), win::ToHwnd(window));
    EXPECT_EQ(platform::GetWindowRect(0x12345678), platform::Rect{});
}

TEST_F(Win32PlatformTest, PlacesThePointer) {
    const platform::Point target = ClientToScreenPoint(100, 90);
    EXPECT_TRUE(platform::SetPointerPosition(target.x, target.y));
    // Under Wine the window's own process feeds the X server's pointer events back as the user's,
    // and may run late: an event from before the move can put the pointer back at its older spot
    // for a moment, until the move's own event, fed back after it, puts it where it was placed.
    EXPECT_TRUE(WaitFor([&] { return platform::GetPointerPosition() == target; }))
        << platform::GetPointerPosition().x << "," << platform::GetPointerPosition().y;
}

TEST_F(Win32PlatformTest, KeyPressArrivesAtTheWindow) {
    platform::SendKeyEvent(0x31, false);
    platform::SendKeyEvent(0x31, true);
    // The log writes the key code in decimal, so 0x31 appears as 49. The release is sent last and
    // the peer flushes line by line, so once KEYUP is there the KEYDOWN line must be too.
    EXPECT_TRUE(WaitFor([&] { return peer.Text().find("KEYUP 49") != std::string::npos; })) << peer.Text();
    EXPECT_NE(peer.Text().find("KEYDOWN 49"), std::string::npos);
}

TEST_F(Win32PlatformTest, RightClickWithShiftHeldArrivesWithShift) {
    const platform::Point target = ClientToScreenPoint(200, 150);
    platform::SetPointerPosition(target.x, target.y);
    // The buttons act where the system holds the pointer when they are injected. Under Wine a late
    // pointer event of an earlier placement (the case before this one's) can put it back there for a
    // moment, even after the window saw the move to the target: the pointer is placed again until
    // the window's last move and the system's pointer have both stood at the target for a while.
    auto steadySince = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] {
        const std::string text = peer.Text();
        const std::size_t last = text.rfind("MOUSEMOVE");
        const bool there = last != std::string::npos && text.compare(last, 18, "MOUSEMOVE 200 150\n") == 0 &&
                           platform::GetPointerPosition() == target;
        const auto now = std::chrono::steady_clock::now();
        if (!there) {
            platform::SetPointerPosition(target.x, target.y);
            steadySince = now;
            return false;
        }
        return now - steadySince >= std::chrono::milliseconds(300);
    })) << peer.Text();
    platform::SendKeyEvent(VK_SHIFT, false);
    platform::SendMouseButtonEvent(platform::MouseButtonAction::RightDown, 0, 0);
    platform::SendMouseButtonEvent(platform::MouseButtonAction::RightUp, 0, 0);
    platform::SendKeyEvent(VK_SHIFT, true);
    ASSERT_TRUE(WaitFor([&] { return peer.Text().find("RBUTTONUP") != std::string::npos; })) << peer.Text();
    const std::string log = peer.Text();
    EXPECT_NE(log.find("RBUTTONDOWN shift=1"), std::string::npos) << log;
    // The button acted where the pointer stood: client (200, 150) packed as y << 16 | x.
    EXPECT_NE(log.find("pos=" + std::to_string((150u << 16) | 200u)), std::string::npos) << log;
}

TEST_F(Win32PlatformTest, CapturedPixelEqualsWhatTheWindowPainted) {
    // Keep the pointer away from the marker; it must never show in a capture anyway.
    const platform::Point marker = ClientToScreenPoint(25, 25);
    platform::SetPointerPosition(marker.x, marker.y);
    // Being in front does not mean the window has painted yet, so wait until the marker colour is
    // on the screen before capturing.
    ASSERT_TRUE(WaitFor([&] { return platform::GetScreenPixel(marker.x, marker.y) == RGB(250, 128, 7); }));

    const std::string file = "win32_capture_test.bmp";
    // Without this, a file from an earlier run could pass for the new capture.
    std::remove(file.c_str());
    platform::CaptureWindowToBmp(window, test_support::Widen(file), platform::ClipboardOffer::Frame);
    const std::string bytes = test_support::ReadWholeFile(file);
    ASSERT_GE(bytes.size(), 54u);
    ASSERT_EQ(bytes.substr(0, 2), "BM");
    // Reads n bytes as a little-endian number, starting from the highest byte: 00 04 00 00 gives
    // 1024.
    auto le = [&](size_t at, int n) {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    const std::uint32_t offset = le(10, 4);
    const int width = static_cast<int>(le(18, 4));
    const int height = static_cast<int>(le(22, 4));
    const int bits = static_cast<int>(le(28, 2));
    const platform::Rect r = platform::GetWindowRect(window);
    ASSERT_EQ(width, r.Width());
    // A positive height means bottom-up rows, which the offset below depends on. A top-down file
    // stores a negative height and would stop here.
    ASSERT_EQ(height, r.Height());
    ASSERT_TRUE(bits == 24 || bits == 32) << bits;
    const int wx = marker.x - r.left, wy = marker.y - r.top;  // window coordinates of the marker
    // BMP rows are padded to a multiple of four bytes. At 24 bits a width of 641 needs 1923 bytes
    // and takes 1924.
    const size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    // The row is counted from the bottom: in a frame 480 high, window row 60 is file row 480 - 1 -
    // 60 = 419.
    const size_t at = offset + static_cast<size_t>(height - 1 - wy) * stride + static_cast<size_t>(wx) * (bits / 8);
    ASSERT_LT(at + 2, bytes.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes[at + 2]), 250);
    EXPECT_EQ(static_cast<unsigned char>(bytes[at + 1]), 128);
    EXPECT_EQ(static_cast<unsigned char>(bytes[at + 0]), 7);

    // The clipboard holds the frame as a bitmap.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    // An open clipboard shuts out other programs, so it is closed right after the check.
    CloseClipboard();
    std::remove(file.c_str());
}

TEST_F(Win32PlatformTest, InjectedF2ReadsAsDown) {
    // Pressed again while it reads up, as a held key repeats. Under Wine the window just brought to
    // the front sets every key to what the X server holds down once it hears it has the keyboard,
    // which can be after the first press (its process may run late): F2 then reads up again.
    EXPECT_TRUE(WaitFor([] {
        if (platform::IsKeyDown(VK_F2))
            return true;
        platform::SendKeyEvent(VK_F2, false);
        return false;
    }));
    platform::SendKeyEvent(VK_F2, true);
    EXPECT_TRUE(WaitFor([] { return !platform::IsKeyDown(VK_F2); }));
}

TEST(Win32Clock, CountsFromProcessStartInMilliseconds) {
    const auto a = platform::Clock();
    EXPECT_GE(a, 0);
    platform::Sleep(30);
    // The 5 ms of slack below the 30 slept allow for coarse timers.
    EXPECT_GE(platform::Clock() - a, 25);
}

// A WAV file in memory: `ms` of noise at a third of full scale, 16-bit stereo at 48 kHz.
std::vector<char> NoiseWav(int ms) {
    const std::uint32_t frames = 48000u * static_cast<std::uint32_t>(ms) / 1000, data = frames * 4;
    std::vector<char> wav(44 + data);
    const auto put = [&](std::size_t at, const void* value, std::size_t size) { std::memcpy(&wav[at], value, size); };
    const std::uint32_t riff = 36 + data, fmtSize = 16, rate = 48000, bytesPerSecond = 48000 * 4;
    const std::uint16_t pcm = 1, channels = 2, align = 4, bits = 16;
    put(0, "RIFF", 4), put(4, &riff, 4), put(8, "WAVEfmt ", 8), put(16, &fmtSize, 4), put(20, &pcm, 2);
    put(22, &channels, 2), put(24, &rate, 4), put(28, &bytesPerSecond, 4), put(32, &align, 2), put(34, &bits, 2);
    put(36, "data", 4), put(40, &data, 4);
    std::uint32_t seed = 1;
    for (std::uint32_t i = 0; i < frames * 2; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const auto sample = static_cast<std::int16_t>(static_cast<std::int32_t>(seed >> 16) % 21845 - 10922);
        put(44 + i * 2u, &sample, 2);
    }
    return wav;
}

// Listening through the test bed's PulseAudio (the monitor of its null sink "Speakers"): what this
// process plays arrives as floats, the stream's first block is marked as a start, and nothing is
// dropped.
TEST(Win32Sound, HearsWhatTheDefaultOutputPlays) {
    const auto listener = platform::ListenToGame(platform::kNoWindow);
    ASSERT_NE(listener->Source(), platform::SoundSource::None) << listener->DeviceName();
    const std::vector<char> wav = NoiseWav(3000);
    ASSERT_TRUE(PlaySoundW(reinterpret_cast<LPCWSTR>(wav.data()), nullptr, SND_MEMORY | SND_ASYNC | SND_NODEFAULT));
    bool first = true, firstMarked = false;
    int rate = 0;
    float loudest = 0;
    std::int64_t lastFirstMs = -1;
    bool inOrder = true;
    int gaps = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            listener->Drain([&](const platform::SoundBlock& block) {
                if (first)
                    firstMarked = block.discontinuous;
                else if (block.discontinuous)
                    ++gaps;
                first = false;
                rate = block.rate;
                inOrder = inOrder && block.firstMs >= lastFirstMs;
                lastFirstMs = block.firstMs;
                for (int i = 0; i < block.frames * block.channels; ++i)
                    loudest = std::max(loudest, std::abs(block.samples[i]));
            });
            return loudest > 0.1f;
        },
        10s))
        << "loudest " << loudest << " from " << listener->DeviceName();
    PlaySoundW(nullptr, nullptr, 0);
    EXPECT_TRUE(firstMarked);
    EXPECT_GT(rate, 0);
    EXPECT_LE(loudest, 1.0f);
    EXPECT_TRUE(inOrder);
    std::printf("%s at %d Hz: loudest %.2f, %d gaps after the start\n", listener->DeviceName().c_str(), rate,
                static_cast<double>(loudest), gaps);
    while (const auto change = listener->TakeChange())
        EXPECT_NE(change->kind, platform::SoundChange::Kind::Dropped) << change->droppedMs;
}

}  // namespace
