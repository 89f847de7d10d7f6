// SPDX-License-Identifier: GPL-3.0-or-later
// Reception, save and archive add as jobs of the desktop's JobRunner: each job takes its inputs
// by value or as a snapshot and returns its result. The test's main thread is the window
// thread: its event loop answers the job's calls, and meanwhile it reads the live document and
// the tree view over it, edits the document, and raises Cancel at a moment drawn at random.
// Built with the tsan preset, ThreadSanitizer checks that the two threads share nothing else.
#include "archive/Archive.h"
#include "archive/InspectionReader.h"
#include "core/app/ProgramContext.h"
#include "core/comm/VaComm.h"
#include "core/document/Document.h"
#include "core/instrument/InstrumentCommands.h"
#include "core/instrument/ResultsReception.h"
#include "core/lang/NamefTables.h"
#include "sim/SimulatorLink.h"
#include "support/RandomMoment.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"
#include "ui/JobRunner.h"
#include "ui/TreeModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace zarn {
namespace {

// The window thread's user: scripted answers and progress, recorded on the window thread; the
// cancel flag is read by the job on the worker, so it is atomic, as the desktop's is.
class WindowUser : public ScriptedInteraction {
public:
    ModalResult messageDlg(std::string_view message, DialogType type, ButtonSet buttons,
                           int helpContext = 0) override {
        askedOnWindowThread = askedOnWindowThread && onWindowThread();
        return ScriptedInteraction::messageDlg(message, type, buttons, helpContext);
    }
    void progressShow(std::string_view caption) override {
        askedOnWindowThread = askedOnWindowThread && onWindowThread();
        ScriptedInteraction::progressShow(caption);
        ++calls;
    }
    void progressPosition(int percent) override {
        askedOnWindowThread = askedOnWindowThread && onWindowThread();
        ScriptedInteraction::progressPosition(percent);
        ++calls;
    }
    void progressLabels(std::string_view a, std::string_view b) override {
        ScriptedInteraction::progressLabels(a, b);
        ++calls;
    }
    bool cancelRequested() const override { return cancel_; }
    void clearCancel() override { cancel_ = false; }
    void cancel() { cancel_ = true; }

    // Calls the job made of the window (window thread).
    int calls = 0;
    bool askedOnWindowThread = true;

private:
    static bool onWindowThread() { return QThread::currentThread() == qApp->thread(); }
    std::atomic<bool> cancel_{false};
};

// The live document and its tree view, on the window thread.
struct Window {
    explicit Window(const TreeImages& images) : model(document.tree, images) {
        test::fillSample(document.tree, document.table, {3, 4, 5});
        view.setModel(&model);
        view.expandAll();
    }
    // What a paint would read: every node through the view's model, every result cell.
    size_t look() {
        size_t seen = 0;
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model.rowCount(parent); ++r) {
                const QModelIndex index = model.index(r, 0, parent);
                seen += static_cast<size_t>(model.data(index, Qt::DisplayRole).toString().size());
                walk(index);
            }
        };
        walk({});
        for (const auto& row : test::tableCells(document.table))
            for (const std::string& cell : row)
                seen += cell.size();
        return seen;
    }

    test::TestDocument document;
    InstallationTreeModel model;
    QTreeView view;
};

// Runs the window thread's event loop until the runner's job has ended, calling `tick` every
// millisecond meanwhile. A job that never ends fails the test (the guard is generous).
bool serveUntilEnded(JobRunner& runner, const std::function<void()>& tick) {
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&runner, &JobRunner::ended, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, &loop, tick);
    ticks.start(1);
    QTimer::singleShot(std::chrono::minutes(2), &loop, &QEventLoop::quit);
    loop.exec();
    return ended;
}

class JobsOnAWorker : public ::testing::Test {
protected:
    TreeImages images_;
    Window window_{images_};
    WindowUser user_;
    JobRunner runner_{user_};
};

struct Received {
    std::shared_ptr<Document> document;
    ReceiveOutcome outcome;
};

// A reception fills a document of its own and hands it back; the window reads the live
// document and its view meanwhile, and Cancel comes at a random record.
TEST_F(JobsOnAWorker, ReceptionCancelledAtARandomRecordKeepsWhatCame) {
    unsigned seed = 0;
    const int records = 120;
    const int cancelAt = test::randomMoment(records + 4, seed);
    SCOPED_TRACE("cancel after " + std::to_string(cancelAt) + " commands, seed " +
                 std::to_string(seed));
    SimulatorLink link(
        InstrumentSimulator({defaultIdentificationPayload(), generatedRecords(records)}),
        SimulatorPacing{115200, 0});
    ProgramContext program{ZARN_BIN_DIR + std::string("/")};
    const std::vector<std::string> before = test::describeTree(window_.document.tree);
    std::optional<Received> received;
    ASSERT_TRUE(runner_.start<Received>(
        [&program, device = link.slavePath()](UserInteraction& ui) {
            Received r{std::make_shared<Document>(program), {}};
            TVaComm port;
            port.setDeviceName(device);
            ResultsReception host(*r.document, ui);
            r.outcome = receiveResults(port, ui, host);
            return r;
        },
        [&](Received r) { received = std::move(r); }));
    bool cancelled = false;
    ASSERT_TRUE(serveUntilEnded(runner_, [&] {
        window_.look();
        if (!cancelled && static_cast<int>(link.commandLog().size()) >= cancelAt) {
            cancelled = true;
            user_.cancel();
        }
    }));
    ASSERT_TRUE(received);
    EXPECT_EQ(received->document->results().resultCount(), received->outcome.received);
    EXPECT_LE(received->outcome.received, records);
    EXPECT_FALSE(user_.progressVisible);
    EXPECT_TRUE(user_.askedOnWindowThread);
    EXPECT_EQ(test::describeTree(window_.document.tree), before);
}

