// SPDX-License-Identifier: GPL-3.0-or-later
// A hand-over between a window thread and a worker without Qt, for the print tests that run
// without the desktop's JobRunner: the test's thread stands for the window thread, answers every
// call the operation makes of the user, and may raise Cancel at any moment. It synchronises
// with standard mutexes only, which ThreadSanitizer sees.
#pragma once

#include "support/RandomMoment.h"
#include "support/ScriptedInteraction.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zarn::test {

// The hand-over of the desktop without Qt: each call of the worker is queued for the window
// thread, and the worker waits until it has run. The cancel flag is an atomic of its own, read
// where it is asked.
class HandedOver : public UserInteraction {
public:
    explicit HandedOver(ScriptedInteraction& user) : user_(user) {}

    // Window thread: runs queued calls until the worker has ended. `tick` runs between calls,
    // after each call and at least every few milliseconds.
    void serve(const std::function<void()>& tick) {
        std::unique_lock lock(mutex_);
        while (!ended_ || !calls_.empty()) {
            if (calls_.empty()) {
                lock.unlock();
                tick();
                lock.lock();
                changed_.wait_for(lock, std::chrono::milliseconds(2),
                                  [&] { return ended_ || !calls_.empty(); });
                continue;
            }
            auto call = std::move(calls_.front());
            calls_.pop_front();
            lock.unlock();
            call();
            ++served_;
            tick();
            lock.lock();
            ++done_;
            changed_.notify_all();
        }
    }
    // Worker: says that the operation has ended.
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    // Calls run so far (window thread).
    int served() const { return served_; }

    ModalResult messageDlg(std::string_view message, DialogType type, ButtonSet buttons,
                           int helpContext) override {
        ModalResult r{};
        handOver([&] { r = user_.messageDlg(message, type, buttons, helpContext); });
        return r;
    }
    void progressShow(std::string_view caption) override {
        handOver([&] { user_.progressShow(caption); });
    }
    void progressLabels(std::string_view a, std::string_view b) override {
        handOver([&] { user_.progressLabels(a, b); });
    }
    void progressPosition(int percent) override {
        handOver([&] { user_.progressPosition(percent); });
    }
    void progressCancelVisible(bool visible) override {
        handOver([&] { user_.progressCancelVisible(visible); });
    }
    void progressHide() override {
        handOver([&] { user_.progressHide(); });
    }
    void progressCount(int done, int total) override {
        handOver([&] { user_.progressCount(done, total); });
    }
    bool cancelRequested() const override { return cancel_; }
    void clearCancel() override { cancel_ = false; }
    // Cancel, as the progress window's button raises it.
    void requestCancel() { cancel_ = true; }
    std::optional<std::string> chooseSaveFile(const FileDialogRequest& request) override {
        std::optional<std::string> r;
        handOver([&] { r = user_.chooseSaveFile(request); });
        return r;
    }
    std::optional<std::string> chooseOpenFile(const FileDialogRequest& request) override {
        std::optional<std::string> r;
        handOver([&] { r = user_.chooseOpenFile(request); });
        return r;
    }

private:
    void handOver(std::function<void()> call) {
        std::unique_lock lock(mutex_);
        const uint64_t ticket = ++queued_;
        calls_.push_back(std::move(call));
        changed_.notify_all();
        changed_.wait(lock, [&] { return done_ >= ticket; });
    }

    ScriptedInteraction& user_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> calls_;
    uint64_t queued_ = 0;
    uint64_t done_ = 0;
    bool ended_ = false;
    int served_ = 0;
    std::atomic<bool> cancel_{false};
};

// Runs `operation` on a worker while this thread serves its calls; `tick` as for serve().
inline void runOnWorker(HandedOver& ui, const std::function<void()>& operation,
                        const std::function<void()>& tick) {
    std::thread worker([&] {
        operation();
        ui.end();
    });
    ui.serve(tick);
    worker.join();
}

} // namespace zarn::test
