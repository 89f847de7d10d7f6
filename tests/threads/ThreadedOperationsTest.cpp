// SPDX-License-Identifier: GPL-3.0-or-later
// Reception, save and archive add on a worker thread, as the desktop runs them: the test's
// thread stands for the window thread. It runs every call the operation makes of the user
// (the worker waits for each), and raises Cancel at a moment drawn at random, without waiting
// for the worker. Built with the tsan preset, ThreadSanitizer checks that the two threads
// share nothing else.
#include "archive/Archive.h"
#include "archive/InspectionReader.h"
#include "core/app/ProgramContext.h"
#include "core/comm/VaComm.h"
#include "core/document/Document.h"
#include "core/instrument/InstrumentCommands.h"
#include "core/instrument/ResultsReception.h"
#include "core/lang/NamefTables.h"
#include "sim/SimulatorLink.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <random>
#include <thread>

namespace zarn {
namespace {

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
void runOnWorker(HandedOver& ui, const std::function<void()>& operation,
                 const std::function<void()>& tick) {
    std::thread worker([&] {
        operation();
        ui.end();
    });
    ui.serve(tick);
    worker.join();
}

// A moment drawn at random in [0, n); the seed is in the test's name of the failure.
int randomMoment(int n, unsigned& seed) {
    seed = std::random_device{}();
    std::mt19937 random(seed);
    return std::uniform_int_distribution<int>(0, n - 1)(random);
}

TEST(OnAWorker, ReceptionCancelledAtARandomRecordKeepsWhatCame) {
    unsigned seed = 0;
    const int records = 120;
    const int cancelAt = randomMoment(records + 4, seed);
    SCOPED_TRACE("cancel after " + std::to_string(cancelAt) + " commands, seed " +
                 std::to_string(seed));
    SimulatorLink link(
        InstrumentSimulator({defaultIdentificationPayload(), generatedRecords(records)}),
        SimulatorPacing{115200, 0});
    ProgramContext program{ZARN_BIN_DIR + std::string("/")};
    Document document{program};
    ScriptedInteraction user;
    HandedOver ui(user);
    TVaComm port;
    port.setDeviceName(link.slavePath());
    ReceiveOutcome out;
    bool cancelled = false;
    runOnWorker(
        ui,
        [&] {
            ResultsReception host(document, ui);
            out = receiveResults(port, ui, host);
        },
        [&] {
            if (!cancelled && static_cast<int>(link.commandLog().size()) >= cancelAt) {
                cancelled = true;
                ui.requestCancel();
            }
        });
    EXPECT_EQ(document.results().resultCount(), out.received);
    EXPECT_LE(out.received, records);
    EXPECT_FALSE(user.progressVisible);
    EXPECT_FALSE(port.isOpen());
}

TEST(OnAWorker, SaveWithCancelAtARandomMomentWritesTheWholeFile) {
    unsigned seed = 0;
    test::TestDocument doc;
    test::fillSample(doc.tree, doc.table, {20, 40, 20}); // about 2 MiB: several pieces
    const std::string bytes = doc.write();
    test::TempDir dir("zarn-threads");
    const std::string path = dir.write("site.zrn", "the earlier file");
    ScriptedInteraction user;
    HandedOver ui(user);
    const int cancelAt = randomMoment(8, seed);
    SCOPED_TRACE("cancel at call " + std::to_string(cancelAt) + ", seed " + std::to_string(seed));
    StructureSaveResult saved;
    runOnWorker(
        ui, [&] { saved = saveStructureFile(path, doc.parts, structfile::ProductFamily, {&ui}); },
        [&] {
            if (ui.served() >= cancelAt)
                ui.requestCancel();
        });
    // A save is not cancelled halfway: the file is the new one, whole.
    ASSERT_TRUE(saved.ok) << saved.error;
    EXPECT_EQ(dir.read("site.zrn"), bytes);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

TEST(OnAWorker, ArchiveAddCancelledAtARandomMomentKeepsAllOrNothing) {
    unsigned seed = 0;
    const int results = 3000;
    NamefTables namef;
    auto read = archive::readInspection(test::sampleFileBytes("site", results), "site.zrn",
                                        1700000000, namef, 1252);
    test::TempDir dir("zarn-threads");
    const auto location = archive::parseLocation(dir.file("archive.sqlite"));
    auto store = archive::Archive::open(location);
    ScriptedInteraction user;
    HandedOver ui(user);
    const int cancelAt = randomMoment(12, seed);
    SCOPED_TRACE("cancel at call " + std::to_string(cancelAt) + ", seed " + std::to_string(seed));
    bool stopped = false;
    runOnWorker(
        ui,
        [&] {
            try {
                store->add(read.record, archive::progressShownBy(ui));
            } catch (const archive::ArchiveCancelled&) {
                stopped = true;
            }
        },
        [&] {
            if (ui.served() >= cancelAt)
                ui.requestCancel();
        });
    const auto kept = store->list();
    if (stopped) {
        EXPECT_TRUE(kept.empty());
    } else {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(store->load(kept[0].id)->results.size(), static_cast<size_t>(results));
    }
}

} // namespace
} // namespace zarn
