// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter behind a serial device, read from a sysfs tree of the test's own: the line that
// names it, the advice when its latency timer stays high, and what a broken or hostile tree
// cannot make the reader do.
#include "core/comm/SerialAdapter.h"

#include "support/FakeSysfs.h"
#include "support/TempDir.h"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zarn;
namespace fs = std::filesystem;

namespace {

class Sysfs : public testing::Test {
protected:
    Sysfs() { fs::create_directories(dir.path() / "dev"); }

    // A device node stand-in: the reader only asks for its real name.
    std::string device(const std::string& tty) { return dir.write("dev/" + tty, ""); }
    fs::path sys() const { return dir.path() / "sys"; }
    std::optional<SerialAdapter> read(const std::string& path) {
        return readSerialAdapter(path, sys().string());
    }

    test::TempDir dir{"zarn-sysfs"};
};

} // namespace

TEST_F(Sysfs, NamesAnFtdiAdapterThroughALinkToItsDevice) {
    test::addUsbSerial(sys(), "ttyUSB0");
    const auto real = device("ttyUSB0");
    fs::create_directories(dir.path() / "dev/serial/by-id");
    const auto link = dir.path() / "dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0";
    fs::create_symlink("../../ttyUSB0", link);
    const auto adapter = read(link.string());
    ASSERT_TRUE(adapter);
    EXPECT_EQ(
        adapterLine(*adapter),
        "ttyUSB0: FTDI FT232R USB UART (USB 0403:6001), driver ftdi_sio, latency timer 16 ms");
    EXPECT_EQ(adapterLine(*adapter, {LowLatency::State::Set, 0}),
              "ttyUSB0: FTDI FT232R USB UART (USB 0403:6001), driver ftdi_sio, latency timer 16 ms "
              "(1 ms while zarn has the port open)");
}

TEST_F(Sysfs, OtherKindsOfPort) {
    test::FakeAdapter acm;
    acm.driver = "cdc_acm";
    acm.idVendor = "2341\n";
    acm.idProduct = "0043\n";
    acm.manufacturer = "Arduino (www.arduino.cc)\n";
    acm.product = "Arduino Uno\n";
    acm.latencyTimer.reset();
    acm.deviceIsInterface = true;
    test::addUsbSerial(sys(), "ttyACM0", acm);
    auto adapter = read(device("ttyACM0"));
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapterLine(*adapter),
              "ttyACM0: Arduino (www.arduino.cc) Arduino Uno (USB 2341:0043), driver cdc_acm");

    // An on-board UART: a driver and nothing of USB.
    fs::create_directories(sys() / "devices/pnp0/00:03");
    fs::create_directories(sys() / "bus/platform/drivers/serial8250");
    fs::create_directory_symlink("../../../bus/platform/drivers/serial8250",
                                 sys() / "devices/pnp0/00:03/driver");
    fs::create_directories(sys() / "class/tty/ttyS0");
    fs::create_directory_symlink("../../../devices/pnp0/00:03", sys() / "class/tty/ttyS0/device");
    adapter = read(device("ttyS0"));
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapterLine(*adapter), "ttyS0: driver serial8250");

    // A maker that repeats itself in the product's name is named once.
    test::FakeAdapter repeats;
    repeats.manufacturer = "Silicon Labs\n";
    repeats.product = "Silicon Labs CP2102 USB to UART Bridge Controller\n";
    repeats.driver = "cp210x";
    repeats.latencyTimer.reset();
    test::addUsbSerial(sys(), "ttyUSB1", repeats);
    adapter = read(device("ttyUSB1"));
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapterLine(*adapter), "ttyUSB1: Silicon Labs CP2102 USB to UART Bridge Controller "
                                     "(USB 0403:6001), driver cp210x");
}

TEST_F(Sysfs, NothingForADeviceSysfsDoesNotKnow) {
    EXPECT_FALSE(read(device("3"))); // a pseudo-terminal's name; no entry
    EXPECT_FALSE(read(dir.file("dev/missing")));
    EXPECT_FALSE(readSerialAdapter(device("ttyUSB0"), dir.file("no-sysfs")));
    // An entry without a device behind it (a virtual console).
    fs::create_directories(sys() / "class/tty/tty1");
    EXPECT_FALSE(read(device("tty1")));
}

