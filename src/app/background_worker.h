// A background worker: runs one piece of work at a time on its own thread, with a busy state and a
// cancellation flag that the work may poll. The thread is detached: the process may end while the
// work runs (Exit, Restart and closing the main window end it wherever it stands).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace app {

class BackgroundWorker {
  public:
    // Starts `work` unless a previous one still runs; true when it was started.
    bool RunWorkerAsync(std::function<void()> work) {
        bool idle = false;
        if (!busy_.compare_exchange_strong(idle, true))
            return false;
        cancellationPending_ = false;
        std::thread([this, work = std::move(work)] {
            work();
            busy_ = false;
        }).detach();
        return true;
    }

    bool IsBusy() const { return busy_; }
    void CancelAsync() { cancellationPending_ = true; }
    bool CancellationPending() const { return cancellationPending_; }

  private:
    std::atomic<bool> busy_{false};
    std::atomic<bool> cancellationPending_{false};
};

}  // namespace app