// A save writes the snapshot it was given, whole, however Cancel falls; the window goes on
// renaming in the live document meanwhile, which the file does not see.
TEST_F(JobsOnAWorker, SaveOfASnapshotWithCancelAtARandomMomentWritesItWhole) {
    unsigned seed = 0;
    const int cancelAt = test::randomMoment(8, seed);
    SCOPED_TRACE("cancel at call " + std::to_string(cancelAt) + ", seed " + std::to_string(seed));
    test::TestDocument big;
    test::fillSample(big.tree, big.table, {20, 40, 20}); // about 2 MiB: several pieces
    const std::string snapshot = big.write();
    test::TempDir dir("zarn-threads");
    const std::string path = dir.write("site.zrn", "the earlier file");
    std::optional<StructureSaveResult> saved;
    ASSERT_TRUE(runner_.start<StructureSaveResult>(
        [snapshot, path](UserInteraction& ui) {
            test::TestDocument copy;
            EXPECT_TRUE(copy.read(snapshot).tableRead);
            return saveStructureFile(path, copy.parts, structfile::ProductFamily, {&ui});
        },
        [&](StructureSaveResult r) { saved = std::move(r); }));
    int renamed = 0;
    const NodeHandle first = window_.document.tree.children(NoNode).front();
    ASSERT_TRUE(serveUntilEnded(runner_, [&] {
        window_.document.tree.setText(first, "edited " + std::to_string(++renamed));
        window_.look();
        if (user_.calls >= cancelAt)
            user_.cancel();
    }));
    ASSERT_TRUE(saved);
    ASSERT_TRUE(saved->ok) << saved->error;
    EXPECT_EQ(dir.read("site.zrn"), snapshot);
    int files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1);
}

// An archive add of a file's bytes keeps all of the inspection or nothing, however Cancel
// falls; the archive is the window's, and the job has it only while it runs.
TEST_F(JobsOnAWorker, ArchiveAddCancelledAtARandomMomentKeepsAllOrNothing) {
    unsigned seed = 0;
    const int results = 3000;
    const int cancelAt = test::randomMoment(12, seed);
    SCOPED_TRACE("cancel at call " + std::to_string(cancelAt) + ", seed " + std::to_string(seed));
    test::TempDir dir("zarn-threads");
    auto store = archive::Archive::open(archive::parseLocation(dir.file("archive.sqlite")));
    std::optional<bool> stopped;
    ASSERT_TRUE(runner_.start<bool>(
        [bytes = test::sampleFileBytes("site", results), &store](UserInteraction& ui) {
            NamefTables namef;
            auto read = archive::readInspection(bytes, "site.zrn", 1700000000, namef, 1252,
                                                archive::CircuitValues::Alongside);
            try {
                store->add(read.record, archive::progressShownBy(ui));
            } catch (const archive::ArchiveCancelled&) {
                return true;
            }
            return false;
        },
        [&](bool r) { stopped = r; }));
    ASSERT_TRUE(serveUntilEnded(runner_, [&] {
        window_.look();
        if (user_.calls >= cancelAt)
            user_.cancel();
    }));
    ASSERT_TRUE(stopped);
    const auto kept = store->list();
    if (*stopped) {
        EXPECT_TRUE(kept.empty());
    } else {
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(store->load(kept[0].id)->results.size(), static_cast<size_t>(results));
    }
}

// The runner's own hand-over: a question answered on the window thread, a second start refused
// while busy, and a close while the job runs that cancels it and closes once it has ended.
TEST_F(JobsOnAWorker, QuestionSecondStartAndCloseWhileRunning) {
    user_.answers = {modal::No};
    std::atomic<bool> asked{false};
    std::optional<int> value;
    ASSERT_TRUE(runner_.start<int>(
        [&asked](UserInteraction& ui) {
            const ModalResult answer = ui.messageDlg("Go on?", DialogType::Confirmation,
                                                     {DialogButton::Yes, DialogButton::No});
            asked = true;
            // Works until the close cancels it.
            while (!ui.cancelRequested())
                QThread::yieldCurrentThread();
            return answer == modal::No ? 7 : 0;
        },
        [&](int v) { value = v; }));
    EXPECT_TRUE(runner_.busy());
    EXPECT_FALSE(runner_.start<int>([](UserInteraction&) { return 1; }, [&](int v) { value = v; }));
    QObject closing;
    bool closed = false;
    bool busyAtClose = true;
    bool closeAsked = false;
    ASSERT_TRUE(serveUntilEnded(runner_, [&] {
        window_.look();
        if (asked && !closeAsked) {
            closeAsked = true;
            runner_.closeWhenIdle(&closing, [&] {
                closed = true;
                busyAtClose = runner_.busy();
            });
            EXPECT_FALSE(closed); // not under the running job
        }
    }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(closed);
    EXPECT_FALSE(busyAtClose);
    ASSERT_EQ(user_.messages.size(), 1u);
    EXPECT_EQ(user_.messages[0].text, "Go on?");
    EXPECT_TRUE(user_.askedOnWindowThread);
    EXPECT_EQ(value, 7);
    EXPECT_FALSE(runner_.busy());
}

// The window thread is the main thread, as in the desktop; its views need no screen.
class WindowThread : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[13] = "test_threads";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

const auto* const windowThread = ::testing::AddGlobalTestEnvironment(new WindowThread);

} // namespace
} // namespace zarn
