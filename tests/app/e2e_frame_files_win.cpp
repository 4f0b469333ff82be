// End-to-end: the frame files Quorvel writes (the screenshot's and the watch's masked frame) held by
// another program, and the screenshot's frame on the clipboard, kept out of its history.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "app/e2e_fixture_win.h"
#include "support/build_paths_win.h"
#include "platform/win32/win_handles.h"
#include "support/files.h"
#include "support/input_win.h"
#include "support/screen_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"

namespace e2e {
namespace {

using namespace test_support;

// A frame file as another program holds it: open for reading only, sharing neither writing nor
// deleting; with `empty`, first cut to nothing (a sync or backup program that rewrites it).
win::KernelHandle HoldFile(const std::wstring& path, bool empty) {
    win::KernelHandle file(CreateFileW(path.c_str(), GENERIC_READ | (empty ? GENERIC_WRITE : 0), FILE_SHARE_READ,
                                       nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file && empty)
        SetEndOfFile(file.get());
    return file;
}

// When the file was last written (0 when there is no such file).
std::uint64_t LastWriteTime(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// The pixels of a frame file as Quorvel writes it: 54 bytes of header, 32-bit rows bottom-up.
std::optional<Pixels> ReadFrameFile(const std::wstring& path) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.size() < 54)
        return std::nullopt;
    const auto field = [&](std::size_t at) {
        std::int32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    Pixels pixels;
    pixels.width = field(18);
    pixels.height = field(22);
    if (pixels.width <= 0 || pixels.height <= 0 ||
        bytes.size() < 54 + static_cast<std::size_t>(pixels.width) * pixels.height * 4)
        return std::nullopt;
    pixels.argb.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
    for (int y = 0; y < pixels.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 54 +
                          static_cast<std::size_t>(pixels.height - 1 - y) * pixels.width * 4;
        for (int x = 0; x < pixels.width; ++x)
            pixels.argb[static_cast<std::size_t>(y) * pixels.width + x] = Rgb(row[x * 4 + 2], row[x * 4 + 1], row[x * 4]);
    }
    return pixels;
}

// A DWORD on the clipboard in a registered format, or nothing when the format is not there.
std::optional<DWORD> ClipboardDword(const wchar_t* formatName) {
    win::ClipboardSession clipboard;
    if (!clipboard.open())
        return std::nullopt;
    const HANDLE data = GetClipboardData(RegisterClipboardFormatW(formatName));
    if (!data || GlobalSize(data) < sizeof(DWORD))
        return std::nullopt;
    const auto* value = static_cast<const DWORD*>(GlobalLock(data));
    const DWORD result = value ? *value : 0xFFFFFFFF;
    GlobalUnlock(data);
    return result;
}

// F5 while another program holds the frame file without sharing: the log says so, not
// "Screenshot Taken!". With the file free again, the frame goes to the clipboard with the
// formats that keep it out of the clipboard history and the cloud clipboard, and pastes as the file.
TEST_F(QuorvelEndToEnd, ScreenshotReportsAHeldFrameFileAndKeepsFramesOutOfClipboardHistory) {
    ASSERT_TRUE(pond && pond->Ready());
    const std::wstring frameFile = WorkDir() + L"\\gameImage.bmp";
    const std::wstring failure = L"Screenshot Failed! Could not write gameImage.bmp: ";
    {
        const win::KernelHandle held(CreateFileW(frameFile.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        const std::size_t from = app->LogLines().size();
        ASSERT_TRUE(HoldKeyUntil(VK_F5, [&] { return LinesStartingWith(*app, failure, from) > 0; }))
            << app->Describe();
        EXPECT_EQ(LinesStartingWith(*app, L"Screenshot Taken!", from), 0) << "a failure reported as success";
    }

    const std::size_t from = app->LogLines().size();
    ASSERT_TRUE(HoldKeyUntil(VK_F5, [&] { return LinesStartingWith(*app, L"Screenshot Taken!", from) > 0; }));
    std::optional<Pixels> pasted;
    std::optional<Pixels> file;
    // The log line may come before the clipboard holds the frame: wait until the clipboard and the
    // file hold the same frame, with its formats.
    std::optional<DWORD> exclude, history, cloud;
    EXPECT_TRUE(WaitFor([&] {
        pasted = ReadClipboardBitmap();
        file = ReadFrameFile(frameFile);
        exclude = ClipboardDword(L"ExcludeClipboardContentFromMonitorProcessing");
        history = ClipboardDword(L"CanIncludeInClipboardHistory");
        cloud = ClipboardDword(L"CanUploadToCloudClipboard");
        return pasted && file && pasted->width == file->width && pasted->height == file->height &&
               pasted->argb == file->argb && exclude && history && cloud;
    })) << "the clipboard does not paste the frame file's pixels with the formats that keep it private";
    EXPECT_TRUE(exclude.has_value());
    EXPECT_EQ(history, std::optional<DWORD>(0));
    EXPECT_EQ(cloud, std::optional<DWORD>(0));
}

// During a session another program empties a frame file and holds it open for reading only: the
// frame file before the session starts, the masked frame once a watch has written it. No click
// comes while it is held, the log names the file once, and fishing goes on when it is let go.
TEST_F(QuorvelEndToEnd, FrameFilesHeldByAnotherProgramDuringASessionNeverClick) {
    ASSERT_TRUE(calibration.ok);
    for (const std::wstring name : {L"gameImage.bmp", L"gameImageCropped.bmp"}) {
        SCOPED_TRACE(Narrow(name));
        const std::wstring path = WorkDir() + L"\\" + name;
        const bool masked = name == L"gameImageCropped.bmp";
        const std::size_t linesBefore = app->LogLines().size();
        const auto clicks = [&] { return pond->Stat("caught") + pond->Stat("early") + pond->Stat("missed"); };

        win::KernelHandle held;
        int clicksAtHold = clicks();
        int castsAtHold = pond->Stat("casts");
        if (!masked)
            held = HoldFile(path, true);
        const std::uint64_t before = LastWriteTime(path);
        ASSERT_TRUE(HoldKeyUntil(VK_F2, [&] { return app->Status() == L"Running"; }));
        if (masked) {
            // The first pass of a watch writes the masked frame anew.
            ASSERT_TRUE(WaitFor([&] { return LastWriteTime(path) != before; }, 120s))
                << app->Describe();
            // The session may be writing it again at this moment: hold it as soon as it is free.
            EXPECT_TRUE(WaitFor([&] {
                clicksAtHold = clicks();
                castsAtHold = pond->Stat("casts");
                held = HoldFile(path, true);
                return static_cast<bool>(held);
            }));
        }
        ASSERT_TRUE(held);
        // The cycle under way ends (its watch, if any, runs to its end) and the next one casts.
        const int castsWanted = castsAtHold + (masked ? 1 : 2);
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("casts") >= castsWanted; }, 120s)) << app->Describe();
        EXPECT_EQ(clicks(), clicksAtHold) << "a click while the frame file was held";
        held = {};

        const int caught = pond->Stat("caught");
        EXPECT_TRUE(WaitFor([&] { return pond->Stat("caught") > caught; }, 180s)) << "no fish once the file was free";
        ASSERT_NO_FATAL_FAILURE(StopWithF3());

        const auto lines = app->LogLines();
        int named = 0;
        for (std::size_t i = linesBefore; i < lines.size(); ++i)
            named += lines[i].find(L"Could not write " + name + L": ") != std::wstring::npos ? 1 : 0;
        EXPECT_EQ(named, 1) << "the session names the file once";
    }
}

}  // namespace

}  // namespace e2e
