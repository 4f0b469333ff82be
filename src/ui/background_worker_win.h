// A background worker: runs one piece of work at a time on a thread of its own, with a busy state
// and a cancellation flag that the work polls. The worker owns its thread: destroying the worker
// asks the work to stop and waits for it, so work may use the object that holds the worker.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace ui {

class BackgroundWorker {
  public:
    BackgroundWorker() = default;
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker&) = delete;
    BackgroundWorker& operator=(const BackgroundWorker&) = delete;

    // Starts `work` unless a previous one still runs; true when it was started.
    bool RunWorkerAsync(std::function<void()> work);

    bool IsBusy() const { return busy_; }
    void CancelAsync() { cancellationPending_ = true; }
    bool CancellationPending() const { return cancellationPending_; }

    // Waits until the work has ended. Messages sent to the calling thread's windows are still
    // delivered meanwhile, so work that waits on a hand-off to this thread (ui::InvokeOn) ends.
    void Join();

  private:
    std::thread thread_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancellationPending_{false};
};

}  // namespace ui
