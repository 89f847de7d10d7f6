// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/VaComm.h"

#include "core/comm/LineTermios.h"
#include "sim/PseudoTerminal.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace zarn;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A port on the slave end of a fresh pseudo-terminal; the test plays the instrument.
class PortOnPty : public ::testing::Test {
protected:
    PortOnPty() { port.setDeviceName(pty.slavePath()); }

    termios lineOfPeer() {
        termios t{};
        EXPECT_EQ(tcgetattr(pty.masterFd(), &t), 0);
        return t;
    }

    // Waits (like the dialogue does) until n bytes are queued; a minute guards against a hang.
    int awaitInput(int n) {
        auto end = Clock::now() + 1min;
        while (port.inputCount() < n && Clock::now() < end)
            port.waitForInput(20);
        return port.inputCount();
    }

    std::string readAll(int n) {
        std::string out(static_cast<size_t>(n), '\0');
        int got = port.readBytes(reinterpret_cast<uint8_t*>(out.data()), n);
        out.resize(static_cast<size_t>(std::max(got, 0)));
        return out;
    }

    PseudoTerminal pty;
    TVaComm port;
};

// A wait that only a fault would last: longer than the test's time-out, so that a wait that
// should have ended at once fails the test instead of passing slowly.
constexpr int OneHour = 3600 * 1000;

long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EVaCommError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST_F(PortOnPty, OpensRawEightNoneTwoWithoutFlowControl) {
    port.open();
    ASSERT_TRUE(port.isOpen());
    termios t = lineOfPeer();
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & PARENB);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP | INPCK));
    EXPECT_FALSE(t.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_EQ(currentSpeed(pty.masterFd()), 9600);
}

struct SpeedCase {
    TVaBaudrate baudrate;
    int userSpeed; // used with brUser
    long expected;
};

class PortSpeed : public PortOnPty, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(PortSpeed, ReachesTheDeviceAtOpenAndWhileOpen) {
    const SpeedCase& c = GetParam();
    auto choose = [&] {
        if (c.baudrate == TVaBaudrate::brUser)
            port.setUserBaudrate(c.userSpeed);
        else
            port.setBaudrate(c.baudrate);
    };
    choose();
    port.open();
    EXPECT_EQ(currentSpeed(pty.masterFd()), c.expected);
    port.close();