// Whatever a tree holds, the reader reads little of it, never waits, never leaves the root,
// and keeps only what it can vouch for.
TEST_F(Sysfs, HostileContentsAreReadBoundedAndChecked) {
    test::FakeAdapter hostile;
    hostile.manufacturer = std::string(100000, 'A') + "\n";
    hostile.product = "Evil\x1b[2J\r\nProduct\t\x01\xff";
    hostile.idVendor = "04030\n";
    hostile.idProduct = "60 1\n";
    hostile.latencyTimer = "999\n";
    test::addUsbSerial(sys(), "ttyUSB0", hostile);
    auto adapter = read(device("ttyUSB0"));
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->manufacturer, std::string(MaxAttributeBytes, 'A'));
    EXPECT_EQ(adapter->product, "Evil\\x1B[2J Product \\x01\\xFF");
    EXPECT_FALSE(adapter->vendorId);
    EXPECT_FALSE(adapter->productId);
    EXPECT_FALSE(adapter->latencyTimerMs);

    // A FIFO where the timer should be: not waited for.
    test::FakeAdapter fifo;
    fifo.latencyTimer.reset();
    test::addUsbSerial(sys(), "ttyUSB1", fifo);
    const auto port = fs::canonical(sys() / "class/tty/ttyUSB1/device");
    ASSERT_EQ(::mkfifo((port / "latency_timer").c_str(), 0600), 0);
    adapter = read(device("ttyUSB1"));
    ASSERT_TRUE(adapter);
    EXPECT_FALSE(adapter->latencyTimerMs);
    EXPECT_EQ(adapter->vendorId, 0x0403);

    // A device link out of the root is not followed.
    fs::create_directories(dir.path() / "outside/usb");
    dir.write("outside/usb/idVendor", "dead\n");
    fs::create_directories(sys() / "class/tty/ttyUSB2");
    fs::create_directory_symlink("../../../../outside/usb", sys() / "class/tty/ttyUSB2/device");
    EXPECT_FALSE(read(device("ttyUSB2")));
}

TEST(SysfsAttributes, NumbersAndTextsAreCheckedWhole) {
    struct IdCase {
        std::string_view raw;
        std::optional<uint16_t> id;
    };
    for (const auto& c : std::vector<IdCase>{{"0403\n", 0x0403},
                                             {"FFFF", 0xFFFF},
                                             {"abcd\n", 0xABCD},
                                             {"403\n", std::nullopt},
                                             {"04031", std::nullopt},
                                             {"0403\n\n", std::nullopt},
                                             {"04g3", std::nullopt},
                                             {"", std::nullopt}})
        EXPECT_EQ(attributeUsbId(c.raw), c.id) << c.raw;
    struct LatencyCase {
        std::string_view raw;
        std::optional<int> ms;
    };
    for (const auto& c : std::vector<LatencyCase>{{"16\n", 16},
                                                  {"1", 1},
                                                  {"0\n", 0},
                                                  {"255\n", 255},
                                                  {"256\n", std::nullopt},
                                                  {"0016\n", std::nullopt},
                                                  {"-1\n", std::nullopt},
                                                  {" 16\n", std::nullopt},
                                                  {"16 ms\n", std::nullopt},
                                                  {"\n", std::nullopt}})
        EXPECT_EQ(attributeLatency(c.raw), c.ms) << c.raw;
}

// Texts keep their letters, whatever the language, and show junk as junk.
struct TextCase {
    const char* name;
    std::string_view raw;
    std::string_view text;
};

class AttributeText : public testing::TestWithParam<TextCase> {};

