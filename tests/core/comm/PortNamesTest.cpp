// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/comm/PortNames.h"

#include "core/base/IniFile.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace zarn;
namespace fs = std::filesystem;

namespace {

// A throw-away /dev and /sys with the nodes a test needs.
class FakeDev : public ::testing::Test {
protected:
    // The by-id directory exists even in tests that add no links, so the scan always finds it.
    FakeDev() {
        fs::create_directories(dev() / "serial" / "by-id");
        fs::create_directories(sys());
    }

    fs::path dev() const { return root / "dev"; }
    fs::path sys() const { return root / "sys"; }
    // An empty regular file is enough for the scan to list the name.
    void node(const std::string& name) { std::ofstream(dev() / name) << ""; }
    void byId(const std::string& name, const std::string& target) {
        // The relative target "../../name" resolves from dev/serial/by-id back to dev/name, so
        // each link points at a node in the same fake tree.
        fs::create_symlink(fs::path("../..") / target, dev() / "serial" / "by-id" / name);
    }
    // Writes sys/class/tty/<name>/type; in the test below, type 0 drops ttyS1 from the list, while
    // 4 keeps ttyS2.
    void uartType(const std::string& name, int type) {
        fs::create_directories(sys() / "class" / "tty" / name);
        std::ofstream(sys() / "class" / "tty" / name / "type") << type << "\n";
    }
    std::string d(const std::string& rel) const { return (dev() / rel).string(); }

    // Declared before root, so root is initialised from a TempDir that already exists.
    test::TempDir tmp{"zarn-dev"};
    const fs::path root = tmp.path();
};

} // namespace

// The expected order is by-id links sorted by name, then ttyUSB, ttyACM and ttyS, each in numeric
// order (USB1 before USB10). The dangling link and the nodes ttyUSB2 and ttyACM1, already reached
// through links, are left out, and so are ttyprintk, tty1, ttySX and ttyS1.
TEST_F(FakeDev, DefaultOrderIsStableLinksThenNumberedNodesEachDeviceOnce) {
    for (auto n : {"ttyS10", "ttyS2", "ttyS0", "ttyS1", "ttyUSB10", "ttyUSB1", "ttyUSB2", "ttyACM0",
                   "ttyACM1", "ttyprintk", "tty1", "ttySX"})
        node(n);
    byId("usb-FTDI_FT232R_B-if00-port0", "ttyUSB2");
    byId("usb-Arduino_A-if00", "ttyACM1");
    byId("usb-gone-if00", "ttyUSB7"); // dangling: the adapter went away
    uartType("ttyS1", 0);             // a ttyS node without a UART
    uartType("ttyS2", 4);

    EXPECT_EQ(ComPortMap::scanDevices(dev().string(), sys().string()),
              (std::vector<std::string>{
                  d("serial/by-id/usb-Arduino_A-if00"),
                  d("serial/by-id/usb-FTDI_FT232R_B-if00-port0"),
                  d("ttyUSB1"),
                  d("ttyUSB10"),
                  d("ttyACM0"),
                  d("ttyS0"),
                  d("ttyS2"),
                  d("ttyS10"),
              }));
}

TEST_F(FakeDev, MapFillsFromComOneAndSettingsOverride) {
    node("ttyUSB0");
    node("ttyS0");
    const fs::path ini = root / "ZARN.INI";
    // CRLF lines, a lower-case key with spaces around "=" and COM=3 in SETUP: only PORTS entries
    // for COM1 to COM16 override the map.
    std::ofstream(ini) << "[SETUP]\r\nCOM=3\r\n[PORTS]\r\nCOM2=/dev/pts/7\r\ncom16 = /dev/ttyX\r\n"
                          "COM17=/dev/ignored\r\nCOM1=\r\nCOM0=/dev/x\r\nLPT1=/dev/y\r\n";
    // Before the overrides, the two scanned nodes become COM1 (ttyUSB0) and COM2 (ttyS0).
    ComPortMap map = ComPortMap::load(PrivateProfile(ini.string()), dev().string(), sys().string());
    EXPECT_EQ(map.pathOf(1), d("ttyUSB0")); // an empty key leaves the default
    EXPECT_EQ(map.pathOf(2), "/dev/pts/7"); // the override replaces ttyS0
    EXPECT_EQ(map.pathOf(3), "");
    EXPECT_EQ(map.pathOf(16), "/dev/ttyX");
    EXPECT_EQ(map.pathOf(0), "");
    EXPECT_EQ(map.pathOf(17), "");
    // Keys out of range or not COM names are reported in file order; the empty COM1 is not among
    // them.
    EXPECT_EQ(ComPortMap::ignoredOverrideKeys(PrivateProfile(ini.string())),
              (std::vector<std::string>{"COM17", "COM0", "LPT1"}));

    // Without a settings file (or a /dev) nothing breaks.
    ComPortMap none = ComPortMap::load(PrivateProfile((root / "missing.ini").string()),
                                       (root / "nodev").string(), sys().string());
    // Every number from 1 to PortCount stays empty when neither a file nor a /dev exists.
    for (int n = 1; n <= ComPortMap::PortCount; ++n)
        EXPECT_EQ(none.pathOf(n), "");
}

TEST(ComPortMap, MoreThanSixteenDevicesLeaveTheRestOut) {
    std::vector<std::string> devices;
    for (int i = 0; i < 20; ++i)
        devices.push_back("/dev/ttyUSB" + std::to_string(i));
    // Numbers are given in the list's own order, and devices past the sixteenth get none.
    ComPortMap map = ComPortMap::fromDevices(devices);
    EXPECT_EQ(map.pathOf(1), "/dev/ttyUSB0");
    EXPECT_EQ(map.pathOf(16), "/dev/ttyUSB15");
}

// comNumber ignores case and returns 0 for anything that is not COM followed only by digits; COM99
// yields 99 although no port has that number.
TEST(ComPortMap, ComNumbers) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"COM1", 1}, {"com16", 16}, {"Com3", 3},       {"COM", 0},  {"COM0", 0},
        {"COMX", 0}, {"COM1a", 0},  {"/dev/ttyS0", 0}, {"LPT1", 0}, {"COM99", 99},
    };
    for (const auto& [name, n] : cases)
        EXPECT_EQ(ComPortMap::comNumber(name), n) << name;
    // isComName checks form only: COM0, com17 and an overlong run of digits are accepted, while a
    // sign, a prefix or a trailing letter is not.
    for (const char* name : {"COM1", "com17", "COM0", "COM00099999999999"})
        EXPECT_TRUE(ComPortMap::isComName(name)) << name;
    for (const char* name : {"COM", "COMX", "COM1a", "/dev/COM1", "xCOM1", "COM-1"})
        EXPECT_FALSE(ComPortMap::isComName(name)) << name;
}