    // Changed while open: sent at once.
    port.setBaudrate(TVaBaudrate::br2400);
    port.open();
    EXPECT_EQ(currentSpeed(pty.masterFd()), 2400);
    choose();
    EXPECT_EQ(currentSpeed(pty.masterFd()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PortSpeed,
                         ::testing::Values(SpeedCase{TVaBaudrate::br115200, 0, 115200},
                                           SpeedCase{TVaBaudrate::br38400, 0, 38400},
                                           SpeedCase{TVaBaudrate::br19200, 0, 19200},
                                           SpeedCase{TVaBaudrate::br4800, 0, 4800},
                                           SpeedCase{TVaBaudrate::br14400, 0, 14400},
                                           SpeedCase{TVaBaudrate::br256000, 0, 256000},
                                           SpeedCase{TVaBaudrate::brUser, 250000, 250000}));

TEST_F(PortOnPty, LineSettingsChangedWhileOpenAreSentAtOnce) {
    port.open();
    port.setStopbits(TVaStopbits::sb1);
    EXPECT_FALSE(lineOfPeer().c_cflag & CSTOPB);
    TVaFlowControl flow;
    flow.xonXoffOut = true;
    flow.outCtsFlow = true;
    port.setFlowControl(flow);
    EXPECT_TRUE(lineOfPeer().c_iflag & IXON);
    EXPECT_TRUE(lineOfPeer().c_cflag & CRTSCTS);
    port.setFlowControl(TVaFlowControl{});
    port.setStopbits(TVaStopbits::sb2);
    termios t = lineOfPeer();
    EXPECT_FALSE(t.c_iflag & IXON);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_TRUE(t.c_cflag & CSTOPB);

    // A pseudo-terminal carries only 8 data bits without parity: the refusal shows that the
    // setting went to the device at once. The port stays open and usable.
    const std::string refused = "Error writing dcb (22), Invalid argument";
    EXPECT_EQ(errorOf([&] { port.setParity(TVaParity::paEven); }), refused);
    EXPECT_EQ(errorOf([&] { port.setDatabits(TVaDatabits::db4); }), refused);
    EXPECT_EQ(errorOf([&] { port.setUserBaudrate(0); }), refused);
    EXPECT_TRUE(port.isOpen());

    // Without UpdateDCB nothing is sent.
    port.close();
    port.setUpdateDCB(false);
    port.setParity(TVaParity::paNone);
    port.setDatabits(TVaDatabits::db8);
    port.setBaudrate(TVaBaudrate::br9600);
    port.open();
    EXPECT_NO_THROW(port.setParity(TVaParity::paEven));
    EXPECT_FALSE(lineOfPeer().c_cflag & PARENB);
}

TEST(TVaCommProperties, UserBaudrateAndBaudrateSwitchEachOther) {
    TVaComm port;
    EXPECT_EQ(port.portNum(), 2);
    EXPECT_EQ(port.formattedDeviceName(), "COM2");
    EXPECT_EQ(port.baudrate(), TVaBaudrate::br9600);
    port.setUserBaudrate(250000);
    EXPECT_EQ(port.baudrate(), TVaBaudrate::brUser);
    port.setBaudrate(TVaBaudrate::br2400);
    EXPECT_EQ(port.userBaudrate(), 0);
    EXPECT_EQ(speedOf(TVaBaudrate::br56000), 56000);
    EXPECT_EQ(speedOf(TVaBaudrate::br128000), 128000);
}

TEST_F(PortOnPty, SettingsThatNeedAClosedPortFailWhileOpen) {
    const std::string whileOpen = "Can't perform this operation while port is open";
    port.open();
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"PortNum", [&] { port.setPortNum(3); }},
        {"DeviceName", [&] { port.setDeviceName("/dev/null"); }},
        {"UpdateDCB", [&] { port.setUpdateDCB(false); }},
        {"WriteTimeout", [&] { port.setWriteTimeout(500); }},
        {"Open", [&] { port.open(); }},
    };
    for (const auto& [name, set] : setters)
        EXPECT_EQ(errorOf(set), whileOpen) << name;
    EXPECT_EQ(port.deviceName(), pty.slavePath());
    EXPECT_EQ(port.writeTimeout(), 1000);
    EXPECT_TRUE(port.isOpen());

    port.close();
    port.close(); // closing twice is harmless
    for (const auto& [name, set] : setters) {
        if (std::string(name) != "Open" && std::string(name) != "DeviceName") {
            EXPECT_EQ(errorOf(set), "(no error)") << name;
        }
    }
}

TEST_F(PortOnPty, SecondOpenOfTheSameDeviceFailsEvenForRoot) {
    // The peer keeps a descriptor of the device open, as the simulator does; that keeps the
    // device's exclusive flag alive after a close unless the port clears it.
    pty.holdSlave();
    port.open();
    TVaComm other;
    other.setDeviceName(pty.slavePath());
    EXPECT_EQ(errorOf([&] { other.open(); }), "Unable to open specified device " + pty.slavePath() +
                                                  " (16), Device or resource busy");
    EXPECT_FALSE(other.isOpen());

    // Once closed, the device is free again.
    port.close();
    other.open();
    EXPECT_TRUE(other.isOpen());
    other.close();
    port.open();
    EXPECT_TRUE(port.isOpen());
}

TEST(TVaCommOpen, MissingDevicesGiveTheOpenErrorAndStayClosed) {
    TVaComm port;
    port.setPortMap(ComPortMap{}); // no devices at all
    port.setPortNum(9);
    EXPECT_EQ(errorOf([&] { port.open(); }),
              "Unable to open specified device COM9 (2), No such file or directory");
    EXPECT_FALSE(port.isOpen());

    port.setDeviceName("/dev/zarn-no-such-tty");
    EXPECT_EQ(errorOf([&] { port.open(); }),
              "Unable to open specified device /dev/zarn-no-such-tty (2), No such file or "
              "directory");
    EXPECT_FALSE(port.isOpen());

    // Closed ports answer quietly.
    uint8_t b = 0;
    EXPECT_EQ(port.inputCount(), 0);
    EXPECT_EQ(port.outputPending(), 0);
    EXPECT_EQ(port.readBytes(&b, 1), 0);
    EXPECT_EQ(port.writeBytes(&b, 1), 0);
    EXPECT_NO_THROW(port.purgeAll());
}

