// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated instrument on its pseudo-terminal as a program meets it through a port.
#include "sim/SimulatorLink.h"

#include "core/comm/InstrumentFrames.h"
#include "core/comm/VaComm.h"
#include "support/TempDir.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zarn;
using Clock = std::chrono::steady_clock;

// --answer-latency: no answer comes sooner than the latency after its request, as an adapter's
// timer holds it; each comes whole all the same.
TEST(SimulatorLink, AnswerLatencyHoldsEveryAnswerBack) {
    constexpr int LatencyMs = 40;
    SimulatorPacing pacing;
    pacing.answerLatencyMs = LatencyMs;
    SimulatorLink link(InstrumentSimulator({defaultIdentificationPayload(), {}}), pacing);
    TVaComm port;
    port.setDeviceName(link.slavePath());
    port.open();
    const std::vector<std::pair<std::string_view, int>> steps = {
        {frames::EnterTransferMode, frames::AckSize},
        {frames::CountRecords, frames::CountSize},
        {frames::LeaveTransferMode, frames::AckSize}};
    for (const auto& [command, size] : steps) {
        const auto sent = Clock::now();
        ASSERT_EQ(port.writeBytes(reinterpret_cast<const uint8_t*>(command.data()),
                                  static_cast<int>(command.size())),
                  static_cast<int>(command.size()));
        const auto deadline = sent + std::chrono::minutes(1); // a guard against a hang only
        while (port.inputCount() < size && Clock::now() < deadline)
            port.waitForInput(100);
        const auto waited = Clock::now() - sent;
        ASSERT_EQ(port.inputCount(), size) << command;
        EXPECT_GE(waited, std::chrono::milliseconds(LatencyMs)) << command;
        uint8_t frame[16];
        EXPECT_EQ(port.readBytes(frame, size), size);
    }
    EXPECT_TRUE(link.waitTransferEnded(std::chrono::minutes(1)));
}

// --link: a name that is taken is refused with what stands there, and stays byte for byte; a
// free name gets the link.
TEST(DeviceLink, IsMadeOnlyWhereNothingIs) {
    const test::TempDir dir;
    const std::string device = "/dev/null";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> put; // what stands at the name beforehand
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a file",
         [&](const std::string& p) {
             dir.write(std::filesystem::path(p).filename().string(), "keep me");
         },
         "a file is there"},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "a folder is there"},
        {"someone's link",
         [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "a link to /dev/zero is there"},
        {"a dangling link",
         [](const std::string& p) { std::filesystem::create_symlink("gone", p); },
         "a dangling link to gone is there"},
    };
    // What stands at a name: its kind, and a link's text or a file's bytes.
    const auto standing = [&](const std::string& path) {
        namespace fs = std::filesystem;
        const auto type = fs::symlink_status(path).type();
        const std::string name = fs::path(path).filename().string();
        return std::to_string(static_cast<int>(type)) + ":" +
               (type == fs::file_type::symlink   ? fs::read_symlink(path).string()
                : type == fs::file_type::regular ? dir.read(name)
                                                 : std::string());
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.file("port" + std::to_string(++n));
        c.put(path);
        const std::string before = standing(path);
        try {
            DeviceLink link(path, device);
            ADD_FAILURE() << "made over " << c.what;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        EXPECT_EQ(standing(path), before);
    }
    const std::string free = dir.file("free");
    {
        DeviceLink link(free, device);
        EXPECT_EQ(std::filesystem::read_symlink(free), device);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(free)));
}

// At exit the link goes only while it is still the one made: what another program put at the
// name in the meantime stays.
TEST(DeviceLink, RemovesOnlyItsOwnLink) {
    const test::TempDir dir;
    const std::string path = dir.file("port");
    struct Case {
        const char* what;
        std::function<void()> replace; // run while the link is there
        bool kept;
    };
    const std::vector<Case> cases = {
        {"its own link", [] {}, false},
        {"a file put in its place",
         [&] {
             std::filesystem::remove(path);
             dir.write("port", "new");
         },
         true},
        {"a link elsewhere",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_symlink("/dev/zero", path);
         },
         true},
        {"nothing", [&] { std::filesystem::remove(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            DeviceLink link(path, "/dev/null");
            c.replace();
        }
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), c.kept);
        std::filesystem::remove(path);
    }
}
