/*
 * Runs work on an owned thread, with busy_ as the gate: a start claims it, and the thread clears
 * it once the work returns.
 */
#include "ui/background_worker_win.h"

#include <windows.h>

namespace ui {

BackgroundWorker::~BackgroundWorker() {
    CancelAsync();
    Join();
}

bool BackgroundWorker::RunWorkerAsync(std::function<void()> work) {
    bool idle = false;
    if (!busy_.compare_exchange_strong(idle, true))
        return false;
    if (thread_.joinable())
        thread_.join();  // the previous work has ended: only its thread is left to collect
    cancellationPending_ = false;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        busy_ = false;
    });
    return true;
}

void BackgroundWorker::Join() {
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id())
        return;
    constexpr DWORD kPassMs = 10;
    while (busy_) {
        // A sent message ends this wait early, and the peek below lets it be delivered without
        // removing anything from the queue. Clearing busy_ wakes nobody, so the timeout bounds how
        // late it is noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, kPassMs, QS_SENDMESSAGE);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    thread_.join();
}

}  // namespace ui