TEST(TVaCommOpen, ComItemsGoThroughThePortMap) {
    PseudoTerminal pty;
    ComPortMap map;
    map.set(3, pty.slavePath());
    TVaComm port;
    port.setPortMap(map);
    port.setPortNum(3);
    EXPECT_EQ(port.devicePath(), pty.slavePath());
    port.open();
    port.writeBytes("MNU");
    EXPECT_EQ(pty.readExactly(3, 2000), "MNU");
}

TEST(TVaCommOpen, NonTerminalIsRefused) {
    TVaComm port;
    port.setDeviceName("/dev/null");
    std::string error = errorOf([&] { port.open(); });
    EXPECT_EQ(error,
              "Unable to open specified device /dev/null (25), Inappropriate ioctl for device");
    EXPECT_FALSE(port.isOpen());
}

TEST_F(PortOnPty, BytesPassBothWaysUnchanged) {
    port.open();

    // Every byte value, CR, LF, NUL and XON/XOFF included, in a block bigger than the
    // driver's queue.
    std::string out;
    for (int i = 0; i < 5000; ++i)
        out.push_back(static_cast<char>((i * 7) & 0xFF));
    EXPECT_EQ(port.writeBytes(out), 5000);
    EXPECT_EQ(pty.readExactly(out.size(), 3000), out);
    EXPECT_EQ(port.outputPending(), 0); // the peer has read every byte

    // Reads never wait: nothing queued gives 0 at once. Nothing more comes from the peer, so a
    // read that waited for a byte would hang here, and the test's time-out fails it.
    uint8_t b = 0;
    EXPECT_EQ(port.readBytes(&b, 1), 0);
    EXPECT_FALSE(port.readByte().has_value());

    const std::string in("SER\x01\x00\r\n\x11\x13\xFF", 10);
    ASSERT_EQ(pty.write(in), in.size());
    ASSERT_EQ(awaitInput(10), 10);
    EXPECT_EQ(readAll(4), in.substr(0, 4));
    EXPECT_EQ(port.readByte(), std::optional<uint8_t>(0));
    EXPECT_EQ(readAll(100), in.substr(5)); // asks for more than is there: gets what is there
    EXPECT_EQ(port.inputCount(), 0);
}

TEST_F(PortOnPty, FullOutputBufferTimesOutWithItsMessage) {
    port.setWriteTimeout(100);
    port.open();
    // Nobody reads the far end: the driver's queue fills.
    const std::string block(1000, 'x');
    std::string error;
    for (int i = 0; i < 2000 && error.empty(); ++i) {
        try {
            port.writeBytes(block);
        } catch (const EVaCommError& e) {
            error = e.what();
        }
    }
    EXPECT_EQ(error, "Output buffer is full. Please check comm status.");

    // Purge lets go of everything that waited, here and in the driver.
    port.purgeAll();
    EXPECT_EQ(port.outputPending(), 0);
    EXPECT_EQ(port.writeBytes("MRD"), 3);
    std::string seen = pty.readSome(1000);
    while (seen.size() < 3 || seen.substr(seen.size() - 3) != "MRD") {
        std::string more = pty.readSome(1000);
        if (more.empty())
            break;
        seen += more;
    }
    EXPECT_EQ(seen.substr(seen.size() - 3), "MRD");
}

TEST_F(PortOnPty, PurgeAllDiscardsWaitingInput) {
    port.open();
    pty.write("stale bytes");
    ASSERT_EQ(awaitInput(11), 11);
    port.purgeAll();
    EXPECT_EQ(port.inputCount(), 0);
    pty.write("SER");
    ASSERT_EQ(awaitInput(3), 3);
    EXPECT_EQ(readAll(3), "SER");
}

