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
#include "support/HandedOver.h"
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

using test::HandedOver;
using test::randomMoment;
using test::runOnWorker;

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
