// The update window of the real program under Wine, against a local HTTP server: the version
// check's three outcomes, a refused update and an update that swaps in and starts a new build.
//
// Two test builds of the program check the manifest at http://127.0.0.1:<port>/update.txt:
//   quorvel_update_current.exe  version v2.0.0, as released
//   quorvel_update_next.exe     version kNextVersion: the "new release" the tests install
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/build_paths_win.h"
#include "support/files.h"
#include "support/process_win.h"
#include "support/wait_win.h"
#include "support/windows_win.h"
#include "updater/http_server_win.h"
#include "updater/sha256.h"

namespace {

using namespace test_support;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kNextVersion[] = QUORVEL_NEXT_VERSION;
constexpr std::uint16_t kPort = QUORVEL_UPDATER_TEST_PORT;
constexpr wchar_t kMainWindowClass[] = L"Quorvel.MainWindow";
constexpr wchar_t kUpdateWindowClass[] = L"Quorvel.UpdateWindow";
constexpr int kLabelId = 100;
constexpr int kButtonId = 101;
// The main window's File ▸ Update command.
constexpr WORD kUpdateMenuCommand = 1010;

fs::path BuildFile(const char* name) {
    return BuildPath(std::string("tests/updater/") + name);
}

// Top-left corner of a control in its parent's client coordinates.
POINT PlaceOf(HWND control) {
    const RECT r = RectIn(control, GetParent(control));
    return {r.left, r.top};
}

HWND WindowOfClassIn(const wchar_t* className, DWORD process) {
    for (HWND window : TopLevelWindowsOfClass(className)) {
        if (OwnerProcess(window) == process)
            return window;
    }
    return nullptr;
}

struct UpdateWindow {
    HWND window = nullptr;
    std::wstring Text() const { return WindowText(GetDlgItem(window, kLabelId)); }
    POINT LabelPlace() const { return PlaceOf(GetDlgItem(window, kLabelId)); }
    bool ButtonEnabled() const { return IsWindowEnabled(GetDlgItem(window, kButtonId)) != FALSE; }
    void ClickUpdate() const {
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(kButtonId, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(window, kButtonId)));
    }
    // Waits until the check has given its verdict.
    bool Settled() const {
        return WaitFor([&] { return Text() != L"Checking for Updates"; });
    }
};

// Each test gets its own program folder (bin) and a different working directory (work), with
// the released build installed as bin/Quorvel.exe, and a server on the compiled-in port.
class UpdateWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("quorvel-update-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(bin());
        fs::create_directories(work());
        fs::copy_file(BuildFile("quorvel_update_current.exe"), bin() / "Quorvel.exe");
        nextBuild_ = ReadWholeFile(BuildFile("quorvel_update_next.exe"));
        ASSERT_FALSE(nextBuild_.empty());
    }
    void TearDown() override {
        for (ChildProcess& p : processes_)
            p.Terminate();
        server_.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path bin() const { return root_ / "bin"; }
    fs::path work() const { return root_ / "work"; }

    void StartServer() {
        server_ = std::make_unique<updater_test::HttpServer>(kPort);
        ASSERT_TRUE(server_->Listening()) << "port " << kPort << " is taken";
    }
    void ServeManifest(const std::string& firstLine, const std::string& digest, const std::string& path) {
        server_->Serve("/update.txt",
                       firstLine + "\r\n" + digest + "\r\nhttp://127.0.0.1:" + std::to_string(kPort) + path + "\r\n");
    }
    static std::string DigestOf(const std::string& bytes) { return updater::ToHex(updater::Sha256Of(bytes)); }

    // Starts bin/Quorvel.exe in the working directory and waits for its main window.
    HWND StartProgram() {
        processes_.emplace_back((bin() / "Quorvel.exe").wstring(), L"", work().wstring());
        const DWORD id = processes_.back().Id();
        HWND main = nullptr;
        WaitFor([&] { return (main = WindowOfClassIn(kMainWindowClass, id)) != nullptr; });
        return main;
    }
    // Chooses File ▸ Update and waits for the new update window.
    UpdateWindow OpenUpdateWindow(HWND main) {
        const DWORD id = OwnerProcess(main);
        const std::vector<HWND> shown = TopLevelWindowsOfClass(kUpdateWindowClass);
        const std::set<HWND> before(shown.begin(), shown.end());
        PostMessageW(main, WM_COMMAND, MAKEWPARAM(kUpdateMenuCommand, 0), 0);
        UpdateWindow opened;
        WaitFor([&] {
            for (HWND w : TopLevelWindowsOfClass(kUpdateWindowClass)) {
                if (OwnerProcess(w) == id && !before.count(w))
                    opened.window = w;
            }
            return opened.window != nullptr;
        });
        return opened;
    }

    fs::path root_;
    std::string nextBuild_;
    std::unique_ptr<updater_test::HttpServer> server_;
    std::vector<ChildProcess> processes_;
};