// A read takes more than it was asked for when more has arrived, and keeps the rest: those
// bytes are queued input for every operation, in their order, until taken or purged, and
// still there after the device went away.
TEST_F(PortOnPty, BytesReadAheadAreQueuedInputUntilTaken) {
    port.open();
    std::string frame("SRE\x10", 4);
    for (int i = 0; i < 16; ++i)
        frame.push_back(static_cast<char>(i * 17));
    ASSERT_EQ(pty.write(frame), frame.size());
    ASSERT_EQ(awaitInput(20), 20);
    EXPECT_EQ(readAll(4), frame.substr(0, 4));
    EXPECT_EQ(port.inputCount(), 16);
    // Input is there: no wait. One that waited would outlast the test's time-out.
    port.waitForInput(OneHour);
    // Later bytes queue behind the ones read ahead.
    ASSERT_EQ(pty.write("SER"), 3u);
    ASSERT_EQ(awaitInput(19), 19);
    EXPECT_EQ(readAll(10), frame.substr(4, 10));
    EXPECT_EQ(readAll(100), frame.substr(14) + "SER");

    // Purge drops them with the rest.
    ASSERT_EQ(pty.write(frame), frame.size());
    ASSERT_EQ(awaitInput(20), 20);
    EXPECT_EQ(readAll(1), "S");
    port.purgeAll();
    EXPECT_EQ(port.inputCount(), 0);
    EXPECT_EQ(readAll(100), "");

    // More than a read-ahead is read straight, and a piece of it taken later.
    std::string block;
    for (int i = 0; i < 3000; ++i)
        block.push_back(static_cast<char>((i * 13) & 0xFF));
    std::thread peer([&] { pty.write(block, 3000); });
    std::string got;
    auto end = Clock::now() + 1min;
    while (got.size() < block.size() && Clock::now() < end) {
        port.waitForInput(20);
        got += readAll(got.size() < 1000 ? 3 : 1200);
    }
    peer.join();
    EXPECT_EQ(got, block);

    // A frame read ahead outlives the device.
    ASSERT_EQ(pty.write(frame), frame.size());
    ASSERT_EQ(awaitInput(20), 20);
    EXPECT_EQ(readAll(4), frame.substr(0, 4));
    pty.hangUp();
    port.waitForInput(2000);
    EXPECT_EQ(port.inputCount(), 16);
    EXPECT_EQ(readAll(100), frame.substr(4));
    EXPECT_EQ(errorOf([&] { port.inputCount(); }),
              "Error retrieving statistics (5), Input/output error");
}

TEST_F(PortOnPty, WaitForInputWakesOnDataAndOtherwiseTimesOut) {
    port.open();
    // With nothing coming, the wait takes its whole time.
    auto start = Clock::now();
    port.waitForInput(150);
    EXPECT_GE(msSince(start), 140);
    EXPECT_EQ(port.inputCount(), 0);

    // A byte that comes ends the wait: it never lasts its hour (the test's time-out would end
    // it first).
    std::thread peer([&] { pty.write("S"); });
    port.waitForInput(OneHour);
    peer.join();
    EXPECT_EQ(port.inputCount(), 1);
}

class PeerHangUp : public PortOnPty, public ::testing::WithParamInterface<std::string> {};

TEST_P(PeerHangUp, IsALostDeviceThatNeverHangs) {
    const std::string arrived = GetParam();
    port.open();
    if (!arrived.empty()) {
        pty.write(arrived);
        ASSERT_EQ(awaitInput(static_cast<int>(arrived.size())), static_cast<int>(arrived.size()));
    }
    pty.hangUp();

    // Wakes because the device went away: a wait of its whole hour would outlast the test's
    // time-out.
    port.waitForInput(OneHour);
    EXPECT_TRUE(port.deviceLost());

    // Bytes that had arrived can be read once if the driver kept them (a pseudo-terminal
    // discards them on hang-up); then every operation fails or gives nothing.
    if (!arrived.empty()) {
        std::string kept = readAll(100);
        EXPECT_EQ(kept, arrived.substr(0, kept.size()));
    }
    EXPECT_EQ(readAll(10), "");
    EXPECT_EQ(errorOf([&] { port.inputCount(); }),
              "Error retrieving statistics (5), Input/output error");
    EXPECT_EQ(errorOf([&] { port.writeBytes("MEX"); }), "Write error (5), Input/output error");
    EXPECT_NE(errorOf([&] { port.purgeAll(); }), "(no error)");

    // A later wait sleeps its time instead of returning at once (callers poll in a loop).
    const auto start = Clock::now();
    port.waitForInput(60);
    EXPECT_GE(msSince(start), 50);

    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.deviceLost());
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutBytesInFlight, PeerHangUp,
                         ::testing::Values(std::string(), std::string("SRE\x05", 4)),
                         [](const auto& info) { return info.param.empty() ? "Idle" : "Data"; });

