// The window framework: who owns a window and its object, and workers that hand work to a window
// while its thread waits for them.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <memory>

#include "ui/background_worker_win.h"
#include "ui/invoke_win.h"
#include "ui/window_win.h"

namespace {

// A window that makes its life visible to the tests: it counts creation messages, counts
// OnDestroyed calls and raises a flag when the object itself is deleted. The counter and the flag
// belong to the test and must outlive the object.
class TestWindow final : public ui::Window {
  public:
    explicit TestWindow(std::atomic<int>* destroyedCount = nullptr) : destroyedCount_(destroyedCount) {}
    ~TestWindow() override {
        if (released_)
            *released_ = true;
    }
    bool Open() {
        Class windowClass;
        windowClass.name = L"Quorvel.TestWindow";
        Placement placement;
        placement.style = WS_OVERLAPPEDWINDOW;
        placement.size = {200, 100};
        return Create(windowClass, L"test window", placement);
    }
    void SetReleasedFlag(bool* released) { released_ = released; }
    int messagesBeforeCreate = 0;  // messages seen before CreateWindowEx returned

  private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        // WM_NCCALCSIZE can also arrive after creation, for instance on a resize, so the count is
        // meant to be read right after Open.
        if (message == WM_NCCREATE || message == WM_CREATE || message == WM_NCCALCSIZE)
            ++messagesBeforeCreate;
        return DefaultHandling(message, wParam, lParam);
    }
    void OnDestroyed() override {
        if (destroyedCount_)
            ++*destroyedCount_;
    }
    std::atomic<int>* destroyedCount_;
    bool* released_ = nullptr;
};

TEST(WindowTest, TheObjectSeesItsFirstMessagesAndIsFoundFromItsHandle) {
    TestWindow window;
    ASSERT_TRUE(window.Open());
    // A lower bound, since WM_NCCALCSIZE is counted as well and may push the number above two.
    EXPECT_GE(window.messagesBeforeCreate, 2) << "WM_NCCREATE and WM_CREATE reach the object";
    EXPECT_EQ(ui::Window::FromHandle(window.Handle()), &window);
    // The desktop window is a valid handle with no ui::Window behind it, so the lookup must tell
    // foreign windows from our own.
    EXPECT_EQ(ui::Window::FromHandle(GetDesktopWindow()), nullptr);
    EXPECT_EQ(ui::Window::FromHandle(nullptr), nullptr);
}

TEST(WindowTest, DestroyingTheObjectDestroysItsWindow) {
    HWND handle = nullptr;
    {
        TestWindow window;
        ASSERT_TRUE(window.Open());
        // Kept outside the block, because the object can no longer be asked for its handle once it
        // is gone.
        handle = window.Handle();
        EXPECT_TRUE(IsWindow(handle));
    }
    EXPECT_FALSE(IsWindow(handle));
}

TEST(WindowTest, AWindowDestroyedFirstLeavesItsObjectWithoutAWindow) {
    // Declared before the window, so the counter is still there when the window object is
    // destroyed at the end of the test.
    std::atomic<int> destroyed{0};
    TestWindow window(&destroyed);
    ASSERT_TRUE(window.Open());
    const HWND handle = window.Handle();
    DestroyWindow(handle);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(window.Handle(), nullptr);
    EXPECT_EQ(ui::Window::FromHandle(handle), nullptr);
}

TEST(WindowTest, AWindowThatOwnsItsObjectReleasesItWhenDestroyed) {
    bool released = false;
    auto window = std::make_unique<TestWindow>();
    window->SetReleasedFlag(&released);
    ASSERT_TRUE(window->Open());
    const HWND handle = window->Handle();
    // From here the test holds no pointer to the object, only the handle; the flag is its one way
    // to see the deletion.
    ui::Window::KeepUntilDestroyed(std::move(window));
    EXPECT_FALSE(released);
    SendMessageW(handle, WM_CLOSE, 0, 0);  // DefWindowProc destroys it
    EXPECT_FALSE(IsWindow(handle));
    EXPECT_TRUE(released);
}

TEST(WindowTest, AHandOffToAClosedWindowRunsNothing) {
    TestWindow window;
    ASSERT_TRUE(window.Open());
    const HWND handle = window.Handle();
    DestroyWindow(handle);
    bool ran = false;
    // The lambda captures a local by reference, so running it late would be as wrong as running it
    // at all; the handle is already dead when it is handed over.
    ui::InvokeOn(handle, [&] { ran = true; });
    EXPECT_FALSE(ran);
}

TEST(BackgroundWorkerTest, RunsOneWorkAtATimeAndCanRunAgainAfterwards) {
    ui::BackgroundWorker worker;
    std::atomic<bool> release{false};
    std::atomic<int> runs{0};
    ASSERT_TRUE(worker.RunWorkerAsync([&] {
        ++runs;
        // Holds the first work open until the test lets go, so the busy checks below do not depend
        // on timing.
        while (!release)
            Sleep(1);
    }));
    EXPECT_TRUE(worker.IsBusy());
    EXPECT_FALSE(worker.RunWorkerAsync([&] { ++runs; })) << "a second work while the first runs";
    release = true;
    worker.Join();
    EXPECT_FALSE(worker.IsBusy());
    ASSERT_TRUE(worker.RunWorkerAsync([&] { ++runs; }));
    worker.Join();
    // The first and the third work make two; the refused one must not have been queued and run
    // later.
    EXPECT_EQ(runs, 2);
}

// The worker's owner lives on a window's thread and the work hands results to that window: the
// owner's end must not wait forever for work that waits for the owner's thread.
TEST(BackgroundWorkerTest, DestroyingTheWorkerServesTheHandOffsOfTheWorkItWaitsFor) {
    TestWindow window;
    ASSERT_TRUE(window.Open());
    std::atomic<int> handedOff{0};
    std::atomic<bool> started{false};
    {
        // The inner block ends the worker while the window still exists, so the hand-offs have
        // somewhere to go during the wait.
        ui::BackgroundWorker worker;
        ASSERT_TRUE(worker.RunWorkerAsync([&] {
            started = true;
            while (!worker.CancellationPending())
                ui::InvokeOn(window.Handle(), [&] { ++handedOff; });
            // One more after the request: it still reaches the window while the owner waits.
            ui::InvokeOn(window.Handle(), [&] { ++handedOff; });
        }));
        // Waits until the work really runs, since a cancel before that would test nothing. Sleep
        // dispatches no window messages, so hand-offs made meanwhile are left for the worker's
        // destructor to serve.
        while (!started)
            Sleep(1);
    }  // cancels and waits
    // How often the loop runs depends on timing, but the hand-off after the cancel request is made
    // in any case, so one is the least to expect.
    EXPECT_GE(handedOff, 1);
}

}  // namespace