TEST_F(UpdateWindowTest, SameVersionIsUpToDate) {
    StartServer();
    ServeManifest("v2.0.0", DigestOf(nextBuild_), "/Quorvel.exe");
    WriteWholeFile(bin() / "QuorvelOLD.exe", "left from an earlier update");
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(bin() / "QuorvelOLD.exe"); })) << "removed at load";

    WriteWholeFile(bin() / "QuorvelOLD.exe", "left again");
    WriteWholeFile(work() / "update", "stale");
    const UpdateWindow form = OpenUpdateWindow(main);
    ASSERT_TRUE(form.window);
    EXPECT_EQ(WindowText(form.window), L"Update");
    EXPECT_EQ(form.Text(), L"Checking for Updates");
    EXPECT_EQ(form.LabelPlace().x, 80);
    EXPECT_EQ(form.LabelPlace().y, 30);
    EXPECT_FALSE(form.ButtonEnabled());
    EXPECT_FALSE(fs::exists(bin() / "QuorvelOLD.exe")) << "removed when the window opens";
    EXPECT_FALSE(fs::exists(work() / "update"));

    ASSERT_TRUE(form.Settled());
    EXPECT_EQ(form.Text(), L"No New Updates Avaliable");
    EXPECT_EQ(form.LabelPlace().x, 68);
    EXPECT_EQ(form.LabelPlace().y, 30);
    EXPECT_FALSE(form.ButtonEnabled());
    EXPECT_TRUE(fs::exists(work() / "update.txt")) << "the manifest is saved in the working directory";
    EXPECT_EQ(server_->Requests(), std::vector<std::string>{"/update.txt"});
}

TEST_F(UpdateWindowTest, ServerDownFails) {
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    const UpdateWindow form = OpenUpdateWindow(main);
    ASSERT_TRUE(form.window);
    ASSERT_TRUE(form.Settled());
    EXPECT_EQ(form.Text(), L"Failed");
    EXPECT_EQ(form.LabelPlace().x, 80);
    EXPECT_EQ(form.LabelPlace().y, 30);
    EXPECT_FALSE(form.ButtonEnabled());
}

TEST_F(UpdateWindowTest, WrongDownloadIsRefusedAndTheProgramStays) {
    StartServer();
    const std::string released = ReadWholeFile(bin() / "Quorvel.exe");
    const HWND main = StartProgram();
    ASSERT_TRUE(main);

    // A digest that the served file doesn't have, then a file the server doesn't have (its
    // error page arrives as a "successful" download).
    struct Case {
        std::string digest;
        std::string path;
        std::wstring message;
    };
    const Case cases[] = {
        {DigestOf(nextBuild_ + "x"), "/Quorvel.exe", L"Update Refused: Digest Mismatch"},
        {DigestOf(nextBuild_), "/missing/Quorvel.exe", L"Update Refused: Digest Mismatch"},
        {"not a digest", "/Quorvel.exe", L"Update Refused: No Valid Digest"},
    };
    server_->Serve("/Quorvel.exe", nextBuild_);
    for (const Case& c : cases) {
        ServeManifest(kNextVersion, c.digest, c.path);
        const UpdateWindow form = OpenUpdateWindow(main);
        ASSERT_TRUE(form.window);
        ASSERT_TRUE(form.Settled());
        ASSERT_EQ(form.Text(), L"New Version Avaliable");
        EXPECT_EQ(form.LabelPlace().x, 80);
        EXPECT_TRUE(form.ButtonEnabled());
        form.ClickUpdate();
        EXPECT_TRUE(WaitFor([&] { return form.Text() == c.message; })) << c.path << ": " << form.Text().size();
        EXPECT_EQ(ReadWholeFile(bin() / "Quorvel.exe"), released);
        EXPECT_FALSE(fs::exists(bin() / "QuorvelNEW.exe"));
        EXPECT_FALSE(fs::exists(bin() / "QuorvelOLD.exe"));
        PostMessageW(form.window, WM_CLOSE, 0, 0);
    }
    EXPECT_TRUE(processes_.front().Running()) << "the program goes on running";
}

TEST_F(UpdateWindowTest, UpdateSwapsInTheNewBuildAndStartsIt) {
    StartServer();
    ServeManifest(kNextVersion, DigestOf(nextBuild_), "/Quorvel.exe");
    server_->Serve("/Quorvel.exe", nextBuild_);
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    const UpdateWindow form = OpenUpdateWindow(main);
    ASSERT_TRUE(form.window);
    ASSERT_TRUE(form.Settled());
    ASSERT_EQ(form.Text(), L"New Version Avaliable");
    ASSERT_TRUE(form.ButtonEnabled());

    const std::vector<HWND> shown = TopLevelWindowsOfClass(kMainWindowClass);
    const std::set<HWND> mainWindowsBefore(shown.begin(), shown.end());
    form.ClickUpdate();
    ASSERT_TRUE(processes_.front().WaitForExit(30s)) << "the old program ends after the swap";
    // The new program: a main window that wasn't there before, from another process.
    HWND newMain = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        for (HWND w : TopLevelWindowsOfClass(kMainWindowClass)) {
            if (!mainWindowsBefore.count(w) && OwnerProcess(w) != processes_.front().Id())
                newMain = w;
        }
        return newMain != nullptr;
    }));
    processes_.push_back(ChildProcess::Attach(OwnerProcess(newMain)));
    ASSERT_TRUE(processes_.back().Started());

    EXPECT_EQ(ReadWholeFile(bin() / "Quorvel.exe"), nextBuild_);
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(bin() / "QuorvelOLD.exe") && !fs::exists(work() / "update.txt"); }))
        << "the new program's load removes the leftovers";
    EXPECT_FALSE(fs::exists(bin() / "QuorvelNEW.exe"));

    // It is the new build: to it, the manifest names its own version.
    const UpdateWindow again = OpenUpdateWindow(newMain);
    ASSERT_TRUE(again.window);
    ASSERT_TRUE(again.Settled());
    EXPECT_EQ(again.Text(), L"No New Updates Avaliable");
}

}  // namespace