TEST_F(PortOnPty, LostWhileWriting) {
    port.open();
    pty.hangUp();
    // The first write finds the device gone and says so.
    EXPECT_EQ(errorOf([&] { port.writeBytes("MRE"); }), "Write error (5), Input/output error");
    EXPECT_EQ(port.outputPending(), 0);
}

struct AccessHintCase {
    const char* name;
    unsigned mode;
    unsigned gid;
    const char* group;
    bool joinGroup; // joining the device's group opens it
};

class AccessHint : public testing::TestWithParam<AccessHintCase> {};

// Joining the device's group helps only when that group may read and write it and is not
// root's; otherwise the hint says the device is not accessible and points at udev and dialout.
TEST_P(AccessHint, GroupOnlyWhenItOpensTheDevice) {
    const auto& c = GetParam();
    const std::string path = "/dev/ttyUSB0";
    const std::string hint = deviceAccessHint(path, S_IFCHR | c.mode, c.gid, c.group);
    EXPECT_NE(hint.find(path), std::string::npos) << hint;
    const std::string join = std::string("usermod -aG ") + c.group + " ";
    if (c.joinGroup) {
        EXPECT_NE(hint.find(join), std::string::npos) << hint;
        EXPECT_EQ(hint.find("not accessible"), std::string::npos) << hint;
    } else {
        if (std::string(c.group) != "dialout") {
            EXPECT_EQ(hint.find(join), std::string::npos) << hint;
        }
        EXPECT_NE(hint.find("not accessible"), std::string::npos) << hint;
        EXPECT_NE(hint.find("udev"), std::string::npos) << hint;
        EXPECT_NE(hint.find("usermod -aG dialout "), std::string::npos) << hint;
        char mode[32];
        std::snprintf(mode, sizeof mode, "mode %03o", c.mode);
        EXPECT_NE(hint.find(mode), std::string::npos) << hint;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AccessHint,
                         testing::Values(AccessHintCase{"dialout660", 0660, 20, "dialout", true},
                                         AccessHintCase{"uucp666", 0666, 14, "uucp", true},
                                         AccessHintCase{"root600", 0600, 0, "root", false},
                                         AccessHintCase{"root660", 0660, 0, "root", false},
                                         AccessHintCase{"dialout640", 0640, 20, "dialout", false},
                                         AccessHintCase{"tty620", 0620, 5, "tty", false},
                                         AccessHintCase{"dialout600", 0600, 20, "dialout", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TVaCommOpen, AccessHintNamesTheDevicesGroup) {
    std::string path =
        (std::filesystem::temp_directory_path() / ("zarn-hint-" + std::to_string(::getpid())))
            .string();
    std::ofstream(path) << "";
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const group* g = ::getgrgid(st.st_gid);
    const std::string name = g ? g->gr_name : std::to_string(st.st_gid);
    ::chmod(path.c_str(), 0660);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    const std::string hint = deviceAccessHint(path);
    EXPECT_EQ(hint, deviceAccessHint(path, st.st_mode, st.st_gid, name));
    EXPECT_NE(hint.find(path), std::string::npos) << hint;
    EXPECT_NE(hint.find("group \"" + name + "\""), std::string::npos) << hint;
    std::filesystem::remove(path);
    EXPECT_EQ(deviceAccessHint(path), "");

    // Where the system refuses the open, the error carries the hint (not as root: root is
    // never refused).
    if (::geteuid() != 0) {
        std::ofstream(path) << "";
        ::chmod(path.c_str(), 0);
        TVaComm port;
        port.setDeviceName(path);
        try {
            port.open();
            ADD_FAILURE() << "opened";
        } catch (const EVaCommError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Unable to open specified device " + path + " (13), Permission denied");
            EXPECT_EQ(e.hint(), deviceAccessHint(path));
        }
        std::filesystem::remove(path);
    }
}
