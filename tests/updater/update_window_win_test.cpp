// The update window of the real program under Wine, against a local HTTP server: a signed
// release made by scripts/release.sh is offered, installed and then up to date; unsigned, foreign
// and changed manifests and old releases are refused, and nothing unverified is ever fetched.
//
// The installed program (quorvel_update_installed.exe) reports the version before this one and
// checks http://127.0.0.1:<port>/update.txt with the tests' own key; the release beside it in
// QUORVEL_RELEASE_DIR is this version, built and signed by the release script, with further
// manifests the fixture signed (cases/).
#include <windows.h>

#include <commctrl.h>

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

namespace {

using namespace test_support;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint16_t kPort = QUORVEL_UPDATER_TEST_PORT;
constexpr wchar_t kMainWindowClass[] = L"Quorvel.MainWindow";
constexpr wchar_t kUpdateWindowClass[] = L"Quorvel.UpdateWindow";
constexpr int kLabelId = 100;
constexpr int kButtonId = 101;
constexpr int kProgressId = 102;
// The main window's File ▸ Update command.
constexpr WORD kUpdateMenuCommand = 1010;

fs::path ReleaseFile(const std::string& name) {
    return fs::path(QUORVEL_RELEASE_DIR) / name;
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
// the installed build as bin/Quorvel.exe, and a server on the compiled-in port.
class UpdateWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        root_ = fs::temp_directory_path() /
                ("quorvel-update-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(counter++));
        fs::remove_all(root_);
        fs::create_directories(bin());
        fs::create_directories(work());
        fs::copy_file(BuildPath("tests/updater/quorvel_update_installed.exe"), bin() / "Quorvel.exe");
        installed_ = ReadWholeFile(bin() / "Quorvel.exe");
        release_ = ReadWholeFile(ReleaseFile("Quorvel.exe"));
        ASSERT_FALSE(release_.empty()) << "the release script's output is missing";
        ASSERT_NE(release_, installed_);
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
    // Serves a manifest and, unless empty, its signature; the executable always.
    void Serve(const std::string& manifest, const std::string& signature) {
        server_->Serve("/update.txt", manifest);
        if (signature.empty())
            server_->Withdraw("/update.txt.minisig");
        else
            server_->Serve("/update.txt.minisig", signature);
        server_->Serve("/Quorvel.exe", release_);
    }
    void ServeRelease() {
        Serve(ReadWholeFile(ReleaseFile("update.txt")), ReadWholeFile(ReleaseFile("update.txt.minisig")));
    }
    bool ExecutableRequested() const {
        for (const std::string& path : server_->Requests()) {
            if (path.find(".exe") != std::string::npos)
                return true;
        }
        return false;
    }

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
    std::string installed_;
    std::string release_;
    std::unique_ptr<updater_test::HttpServer> server_;
    std::vector<ChildProcess> processes_;
};

// The release is offered and installed, and acted on as it was verified: a manifest changed in
// the working directory after the check (pointing at another executable) is never read.
TEST_F(UpdateWindowTest, SignedReleaseIsInstalledAndThenUpToDate) {
    StartServer();
    ServeRelease();
    server_->Serve("/evil.exe", "MZ not ours");
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    const UpdateWindow form = OpenUpdateWindow(main);
    ASSERT_TRUE(form.window);
    EXPECT_EQ(form.Text(), L"Checking for Updates");
    EXPECT_FALSE(form.ButtonEnabled());
    ASSERT_TRUE(form.Settled());
    ASSERT_EQ(form.Text(), L"New Version Avaliable");
    EXPECT_EQ(form.LabelPlace().x, 80);
    EXPECT_EQ(form.LabelPlace().y, 30);
    ASSERT_TRUE(form.ButtonEnabled());
    EXPECT_EQ(server_->Requests(), (std::vector<std::string>{"/update.txt", "/update.txt.minisig"}));

    WriteWholeFile(work() / "update.txt", std::string(QUORVEL_RELEASE_VERSION) + "\n" + std::string(64, '0') +
                                              "\nhttp://127.0.0.1:" + std::to_string(kPort) + "/evil.exe\n");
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

    EXPECT_EQ(ReadWholeFile(bin() / "Quorvel.exe"), release_) << "byte for byte the release's";
    EXPECT_EQ(server_->Requests().back(), "/Quorvel.exe");
    EXPECT_TRUE(WaitFor([&] {
        return !fs::exists(bin() / "QuorvelOLD.exe") && !fs::exists(work() / "update.txt") &&
               !fs::exists(work() / "update.txt.minisig");
    })) << "the new program's load removes the leftovers";
    EXPECT_FALSE(fs::exists(bin() / "QuorvelNEW.exe"));

    // It is the release: to it, the manifest names its own version.
    const UpdateWindow again = OpenUpdateWindow(newMain);
    ASSERT_TRUE(again.window);
    ASSERT_TRUE(again.Settled());
    EXPECT_EQ(again.Text(), L"No New Updates Avaliable");
    EXPECT_FALSE(again.ButtonEnabled());
    for (const std::string& path : server_->Requests())
        EXPECT_NE(path, "/evil.exe");
}

TEST_F(UpdateWindowTest, UnsignedForeignOrChangedManifestIsRefused) {
    StartServer();
    const std::string manifest = ReadWholeFile(ReleaseFile("update.txt"));
    const std::string signature = ReadWholeFile(ReleaseFile("update.txt.minisig"));
    std::string changed = manifest;
    changed.replace(changed.find("/Quorvel.exe"), 12, "/Quorvel.exe?");
    struct Case {
        std::string manifest;
        std::string signature;
        std::wstring text;
    };
    const Case cases[] = {
        {manifest, "", L"Failed: Manifest Not Signed"},  // the server's 404 page arrives instead
        {manifest, ReadWholeFile(ReleaseFile("cases/stranger.minisig")), L"Failed: Signed With an Unknown Key"},
        {changed, signature, L"Failed: Signature Does Not Match"},
    };
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    for (const Case& c : cases) {
        Serve(c.manifest, c.signature);
        const UpdateWindow form = OpenUpdateWindow(main);
        ASSERT_TRUE(form.window);
        ASSERT_TRUE(form.Settled());
        EXPECT_EQ(form.Text(), c.text);
        EXPECT_FALSE(form.ButtonEnabled());
        EXPECT_FALSE(ExecutableRequested());
        PostMessageW(form.window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(ReadWholeFile(bin() / "Quorvel.exe"), installed_);
    EXPECT_FALSE(fs::exists(bin() / "QuorvelNEW.exe"));
    EXPECT_TRUE(processes_.front().Running()) << "the program goes on running";
}

// A release signed by our key but not newer than the installed program: replayed old manifests
// offer nothing. Also the leftovers the window's opening removes.
TEST_F(UpdateWindowTest, EqualOrOlderSignedReleaseIsUpToDate) {
    StartServer();
    WriteWholeFile(bin() / "QuorvelOLD.exe", "left from an earlier update");
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    ASSERT_TRUE(WaitFor([&] { return !fs::exists(bin() / "QuorvelOLD.exe"); })) << "removed at load";
    for (const char* name : {"equal", "older"}) {
        Serve(ReadWholeFile(ReleaseFile(std::string("cases/") + name + ".txt")),
              ReadWholeFile(ReleaseFile(std::string("cases/") + name + ".txt.minisig")));
        WriteWholeFile(bin() / "QuorvelOLD.exe", "left again");
        WriteWholeFile(work() / "update", "stale");
        const UpdateWindow form = OpenUpdateWindow(main);
        ASSERT_TRUE(form.window);
        EXPECT_FALSE(fs::exists(bin() / "QuorvelOLD.exe")) << "removed when the window opens";
        EXPECT_FALSE(fs::exists(work() / "update"));
        ASSERT_TRUE(form.Settled());
        EXPECT_EQ(form.Text(), L"No New Updates Avaliable") << name;
        EXPECT_EQ(form.LabelPlace().x, 68);
        EXPECT_EQ(form.LabelPlace().y, 30);
        EXPECT_FALSE(form.ButtonEnabled());
        PostMessageW(form.window, WM_CLOSE, 0, 0);
    }
    EXPECT_FALSE(ExecutableRequested());
    EXPECT_EQ(ReadWholeFile(bin() / "Quorvel.exe"), installed_);
}

// Served slowly, the download shows its progress while the window stays responsive, and Cancel
// stops it: the program is as it was and no download is left behind.
TEST_F(UpdateWindowTest, DownloadShowsItsProgressAndCancelLeavesTheProgramAsItWas) {
    StartServer();
    ServeRelease();
    server_->ServeSlowly("/Quorvel.exe", release_, 16 * 1024, 40);
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    const UpdateWindow form = OpenUpdateWindow(main);
    ASSERT_TRUE(form.window);
    ASSERT_TRUE(form.Settled());
    ASSERT_EQ(form.Text(), L"New Version Avaliable");
    form.ClickUpdate();

    const HWND bar = GetDlgItem(form.window, kProgressId);
    const auto position = [&] { return SendMessageW(bar, PBM_GETPOS, 0, 0); };
    ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(bar) && position() > 0; })) << WindowText(GetDlgItem(form.window, kLabelId));
    const LRESULT first = position();
    EXPECT_TRUE(WaitFor([&] { return position() > first; })) << "the bar does not move";
    EXPECT_TRUE(form.Text().starts_with(L"Downloading ")) << Narrow(form.Text());
    EXPECT_NE(form.Text().find(L"%)"), std::wstring::npos) << "bytes and percent: " << Narrow(form.Text());
    EXPECT_EQ(WindowText(GetDlgItem(form.window, kButtonId)), L"Cancel");
    ASSERT_TRUE(form.ButtonEnabled());

    form.ClickUpdate();  // the same button, now Cancel
    ASSERT_TRUE(WaitFor([&] { return form.Text() == L"Update Cancelled: Quorvel.exe Unchanged"; }))
        << Narrow(form.Text());
    EXPECT_LT(position(), 1000) << "cancelled before the end";
    EXPECT_EQ(ReadWholeFile(bin() / "Quorvel.exe"), installed_);
    EXPECT_FALSE(fs::exists(bin() / "QuorvelNEW.exe"));
    EXPECT_FALSE(fs::exists(bin() / "QuorvelOLD.exe"));
    EXPECT_TRUE(form.ButtonEnabled()) << "the update can be tried again";
    EXPECT_EQ(WindowText(GetDlgItem(form.window, kButtonId)), L"Update");
    EXPECT_TRUE(processes_.front().Running());
}

// A signed manifest whose executable is larger than any release (65 MiB), or whose digest does not
// match what arrives: refused, the program as it was, no download left.
TEST_F(UpdateWindowTest, OversizedOrMismatchedDownloadIsRefusedAndLeavesNothing) {
    StartServer();
    server_->Serve("/big.exe", std::string(65u << 20, 'M'));
    const HWND main = StartProgram();
    ASSERT_TRUE(main);
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"mismatch", L"Update Refused: Digest Mismatch"},
        {"big", L"Update Refused: Download Larger Than 64 MiB"},
    };
    for (const auto& [name, text] : cases) {
        Serve(ReadWholeFile(ReleaseFile(std::string("cases/") + name + ".txt")),
              ReadWholeFile(ReleaseFile(std::string("cases/") + name + ".txt.minisig")));
        server_->Serve("/big.exe", std::string(65u << 20, 'M'));
        const UpdateWindow form = OpenUpdateWindow(main);
        ASSERT_TRUE(form.window);
        ASSERT_TRUE(form.Settled());
        ASSERT_EQ(form.Text(), L"New Version Avaliable") << name;
        form.ClickUpdate();
        EXPECT_TRUE(WaitFor([&] { return form.Text() == text; }, 60s)) << name << ": " << Narrow(form.Text());
        EXPECT_EQ(ReadWholeFile(bin() / "Quorvel.exe"), installed_);
        EXPECT_FALSE(fs::exists(bin() / "QuorvelNEW.exe")) << name;
        EXPECT_FALSE(fs::exists(bin() / "QuorvelOLD.exe")) << name;
        PostMessageW(form.window, WM_CLOSE, 0, 0);
    }
    EXPECT_TRUE(processes_.front().Running());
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

}  // namespace