TEST_P(AttributeText, KeepsUtf8AndEscapesTheRest) {
    EXPECT_EQ(attributeText(GetParam().raw), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    SysfsAttributes, AttributeText,
    testing::Values(TextCase{"Trimmed", "  FTDI \n", "FTDI"},
                    TextCase{"BlanksJoined", "USB \t\r\n Serial\n", "USB Serial"},
                    TextCase{"NonAsciiLettersKept",
                             "Gie\xC3\x9F"
                             "er \xC5\xBDi\xC4\x8Dnik\n",
                             "Gie\xC3\x9F"
                             "er \xC5\xBDi\xC4\x8Dnik"},
                    TextCase{"NulEscaped", std::string_view("a\0b", 3), "a\\x00b"},
                    TextCase{"BinaryJunkEscaped", "\x7f\x80\xfe\x1b\n", "\\x7F\\x80\\xFE\\x1B"}),
    [](const auto& info) { return std::string(info.param.name); });

// Links inside the tree are followed as far as they stay in it: an attribute or a driver
// link that leaves the root, or goes round, names nothing.
TEST_F(Sysfs, LinksAreFollowedInsideTheRootOnly) {
    dir.write("secret", "SECRET=1\n");
    test::addUsbSerial(sys(), "ttyUSB0");
    const auto usb = fs::canonical(sys() / "class/tty/ttyUSB0/device").parent_path().parent_path();
    fs::remove(usb / "product");
    fs::create_symlink(dir.path() / "secret", usb / "product");
    fs::remove(usb / "manufacturer");
    fs::create_symlink("/proc/self/environ", usb / "manufacturer");
    // A link within the root is an attribute like any other.
    dir.write("sys/shared-id", "0403\n");
    fs::remove(usb / "idVendor");
    fs::create_symlink(sys() / "shared-id", usb / "idVendor");
    const auto port = fs::canonical(sys() / "class/tty/ttyUSB0/device");
    fs::remove(port / "driver");
    fs::create_symlink("driver", port / "driver");
    const auto adapter = read(device("ttyUSB0"));
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->product, "");
    EXPECT_EQ(adapter->manufacturer, "");
    EXPECT_EQ(adapter->vendorId, 0x0403);
    EXPECT_EQ(adapter->driver, "");
    EXPECT_EQ(adapterLine(*adapter), "ttyUSB0: USB 0403:6001, latency timer 16 ms");

    // A driver link that leaves the root.
    fs::create_directories(dir.path() / "drivers/ftdi_sio");
    fs::remove(port / "driver");
    fs::create_directory_symlink(dir.path() / "drivers/ftdi_sio", port / "driver");
    EXPECT_EQ(read(device("ttyUSB0"))->driver, "");
}

TEST(LatencyAdvice, OnlyWhenTheTimerStaysHigh) {
    SerialAdapter ftdi;
    ftdi.tty = "ttyUSB0";
    ftdi.driver = "ftdi_sio";
    ftdi.latencyTimerMs = 16;
    const std::string refused = latencyAdvice(ftdi, {LowLatency::State::Refused, EPERM});
    EXPECT_EQ(refused.find('\n'), std::string::npos) << "one line";
    EXPECT_NE(refused.find("ttyUSB0 stays at 16 ms, which zarn could not lower (Operation not "
                           "permitted)"),
              std::string::npos)
        << refused;
    EXPECT_TRUE(refused.ends_with(
        R"(: ACTION=="add|bind", SUBSYSTEM=="usb-serial", DRIVER=="ftdi_sio", ATTR{latency_timer}="1")"))
        << refused;
    EXPECT_EQ(latencyAdvice(ftdi, {LowLatency::State::Set, 0}), "");
    EXPECT_EQ(latencyAdvice(ftdi, {LowLatency::State::AlreadyOn, 0}), "");
    EXPECT_EQ(latencyAdvice(ftdi, {}), "") << "not opened yet: nothing is known to have failed";
    ftdi.latencyTimerMs = 1;
    EXPECT_EQ(latencyAdvice(ftdi, {LowLatency::State::Refused, EPERM}), "");
    ftdi.latencyTimerMs.reset();
    EXPECT_EQ(latencyAdvice(ftdi, {LowLatency::State::Refused, EPERM}), "");
}
